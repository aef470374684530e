// Values a hostile or merely careless host hands a module: the edges of each
// type, texts that are huge, non-ASCII or full of control bytes, list texts
// past the 1000-unit buffer with characters outside the code page.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace sequence {

float pickFloat(FuzzedDataProvider& input);
int32_t pickInt(FuzzedDataProvider& input);
// A narrow text; may be up to 100 000 bytes. Never holds a NUL (the host's
// texts end at the first one).
std::string pickText(FuzzedDataProvider& input);
// A UTF-16 list text, often an enumeration list, sometimes over 1000 units.
std::u16string pickListText(FuzzedDataProvider& input);

}  // namespace sequence
