#include "game/core/game_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(GameFlags, ZeroedAtLoadAndByReset)
{
    // At load: a new process (the thread-safe death test style runs this test alone in a fresh
    // start of the program), so what earlier tests of this program set does not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(tslGameFlags.size() == 41u
                                  && std::all_of(tslGameFlags.begin(), tslGameFlags.end(),
                                                 [](int32_t v) { return v == 0; })
                              ? 0
                              : 1),
                ::testing::ExitedWithCode(0), "");

    tslGameFlags[0] = 1;
    tslGameFlags[40] = -7;
    tslGameFlags.resize(3);
    tslGameFlags_Reset();
    ASSERT_EQ(tslGameFlags.size(), 41u);
    EXPECT_TRUE(std::all_of(tslGameFlags.begin(), tslGameFlags.end(), [](int32_t v) { return v == 0; }));
}

} // namespace
