/*
 * Turns a frame's raw input into hold counters and converts those counters to and from a bit mask
 * and a ten-value form. The functions return new values and leave the global states alone, so a
 * caller has to store each result and pass it back as the previous state of the next advance.
 */
#include "engine/input/keystate.h"

QKeyState g_keystate = {};
QKeyState g_keystate_prev = {};
QKeyState g_keystate_live = {};
uint8_t g_button_map[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

int16_t qin_count_up(int16_t a_count)
{
    return a_count < QIN_COUNTER_MAX ? static_cast<int16_t>(a_count + 1) : QIN_COUNTER_MAX;
}

// Stops at -32767 rather than -32768, so both directions saturate at the same magnitude.
int16_t qin_count_down(int16_t a_count)
{
    return a_count > -QIN_COUNTER_MAX ? static_cast<int16_t>(a_count - 1) : static_cast<int16_t>(-QIN_COUNTER_MAX);
}

namespace {

int16_t advance_axis(int16_t a_prev, int16_t a_raw)
{
    // The product is positive when both values are nonzero with equal signs; 5 then -1 gives -5,
    // so the raw -1 is taken.
    if (static_cast<int32_t>(a_prev) * a_raw >= 1)
        return a_raw < 0 ? qin_count_down(a_prev) : qin_count_up(a_prev);
    return a_raw;
}

} // namespace

QKeyState qin_keystate_advance(const QKeyState& a_prev, const QKeyState& a_raw)
{
    QKeyState out = {};
    out.x = advance_axis(a_prev.x, a_raw.x);
    out.y = advance_axis(a_prev.y, a_raw.y);
    for (int i = 0; i < 16; ++i)
        out.counter[i] = a_raw.counter[i] >= 1 ? qin_count_up(a_prev.counter[i]) : 0;
    return out;
}

// Hold lengths are lost: x = -3 with counter[0] = 12 packs to 0x11, which unpacks to -1 and 1.
uint32_t qin_keystate_pack(const QKeyState& a_state)
{
    uint32_t mask = 0;
    if (a_state.x < 0)
        mask |= 1u << 0;
    if (a_state.x > 0)
        mask |= 1u << 1;
    if (a_state.y < 0)
        mask |= 1u << 2;
    if (a_state.y > 0)
        mask |= 1u << 3;
    // Buttons 8..15 have no bit here.
    for (int i = 0; i < 8; ++i)
        if (a_state.counter[i] != 0)
            mask |= 1u << (4 + i);
    return mask;
}

QKeyState qin_keystate_unpack(uint32_t a_mask)
{
    QKeyState out = {};
    if (a_mask & (1u << 0))
        out.x = -1;
    if (a_mask & (1u << 1))
        out.x = 1;
    if (a_mask & (1u << 2))
        out.y = -1;
    if (a_mask & (1u << 3))
        out.y = 1;
    for (int i = 0; i < 8; ++i)
        if (a_mask & (1u << (4 + i)))
            out.counter[i] = 1;
    return out;
}

QKeyState qin_keystate_expand(const int16_t a_short[10])
{
    QKeyState out = {};
    out.x = a_short[0];
    out.y = a_short[1];
    for (int i = 0; i < 8; ++i)
        out.counter[i] = a_short[2 + i];
    return out;
}
