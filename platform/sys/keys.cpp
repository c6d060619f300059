/*
 * Merges SDL's live keyboard and mouse state with state injected by callers. Keys and buttons are
 * the OR of both sources, so an injected release does not lift a key that is physically held,
 * while an injected position replaces the real one. SDL is read only while video runs; otherwise
 * just the injected state counts.
 */
#include "platform/sys/keys.h"

#include <SDL.h>

#include <array>
#include <atomic>

#include "platform/sys/internal.h"
#include "platform/sys/keymap.h"
#include "platform/sys/window.h"

namespace plat {
namespace {

// Indexed by virtual key. Mouse buttons share it through VK_LBUTTON, VK_RBUTTON and VK_MBUTTON, so
// inject_key presses those too.
std::array<std::atomic<bool>, 256> g_injected{};
std::atomic<bool> g_mouse_injected{false};
std::atomic<int> g_mouse_x{0};
std::atomic<int> g_mouse_y{0};

bool injected_down(int vk)
{
    return vk >= 0 && vk < 256 && g_injected[static_cast<size_t>(vk)].load();
}

// Either pointer may be null. Without video the position is 0,0 and no button is down.
uint32_t native_mouse_buttons(int* x, int* y)
{
    int mx = 0;
    int my = 0;
    uint32_t sdl = 0;
    if (detail::video_running())
        sdl = SDL_GetMouseState(&mx, &my);
    if (x)
        *x = mx;
    if (y)
        *y = my;
    uint32_t buttons = 0;
    if (sdl & SDL_BUTTON(SDL_BUTTON_LEFT))
        buttons |= MOUSE_LEFT;
    if (sdl & SDL_BUTTON(SDL_BUTTON_RIGHT))
        buttons |= MOUSE_RIGHT;
    if (sdl & SDL_BUTTON(SDL_BUTTON_MIDDLE))
        buttons |= MOUSE_MIDDLE;
    return buttons;
}

} // namespace

namespace detail {

bool native_key_down(int vk)
{
    if (!video_running())
        return false;
    // The keymap has no scancodes for mouse buttons, so vk_held would report them as up.
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        const uint32_t buttons = native_mouse_buttons(nullptr, nullptr);
        return (vk == VK_LBUTTON && (buttons & MOUSE_LEFT)) || (vk == VK_RBUTTON && (buttons & MOUSE_RIGHT))
               || (vk == VK_MBUTTON && (buttons & MOUSE_MIDDLE));
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return vk_held(vk, state, count);
}

} // namespace detail

int16_t async_key_state(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    const bool down = injected_down(vk) || detail::native_key_down(vk);
    // Only the top bit is set, making a held key -32768; the low bit stays 0.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

void inject_key(int vk, bool down)
{
    if (vk >= 0 && vk < 256)
        g_injected[static_cast<size_t>(vk)].store(down);
}

void clear_injected_keys()
{
    for (auto& key : g_injected)
        key.store(false);
}

uint32_t mouse_state(int* x, int* y)
{
    uint32_t buttons = native_mouse_buttons(x, y);
    if (g_mouse_injected.load()) {
        if (x)
            *x = g_mouse_x.load();
        if (y)
            *y = g_mouse_y.load();
    }
    if (injected_down(VK_LBUTTON))
        buttons |= MOUSE_LEFT;
    if (injected_down(VK_RBUTTON))
        buttons |= MOUSE_RIGHT;
    if (injected_down(VK_MBUTTON))
        buttons |= MOUSE_MIDDLE;
    return buttons;
}

void cursor_pos(int* x, int* y)
{
    int cx = 0;
    int cy = 0;
    if (g_mouse_injected.load()) {
        cx = g_mouse_x.load();
        cy = g_mouse_y.load();
        // Injected coordinates are relative to the client area, so they are converted to match the
        // screen position SDL reports below. With no active window they are returned unchanged.
        if (Window* window = active_window()) {
            int32_t sx = cx;
            int32_t sy = cy;
            window->client_to_screen(&sx, &sy);
            cx = sx;
            cy = sy;
        }
    } else if (detail::video_running()) {
        SDL_GetGlobalMouseState(&cx, &cy);
    }
    if (x)
        *x = cx;
    if (y)
        *y = cy;
}

void inject_mouse_position(bool on, int x, int y)
{
    // The flag goes last, so a thread that sees injection switched on also sees its coordinates.
    g_mouse_x.store(x);
    g_mouse_y.store(y);
    g_mouse_injected.store(on);
}

} // namespace plat
