// Virtual-key codes and the window system's scancodes (internal to the system platform library).
#pragma once

#include <vector>

namespace plat::detail {

// The scancodes that hold a virtual key (Shift: both shift keys, ...); empty when none.
const std::vector<int>& scancodes_for_vk(int vk);
// The virtual key a scancode reports in key messages (the generic Shift, Control and Alt codes
// for either side); 0 when it has none.
int vk_for_scancode(int scancode);

} // namespace plat::detail
