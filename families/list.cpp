#include "families/list.h"

#include "convert/rounding.h"
#include "framework/guard.h"

namespace dsp2gui {

// ------------------------------------------------------------------ ListGui

void ListGui::learnList() noexcept {
    const TextBuffer listText = getExtraText(rows_.output);
    choices_.learn(listText.view(), reading_);
}

void ListGui::readUpdateOnOpen() noexcept {
    update_ = guarded<bool>(false, [this] { return getBool(updatePin_); });
}

void ListGui::writeStartingValues(std::span<const StartingValue> values) noexcept {
    GuiModule::writeStartingValues([this, values] {
        for (const StartingValue& value : values) {
            if (value.datatype == kPinFloat)
                setFloat(value.pin, value.floatValue);
            else if (value.datatype == kPinText)
                setText(value.pin, value.text);
            else
                setInt(value.pin, value.intValue);
        }
    });
}

void ListGui::readSetting(TablePin) {}

void ListGui::refreshList() { learnList(); }

void ListGui::onPinChanged(GuiPin pin) {
    const TablePin p = pin.index();
    if (p == updatePin_)
        update_ = getBool(updatePin_);
    else
        readSetting(p);
    if (update_) refreshList();
    if (!hasListOutput()) return;
    const std::int32_t value = listOutput();
    // A notice for "List" itself rewrites the output, so that the control
    // follows the input rather than the user. When the host already holds
    // the value, though, the notice is the report of our own write: writing
    // again would only be reported again, without end, by a host that
    // reports writes after they return.
    if (p != rows_.output || getInt(rows_.output) != value) setInt(rows_.output, value);
}

void ListGui::onConnected(TablePin tablePin) {
    if (!atDspInput(tablePin)) learnList();
}

void ListGui::onDisconnected(TablePin tablePin) {
    if (!atDspInput(tablePin)) resetList();
}

// ------------------------------------------------------------ NumberListGui

NumberListGui::NumberListGui(HostCallback callback, void* hostData, const Config& config) noexcept
    : ChoosingListGui(callback, hostData, config.update, ListChoices::Reading::AsListed),
      config_(config),
      roundingRule_(kTruncateRule) {}

void NumberListGui::onOpen(bool keepValues) {
    if (!keepValues) writeStartingValues(config_.startingValues);
    chooseBy_ = lowSixteenBits(getInt(config_.chooseBy));
    checkValid_ = getBool(config_.checkValid);
    if (config_.roundsFloat) roundingRule_ = roundingRule(getInt(config_.roundingMode));
    readUpdateOnOpen();
    learnList();
}

void NumberListGui::readSetting(TablePin tablePin) {
    if (config_.roundsFloat && tablePin == config_.roundingMode)
        roundingRule_ = roundingRule(getInt(tablePin));
    else if (tablePin == config_.chooseBy)
        chooseBy_ = lowSixteenBits(getInt(tablePin));
    else if (tablePin == config_.checkValid)
        checkValid_ = getBool(tablePin);
}

std::int32_t NumberListGui::listOutput() {
    const std::int32_t number =
        config_.roundsFloat ? roundToInt(getFloat(kLinkInTablePin), roundingRule_) : getInt(kLinkInTablePin);
    return chooseListValue(number);
}

}  // namespace dsp2gui
