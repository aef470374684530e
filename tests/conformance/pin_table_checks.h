// The pin table a module reports, compared with the expected one row by row.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/abi/pins.h"
#include "tests/conformance/module_fixture.h"

namespace conformance {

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

// Every pin reports an address inside the DSP object, except a MIDI input,
// whose messages arrive as events.
inline void expectPinTable(const std::string& deliverable, const std::vector<PinRow>& rows) {
    auto instance = makeInstance(deliverable);
    ASSERT_EQ(instance->pins().size(), rows.size()) << deliverable;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PinRow& row = rows[i];
        const auto& pin = instance->pin(plughost::TablePin{static_cast<int32_t>(i)});
        const std::string where = deliverable + " pin " + std::to_string(i);
        EXPECT_EQ(pin.name, row.name) << where;
        EXPECT_EQ(pin.direction, row.direction) << where;
        EXPECT_EQ(pin.datatype, row.datatype) << where;
        EXPECT_EQ(pin.hasDefault, row.defaultValue != nullptr) << where;
        EXPECT_EQ(pin.defaultValue, row.defaultValue ? row.defaultValue : "") << where;
        EXPECT_EQ(pin.hasEnumList, row.enumList != nullptr) << where;
        EXPECT_EQ(pin.enumList, row.enumList ? row.enumList : "") << where;
        EXPECT_EQ(pin.flags, row.flags) << where;
        EXPECT_EQ(plughost::indexOf(pin.dspNumber), row.dspNumber) << where;
        EXPECT_EQ(pin.variable == nullptr, pin.datatype == kPinMidi) << where << ": storage address";
    }
}

}  // namespace conformance
