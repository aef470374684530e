// The relay family: one DSP input, converted (or not) in the DSP part and
// shown on one GUI output.
//
// RelayDsp is also the DSP part of the families that convert in the GUI part
// (thresholds, lists, text interpretation, float to integer): it relays its
// input as it is. RelayGui is the GUI part of the plain relays: it shows the
// relayed value unchanged on the output, table pin 3.
//
// Both halves are configured, not derived from: a module names its table,
// its relay's starting value and conversion, and the GUI's options in two
// records with designated initialisers, and registers the family's classes
// with them (see framework/registration.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/dsp_module.h"
#include "framework/gui_module.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {

// One pin's storage in a relay module's DSP part, as wide as the widest type
// it carries: a Bool pin uses the first byte, an Enum pin the first two, a
// Text pin holds the address of a narrow text.
union RelayCell {
    std::uint8_t boolValue;
    std::int16_t enumValue;
    std::int32_t intValue;
    float floatValue;
    const char* text;
};

// The cells of a relay module's pins, one per table row. The GUI-side pins
// report an address here too, though nothing on the DSP side touches theirs.
// They start as all-zero bytes: the host may report a change of an input
// before it ever wrote it, and every cell must then read as 0, 0.0 or a null
// text. Value-initialising the unions would zero only their first member and
// leave the rest of a text address as the allocator left it.
struct RelayCells {
    static constexpr std::size_t kMaxPins = 9;
    RelayCell pins[kMaxPins];

    RelayCells() noexcept { std::memset(pins, 0, sizeof pins); }

    RelayCell& operator[](TablePin pin) noexcept { return pins[indexOf(pin)]; }
    const RelayCell& operator[](TablePin pin) const noexcept { return pins[indexOf(pin)]; }
};

// The table of a module whose DSP part keeps RelayCells: each row's storage
// is the cell at its position.
template <ModulePins Pins, std::size_t N>
constexpr std::array<PinRow, N> relayPinTable(const PinRow (&rows)[N]) noexcept {
    static_assert(N <= RelayCells::kMaxPins, "one storage cell per table row");
    return buildPinTable<Pins>(
        rows, [](std::size_t row, const PinRow&) { return static_cast<std::int32_t>(sizeof(RelayCell) * row); });
}

// The table of the plain relays, in this order.
enum class RelayPin : std::int32_t {
    LinkOut,  // the link between the halves, as in every module
    LinkIn,
    Input,   // the DSP input every relay follows (DSP pin 1, kInputDspPin)
    Output,  // the GUI output of the plain relays
    Count
};

// The module's own input and output as table pins, apart from the link.
inline constexpr TablePin kInputTablePin = tablePin(RelayPin::Input);
inline constexpr TablePin kOutputTablePin = tablePin(RelayPin::Output);

// Room for a relay value that a conversion writes as text: an integer (11
// characters) or a float with ten significant digits, and the terminator.
using RelayText = char[20];

// The DSP end of a relay with one input, table pin 2 (DSP pin 1): every change
// the host reports is converted into the link out pin (table pin 0, whose
// data type is the relay's) and noticed, also when the value did not change;
// a text is sent with the relay notice (a missing text as the empty text).
// Between changes the part sleeps. Nothing here allocates after Open.
class RelayDsp final : public DspModule {
public:
    struct Config {
        PinTable table;
        // What the link out pin holds from Open until the first input change;
        // it is not noticed.
        RelayCell initialRelay;
        // The relay value for the input's current cell, which may name text
        // written into `text` (the part's own buffer, kept until the next
        // conversion). Null: the whole cell passes unchanged (a float bit for
        // bit). Runs on the audio path.
        RelayCell (*convert)(const RelayCell& input, RelayText& text) noexcept = nullptr;
    };

    RelayDsp(HostCallback callback, void* hostData, const Config& config) noexcept;

    void open() override;
    void onPinChange(Pin& pin) override;

