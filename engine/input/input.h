// The engine's input: loading and unloading the devices, and the per-frame merge of keyboard
// and pads into the global key state.
#pragma once

#include <cstdint>

#include "engine/input/keyboard.h"
#include "engine/input/keystate.h"
#include "engine/input/pad.h"

namespace plat {
class Window;
}

extern QPads* g_pads; // the pad list (null while unloaded)
extern QPad* g_pad;   // the current pad, may be null
extern QKeyboard* g_keyboard;
extern QMouse* g_mouse;
extern bool g_dinput_exclusive; // acquire device pads exclusively (set before qin_load)
extern bool g_use_all_pads;     // merge every pad instead of only g_pad

// Creates the pads (device pads, or the numbered joysticks as a fallback), picks pad 0, creates
// the keyboard and mouse for the window, resets the state and sets the identity button map.
void qin_load(plat::Window* a_window, bool a_directinput);
void qin_unload();
void qin_reset();
// The per-frame merge; call once per frame before the scene steps.
void qin_update();
// Overwrites g_keystate with a given state, or zeroes it for null.
void qin_set_state(const QKeyState* a_state);
// The pad hold counter of source button a_button (largest over all pads with g_use_all_pads).
int32_t qin_pad_counter(int32_t a_button);
