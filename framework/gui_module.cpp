#include "framework/gui_module.h"

#include <cstring>

#include "framework/ansi_code_page.h"

namespace dsp2gui {

// ------------------------------------------------------------- GuiPin

TextBuffer GuiPin::getText() const noexcept {
    // Copied at once: the host's buffer is valid only until we have read it.
    // A host that answers null has no text for the pin: the empty text.
    const auto* text = reinterpret_cast<const char*>(module_->callHost(kGuiHostGetPinText, indexOf(pin_)));
    return TextBuffer(text ? std::string_view(text) : std::string_view());
}

void GuiPin::setText(std::string_view text) const noexcept {
    // The host wants a terminated text, never null.
    TextBuffer terminated(text);
    module_->callHost(kGuiHostSetPinText, indexOf(pin_), 0, const_cast<char*>(terminated.c_str()));
}

void GuiPin::setText(const TextBuffer& text) const noexcept {
    module_->callHost(kGuiHostSetPinText, indexOf(pin_), 0, const_cast<char*>(text.c_str()));
}

TextBuffer GuiPin::getExtraText() const noexcept {
    char16_t wide[kExtraTextCapacity] = {};
    module_->callHost(kGuiHostGetPinExtraText, indexOf(pin_), kExtraTextCapacity, wide);
    wide[kExtraTextCapacity - 1] = 0;  // whatever the host wrote, the text ends inside the buffer
    char narrow[kExtraTextCapacity];
    const std::size_t length = wideToAnsi(wide, narrow, sizeof narrow);
    return TextBuffer(std::string_view(narrow, length));
}

void GuiPin::setExtraText(std::string_view text) const noexcept {
    TextBuffer terminated(text);
    module_->callHost(kGuiHostSetPinExtraText, indexOf(pin_), kExtraTextCapacity,
                      const_cast<char*>(terminated.c_str()));
}

// ---------------------------------------------------------- GuiModule

GuiModule::GuiModule(HostCallback callback, void* hostData, OwnWrites ownWrites, DispatchFunction entry) noexcept
    : callback_(callbackOrStandIn(callback)), ownWrites_(ownWrites) {
    std::memset(&plug_, 0, sizeof plug_);
    plug_.magic = kGuiPlugMagic;
    plug_.version = 1;
    plug_.dispatch = entry;
    plug_.hostData = hostData;
    plug_.object = this;
}

GuiModule::~GuiModule() { plug_.magic = 0; }

// The GUI requests other than the change notice. Codes not listed (2-6, 8,
// 9, 10 and any other) reach only empty hooks and answer 0.
intptr_t GuiModule::dispatch(std::int32_t request, std::int32_t index) {
    switch (request) {
        case kGuiOpen:
            onOpen(index == 1);
            busy_ = false;
            resetPending_ = false;
            return 0;
        case kGuiClose:
            close();
            delete this;
            return 1;
        case kGuiConnected:
            resetPending_ = true;
            onConnected(TablePin{index});
            return 0;
        case kGuiDisconnected:
            resetPending_ = true;
            onDisconnected(TablePin{index});
            return 0;
        default:
            return 0;
    }
}

void GuiModule::onOpen(bool) {}
void GuiModule::close() {}
void GuiModule::onConnected(TablePin) {}
void GuiModule::onDisconnected(TablePin) {}
void GuiModule::onPinChanged(GuiPin) {}

}  // namespace dsp2gui
