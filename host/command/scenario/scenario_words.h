// The words of a scenario line: quoted texts with their escapes, '#'
// comments, and the name rules pins are looked up by.
#pragma once

#include <string>
#include <vector>

namespace plughost::command {

struct Token {
    std::string text;
    bool quoted = false;
};

// The value of one hexadecimal digit, -1 for any other character.
int hexDigit(char c);

// Splits a line into words; a quoted word keeps its blanks, '#' outside
// quotes ends the line. False, with `error` saying why, on a bad escape or
// an unclosed quote.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error);

// A name without its trailing blanks (pin names may be written without them).
std::string trimTrailingBlanks(const std::string& text);

}  // namespace plughost::command
