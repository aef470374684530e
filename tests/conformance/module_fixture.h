// Loading a built module file for a conformance test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/instance.h"
#include "host/module_library.h"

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
                                                 plughost::Instance::Options options = {},
                                                 int32_t guiIndex = 0);

inline plughost::Instance::Options withEcho(plughost::EchoMode echo) {
    plughost::Instance::Options options;
    options.echo = echo;
    return options;
}

// The echo modes every GUI behaviour is checked under.
inline constexpr plughost::EchoMode kAllEchoModes[] = {plughost::EchoMode::DuringWrite,
                                                        plughost::EchoMode::AfterWrite,
                                                        plughost::EchoMode::Never};

std::string echoName(plughost::EchoMode echo);

// Bits of a float, for exact comparisons (-0.0, NaN).
uint32_t bitsOf(float value);

}  // namespace conformance

namespace conformance {

// Every shipped deliverable of this build.
std::vector<std::string> allDeliverables();

}  // namespace conformance
