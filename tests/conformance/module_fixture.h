// Loading a built module file for a conformance test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/loader/module_library.h"
#include "host/protocol/instance.h"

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
// a name the table lacks fails the test and gives -1.
int32_t pinNamed(const plughost::Instance& instance, std::string_view name);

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
