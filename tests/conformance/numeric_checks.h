// Checks shared by the conformance tests of the numeric converters: exact
// registration texts and pin tables, and what a GUI half wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/conformance/module_fixture.h"
#include "tests/conformance/pin_table_checks.h"

namespace numeric {

using conformance::expectPinTable;
using conformance::PinRow;

// Identifier and name, and the about text: the title line, a credit line,
// then each paragraph after an empty line.
inline void expectRegistration(const std::string& deliverable, const char* identifier, const char* title,
                               const std::vector<std::string>& paragraphs) {
    ModuleProperties properties{};
    ASSERT_EQ(conformance::library(deliverable).getModuleProperties(0, &properties), 1);
    EXPECT_STREQ(properties.identifier, identifier);
    EXPECT_EQ(properties.name, properties.identifier);
    const std::string about = properties.about;
    const size_t titleEnd = about.find('\n');
    ASSERT_NE(titleEnd, std::string::npos) << about;
    const size_t creditEnd = about.find('\n', titleEnd + 1);
    ASSERT_NE(creditEnd, std::string::npos) << about;
    EXPECT_EQ(about.substr(0, titleEnd), title);
    EXPECT_GT(creditEnd, titleEnd + 1) << "a credit line";
    std::string body;
    for (const std::string& paragraph : paragraphs) body += "\n\n" + paragraph;
    EXPECT_EQ(about.substr(creditEnd), body);
}

// The table pins the GUI part wrote, in order.
inline std::vector<int32_t> writtenPins(const plughost::Instance& instance) {
    std::vector<int32_t> pins;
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
