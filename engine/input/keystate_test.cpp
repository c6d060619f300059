/*
 * Checks how key states advance, pack, unpack and expand, against literal expected values. The
 * tests build their own inputs and share no state, so they can run in any order.
 */
#include "engine/input/keystate.h"

#include <gtest/gtest.h>

namespace {

// Counters that are not listed stay 0. The index is used unchecked, so it must be 0..15.
QKeyState state(int16_t a_x, int16_t a_y, std::initializer_list<std::pair<int, int16_t>> a_counters = {})
{
    QKeyState s = {};
    s.x = a_x;
    s.y = a_y;
    for (const auto& [i, v] : a_counters)
        s.counter[i] = v;
    return s;
}

TEST(KeyStateAdvance, DirectionsKeepCountingWhileTheSignStaysElseTakeTheRawValue)
{
    struct Case {
        int16_t prev, raw, expected;
    };
    // The size of the raw value is ignored while the sign holds: 3 then 7 gives 4, not 7 or 10.
    const Case cases[] = {
        {0, 1, 1},   {1, 1, 2}, {5, 1, 6},    {5, -1, -1},       {-5, -1, -6},         {-5, 1, 1}, {-5, 0, 0},
        {0, -1, -1}, {3, 7, 4}, {-3, -7, -4}, {32767, 1, 32767}, {-32767, -1, -32767}, // held for ever stays at the
                                                                                       // maximum
    };
    for (const Case& c : cases) {
        const QKeyState out = qin_keystate_advance(state(c.prev, c.prev), state(c.raw, c.raw));
        EXPECT_EQ(out.x, c.expected) << c.prev << " then " << c.raw;
        EXPECT_EQ(out.y, c.expected) << c.prev << " then " << c.raw;
    }
}

TEST(KeyStateAdvance, ButtonsCountUpWhileHeldAndDropToZero)
{
    const QKeyState prev = state(0, 0, {{0, 4}, {1, 4}, {2, 0}, {15, 32767}});
    // Button 2 goes from 0 to 1 although its raw value is 9, and the negative raw value of button
    // 3 counts as up.
    const QKeyState raw = state(0, 0, {{0, 1}, {1, 0}, {2, 9}, {3, -2}, {15, 1}});
    const QKeyState out = qin_keystate_advance(prev, raw);
    EXPECT_EQ(out.counter[0], 5);
    EXPECT_EQ(out.counter[1], 0);
    EXPECT_EQ(out.counter[2], 1);
    EXPECT_EQ(out.counter[3], 0);
    EXPECT_EQ(out.counter[15], 32767);
}

TEST(KeyStatePack, BitsFollowDirectionsAndTheFirstEightButtons)
{
    EXPECT_EQ(qin_keystate_pack(state(-3, 0)), 0x1u);
    EXPECT_EQ(qin_keystate_pack(state(2, 0)), 0x2u);
    EXPECT_EQ(qin_keystate_pack(state(0, -1)), 0x4u);
    EXPECT_EQ(qin_keystate_pack(state(0, 9)), 0x8u);
    // Packing tests for nonzero, not positive, so -4 at button 7 still sets bit 11, while buttons
    // 8 and 15 leave no trace.
    EXPECT_EQ(qin_keystate_pack(state(0, 0, {{0, 1}, {7, -4}, {8, 5}, {15, 1}})), (1u << 4) | (1u << 11));

    const QKeyState unpacked = qin_keystate_unpack(0x3u | 0xCu | (1u << 5) | (1u << 12));
    EXPECT_EQ(unpacked.x, 1); // right wins over left
    EXPECT_EQ(unpacked.y, 1);
    EXPECT_EQ(unpacked.counter[1], 1);
    EXPECT_EQ(unpacked.counter[0], 0);
    EXPECT_EQ(unpacked.counter[8], 0); // bit 12 is past the eight buttons

    // Masks are compared because the lengths do not survive: -7, 3 and 12 come back as -1, 1 and
    // 1.
    const QKeyState held = state(-7, 3, {{0, 12}, {6, 1}});
    EXPECT_EQ(qin_keystate_pack(qin_keystate_unpack(qin_keystate_pack(held))), qin_keystate_pack(held));
}

TEST(KeyStateExpand, ShortFormFillsTheFirstEightButtons)
{
    // The final 8 has to land in counter[7], which pins the offset of two.
    const int16_t shortform[10] = {-1, 2, 3, 0, 0, 0, 0, 0, 0, 8};
    const QKeyState out = qin_keystate_expand(shortform);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(out.y, 2);
    EXPECT_EQ(out.counter[0], 3);
    EXPECT_EQ(out.counter[7], 8);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(out.counter[i], 0);
}

} // namespace
