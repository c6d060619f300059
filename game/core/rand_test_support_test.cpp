#include "game/core/rand_test_support.h"

#include <gtest/gtest.h>

namespace {

// Chosen draws come out as chosen, the extreme values of each range included, and the draws
// after them go on without disturbing the counter.
TEST(ChosenDraws, TheGeneratorGivesTheQueuedValuesInOrder)
{
    QRandom rand;
    qrand_init(&rand, 7);
    qrand_next_u32(&rand);
    const int32_t counted = rand.m_draws;
    const std::vector<rand_test::IntDraw> draws{{0, 2}, {1, 2}, {0, 61}, {60, 61}, {30, 61}, {19, 100}, {20, 100},
                                                {99, 100}, {0, 1}};
    rand_test::queue_ints(&rand, draws);
    for (const rand_test::IntDraw& d : draws)
        EXPECT_EQ(qrand_int(&rand, d.n), d.value) << d.value << " of " << d.n;
    EXPECT_EQ(rand.m_draws, counted + static_cast<int32_t>(draws.size()));
    // The tempering of any word is undone.
    for (const uint32_t output : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0x9D2C5680u}) {
        rand_test::queue_outputs(&rand, {output});
        EXPECT_EQ(qrand_next_u32(&rand), output);
    }
}

// The largest output of a value gives it, and one more gives the next value: a draw made with it
// tells a range drawn one wider from the range meant.
TEST(ChosenDraws, TheTopOutputOfAValueIsTheLastThatGivesIt)
{
    const rand_test::IntDraw draws[] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {2, 3}, {60, 61}, {79, 100}, {500, 501}};
    QRandom rand;
    for (const rand_test::IntDraw& d : draws) {
        SCOPED_TRACE(testing::Message() << d.value << " of " << d.n);
        const uint32_t top = rand_test::top_output_for_int(d.value, d.n);
        rand_test::queue_outputs(&rand, {top});
        EXPECT_EQ(qrand_int(&rand, d.n), d.value);
        if (d.value + 1 < d.n) {
            rand_test::queue_outputs(&rand, {top + 1u});
            EXPECT_EQ(qrand_int(&rand, d.n), d.value + 1);
        } else {
            EXPECT_EQ(top, 0xFFFFFFFFu);
        }
        // Drawn of one more, the same output gives another value (for the largest value of a range
        // drawn one wider, a value the range meant cannot give).
        rand_test::queue_outputs(&rand, {top});
        EXPECT_NE(qrand_int(&rand, d.n + 1), d.value);
    }
}

} // namespace
