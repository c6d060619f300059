// The one place the video code meets the window layer: the window's native handle, which the
// device presents into. Kept apart because the window and device headers both declare a few
// shared plain records.
#include "platform/sys/window.h"

void* qvideo_native_window(plat::Window* a_window)
{
    return a_window ? a_window->native() : nullptr;
}
