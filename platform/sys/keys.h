// Keyboard and mouse state by virtual-key code. The codes are the classic desktop numbers
// (letters and digits are their upper-case ASCII codes), so key tables and saved settings keep
// their values.
#pragma once

#include <cstdint>

namespace plat {

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12; // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21; // Page Up
constexpr int VK_NEXT = 0x22;  // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C; // PrintScreen
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// '0'..'9' = 0x30..0x39, 'A'..'Z' = 0x41..0x5A.
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60; // .. VK_NUMPAD9 = 0x69
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70; // .. VK_F12 = 0x7B
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// State of a key or mouse button right now: bit 15 (0x8000) set while it is held. Reads the
// keyboard state of the last message pump, merged with injected keys. Codes outside 0..255 read 0.
int16_t async_key_state(int vk);

// Test hook: holds (down) or releases a virtual key as if pressed, independent of the real
// keyboard. Mouse buttons (VK_LBUTTON, ...) can be injected too.
void inject_key(int vk, bool down);
void clear_injected_keys();

// Mouse buttons as returned by mouse_state.
constexpr uint32_t MOUSE_LEFT = 1;
constexpr uint32_t MOUSE_RIGHT = 2;
constexpr uint32_t MOUSE_MIDDLE = 4;

// Cursor position in client coordinates of the window under focus (0, 0 without one) and the
// buttons held (MOUSE_* bits). Either pointer may be null.
uint32_t mouse_state(int* x, int* y);
// Cursor position in screen coordinates.
void cursor_pos(int* x, int* y);

// Test hook: a fixed mouse position (client coordinates) replacing the real one; off restores.
void inject_mouse_position(bool on, int x, int y);

} // namespace plat
