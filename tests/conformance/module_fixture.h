// Loading a built module file for a conformance test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/loader/module_library.h"
#include "host/protocol/instance.h"

namespace dsp2gui {

// A pin in a test's messages and gtest's reports: its number.
inline std::ostream& operator<<(std::ostream& out, TablePin pin) { return out << indexOf(pin); }
inline std::ostream& operator<<(std::ostream& out, DspPin pin) { return out << indexOf(pin); }

}  // namespace dsp2gui

namespace conformance {

// The library of a deliverable, loaded once per test program and kept.
const plughost::ModuleLibrary& library(const std::string& deliverable);

// Called with every instance makeInstance creates, before it is returned: a
// test program adds a watch here once for all its tests (the allocation
// counter does, where it is linked in).
using InstanceWatch = void (*)(plughost::Instance& instance, const std::string& deliverable);
std::vector<InstanceWatch>& instanceWatches();

// A created instance of a deliverable with the given host options.
std::unique_ptr<plughost::Instance> makeInstance(const std::string& deliverable,
                                                 plughost::Instance::Options options = {});

// Same, then Open on both parts (GUI with `guiIndex`).
std::unique_ptr<plughost::Instance> openInstance(const std::string& deliverable,
                                                 plughost::Instance::Options options = {}, int32_t guiIndex = 0);

inline plughost::Instance::Options withEcho(plughost::EchoMode echo) {
    plughost::Instance::Options options;
    options.echo = echo;
    return options;
}

// The echo modes every GUI behaviour is checked under.
inline constexpr plughost::EchoMode kAllEchoModes[] = {plughost::EchoMode::DuringWrite, plughost::EchoMode::AfterWrite,
                                                       plughost::EchoMode::Never};

std::string echoName(plughost::EchoMode echo);

// Bits of a float, for exact comparisons (-0.0, NaN).
uint32_t bitsOf(float value);

// A pin of the instance's table by its display name (a trailing blank may be
// left out). Where two pins share a name the GUI-side one is meant, and of
// two GUI-side ones the input or parameter ("Channel" of the MIDI modules);
// a name the table lacks fails the test and gives TablePin{-1}.
plughost::TablePin pinNamed(const plughost::Instance& instance, std::string_view name);

// The table pin `rows` rows below `pin`, and `count` pins in a row from
// `first`: for outputs and parameters that follow one another.
inline plughost::TablePin pinAfter(plughost::TablePin pin, int32_t rows) {
    return plughost::TablePin{plughost::indexOf(pin) + rows};
}
inline std::vector<plughost::TablePin> pinsFrom(plughost::TablePin first, int32_t count) {
    std::vector<plughost::TablePin> pins;
    for (int32_t row = 0; row < count; ++row) pins.push_back(pinAfter(first, row));
    return pins;
}

// Table pins by their numbers, for lists of expected pins.
inline std::vector<plughost::TablePin> tablePins(std::initializer_list<int32_t> numbers) {
    std::vector<plughost::TablePin> pins;
    for (int32_t number : numbers) pins.push_back(plughost::TablePin{number});
    return pins;
}

// A user edit of a GUI-side pin named as in the table: edit(*instance, "Update", 1).
void edit(plughost::Instance& instance, std::string_view pin, int32_t value);
void edit(plughost::Instance& instance, std::string_view pin, float value);
void edit(plughost::Instance& instance, std::string_view pin, const std::string& text);
inline void edit(plughost::Instance& instance, std::string_view pin, const char* text) {
    edit(instance, pin, std::string(text));
}

}  // namespace conformance

namespace conformance {

// Every shipped deliverable of this build.
std::vector<std::string> allDeliverables();

}  // namespace conformance
