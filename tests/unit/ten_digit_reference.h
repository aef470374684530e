// Slow, plainly exact model of the ten-digit float text, for tests only.
//
// It expands the float's value completely in decimal with a schoolbook big
// integer (m * 2^e, or m * 5^-e shifted -e decimal places), then applies the
// two half-up roundings on the digit string. It shares nothing with the
// product's fast path.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace dsp2gui::test {

// Notable situations met while formatting, for the exhaustive run's report.
struct ReferenceNotes {
    bool seventeenDigitCarry = false;  // rounding to 17 digits carried into a new leading digit
    bool tenDigitCarry = false;        // rounding to 10 digits carried into a new leading digit
    bool exactTie = false;             // digits 11.. were exactly 5000...: a true half, rounded up
    bool twoStepDiffers = false;       // rounding straight to 10 digits would give other digits
};

class ReferenceDecimal {
public:
    // Exact decimal digits (no leading zeros) of m * 2^e, and the number of
    // digits before the decimal point.
    static void expand(std::uint32_t m, int e, std::string& digits, int& pointPosition) {
        std::vector<std::uint32_t> n{m};
        int decimals = 0;
        if (e >= 0) {
            for (int i = 0; i < e / 31; ++i) multiply(n, 1u << 31);
            multiply(n, 1u << (e % 31));
        } else {
            // m * 2^e = m * 5^-e / 10^-e; 5^13 is the largest power of five in 32 bits.
            for (int i = 0; i < -e / 13; ++i) multiply(n, 1220703125u);
            for (int i = 0; i < -e % 13; ++i) multiply(n, 5);
            decimals = -e;
        }
        digits = toDecimal(n);
        pointPosition = static_cast<int>(digits.size()) - decimals;
    }

private:
    static void multiply(std::vector<std::uint32_t>& n, std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : n) {
            const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
    }

    // Repeated division by 10^9; each remainder gives nine digits, the last
    // division's remainder the leading ones.
    static std::string toDecimal(std::vector<std::uint32_t> n) {
        std::vector<std::uint32_t> chunks;
        while (!n.empty()) {
            std::uint64_t remainder = 0;
            for (std::size_t i = n.size(); i-- > 0;) {
                const std::uint64_t t = (remainder << 32) | n[i];
                n[i] = static_cast<std::uint32_t>(t / 1000000000u);
                remainder = t % 1000000000u;
            }
            while (!n.empty() && n.back() == 0) n.pop_back();
            chunks.push_back(static_cast<std::uint32_t>(remainder));
        }
        std::string out = std::to_string(chunks.back());
        for (std::size_t i = chunks.size() - 1; i-- > 0;) {
            const std::string chunk = std::to_string(chunks[i]);
            out.append(9 - chunk.size(), '0');
            out += chunk;
        }
        return out;
    }
};

// Keeps `count` digits, half up on the next digit. On a carry out of the
// first digit the result is 1 followed by zeros and pointPosition grows.
inline std::string roundDigitsHalfUp(std::string digits, std::size_t count, int& pointPosition, bool& carried) {
    if (digits.size() < count + 1) digits.append(count + 1 - digits.size(), '0');
    const bool up = digits[count] >= '5';
    digits.resize(count);
    carried = false;
    if (up) {
        std::size_t i = count;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits[0] = '1';
            pointPosition += 1;
            carried = true;
        } else {
            digits[i - 1] = static_cast<char>(digits[i - 1] + 1);
        }
    }
    return digits;
}

inline std::string stripTrailingZeros(std::string s) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

inline std::string referenceTenDigitText(std::uint32_t bits, ReferenceNotes* notes = nullptr) {
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t field = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    const std::string sign = negative ? "-" : "";
    if (field == 0xFF) {
        if (fraction == 0) return sign + "1.#INF";
        if (bits == 0xFFC00000u) return "-1.#IND";
        return sign + "1.#QNAN";
    }
    if (field == 0 && fraction == 0) return "0.";

    const std::uint32_t m = field == 0 ? fraction : fraction | 0x800000;
    const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
    std::string exact;
    int point = 0;
    ReferenceDecimal::expand(m, e, exact, point);

    bool carry17 = false;
    bool carry10 = false;
    const std::string d17 = roundDigitsHalfUp(exact, 17, point, carry17);
    const bool exponentForm = point < 0 || point > 10;  // chosen from the 17-digit value
    const int formPoint = point;
    const std::string d10 = roundDigitsHalfUp(d17, 10, point, carry10);

    if (notes != nullptr) {
        notes->seventeenDigitCarry = carry17;
        notes->tenDigitCarry = carry10;
        std::string tail = exact.size() > 10 ? exact.substr(10) : std::string();
        notes->exactTie = !tail.empty() && tail[0] == '5' && stripTrailingZeros(tail) == "5";
        int directPoint = formPoint;
        bool directCarry = false;
        notes->twoStepDiffers = roundDigitsHalfUp(exact, 10, directPoint, directCarry) != d10;
    }

    std::string out = sign;
    if (exponentForm) {
        const int exponent = formPoint - 1;
        const std::string threeDigits = std::to_string(exponent < 0 ? -exponent : exponent);
        out += d10.substr(0, 1) + "." + stripTrailingZeros(d10.substr(1)) + "e" + (exponent < 0 ? "-" : "+") +
               std::string(3 - threeDigits.size(), '0') + threeDigits;
    } else {
        out += formPoint == 0 ? std::string("0") : d10.substr(0, static_cast<std::size_t>(formPoint));
        if (formPoint < 10) out += "." + stripTrailingZeros(d10.substr(static_cast<std::size_t>(formPoint)));
    }
    return out;
}

}  // namespace dsp2gui::test
