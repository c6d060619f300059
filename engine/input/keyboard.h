// The keyboard (polled through the asynchronous key state) and the mouse.
#pragma once

#include <cstdint>

namespace plat {
class Window;
}

// Virtual keys of source buttons 0..7 ("ZXCASD??"); '?' is a key no keyboard produces. Source
// buttons 8..15 have no key.
extern const char qin_keyboard_table[9];

struct QKeyboard {
    plat::Window* m_window = nullptr;
    bool m_background = false;   // read keys while the window is not the active one
    uint8_t m_down[256] = {};    // key-down byte per virtual key
    int32_t m_counter[256] = {}; // hold counter per virtual key
};

struct QMouse {
    plat::Window* m_window = nullptr;
    bool m_background = false;
    int32_t m_x = 0, m_y = 0;   // cursor position (screen coordinates)
    int32_t m_dx = 0, m_dy = 0; // movement since the last poll
    int32_t m_wheel = 0;
    uint8_t m_left = 0, m_right = 0, m_middle = 0;
    int32_t m_left_count = 0, m_right_count = 0, m_middle_count = 0;
};

// Reads the key-down bytes (all 0 while the window is inactive and background input is off).
void qkeyboard_poll(QKeyboard* a_keyboard);
// Polls, then counts every key: + 1 while down, else 0.
void qkeyboard_update(QKeyboard* a_keyboard);
// Reads the position, the movement since the last poll and the button bytes.
void qmouse_poll(QMouse* a_mouse);
