/*
 * Moves a pin's value between its default text, the host's HeldNumber, the DSP part's storage and
 * the GUI part's cell. The datatype decides which half of the HeldNumber counts and how many bytes
 * are touched, so storeNumber and loadNumber have to agree on the layout. Null storage, cells and
 * buffers are skipped, and loading from null gives zeros or a null text.
 */
#include "host/protocol/host_protocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/text/enum_list.h"

namespace plughost {

namespace {

// As far as the text reads as an integer, the way hosts read defaults.
int32_t leadingInteger(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 0)); }

}  // namespace

HeldNumber defaultNumber(int32_t datatype, const char* defaultText, const char* enumList) {
    HeldNumber held;
    if (!defaultText) return held;
    switch (datatype) {
        case kPinText:
            break;
        case kPinFloat:
            held.floatValue = std::strtof(defaultText, nullptr);
            break;
        case kPinEnum:
            // Without a list, or when the lookup fails, the text is read as a number, so "0x10"
            // gives 16 and a text with no leading number gives 0.
            if (!enumList || !findEnumValue(enumList, defaultText, held.intValue))
                held.intValue = leadingInteger(defaultText);
            break;
        case kPinBool:
            // Just these two spellings count as words. "True" falls through to leadingInteger,
            // which finds no digits, and gives 0, while "-1" gives 1.
            held.intValue = std::strcmp(defaultText, "true") == 0 || std::strcmp(defaultText, "TRUE") == 0
                                ? 1
                                : leadingInteger(defaultText) != 0;
            break;
        default:
            held.intValue = leadingInteger(defaultText);
            break;
    }
    return held;
}

void storeNumber(void* variable, int32_t datatype, HeldNumber value) {
    if (!variable) return;
    switch (datatype) {
        case kPinBool:
            *static_cast<uint8_t*>(variable) = value.intValue != 0;
            break;
        // The cast keeps the low 16 bits: 70000 is stored as 4464, and loadNumber then reads 4464.
        case kPinEnum:
            *static_cast<int16_t*>(variable) = static_cast<int16_t>(value.intValue);
            break;
        case kPinInt:
            std::memcpy(variable, &value.intValue, 4);
            break;
        case kPinFloat:
            std::memcpy(variable, &value.floatValue, 4);
            break;
        default:
            break;
    }
}

HeldNumber loadNumber(const void* variable, int32_t datatype) {
    HeldNumber held;
    if (!variable) return held;
    switch (datatype) {
        case kPinBool:
            held.intValue = *static_cast<const uint8_t*>(variable);
            break;
        case kPinEnum:
            held.intValue = *static_cast<const int16_t*>(variable);
            break;
        case kPinInt:
            std::memcpy(&held.intValue, variable, 4);
            break;
        case kPinFloat:
            std::memcpy(&held.floatValue, variable, 4);
            break;
        default:
            break;
    }
    return held;
}

void storeTextPointer(void* variable, const char* text) {
    // Copies the pointer and not the characters, so the caller has to keep the text alive for as
    // long as the DSP part may read it.
    if (variable) std::memcpy(variable, &text, sizeof text);
}

const char* loadTextPointer(const void* variable) {
    const char* text = nullptr;
    if (variable) std::memcpy(&text, variable, sizeof text);
    return text;
}

void storeSamplePointer(void* variable, float* samples) {
    if (variable) std::memcpy(variable, &samples, sizeof samples);
}

void fillValueCell(void* cell, int32_t datatype, HeldNumber held) {
    if (!cell) return;
    if (datatype == kPinFloat)
        std::memcpy(cell, &held.floatValue, 4);
    else
        std::memcpy(cell, &held.intValue, 4);
}

HeldNumber writtenNumber(int32_t datatype, int32_t value, float number, HeldNumber held) {
    if (datatype == kPinFloat)
        held.floatValue = number;
    else
        held.intValue = value;
    return held;
}

void copyExtraText(const char16_t* text, size_t length, void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return;
    auto* out = static_cast<char16_t*>(buffer);
    // One unit is kept for the terminator: capacity 4 and length 10 copy 3 units and put the 0 at
    // out[3]. The early return for a capacity of 0 or less keeps capacity - 1 from turning into a
    // huge size_t.
    const size_t units = std::min(length, static_cast<size_t>(capacity - 1));
    std::copy_n(text, units, out);
    out[units] = 0;
}

}  // namespace plughost
