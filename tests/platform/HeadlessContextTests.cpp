// The headless context keeps Mesa's software rasteriser in the drawing
// thread unless the user chose a thread count.

#include "cHeadlessContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Returns a copy, because later setenv or unsetenv calls may invalidate the pointer from getenv;
// nullopt keeps unset apart from empty.
std::optional<std::string> threadSetting()
{
    const char* value = std::getenv("LP_NUM_THREADS");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(HeadlessContext, SetsTheRasteriserThreadCountOnlyWhenTheUserDidNot)
{
    const std::optional<std::string> saved = threadSetting();
    struct sCase {
        std::optional<std::string> before;
        std::string after;
    };
    // Unset must become "0" once the context is created, while a user's "3" must survive.
    for (const sCase& c : {sCase{std::nullopt, "0"}, sCase{std::string("3"), "3"}}) {
        SCOPED_TRACE(c.after);
        if (c.before)
            setenv("LP_NUM_THREADS", c.before->c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
        // Created only after the variable is prepared, since create() is expected to look at it.
        cHeadlessContext context;
        ASSERT_TRUE(context.create(16, 16)) << context.error();
        EXPECT_EQ(threadSetting(), c.after);
    }
    if (saved)
        setenv("LP_NUM_THREADS", saved->c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}

} // namespace
