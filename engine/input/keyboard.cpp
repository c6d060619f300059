/*
 * Polls keys, mouse buttons and the cursor from the platform and turns key states into hold
 * counters. Keys and buttons count as up unless the window is active or background reading is on,
 * so losing focus ends every hold at the next update.
 */
#include "engine/input/keyboard.h"

#include "platform/sys/keys.h"
#include "platform/sys/window.h"

const char qin_keyboard_table[9] = "ZXCASD??";

namespace {

bool reads_input(plat::Window* a_window, bool a_background)
{
    return a_background || plat::active_window() == a_window;
}

uint8_t key_down(int a_vk)
{
    // Only the top bit of the 16-bit state means down; the other bits are ignored.
    return (static_cast<uint16_t>(plat::async_key_state(a_vk)) & 0x8000u) ? 1 : 0;
}

} // namespace

void qkeyboard_poll(QKeyboard* a_keyboard)
{
    if (!reads_input(a_keyboard->m_window, a_keyboard->m_background)) {
        for (uint8_t& down : a_keyboard->m_down)
            down = 0;
        return;
    }
    for (int vk = 0; vk < 256; ++vk)
        a_keyboard->m_down[vk] = key_down(vk);
}

void qkeyboard_update(QKeyboard* a_keyboard)
{
    qkeyboard_poll(a_keyboard);
    for (int vk = 0; vk < 256; ++vk) {
        int32_t& count = a_keyboard->m_counter[vk];
        count = a_keyboard->m_down[vk] ? (count < INT32_MAX ? count + 1 : count) : 0;
    }
}

void qmouse_poll(QMouse* a_mouse)
{
    int x = 0, y = 0;
    plat::cursor_pos(&x, &y);
    // Differences are taken before the new position is stored, and also while input is not read,
    // so regaining focus causes no jump.
    a_mouse->m_dx = x - a_mouse->m_x;
    a_mouse->m_dy = y - a_mouse->m_y;
    a_mouse->m_x = x;
    a_mouse->m_y = y;
    a_mouse->m_wheel = 0;
    if (!reads_input(a_mouse->m_window, a_mouse->m_background)) {
        a_mouse->m_left = a_mouse->m_right = a_mouse->m_middle = 0;
        return;
    }
    a_mouse->m_left = key_down(plat::VK_LBUTTON);
    a_mouse->m_right = key_down(plat::VK_RBUTTON);
    a_mouse->m_middle = key_down(plat::VK_MBUTTON);
}
