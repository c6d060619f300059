/*
 * Checks the generators against known outputs, std::mt19937 and hand-chosen edge values. Edge
 * values are planted by inverting the tempering and writing the result into the state word read
 * next. The tests share g_qrand, so one that draws from it must restore it, or the check of its
 * state at load would fail.
 */
#include "engine/app/random.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <random>
#include <thread>

namespace {

// Inverts the output tempering, so a test can place a chosen output in the state.
uint32_t untemper(uint32_t a_out)
{
    uint32_t y = a_out;
    // A shift of at least 16 undoes itself when applied a second time.
    y ^= y >> 18;
    uint32_t x = y;
    // The low 15 bits are already right and each round settles 15 more, so three rounds cover all
    // 32.
    for (int i = 0; i < 3; ++i)
        x = y ^ ((x << 15) & 0xEFC60000u);
    y = x;
    // Same method with 7 bits a round, beginning with the low 7.
    for (int i = 0; i < 5; ++i)
        x = y ^ ((x << 7) & 0x9D2C5680u);
    y = x;
    // Here the top 11 bits are right at first, and each round settles 11 more downwards.
    for (int i = 0; i < 3; ++i)
        x = y ^ (x >> 11);
    return x;
}

// A generator whose next draw yields the given tempered output.
void force_next_output(QRandom* a_rand, uint32_t a_out)
{
    qrand_init(a_rand, 1);
    // This draw does the twist that seeding leaves pending. Otherwise the next draw would twist
    // and overwrite the planted word.
    qrand_next_u32(a_rand);
    a_rand->m_state[a_rand->m_pos] = untemper(a_out);
}

TEST(Random, PublishedOutputsForTheDefaultSeed)
{
    auto rand = std::make_unique<QRandom>();
    qrand_init(rand.get(), 5489);
    EXPECT_EQ(qrand_next_u32(rand.get()), 3499211612u);
    // Draws 2 to 9999, so the next check sees the 10000th output.
    for (int i = 2; i < 10000; ++i)
        qrand_next_u32(rand.get());
    EXPECT_EQ(qrand_next_u32(rand.get()), 4123659995u);

    qrand_init(rand.get(), 5489);
    EXPECT_EQ(qrand_next(rand.get()), static_cast<int32_t>(3499211612u >> 1));
}

TEST(Random, MatchesTheReferenceGeneratorAcrossTwists)
{
    for (uint32_t seed : {0u, 1u, 5489u, 19650218u, 0xFFFFFFFFu}) {
        auto rand = std::make_unique<QRandom>();
        qrand_init(rand.get(), seed);
        std::mt19937 reference(seed);
        // 2000 draws cross the 624-word block several times, with twists at draws 1, 625, 1249 and
        // 1873.
        for (int i = 0; i < 2000; ++i) {
            const uint32_t expected = reference();
            // Both kinds of draw use exactly one output, so mixing them keeps the two generators
            // in step.
            if (i % 3 == 0) {
                ASSERT_EQ(qrand_next(rand.get()), static_cast<int32_t>(expected >> 1)) << seed << " " << i;
            } else {
                const int32_t n = 1 + i % 97;
                ASSERT_EQ(qrand_int(rand.get(), n), static_cast<int32_t>((uint64_t{expected} * n) >> 32))
                    << seed << " " << i;
            }
        }
    }
}

TEST(Random, IntegerRangesAndTheDrawCounter)
{
    auto rand = std::make_unique<QRandom>();
    rand->m_draws = 0;
    qrand_init(rand.get(), 77);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(qrand_int(rand.get(), 1), 0);
    for (int i = 0; i < 200; ++i) {
        const int32_t v = qrand_int(rand.get(), 6);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 6);
    }
    qrand_next(rand.get());
    // 200 + 200 + 1 draws; those with n = 1 count although their result is always 0.
    EXPECT_EQ(rand->m_draws, 401);

    // Reseeding restarts the sequence but keeps counting.
    qrand_init(rand.get(), 77);
    EXPECT_EQ(rand->m_draws, 401);
    std::mt19937 reference(77);
    EXPECT_EQ(qrand_next_u32(rand.get()), reference());
    EXPECT_EQ(rand->m_draws, 402);
}

TEST(Random, FloatReachesOneForTheLargestOutputs)
{
    // Copies the whole state, counter included, for the restore at the end.
    const QRandom saved = g_qrand;
    struct Case {
        uint32_t output; // tempered 32-bit output; the float uses its upper 31 bits
        float expected;
    };
    // Floats just below 1 are 2^-24 apart, which is 128 steps of the 31-bit value. 64 below the
    // top is a tie that rounds to 1, while 65 below rounds down to the next float.
    const Case cases[] = {
        {0xFFFFFFFFu, 1.0f},
        {(0x80000000u - 64u) << 1, 1.0f},
        {(0x80000000u - 65u) << 1, 1.0f - 1.0f / 16777216.0f},
        {0x80000000u, 0.5f},
        {0u, 0.0f},
    };
    for (const Case& c : cases) {
        force_next_output(&g_qrand, c.output);
        EXPECT_EQ(qrand_float(), c.expected) << c.output;
    }
    force_next_output(&g_qrand, 0xFFFFFFFFu);
    EXPECT_EQ(qrand_range_f(2.0f, 5.0f), 5.0f);
    force_next_output(&g_qrand, 0x80000000u);
    EXPECT_FLOAT_EQ(qrand_range_f(2.0f, 6.0f), 4.0f);
    g_qrand = saved;
}

TEST(Random, GlobalGeneratorIsSeededFromTheClockAtLoad)
{
    // Untouched so far (tests that use it put it back): seeded from the time in seconds, no
    // draws yet.
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_EQ(g_qrand.m_draws, 0);
    EXPECT_EQ(g_qrand.m_left, 1);
    // Until the first twist, word 0 still holds the seed itself. The lower bound allows an hour
    // between load and this test.
    EXPECT_LE(g_qrand.m_state[0], now);
    EXPECT_GT(g_qrand.m_state[0], now - 3600);
}

} // namespace

TEST(CrtRandom, SequenceOfTheOriginalRuntimeWithItsOwnStatePerThread)
{
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    qcrt_srand(1);
    for (int32_t v : expected)
        EXPECT_EQ(qcrt_rand(), v);
    // Another thread starts from seed 1 whatever this one did.
    int32_t first_elsewhere = -1;
    // The join comes before the read, so first_elsewhere is set by then.
    std::thread([&] { first_elsewhere = qcrt_rand(); }).join();
    EXPECT_EQ(first_elsewhere, 41);
    qcrt_srand(1);
    EXPECT_EQ(qcrt_rand(), 41);
}
