/*
 * Owns the input devices and merges them once per frame into the global key state. A load builds
 * the pad list, keyboard and mouse; each update polls them, writes the keyboard's counts into
 * g_keystate and then lets pads replace the values they exceed. Directions are signed hold counts,
 * negative for left and up, and buttons are plain hold counts. Both keyboard and pads are read
 * through g_button_map.
 */
#include "engine/input/input.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/input/dxpad.h"
#include "platform/sys/keys.h"

QPads* g_pads = nullptr;
QPad* g_pad = nullptr;
QKeyboard* g_keyboard = nullptr;
QMouse* g_mouse = nullptr;
bool g_dinput_exclusive = false;
bool g_use_all_pads = false;

void qin_load(plat::Window* a_window, bool a_directinput)
{
    // A second load would overwrite the owning pointers, so qin_unload has to come first.
    QASSERT(g_pads == NULL, "%s", "");
    if (a_directinput) {
        g_pads = qdxpads_create(a_window);
        if (!g_pads)
            qlog_message_box("DirectInputの取得に失敗したため、WindowsMultiMediaでパッドを管理します。\n"
                             "フォースフィードバック (振動機能) を使う事はできません。\n"
                             "(詳しいエラー内容はログを参照してください)");
    }
    // Reached when joysticks were asked for or when the device interface could not be created.
    if (!g_pads)
        g_pads = new QWinPads(a_window);
    g_pad = g_pads->get(0);
    g_keyboard = new QKeyboard();
    g_keyboard->m_window = a_window;
    g_mouse = new QMouse();
    g_mouse->m_window = a_window;
    qin_reset();
    // Every load puts the identity map back, so a custom map has to be applied after loading.
    for (int i = 0; i < 16; ++i)
        g_button_map[i] = static_cast<uint8_t>(i);
}

void qin_unload()
{
    // The current pad comes from the list and is not owned here, so it is dropped before the list
    // is deleted and never deleted itself.
    g_pad = nullptr;
    delete g_pads;
    g_pads = nullptr;
    delete g_keyboard;
    g_keyboard = nullptr;
    delete g_mouse;
    g_mouse = nullptr;
}

void qin_reset()
{
    g_keystate = {};
    g_keystate_prev = {};
    g_keystate_live = {};
    if (g_keyboard) {
        std::fill(std::begin(g_keyboard->m_down), std::end(g_keyboard->m_down), 0);
        std::fill(std::begin(g_keyboard->m_counter), std::end(g_keyboard->m_counter), 0);
    }
    if (g_mouse) {
        // Assigning a fresh QMouse wipes the whole struct, so the window and the background
        // setting are carried across.
        plat::Window* window = g_mouse->m_window;
        const bool background = g_mouse->m_background;
        *g_mouse = QMouse{};
        g_mouse->m_window = window;
        g_mouse->m_background = background;
    }
    if (g_pad)
        g_pad->reset();
}

