/*
 * Turns a JSON text into a tree of Json values by recursive descent. parseJson() empties the
 * caller's value and runs a Reader over the text; document() reads one value and insists that
 * nothing but white space follows. read() picks a parser by the next character, and array() and
 * object() call read() again for what they hold. The parsers share the cursor at_, which each
 * leaves just past what it consumed, and a false result travels straight up to parseJson(), which
 * then asks for the message and offset.
 */
#include "tests/command/json.h"

#include <cstdlib>

namespace commandtest {

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool document(Json& value) {
        if (!read(value)) return false;
        space();
        return at_ == text_.size() || fail("text after the value");
    }
    // The offset is where reading stopped: {"a" 1} gives "expected : at offset 5", the place of
    // the 1.
    std::string error() const { return error_ + " at offset " + std::to_string(at_); }

private:
    // Returns false so that a parser can end with "return fail(...)"; the first message is the one
    // kept.
    bool fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }
    // Moves the cursor only on a match. Letters after the word are left for the caller, so "truer"
    // fails in document() as text after the value.
    bool literal(const char* word) {
        const std::string w = word;
        if (text_.compare(at_, w.size(), w) != 0) return fail("unknown word");
        at_ += w.size();
        return true;
    }
    // Expects a fresh value, since string() and array() append to what is there. A character that
    // starts no other kind goes to number(), which reports "expected a value".
    bool read(Json& value) {
        space();
        if (at_ >= text_.size()) return fail("unexpected end");
        const char c = text_[at_];
        if (c == '{') return object(value);
        if (c == '[') return array(value);
        if (c == '"') {
            value.type = Json::Type::String;
            return string(value.string);
        }
        if (c == 't' || c == 'f') {
            value.type = Json::Type::Bool;
            value.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value.type = Json::Type::Null;
            return literal("null");
        }
        return number(value);
    }
    bool number(Json& value) {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        size_t digits = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_, ++digits;
        // Catches a lone minus sign as well as any character that starts no value.
        if (digits == 0) return fail("expected a value");
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        }
        value.type = Json::Type::Number;
        // strtod gets just the scanned slice, because it accepts more than the scan does: of
        // "0x10" it sees "0", not a hexadecimal number.
        value.number = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
        return true;
    }
    // Enters with the cursor on the opening quote and leaves it past the closing one; used for
    // keys and values alike.
    bool string(std::string& out) {
        ++at_;  // opening quote
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end of the text leaves the loop and is reported as an
            // unterminated string.
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (at_ + 4 > text_.size()) return fail("short \\u escape");
                    const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
                    at_ += 4;
                    // A lone low surrogate U+DC80..U+DCFF stands for a
                    // byte that was no UTF-8.
                    if (code >= 0xDC80 && code <= 0xDCFF) {
                        out += static_cast<char>(code & 0xFF);
                    } else if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    return fail("unknown escape");
            }
        }
        return fail("unterminated string");
    }
    bool array(Json& value) {
        value.type = Json::Type::Array;
        ++at_;
        space();
        // The empty array is accepted only here, before the loop, so "[1,]" fails: after the comma
        // read() meets the bracket and wants a value.
        if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
        for (;;) {
            Json element;
            if (!read(element)) return false;
            value.array.push_back(std::move(element));
            space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
            return fail("expected , or ]");
        }
    }
    bool object(Json& value) {
        value.type = Json::Type::Object;
        ++at_;
        space();
        if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
        for (;;) {
            space();
            if (at_ >= text_.size() || text_[at_] != '"') return fail("expected a key");
            std::string key;
            if (!string(key)) return false;
            space();
            if (at_ >= text_.size() || text_[at_] != ':') return fail("expected :");
            ++at_;
            Json element;
            if (!read(element)) return false;
            // Checked before storing, as the map's operator[] would silently replace the first
            // value. The reported offset is therefore past the second value.
            if (value.object.count(key)) return fail("duplicate key");
            value.object[key] = std::move(element);
            space();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
            return fail("expected , or }");
        }
    }

    // Held by reference, so the text must outlive the Reader.
    const std::string& text_;
    size_t at_ = 0;
    std::string error_;
};

}  // namespace

bool parseJson(const std::string& text, Json& value, std::string& error) {
    Reader reader(text);
    // Clears what an earlier parse left. After a failure the value may be partly filled, and
    // `error` is written only then.
    value = Json{};
    if (reader.document(value)) return true;
    error = reader.error();
    return false;
}

}  // namespace commandtest
