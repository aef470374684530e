// parsePlainReal compared bit for bit with the C library's strtod (glibc's is
// correctly rounded). strtod does not know 'd' exponents, so the reference
// reads a copy with d/D turned into e/E.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <string>

#include "convert/text_rules.h"

namespace dsp2gui {

inline double referenceValue(const std::string& text) {
    std::string mapped = text;
    for (char& c : mapped) {
        if (c == 'd') c = 'e';
        if (c == 'D') c = 'E';
    }
    char* end = nullptr;
    const double value = std::strtod(mapped.c_str(), &end);
    // No number at all reads as +0.0 (some C libraries keep the sign of a
    // lone "-" here).
    return end == mapped.c_str() ? 0.0 : value;
}

// Counts mismatches and prints the first few.
class Comparer {
public:
    void check(const std::string& text) {
        ++checked_;
        const double got = parsePlainReal(text);
        const double want = referenceValue(text);
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want)) {
            if (++mismatches_ <= 10) {
                ADD_FAILURE() << "text \"" << text.substr(0, 120) << (text.size() > 120 ? "...\"" : "\"")
                              << " (" << text.size() << " bytes): got " << std::hexfloat << got << ", strtod "
                              << want << std::defaultfloat;
            }
        }
    }
    long checked() const { return checked_; }
    long mismatches() const { return mismatches_; }

private:
    long checked_ = 0;
    long mismatches_ = 0;
};

}  // namespace dsp2gui
