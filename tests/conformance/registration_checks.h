// What a module tells the host about itself, compared with the expected texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/abi/module_properties.h"
#include "tests/conformance/module_fixture.h"

namespace conformance {

// Identifier and name, and the about text: the title line, a credit line,
// then each paragraph after an empty line.
inline void expectRegistration(const std::string& deliverable, const char* identifier, const char* title,
                               const std::vector<std::string>& paragraphs) {
    SCOPED_TRACE(deliverable);
    ModuleProperties properties{};
    ASSERT_EQ(library(deliverable).getModuleProperties(0, &properties), 1);
    EXPECT_STREQ(properties.identifier, identifier);
    EXPECT_EQ(properties.name, properties.identifier);
    const std::string about = properties.about;
    const size_t titleEnd = about.find('\n');
    ASSERT_NE(titleEnd, std::string::npos) << about;
    const size_t creditEnd = about.find('\n', titleEnd + 1);
    ASSERT_NE(creditEnd, std::string::npos) << about;
    EXPECT_EQ(about.substr(0, titleEnd), title);
    EXPECT_GT(creditEnd, titleEnd + 1) << "a credit line";
    std::string body;
    for (const std::string& paragraph : paragraphs) body += "\n\n" + paragraph;
    EXPECT_EQ(about.substr(creditEnd), body);
}

}  // namespace conformance
