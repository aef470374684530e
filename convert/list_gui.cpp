#include "convert/list_gui.h"

#include "convert/rounding.h"
#include "framework/guard.h"

namespace dsp2gui {

// ------------------------------------------------------------ ListGuiModule

void ListGuiModule::learnList() noexcept {
    const TextBuffer listText = getExtraText(kListOutputPin);
    choices_.learn(listText.view(), reading_);
}

void ListGuiModule::readUpdateOnOpen() noexcept {
    update_ = guarded<bool>(false, [this] { return getBool(updatePin_); });
}

void ListGuiModule::readSetting(std::int32_t) {}

void ListGuiModule::refreshList() { learnList(); }

void ListGuiModule::onPinChanged(GuiPin pin) {
    if (busy_) return;
    busy_ = true;
    const std::int32_t p = pin.index();
    if (p == updatePin_)
        update_ = getBool(updatePin_);
    else
        readSetting(p);
    if (update_) refreshList();
    const std::int32_t value = listOutput();
    // A notice for "List" itself rewrites the output, so that the control
    // follows the input rather than the user. When the host already holds
    // the value, though, the notice is the report of our own write: writing
    // again would only be reported again, without end, by a host that
    // reports writes after they return.
    if (p != kListOutputPin || getInt(kListOutputPin) != value) setInt(kListOutputPin, value);
    busy_ = false;
}

void ListGuiModule::onConnected(std::int32_t tablePin) {
    if (tablePin != kListInputPin) learnList();
}

void ListGuiModule::onDisconnected(std::int32_t tablePin) {
    if (tablePin != kListInputPin) resetList();
}

// ------------------------------------------------------------ NumberListGui

NumberListGui::NumberListGui(HostCallback callback, void* hostData, const NumberListLayout& layout) noexcept
    : ChoosingListGui(callback, hostData, layout.updatePin, ListChoices::Reading::AsListed),
      layout_(layout),
      roundingOffset_(roundingOffset(RoundingMode::Truncate)) {}

void NumberListGui::onOpen(bool keepValues) {
    if (!keepValues) {
        busy_ = true;
        for (const PinDefault& value : layout_.openDefaults) {
            if (value.isFloat)
                setFloat(value.pin, value.floatValue);
            else
                setInt(value.pin, value.intValue);
        }
    }
    busy_ = false;
    chooseBy_ = lowSixteenBits(getInt(layout_.chooseByPin));
    checkValid_ = getBool(layout_.checkValidPin);
    if (layout_.roundsFloat) roundingOffset_ = roundingOffset(getInt(layout_.roundingPin));
    readUpdateOnOpen();
    learnList();
}

void NumberListGui::readSetting(std::int32_t tablePin) {
    if (layout_.roundsFloat && tablePin == layout_.roundingPin)
        roundingOffset_ = roundingOffset(getInt(tablePin));
    else if (tablePin == layout_.chooseByPin)
        chooseBy_ = lowSixteenBits(getInt(tablePin));
    else if (tablePin == layout_.checkValidPin)
        checkValid_ = getBool(tablePin);
}

std::int32_t NumberListGui::listOutput() {
    const std::int32_t number = layout_.roundsFloat ? roundToInt(getFloat(kListRelayInPin), roundingOffset_)
                                                    : getInt(kListRelayInPin);
    return chooseListValue(number);
}

}  // namespace dsp2gui
