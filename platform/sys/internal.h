// Shared between the files of the system platform library; not for other libraries.
#pragma once

#include <cstdint>

namespace plat::detail {

// Starts the video (and events) subsystem once; false when there is no usable video driver.
bool ensure_video();
// True when the video subsystem runs (so the keyboard, mouse and cursor can be touched).
bool video_running();
// True when the configured driver cannot show anything to a person (offscreen, dummy).
bool headless_driver();
// The window system's scancode state for a virtual key (true while held).
bool native_key_down(int vk);
// Applies the cursor display count to the window system.
void apply_cursor_visibility();

} // namespace plat::detail
