// The GUI half of a module: the part that runs with the host's user interface.
//
// The GUI part never sees pin storage; it reads and writes its pins' values
// through the host with GuiPin accessors. GuiModule owns the GuiPlug the host
// holds, answers the GUI requests and turns them into four hooks.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/abi/layout_check.h"
#include "framework/abi/plugs.h"
#include "framework/abi/requests.h"
#include "framework/guard.h"
#include "framework/plug_object.h"
#include "framework/text_buffer.h"

namespace dsp2gui {

class GuiModule;

// Capacity of the buffers a pin's extra text crosses in, in UTF-16 units on
// the host side and bytes on ours, terminator included.
inline constexpr std::int32_t kExtraTextCapacity = 1000;

// Accessor for one table pin of a GUI part; made on demand, never kept.
class GuiPin {
public:
    GuiPin(std::int32_t tablePin, GuiModule& module) noexcept : pin_(tablePin), module_(&module) {}

    std::int32_t index() const noexcept { return pin_; }

    std::int32_t getInt() const noexcept;
    bool getBool() const noexcept { return getInt() != 0; }
    float getFloat() const noexcept;
    TextBuffer getText() const noexcept;

    void setInt(std::int32_t value) const noexcept;
    void setBool(bool value) const noexcept { setInt(value ? 1 : 0); }
    void setFloat(float value) const noexcept;
    void setText(std::string_view text) const noexcept;
    void setText(const TextBuffer& text) const noexcept;

    // The pin's extra text (for Enum pins the enumeration list), converted
    // from UTF-16 to the system's ANSI code page, at most 999 bytes.
    TextBuffer getExtraText() const noexcept;
    void setExtraText(std::string_view text) const noexcept;

private:
    std::int32_t pin_;
    GuiModule* module_;
};

class GuiModule : public PlugObject {
public:
    GuiModule(HostCallback callback, void* hostData) noexcept;
    virtual ~GuiModule();

    GuiModule(const GuiModule&) = delete;
    GuiModule& operator=(const GuiModule&) = delete;

    GuiPlug* plug() noexcept { return &plug_; }

    virtual intptr_t dispatch(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer,
                              float number);
    // Hooks. `keepValues` is true when the host opens with index 1.
    virtual void onOpen(bool keepValues);
    virtual void close();
    virtual void onConnected(std::int32_t tablePin);
    virtual void onDisconnected(std::int32_t tablePin);
    virtual void onPinChanged(GuiPin pin);

    GuiPin getPin(std::int32_t tablePin) noexcept { return GuiPin(tablePin, *this); }
    std::int32_t getInt(std::int32_t pin) noexcept { return getPin(pin).getInt(); }
    bool getBool(std::int32_t pin) noexcept { return getPin(pin).getBool(); }
    float getFloat(std::int32_t pin) noexcept { return getPin(pin).getFloat(); }
    TextBuffer getText(std::int32_t pin) noexcept { return getPin(pin).getText(); }
    void setInt(std::int32_t pin, std::int32_t value) noexcept { getPin(pin).setInt(value); }
    void setBool(std::int32_t pin, bool value) noexcept { getPin(pin).setBool(value); }
    void setFloat(std::int32_t pin, float value) noexcept { getPin(pin).setFloat(value); }
    void setText(std::int32_t pin, std::string_view text) noexcept { getPin(pin).setText(text); }
    void setText(std::int32_t pin, const TextBuffer& text) noexcept { getPin(pin).setText(text); }
    TextBuffer getExtraText(std::int32_t pin) noexcept { return getPin(pin).getExtraText(); }
    void setExtraText(std::int32_t pin, std::string_view text) noexcept { getPin(pin).setExtraText(text); }

    intptr_t callHost(std::int32_t request, std::int32_t index = 0, std::int32_t value = 0,
                      void* pointer = nullptr, float number = 0.0f) noexcept;

    // The GUI object behind a plug address from the host, or null.
    static GuiModule* fromPlug(void* plug) noexcept;

private:
    static intptr_t dispatchEntry(void* plug, std::int32_t request, std::int32_t index, std::int32_t value,
                                  void* pointer, float number) noexcept;

    HostCallback callback_;
    GuiPlug plug_;
    std::uint32_t aliveTag_;
};

}  // namespace dsp2gui