namespace {

// Runs a_fn on every pad in scope: all pads with g_use_all_pads, else the current pad.
template <class Fn>
void for_pads_in_scope(Fn a_fn)
{
    if (g_use_all_pads && g_pads) {
        const int32_t count = g_pads->getcount();
        for (int32_t i = 0; i < count; ++i)
            if (QPad* pad = g_pads->get(i))
                a_fn(pad);
    } else if (g_pad) {
        a_fn(g_pad);
    }
}

// A keyboard counter kept to the 16 bits of the key state (a key held longer stays at the maximum).
int16_t counter16(int32_t a_count)
{
    return static_cast<int16_t>(std::clamp<int32_t>(a_count, -QIN_COUNTER_MAX, QIN_COUNTER_MAX));
}

int32_t mouse_count(int32_t a_count, uint8_t a_down)
{
    // Stops at INT32_MAX, as one more step would overflow a signed integer.
    return a_down ? (a_count < INT32_MAX ? a_count + 1 : a_count) : 0;
}

void merge_keyboard(const QKeyboard& a_keyboard)
{
    const int32_t left = a_keyboard.m_counter[plat::VK_LEFT];
    const int32_t right = a_keyboard.m_counter[plat::VK_RIGHT];
    const int32_t up = a_keyboard.m_counter[plat::VK_UP];
    const int32_t down = a_keyboard.m_counter[plat::VK_DOWN];
    // The longer hold wins and a tie goes right: left 5 and right 3 give -5, 3 and 3 give 3. The
    // vertical axis does the same, with ties going down.
    g_keystate.x = counter16(left > right ? -left : right);
    g_keystate.y = counter16(up > down ? -up : down);
    for (int i = 0; i < 16; ++i) {
        const uint8_t source = g_button_map[i];
        // The bound keeps a mapped value such as 9 or 200 from reading past the key table; it
        // counts as not held.
        const int32_t count = source < 8 ? a_keyboard.m_counter[static_cast<uint8_t>(qin_keyboard_table[source])] : 0;
        g_keystate.counter[i] = counter16(count);
    }
}

int abs16(int16_t a_value)
{
    return a_value < 0 ? -a_value : a_value;
}

// Runs on top of values already in g_keystate. Comparisons are strict, so a tie keeps the earlier
// value: against a keyboard x of 7, a pad's -7 changes nothing but -8 replaces it. Directions
// compare by size without sign.
void merge_pad(QPad* a_pad)
{
    const int32_t x = a_pad->getcounter(-2);
    const int32_t y = a_pad->getcounter(-1);
    if (abs16(static_cast<int16_t>(x)) > abs16(g_keystate.x))
        g_keystate.x = static_cast<int16_t>(x);
    if (abs16(static_cast<int16_t>(y)) > abs16(g_keystate.y))
        g_keystate.y = static_cast<int16_t>(y);
    for (int i = 0; i < 16; ++i) {
        // getcounter answers 0 for a source button outside 0..15 (the map comes from settings).
        const int32_t count = a_pad->getcounter(g_button_map[i]);
        if (count > g_keystate.counter[i])
            g_keystate.counter[i] = static_cast<int16_t>(count);
    }
}

} // namespace

// The order matters: the previous state is saved before anything changes, the keyboard overwrites
// g_keystate, and only then can pads raise it. The live copy comes last, so it keeps the merged
// device state even if qin_set_state later replaces g_keystate.
void qin_update()
{
    g_keystate_prev = g_keystate;
    if (g_keyboard)
        qkeyboard_update(g_keyboard);
    for_pads_in_scope([](QPad* a_pad) { a_pad->update(); });
    if (g_mouse) {
        qmouse_poll(g_mouse);
        g_mouse->m_left_count = mouse_count(g_mouse->m_left_count, g_mouse->m_left);
        g_mouse->m_right_count = mouse_count(g_mouse->m_right_count, g_mouse->m_right);
        g_mouse->m_middle_count = mouse_count(g_mouse->m_middle_count, g_mouse->m_middle);
    }
    if (g_keyboard)
        merge_keyboard(*g_keyboard);
    for_pads_in_scope(merge_pad);
    g_keystate_live = g_keystate;
}

void qin_set_state(const QKeyState* a_state)
{
    if (a_state)
        g_keystate = *a_state;
    else
        g_keystate = {};
}

int32_t qin_pad_counter(int32_t a_button)
{
    // Also rejects -1 and -2, which a pad's getcounter would answer with a direction instead of a
    // button.
    if (a_button < 0 || a_button >= 16)
        return 0;
    if (g_use_all_pads && g_pads) {
        int32_t best = 0;
        const int32_t count = g_pads->getcount();
        for (int32_t i = 0; i < count; ++i)
            if (QPad* pad = g_pads->get(i))
                best = std::max(best, pad->getcounter(a_button));
        return best;
    }
    return g_pad ? g_pad->getcounter(a_button) : 0;
}
