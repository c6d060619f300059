// Virtual-key codes and the window system's scancodes (internal to the system platform library).
//
// A letter or digit virtual key is the key that types that character in the keyboard layout in
// use, so the key labelled Z is 'Z' on any Latin layout. A key at which the layout types no Latin
// letter or digit (a Cyrillic or Greek layout) keeps its US-position code, so such a keyboard
// still has every key. All other keys (arrows, function keys, the keypad, Enter, Escape,
// modifiers) have fixed codes.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::detail {

// The keycode the layout gives a scancode: SDL's keymap unless a test puts a stand-in here.
using KeycodeSource = int (*)(int scancode);
// Replaces the keymap (null restores the window system's) and reads it at once.
void set_keycode_source(KeycodeSource source);
// Reads the layout again: when the video starts and whenever the window system reports a new
// keymap (the player switched layouts while the game runs).
void refresh_keymap();

// The scancodes that hold a virtual key (Shift: both shift keys, ...); empty when none.
std::vector<int> scancodes_for_vk(int vk);
// True when a scancode of the virtual key is set in a key state array of `count` scancodes.
bool vk_held(int vk, const uint8_t* state, int count);
// The virtual key a scancode reports in key messages (the generic Shift, Control and Alt codes
// for either side); 0 when it has none.
int vk_for_scancode(int scancode);

} // namespace plat::detail
