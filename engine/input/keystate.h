// The key state: one frame of merged input as hold counters, the unit every game reader works on
// (and the record of a replay), with its packed, short and advancing forms and the global states.
#pragma once

#include <cstdint>

struct QKeyState {
    int16_t x;           // -n: left held n frames, +n: right held n frames, 0: neither
    int16_t y;           // -n: up held n frames, +n: down held n frames
    int16_t counter[16]; // button i held counter[i] frames (1: pressed this frame, 0: up)
};
static_assert(sizeof(QKeyState) == 36, "a key state is 36 bytes");

// The largest hold a counter reaches; a button held longer stays there instead of wrapping.
constexpr int16_t QIN_COUNTER_MAX = 32767;

// The current merged state, the previous frame's state, and the live state of the devices taken
// at the end of each qin_update (which qin_set_state leaves alone).
extern QKeyState g_keystate;
extern QKeyState g_keystate_prev;
extern QKeyState g_keystate_live;

// Game button i takes source button g_button_map[i] of the keyboard table and of the pads.
extern uint8_t g_button_map[16];

// One step of a held counter: a held direction or button counts one frame further, saturating.
int16_t qin_count_up(int16_t a_count);
int16_t qin_count_down(int16_t a_count);

// x and y keep counting while their sign stays the same, else take the raw value; buttons count
// up while the raw counter is at least 1 and drop to 0 otherwise.
QKeyState qin_keystate_advance(const QKeyState& a_prev, const QKeyState& a_raw);
// Bit 0 x < 0, bit 1 x > 0, bit 2 y < 0, bit 3 y > 0, bits 4..11 counter[0..7] != 0.
uint32_t qin_keystate_pack(const QKeyState& a_state);
// A zeroed state with x -1 (bit 0) or +1 (bit 1 wins), y likewise from bits 2 and 3, and
// counter[i] 1 for each of bits 4..11.
QKeyState qin_keystate_unpack(uint32_t a_mask);
// A zeroed state filled from the short form: x, y, counter[0..7].
QKeyState qin_keystate_expand(const int16_t a_short[10]);
