// Checks shared by the conformance tests of the numeric converters: exact
// registration texts and pin tables, and what a GUI half wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/conformance/module_fixture.h"

namespace numeric {

// One pin as the host reads it from the DSP part's table.
struct PinRow {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* defaultValue;  // null: none
    const char* enumList;      // null: none
    int32_t flags;
    int32_t dspNumber;  // -1: the DSP part builds no Pin for it
};

inline void expectPinTable(const std::string& deliverable, const std::vector<PinRow>& rows) {
    auto instance = conformance::makeInstance(deliverable);
    ASSERT_EQ(instance->pins().size(), rows.size()) << deliverable;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PinRow& row = rows[i];
        const auto& pin = instance->pin(static_cast<int32_t>(i));
        const std::string where = deliverable + " pin " + std::to_string(i);
        EXPECT_EQ(pin.name, row.name) << where;
        EXPECT_EQ(pin.direction, row.direction) << where;
        EXPECT_EQ(pin.datatype, row.datatype) << where;
        EXPECT_EQ(pin.hasDefault, row.defaultValue != nullptr) << where;
        EXPECT_EQ(pin.defaultValue, row.defaultValue ? row.defaultValue : "") << where;
        EXPECT_EQ(pin.hasEnumList, row.enumList != nullptr) << where;
        EXPECT_EQ(pin.enumList, row.enumList ? row.enumList : "") << where;
        EXPECT_EQ(pin.flags, row.flags) << where;
        EXPECT_EQ(pin.dspNumber, row.dspNumber) << where;
        EXPECT_NE(pin.variable, nullptr) << where << ": every pin reports an address inside the DSP object";
    }
}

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
