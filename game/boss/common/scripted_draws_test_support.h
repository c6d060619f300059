// A play generator whose next draws are the values a test names, so that a decision can be put
// just below and just at its threshold. Each value is given with the n it is meant to be drawn
// of; a draw made of another n gives another value, so a changed range shows too. The draws after
// the scripted ones give 0, and the draw counter starts at 0. Built on the chosen draws of
// game/core/rand_test_support.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/app/random.h"
#include "game/core/rand_test_support.h"

namespace boss_draws_test {

struct Draw {
    int32_t value; // what the draw gives
    int32_t of;    // the n it is drawn of
};

// The state word whose tempered output is a_y.
inline uint32_t Untemper(uint32_t a_y)
{
    return rand_test::untemper(a_y);
}

// Sets a_rand so that its next draws are a_draws, then zeros: each made by the smallest output
// that gives its value, or with a_top by the largest, so that a range drawn wider than meant fails
// as a narrower one does.
inline void ScriptDrawsAt(QRandom* a_rand, const std::vector<Draw>& a_draws, bool a_top)
{
    ASSERT_LT(a_draws.size(), static_cast<size_t>(QRandom::kWords));
    std::vector<rand_test::IntDraw> draws;
    for (const Draw& d : a_draws) {
        ASSERT_TRUE(d.value >= 0 && d.value < d.of);
        draws.push_back({d.value, d.of});
    }
    *a_rand = QRandom{};
    rand_test::queue_ints(a_rand, draws, a_top);
    // The zero words after the scripted ones are read up to the 623rd draw; the 624th twists.
    a_rand->m_left = QRandom::kWords;
    QRandom check = *a_rand;
    for (const Draw& d : a_draws)
        ASSERT_EQ(qrand_int(&check, d.of), d.value);
}

// A draw of qrand_float (and so of qrand_range_f, built on it) scripted among the integer draws:
// the float keeps the top 31 bits of the output, so the output that makes the integer draw a_num
// of a_den gives a_num / a_den of the range (exactly when a_den is a power of two), or with the
// top outputs just below (a_num + 1) / a_den.
inline Draw Unit(int32_t a_num, int32_t a_den)
{
    return {a_num, a_den};
}

// The draws made by their smallest outputs.
inline void ScriptDraws(QRandom* a_rand, const std::vector<Draw>& a_draws)
{
    ScriptDrawsAt(a_rand, a_draws, false);
}

// The draws made by their largest outputs.
inline void ScriptTopDraws(QRandom* a_rand, const std::vector<Draw>& a_draws)
{
    ScriptDrawsAt(a_rand, a_draws, true);
}

} // namespace boss_draws_test