    // Nothing of a relay looks at a pin's status.
    static constexpr bool kReadsPinStatus = false;

private:
    RelayCells cells_;
    PinDatatype relayType_;
    RelayCell initialRelay_;
    RelayCell (*convert_)(const RelayCell& input, RelayText& text) noexcept;
    RelayText text_ = "0";
};

// What a relay carries to its GUI output.
enum class RelayValue : std::uint8_t { Bool, Int, Float, Text };

// The plain relay's GUI end: the relayed value, unchanged, on table pin 3.
// Open with false writes the zero value to the output, then to the relay
// input; a notice for the output after a connection change does the same,
// unless the module turns that off.
class RelayGui final : public GuiModule {
public:
    struct Config {
        RelayValue type;
        const char* zeroText = "";  // the zero value of a Text relay
        // Reads the link in pin on every notice before looking at the pin
        // (the host sees the request), or only for a relay notice.
        bool readsRelayOnEveryNotice = true;
        OwnWrites ownWrites = OwnWrites::GuardedOnOpen;
        // After a connection change, the next notice for the output writes the
        // zero values; off, the output keeps the last relayed value (a sampled
        // voltage, relayed once while it stays constant, stays shown).
        bool resetsAfterConnectionChange = true;
    };

    // Made with the module's record as a constant (makeGuiPart): the change
    // notices go to a handler built for the record's values, inlined into
    // the module's request entry.
    template <const Config& config>
    RelayGui(HostCallback callback, void* hostData, ConfigConstant<config>) noexcept
        : GuiModule(callback, hostData, ChangeHandler<RelayGui, &RelayGui::onNotice<config>, config.ownWrites>{}),
          config_(config) {}

    void onOpen(bool keepValues) override;

private:
    template <const Config& config>
    void onNotice(GuiPin pin);
    template <RelayValue type>
    void showRelay();
    template <RelayValue type>
    void readRelayAgain();
    // The handler's text and reset paths stay out of line, in relay.cpp:
    // hidden on ELF, so that the entry calls them without loading the
    // global offset table (see DSP2GUI_LIBRARY_LOCAL).
    [[gnu::noinline]] DSP2GUI_LIBRARY_LOCAL void showRelayText();
    [[gnu::noinline]] DSP2GUI_LIBRARY_LOCAL void readRelayTextAgain();
    [[gnu::noinline]] DSP2GUI_LIBRARY_LOCAL void writeZeros();
    void writeZero(TablePin pin);

    Config config_;
};

// The relay notice comes with every value; the other notices (the reports of
// this part's own writes among them) stay off its path. The output's notice
// is told apart before the read, so that no pin number is kept across it.
// Runs in the module's request entry, on the GUI thread.
template <const RelayGui::Config& config>
void RelayGui::onNotice(GuiPin pin) {
    const TablePin p = pin.index();
    if (p == kLinkInTablePin) [[likely]] {
        relayArrived();
        showRelay<config.type>();
        return;
    }
    if (p != kOutputTablePin) {
        if constexpr (config.readsRelayOnEveryNotice) readRelayAgain<config.type>();
        return;
    }
    if constexpr (config.readsRelayOnEveryNotice) readRelayAgain<config.type>();
    // Most notices find no reset due; that is tested first.
    if constexpr (config.resetsAfterConnectionChange) {
        if (resetIsPending()) resetIfPending([this] { writeZeros(); });
    }
}

template <RelayValue type>
void RelayGui::showRelay() {
    if constexpr (type == RelayValue::Bool)
        setBool(kOutputTablePin, getBool(kLinkInTablePin));
    else if constexpr (type == RelayValue::Int)
        setInt(kOutputTablePin, getInt(kLinkInTablePin));
    else if constexpr (type == RelayValue::Float)
        setFloat(kOutputTablePin, getFloat(kLinkInTablePin));
    else
        showRelayText();
}

// The value is not needed here, but the host sees the same requests as for a
// relay notice.
template <RelayValue type>
void RelayGui::readRelayAgain() {
    if constexpr (type == RelayValue::Text)
        readRelayTextAgain();
    else
        (void)getInt(kLinkInTablePin);
}

}  // namespace dsp2gui
