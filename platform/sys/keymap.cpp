#include "platform/sys/keymap.h"

#include <SDL.h>

#include <array>
#include <bitset>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/sys/internal.h"
#include "platform/sys/keys.h"

namespace plat::detail {
namespace {

constexpr int kScancodes = SDL_NUM_SCANCODES;

struct KeyTables {
    std::array<std::vector<int>, 256> by_vk;
    std::array<int, kScancodes> by_scancode{};
};

// Keys whose code does not depend on the layout. Generic codes first so that key messages
// report them for either side.
constexpr std::pair<int, SDL_Scancode> kFixedKeys[] = {
    {VK_BACK, SDL_SCANCODE_BACKSPACE},
    {VK_TAB, SDL_SCANCODE_TAB},
    {VK_RETURN, SDL_SCANCODE_RETURN},
    {VK_RETURN, SDL_SCANCODE_KP_ENTER},
    {VK_SHIFT, SDL_SCANCODE_LSHIFT},
    {VK_SHIFT, SDL_SCANCODE_RSHIFT},
    {VK_CONTROL, SDL_SCANCODE_LCTRL},
    {VK_CONTROL, SDL_SCANCODE_RCTRL},
    {VK_MENU, SDL_SCANCODE_LALT},
    {VK_MENU, SDL_SCANCODE_RALT},
    {VK_PAUSE, SDL_SCANCODE_PAUSE},
    {VK_CAPITAL, SDL_SCANCODE_CAPSLOCK},
    {VK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {VK_SPACE, SDL_SCANCODE_SPACE},
    {VK_PRIOR, SDL_SCANCODE_PAGEUP},
    {VK_NEXT, SDL_SCANCODE_PAGEDOWN},
    {VK_END, SDL_SCANCODE_END},
    {VK_HOME, SDL_SCANCODE_HOME},
    {VK_LEFT, SDL_SCANCODE_LEFT},
    {VK_UP, SDL_SCANCODE_UP},
    {VK_RIGHT, SDL_SCANCODE_RIGHT},
    {VK_DOWN, SDL_SCANCODE_DOWN},
    {VK_SNAPSHOT, SDL_SCANCODE_PRINTSCREEN},
    {VK_INSERT, SDL_SCANCODE_INSERT},
    {VK_DELETE, SDL_SCANCODE_DELETE},
    {VK_LWIN, SDL_SCANCODE_LGUI},
    {VK_RWIN, SDL_SCANCODE_RGUI},
    {VK_APPS, SDL_SCANCODE_APPLICATION},
    {VK_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {VK_ADD, SDL_SCANCODE_KP_PLUS},
    {VK_SUBTRACT, SDL_SCANCODE_KP_MINUS},
    {VK_DECIMAL, SDL_SCANCODE_KP_PERIOD},
    {VK_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {VK_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR},
    {VK_SCROLL, SDL_SCANCODE_SCROLLLOCK},
    {VK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {VK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {VK_LCONTROL, SDL_SCANCODE_LCTRL},
    {VK_RCONTROL, SDL_SCANCODE_RCTRL},
    {VK_LMENU, SDL_SCANCODE_LALT},
    {VK_RMENU, SDL_SCANCODE_RALT},
};

// Punctuation keys at their US positions; a layout that types a letter there moves the letter.
constexpr std::pair<int, SDL_Scancode> kPunctuationKeys[] = {
    {0xBA, SDL_SCANCODE_SEMICOLON},
    {0xBB, SDL_SCANCODE_EQUALS},
    {0xBC, SDL_SCANCODE_COMMA},
    {0xBD, SDL_SCANCODE_MINUS},
    {0xBE, SDL_SCANCODE_PERIOD},
    {0xBF, SDL_SCANCODE_SLASH},
    {0xC0, SDL_SCANCODE_GRAVE},
    {0xDB, SDL_SCANCODE_LEFTBRACKET},
    {0xDC, SDL_SCANCODE_BACKSLASH},
    {0xDD, SDL_SCANCODE_RIGHTBRACKET},
    {0xDE, SDL_SCANCODE_APOSTROPHE},
};

bool letter_or_digit(int vk)
{
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
}

// The letter or digit virtual key of a keycode the layout types; 0 for anything else (other
// scripts, punctuation, keys that type nothing).
int typed_vk(int keycode)
{
    if (keycode >= 'a' && keycode <= 'z')
        return keycode - 'a' + 'A';
    if (keycode >= '0' && keycode <= '9')
        return keycode;
    return 0;
}

// The code of each character key on a US keyboard.
std::array<int, kScancodes> us_character_keys()
{
    std::array<int, kScancodes> us{};
    for (const auto& [vk, scancode] : kPunctuationKeys)
        us[scancode] = vk;
    for (int i = 0; i < 26; ++i)
        us[SDL_SCANCODE_A + i] = 'A' + i;
    us[SDL_SCANCODE_0] = '0';
    for (int i = 1; i <= 9; ++i)
        us[SDL_SCANCODE_1 + i - 1] = '0' + i;
    return us;
}

KeyTables build(KeycodeSource keycode_of)
{
    KeyTables t;
    std::bitset<kScancodes> fixed;
    auto add = [&t](int vk, int scancode) {
        t.by_vk[static_cast<size_t>(vk)].push_back(scancode);
        if (t.by_scancode[static_cast<size_t>(scancode)] == 0)
            t.by_scancode[static_cast<size_t>(scancode)] = vk;
    };
    auto add_fixed = [&](int vk, int scancode) {
        add(vk, scancode);
        fixed.set(static_cast<size_t>(scancode));
    };
    for (const auto& [vk, scancode] : kFixedKeys)
        add_fixed(vk, scancode);
    add_fixed(VK_NUMPAD0, SDL_SCANCODE_KP_0);
    for (int i = 1; i <= 9; ++i)
        add_fixed(VK_NUMPAD0 + i, SDL_SCANCODE_KP_1 + i - 1);
    for (int i = 0; i < 12; ++i)
        add_fixed(VK_F1 + i, SDL_SCANCODE_F1 + i);

    // The letters and digits the layout types, and where.
    std::array<int, kScancodes> typed{};
    std::bitset<256> layout_has;
    for (int scancode = 0; scancode < kScancodes; ++scancode) {
        if (fixed.test(static_cast<size_t>(scancode)))
            continue;
        const int vk = typed_vk(keycode_of(scancode));
        typed[static_cast<size_t>(scancode)] = vk;
        if (vk != 0)
            layout_has.set(static_cast<size_t>(vk));
    }
    // A character key takes the letter or digit it types; one that types none keeps its US code,
    // unless that letter or digit is typed by another key of the layout (which then holds it).
    const std::array<int, kScancodes> us = us_character_keys();
    for (int scancode = 0; scancode < kScancodes; ++scancode) {
        int vk = typed[static_cast<size_t>(scancode)];
        if (vk == 0) {
            vk = us[static_cast<size_t>(scancode)];
            if (letter_or_digit(vk) && layout_has.test(static_cast<size_t>(vk)))
                vk = 0;
        }
        if (vk != 0)
            add(vk, scancode);
    }
    return t;
}

int sdl_keycode(int scancode)
{
    // Without video SDL has no keymap: the keys keep their US codes.
    return video_running() ? static_cast<int>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode))) : 0;
}

std::mutex g_lock;
KeycodeSource g_source = nullptr;
std::shared_ptr<const KeyTables> g_tables;

void rebuild_locked()
{
    g_tables = std::make_shared<const KeyTables>(build(g_source ? g_source : sdl_keycode));
}

// The tables of the layout last read, read at the first use.
std::shared_ptr<const KeyTables> tables()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_tables)
        rebuild_locked();
    return g_tables;
}

} // namespace

void set_keycode_source(KeycodeSource source)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_source = source;
    rebuild_locked();
}

void refresh_keymap()
{
    std::lock_guard<std::mutex> guard(g_lock);
    rebuild_locked();
}

std::vector<int> scancodes_for_vk(int vk)
{
    if (vk < 0 || vk > 255)
        return {};
    return tables()->by_vk[static_cast<size_t>(vk)];
}

bool vk_held(int vk, const uint8_t* state, int count)
{
    if (vk < 0 || vk > 255 || !state)
        return false;
    const std::shared_ptr<const KeyTables> t = tables();
    for (int scancode : t->by_vk[static_cast<size_t>(vk)])
        if (scancode < count && state[scancode])
            return true;
    return false;
}

int vk_for_scancode(int scancode)
{
    if (scancode < 0 || scancode >= kScancodes)
        return 0;
    return tables()->by_scancode[static_cast<size_t>(scancode)];
}

} // namespace plat::detail
