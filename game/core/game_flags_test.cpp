#include "game/core/game_flags.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(GameFlags, ZeroedAtLoadAndByReset)
{
    ASSERT_EQ(tslGameFlags.size(), 41u);
    EXPECT_TRUE(std::all_of(tslGameFlags.begin(), tslGameFlags.end(), [](int32_t v) { return v == 0; }));

    tslGameFlags[0] = 1;
    tslGameFlags[40] = -7;
    tslGameFlags.resize(3);
    tslGameFlags_Reset();
    ASSERT_EQ(tslGameFlags.size(), 41u);
    EXPECT_TRUE(std::all_of(tslGameFlags.begin(), tslGameFlags.end(), [](int32_t v) { return v == 0; }));
}

} // namespace
