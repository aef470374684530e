/*
 * Turns one scenario line into tokens in a single left-to-right pass. Bare words are copied as
 * they stand, while quoted texts have their escapes decoded on the way. The name trimming works
 * apart from that pass and keeps no state.
 */
#include "host/command/scenario/scenario_words.h"

#include <cstdint>

namespace plughost::command {

namespace {

// The lead byte tells how many bytes follow and each later byte carries six bits: 0x20AC becomes
// E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Tokens are appended without clearing the vector, so after a failure it still holds the words
// read before the bad one.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token token;
        // Quotes and backslashes mean nothing special once a bare word has begun: ab"c is one
        // word. A '#' ends it even without a blank before it, so a#b gives just a.
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') token.text += line[i++];
            tokens.push_back(token);
            continue;
        }
        token.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char d = line[i++];
            if (d == '"') {
                closed = true;
                break;
            }
            if (d != '\\') {
                token.text += d;
                continue;
            }
            // A backslash at the very end leaves `closed` false, so it is reported as a missing
            // closing quote.
            if (i >= line.size()) break;
            const char e = line[i++];
            switch (e) {
                case '"':
                case '\\':
                    token.text += e;
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 'x': {
                    const int high = i < line.size() ? hexDigit(line[i]) : -1;
                    const int low = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
                    if (high < 0 || low < 0) {
                        error = "\\x in a text needs two hexadecimal digits";
                        return false;
                    }
                    token.text += static_cast<char>(high * 16 + low);
                    i += 2;
                    break;
                }
                case 'u': {
                    uint32_t code = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int digit = i < line.size() ? hexDigit(line[i]) : -1;
                        if (digit < 0) {
                            error = "\\u in a text needs four hexadecimal digits";
                            return false;
                        }
                        code = code * 16 + static_cast<uint32_t>(digit);
                        ++i;
                    }
                    appendUtf8(token.text, code);
                    break;
                }
                default:
                    error = std::string("unknown escape \\") + e + " in a text";
                    return false;
            }
        }
        if (!closed) {
            error = "a text is missing its closing quote";
            return false;
        }
        // An empty quoted text still yields a token; `quoted` tells it from a bare word. No blank
        // is needed after the closing quote, so "a"b gives two tokens.
        tokens.push_back(token);
    }
    return true;
}

// Only spaces are trimmed, not tabs; a text that is empty or all spaces comes back empty.
std::string trimTrailingBlanks(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace plughost::command
