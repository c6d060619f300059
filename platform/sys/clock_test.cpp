/*
 * Tests the clock mostly under manual time, where results are exact and nothing really waits. Two
 * tests reach the real clock, and they check only lower bounds, since a sleep may wake late.
 */
#include "platform/sys/clock.h"

#include <gtest/gtest.h>

namespace {

class ManualClock : public ::testing::Test {
protected:
    // The manual clock is global to the process; left installed, it would leak into later tests.
    void TearDown() override { plat::remove_manual_clock(); }
};

TEST_F(ManualClock, SleepsAndBusyWaitsAdvanceItAndTheCounterFollows)
{
    plat::install_manual_clock(1000);
    EXPECT_TRUE(plat::manual_clock_installed());
    EXPECT_EQ(plat::time_ms(), 1000u);
    plat::sleep_ms(50);
    EXPECT_EQ(plat::time_ms(), 1050u);
    plat::busy_wait_ms(20);
    EXPECT_EQ(plat::time_ms(), 1070u);
    plat::advance_manual_clock(5);
    EXPECT_EQ(plat::time_ms(), 1075u);
    // A zero sleep only yields, so manual time must stand still.
    plat::sleep_ms(0);
    EXPECT_EQ(plat::time_ms(), 1075u);
    EXPECT_EQ(plat::perf_counter() * 1000 / plat::perf_frequency(), 1075);
}

TEST_F(ManualClock, MillisecondsWrapAt32BitsWhileTheCounterKeepsCounting)
{
    plat::install_manual_clock(0xFFFFFFF0u);
    const int64_t before = plat::perf_counter();
    // 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are 0x10.
    plat::advance_manual_clock(0x20);
    EXPECT_EQ(plat::time_ms(), 0x10u);
    EXPECT_EQ((plat::perf_counter() - before) * 1000 / plat::perf_frequency(), 0x20);
}

TEST_F(ManualClock, SleepingUntilACounterValueMovesItToThatMillisecond)
{
    plat::install_manual_clock(1000);
    const int64_t per_ms = plat::perf_frequency() / 1000;
    plat::sleep_until_counter(1010 * per_ms + per_ms / 2); // rounds up to the next whole millisecond
    EXPECT_EQ(plat::time_ms(), 1011u);
    EXPECT_GE(plat::perf_counter(), 1010 * per_ms + per_ms / 2);
    plat::sleep_until_counter(900 * per_ms); // in the past: nothing moves
    EXPECT_EQ(plat::time_ms(), 1011u);
}

// It does not use the fixture because it never installs the manual clock.
TEST(RealClock, SleepingUntilACounterValueWakesAtOrAfterIt)
{
    const int64_t target = plat::perf_counter() + plat::perf_frequency() / 50; // 20 ms ahead
    plat::sleep_until_counter(target);
    EXPECT_GE(plat::perf_counter(), target);
}

TEST_F(ManualClock, RemovingItReturnsToTheRealClock)
{
    plat::install_manual_clock(7);
    // The start value 7 is dropped with the manual clock; the counter then comes from the kernel
    // again.
    plat::remove_manual_clock();
    EXPECT_FALSE(plat::manual_clock_installed());
    const int64_t a = plat::perf_counter();
    plat::sleep_ms(2);
    const int64_t b = plat::perf_counter();
    EXPECT_GE((b - a) * 1000 / plat::perf_frequency(), 2);
}

} // namespace
