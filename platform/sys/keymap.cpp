#include "platform/sys/keymap.h"

#include <SDL.h>

#include <array>
#include <utility>

#include "platform/sys/keys.h"

namespace plat::detail {
namespace {

struct KeyTables {
    std::array<std::vector<int>, 256> by_vk;
    std::array<int, SDL_NUM_SCANCODES> by_scancode{};
};

KeyTables build()
{
    KeyTables t;
    // Generic codes first so that key messages report them for either side.
    const std::pair<int, SDL_Scancode> pairs[] = {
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
        // Punctuation keys of a US layout.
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
    auto add = [&t](int vk, int scancode) {
        t.by_vk[static_cast<size_t>(vk)].push_back(scancode);
        if (t.by_scancode[static_cast<size_t>(scancode)] == 0)
            t.by_scancode[static_cast<size_t>(scancode)] = vk;
    };
    for (const auto& [vk, scancode] : pairs)
        add(vk, scancode);
    for (int i = 0; i < 26; ++i)
        add('A' + i, SDL_SCANCODE_A + i);
    add('0', SDL_SCANCODE_0);
    for (int i = 1; i <= 9; ++i)
        add('0' + i, SDL_SCANCODE_1 + i - 1);
    add(VK_NUMPAD0, SDL_SCANCODE_KP_0);
    for (int i = 1; i <= 9; ++i)
        add(VK_NUMPAD0 + i, SDL_SCANCODE_KP_1 + i - 1);
    for (int i = 0; i < 12; ++i)
        add(VK_F1 + i, SDL_SCANCODE_F1 + i);
    return t;
}

const KeyTables& tables()
{
    static const KeyTables t = build();
    return t;
}

} // namespace

const std::vector<int>& scancodes_for_vk(int vk)
{
    static const std::vector<int> none;
    if (vk < 0 || vk > 255)
        return none;
    return tables().by_vk[static_cast<size_t>(vk)];
}

int vk_for_scancode(int scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return tables().by_scancode[static_cast<size_t>(scancode)];
}

} // namespace plat::detail
