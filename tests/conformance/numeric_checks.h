// Checks shared by the conformance tests of the numeric converters: exact
// registration texts and pin tables, and what a GUI half wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/conformance/module_fixture.h"
#include "tests/conformance/pin_table_checks.h"
#include "tests/conformance/registration_checks.h"

namespace numeric {

using conformance::expectPinTable;
using conformance::PinRow;
using conformance::expectRegistration;

// The table pins the GUI part wrote, in order.
inline std::vector<plughost::TablePin> writtenPins(const plughost::Instance& instance) {
    std::vector<plughost::TablePin> pins;
    for (const auto& write : instance.guiWrites()) pins.push_back(write.tablePin);
    return pins;
}

// Change notices the DSP part raised with SetPinStatus and SendText.
inline size_t statusNotices(const plughost::Instance& instance) {
    return instance.count(plughost::TraceEntry::Kind::DspHostRequest, kDspHostSetPinStatus);
}
inline size_t textNotices(const plughost::Instance& instance) {
    return instance.count(plughost::TraceEntry::Kind::DspHostRequest, kDspHostSendText);
}

}  // namespace numeric
