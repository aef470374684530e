// Host behaviours the request-sequence fuzzer (tests/fuzz) found a module
// mishandling, kept as regular tests on every module they concern.
#include <cstring>
#include <string>

#include "tests/conformance/module_fixture.h"

namespace {

using plughost::kLinkInTablePin;
using plughost::PinInfo;
using plughost::TablePin;

// Every DSP-side input of the given type, for each module that has one.
std::vector<std::pair<std::string, PinInfo>> dspInputsOfType(int32_t datatype) {
    std::vector<std::pair<std::string, PinInfo>> found;
    for (const std::string& deliverable : conformance::allDeliverables()) {
        auto instance = conformance::makeInstance(deliverable);
        for (const PinInfo& pin : instance->pins())
            if (pin.hasDspPin() && pin.direction != kPinOut && pin.datatype == datatype)
                found.emplace_back(deliverable, pin);
    }
    return found;
}

// The host may report a text input changed before it ever stored a text
// there. The module's own storage then holds no text, which reads as the
// empty text; it used to hold whatever bytes the allocator left, read as a
// text address.
TEST(HostileHost, TextInputReportedBeforeTheHostStoredAText) {
    for (const auto& [deliverable, pin] : dspInputsOfType(kPinText)) {
        // A text with a default (Bool2GuiText's chosen texts) always has a value.
        if (pin.hasDefault) continue;
        for (const plughost::EchoMode echo : conformance::kAllEchoModes) {
            auto instance = conformance::openInstance(deliverable, conformance::withEcho(echo));
            const DspEvent event{0, kEventPinStatusChange, kPinChanged, 0,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(pin.dspNumber)), nullptr};
            instance->queueEvent(event);
            instance->settle();
            EXPECT_TRUE(instance->findings().empty()) << deliverable << ": " << instance->findings().front();
            // The relay carries what the empty text converts to.
            const PinInfo& relay = instance->pin(kLinkInTablePin);
            if (relay.datatype == kPinText) {
                EXPECT_EQ(instance->textValue(kLinkInTablePin), "") << deliverable;
            } else if (relay.datatype == kPinFloat) {
                EXPECT_EQ(conformance::bitsOf(instance->floatValue(kLinkInTablePin)), 0u) << deliverable;
            } else {
                EXPECT_EQ(instance->intValue(kLinkInTablePin), 0) << deliverable;
            }
        }
    }
}

}  // namespace
