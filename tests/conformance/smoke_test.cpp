/*
 * Sends 2 through bool2guibool; the output folds it to 1.
 */
#include "tests/conformance/module_fixture.h"

TEST(Smoke, BoolRelay) {
    auto instance = conformance::openInstance("bool2guibool");
    instance->setInputBool(2, 2);
    EXPECT_EQ(instance->intValue(3), 1);
    EXPECT_EQ(instance->intValue(1), 2);
}
