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

GuiModule::GuiModule(HostCallback callback, void* hostData, OwnWrites ownWrites) noexcept
    : callback_(callbackOrStandIn(callback)), requests_(&requestsFor(ownWrites)), ownWrites_(ownWrites) {
    std::memset(&plug_, 0, sizeof plug_);
    plug_.magic = kGuiPlugMagic;
    plug_.version = 1;
    plug_.dispatch = &GuiModule::dispatchEntry;
    plug_.hostData = hostData;
    plug_.object = this;
}

GuiModule::~GuiModule() { plug_.magic = 0; }

// The magic stands for a live part (the destructor clears it), and the part
// the record names must own it: a stale, foreign or rewritten record is
// refused.
GuiModule* GuiModule::fromPlug(void* plug) noexcept {
    auto* record = static_cast<GuiPlug*>(plug);
    if (!record || record->magic != kGuiPlugMagic) return nullptr;
    auto* module = static_cast<GuiModule*>(record->object);
    if (!module || module->plug() != record) return nullptr;
    return module;
}

intptr_t DSP2GUI_CALL GuiModule::dispatchEntry(void* plug, std::int32_t request, std::int32_t index, std::int32_t value,
                                               void* pointer, float number) noexcept {
    GuiModule* module = fromPlug(plug);
    if (!module) return 0;
    return guarded<intptr_t>(0, [&] { return module->dispatch(request, index, value, pointer, number); });
}

// The GUI requests, one row each. Codes not listed (2-6, 8, 9, 10 and any
// other) reach only empty hooks and answer 0. A part's rows are chosen once,
// by its OwnWrites, so that a change notice costs an unguarded part nothing
// for the guard and a guarded one a single test.
namespace {

using Row = GuiModule::RequestRow;

}  // namespace

template <OwnWrites mode>
intptr_t GuiModule::pinChanged(GuiModule& m, std::int32_t index) {
    if constexpr (mode == OwnWrites::Unguarded) {
        m.onPinChanged(m.getPin(TablePin{index}));
    } else if constexpr (mode == OwnWrites::GuardedOnOpen) {
        if (!m.busy_) m.onPinChanged(m.getPin(TablePin{index}));
    } else {
        if (m.busy_) return 0;
        m.busy_ = true;
        m.onPinChanged(m.getPin(TablePin{index}));
        m.busy_ = false;
    }
    return 0;
}

template <OwnWrites mode>
constexpr GuiModule::RequestTable GuiModule::requestsFor() noexcept {
    return {{
        // First: the request that comes most often.
        {kGuiPinChanged, &GuiModule::pinChanged<mode>},
        {kGuiOpen,
         [](GuiModule& m, std::int32_t index) -> intptr_t {
             m.onOpen(index == 1);
             m.busy_ = false;
             m.resetPending_ = false;
             return 0;
         }},
        {kGuiClose,
         [](GuiModule& m, std::int32_t) -> intptr_t {
             m.close();
             delete &m;
             return 1;
         }},
        {kGuiConnected,
         [](GuiModule& m, std::int32_t index) -> intptr_t {
             m.resetPending_ = true;
             m.onConnected(TablePin{index});
             return 0;
         }},
        {kGuiDisconnected,
         [](GuiModule& m, std::int32_t index) -> intptr_t {
             m.resetPending_ = true;
             m.onDisconnected(TablePin{index});
             return 0;
         }},
    }};
}

const GuiModule::RequestTable& GuiModule::requestsFor(OwnWrites mode) noexcept {
    static constexpr RequestTable kUnguarded = requestsFor<OwnWrites::Unguarded>();
    static constexpr RequestTable kGuardedOnOpen = requestsFor<OwnWrites::GuardedOnOpen>();
    static constexpr RequestTable kGuardedAlways = requestsFor<OwnWrites::GuardedAlways>();
    switch (mode) {
        case OwnWrites::GuardedOnOpen:
            return kGuardedOnOpen;
        case OwnWrites::GuardedAlways:
            return kGuardedAlways;
        case OwnWrites::Unguarded:
            break;
    }
    return kUnguarded;
}

intptr_t GuiModule::dispatch(std::int32_t request, std::int32_t index, std::int32_t, void*, float) {
    for (const Row& row : *requests_)
        if (row.code == request) return row.handle(*this, index);
    return 0;
}

void GuiModule::onOpen(bool) {}
void GuiModule::close() {}
void GuiModule::onConnected(TablePin) {}
void GuiModule::onDisconnected(TablePin) {}
void GuiModule::onPinChanged(GuiPin) {}

}  // namespace dsp2gui
