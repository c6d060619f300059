// Chosen draws from a generator: the next draws of a QRandom are made to give the values a test
// names (for instance the largest value of a random wait), so that a decision can be tried just
// below and at its threshold without searching for seeds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/app/random.h"

namespace rand_test {

// A state word whose tempered output is a_output (the tempering of each draw undone).
inline uint32_t untemper(uint32_t a_output)
{
    uint32_t y = a_output;
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000u;
    // y ^= (y << 7) & 0x9D2C5680u, undone seven bits at a time.
    uint32_t x = y;
    for (int32_t i = 0; i < 4; ++i)
        x = y ^ ((x << 7) & 0x9D2C5680u);
    // y ^= y >> 11, undone eleven bits at a time.
    y = x;
    x = y ^ (y >> 11);
    x = y ^ (x >> 11);
    return x;
}

// The smallest 32-bit output for which qrand_int(.., a_n) gives a_value (0 <= a_value < a_n).
inline uint32_t output_for_int(int32_t a_value, int32_t a_n)
{
    return static_cast<uint32_t>(((static_cast<uint64_t>(a_value) << 32) + static_cast<uint64_t>(a_n) - 1)
                                 / static_cast<uint64_t>(a_n));
}

// The largest 32-bit output for which qrand_int(.., a_n) gives a_value. A draw made with it shows a
// range drawn wider than meant, which the smallest output (the same for any wider n) does not.
inline uint32_t top_output_for_int(int32_t a_value, int32_t a_n)
{
    // One below the smallest output of the next value; for the last value that wraps to 2^32 - 1.
    return output_for_int(a_value + 1, a_n) - 1u;
}

// One chosen draw: qrand_int(.., n) is to give value.
struct IntDraw {
    int32_t value;
    int32_t n;
};

// The next draws of the generator give the chosen 32-bit outputs, in order (at most 624); the
// draws after them go on from the generator's state as it then is. The draw counter is kept.
inline void queue_outputs(QRandom* a_rand, const std::vector<uint32_t>& a_outputs)
{
    ASSERT_LE(a_outputs.size(), static_cast<size_t>(QRandom::kWords));
    for (size_t i = 0; i < a_outputs.size(); ++i)
        a_rand->m_state[i] = untemper(a_outputs[i]);
    a_rand->m_pos = 0;
    a_rand->m_left = QRandom::kWords + 1; // no twist before the chosen words are read
}

// The next qrand_int draws of the generator give the chosen values, in order: each made by the
// smallest output that gives it, or with a_top by the largest.
inline void queue_ints(QRandom* a_rand, const std::vector<IntDraw>& a_draws, bool a_top = false)
{
    std::vector<uint32_t> outputs;
    for (const IntDraw& d : a_draws)
        outputs.push_back(a_top ? top_output_for_int(d.value, d.n) : output_for_int(d.value, d.n));
    queue_outputs(a_rand, outputs);
}

} // namespace rand_test
