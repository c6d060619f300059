// A play generator whose next draws are the values a test names, so that a decision can be put
// just below and just at its threshold. Each value is given with the n it is meant to be drawn
// of; a draw made of another n gives another value, so a changed range shows too. The draws after
// the scripted ones give 0, and the draw counter starts at 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/app/random.h"

namespace boss_draws_test {

struct Draw {
    int32_t value; // what the draw gives
    int32_t of;    // the n it is drawn of
};

inline uint32_t Untemper(uint32_t a_y)
{
    // Each step of the tempering undone; the loops run until every bit is settled.
    uint32_t y = a_y;
    y ^= y >> 18;
    uint32_t x = y;
    for (int i = 0; i < 3; ++i)
        x = y ^ ((x << 15) & 0xEFC60000u);
    y = x;
    x = y;
    for (int i = 0; i < 5; ++i)
        x = y ^ ((x << 7) & 0x9D2C5680u);
    y = x;
    x = y;
    for (int i = 0; i < 3; ++i)
        x = y ^ (x >> 11);
    return x;
}

// Sets a_rand so that its next draws are a_draws, then zeros.
inline void ScriptDraws(QRandom* a_rand, const std::vector<Draw>& a_draws)
{
    ASSERT_LT(a_draws.size(), static_cast<size_t>(QRandom::kWords));
    *a_rand = QRandom{};
    for (size_t i = 0; i < a_draws.size(); ++i) {
        const Draw& d = a_draws[i];
        ASSERT_TRUE(d.value >= 0 && d.value < d.of);
        // The smallest output whose draw of n gives the value.
        const uint64_t out = ((static_cast<uint64_t>(d.value) << 32) + static_cast<uint64_t>(d.of) - 1)
                             / static_cast<uint64_t>(d.of);
        a_rand->m_state[i] = Untemper(static_cast<uint32_t>(out));
    }
    a_rand->m_pos = 0;
    a_rand->m_left = QRandom::kWords;
    a_rand->m_draws = 0;
    QRandom check = *a_rand;
    for (const Draw& d : a_draws)
        ASSERT_EQ(qrand_int(&check, d.of), d.value);
}

} // namespace boss_draws_test
