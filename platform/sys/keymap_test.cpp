// Letter keys follow the keyboard layout: the key that types Z is the virtual key 'Z'.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "platform/sys/keymap.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"

namespace {

using Keys = std::vector<std::pair<SDL_Scancode, int>>;

// What a layout types at the character keys where it differs from a US keyboard.
struct Layout {
    const char* name;
    Keys differs;
};

// The keycode a US keyboard gives each scancode, as SDL's keymap reports it.
int us_keycode(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'a' + scancode - SDL_SCANCODE_A;
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + scancode - SDL_SCANCODE_1;
    const Keys punctuation = {
        {SDL_SCANCODE_0, '0'},         {SDL_SCANCODE_SEMICOLON, ';'},   {SDL_SCANCODE_COMMA, ','},
        {SDL_SCANCODE_PERIOD, '.'},    {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_APOSTROPHE, '\''},
        {SDL_SCANCODE_MINUS, '-'},     {SDL_SCANCODE_SLASH, '/'},
    };
    for (const auto& [key, keycode] : punctuation)
        if (key == scancode)
            return keycode;
    return SDL_SCANCODE_TO_KEYCODE(scancode);
}

const Layout kUs{"US", {}};
// The number row types symbols; letters A/Q and Z/W change places and M sits right of L.
const Layout kFrench{"French",
                     {{SDL_SCANCODE_A, 'q'},
                      {SDL_SCANCODE_Q, 'a'},
                      {SDL_SCANCODE_Z, 'w'},
                      {SDL_SCANCODE_W, 'z'},
                      {SDL_SCANCODE_SEMICOLON, 'm'},
                      {SDL_SCANCODE_M, ','},
                      {SDL_SCANCODE_COMMA, ';'},
                      {SDL_SCANCODE_1, '&'},
                      {SDL_SCANCODE_2, 0xE9},
                      {SDL_SCANCODE_0, 0xE0}}};
const Layout kGerman{"German",
                     {{SDL_SCANCODE_Y, 'z'},
                      {SDL_SCANCODE_Z, 'y'},
                      {SDL_SCANCODE_SEMICOLON, 0xF6},
                      {SDL_SCANCODE_APOSTROPHE, 0xE4},
                      {SDL_SCANCODE_LEFTBRACKET, 0xFC},
                      {SDL_SCANCODE_MINUS, 0xDF}}};
// Every letter key types a Cyrillic letter.
const Layout kRussian{"Russian",
                      {{SDL_SCANCODE_Q, 0x439}, {SDL_SCANCODE_W, 0x446}, {SDL_SCANCODE_E, 0x443},
                       {SDL_SCANCODE_R, 0x43A}, {SDL_SCANCODE_T, 0x435}, {SDL_SCANCODE_Y, 0x43D},
                       {SDL_SCANCODE_U, 0x433}, {SDL_SCANCODE_I, 0x448}, {SDL_SCANCODE_O, 0x449},
                       {SDL_SCANCODE_P, 0x437}, {SDL_SCANCODE_A, 0x444}, {SDL_SCANCODE_S, 0x44B},
                       {SDL_SCANCODE_D, 0x432}, {SDL_SCANCODE_F, 0x430}, {SDL_SCANCODE_G, 0x43F},
                       {SDL_SCANCODE_H, 0x440}, {SDL_SCANCODE_J, 0x43E}, {SDL_SCANCODE_K, 0x43B},
                       {SDL_SCANCODE_L, 0x434}, {SDL_SCANCODE_Z, 0x44F}, {SDL_SCANCODE_X, 0x447},
                       {SDL_SCANCODE_C, 0x441}, {SDL_SCANCODE_V, 0x43C}, {SDL_SCANCODE_B, 0x438},
                       {SDL_SCANCODE_N, 0x442}, {SDL_SCANCODE_M, 0x44C}, {SDL_SCANCODE_SEMICOLON, 0x436},
                       {SDL_SCANCODE_COMMA, 0x431}, {SDL_SCANCODE_PERIOD, 0x44E}}};

// The stand-in for SDL's keymap reads the layout set here, so a test can change it underneath.
const Layout* g_layout = &kUs;

int layout_keycode(int scancode)
{
    for (const auto& [key, keycode] : g_layout->differs)
        if (key == scancode)
            return keycode;
    return us_keycode(scancode);
}

class KeyLayout : public ::testing::Test {
protected:
    void use(const Layout& layout)
    {
        g_layout = &layout;
        plat::detail::set_keycode_source(layout_keycode);
    }
    void TearDown() override
    {
        g_layout = &kUs;
        plat::detail::set_keycode_source(nullptr);
    }
};

// The virtual key is held by exactly this scancode: the table says so both ways and a key state
// with only that scancode down reads it held, one with the US-position key down does not.
void expect_key(int vk, SDL_Scancode scancode, const char* layout)
{
    SCOPED_TRACE(testing::Message() << layout << " virtual key 0x" << std::hex << vk);
    EXPECT_EQ(plat::detail::scancodes_for_vk(vk), std::vector<int>{scancode});
    EXPECT_EQ(plat::detail::vk_for_scancode(scancode), vk);
    std::array<uint8_t, SDL_NUM_SCANCODES> state{};
    state[scancode] = 1;
    EXPECT_TRUE(plat::detail::vk_held(vk, state.data(), SDL_NUM_SCANCODES));
    for (int other : {SDL_SCANCODE_Z, SDL_SCANCODE_W, SDL_SCANCODE_Y, SDL_SCANCODE_A, SDL_SCANCODE_Q}) {
        if (other == scancode)
            continue;
        state.fill(0);
        state[static_cast<size_t>(other)] = 1;
        EXPECT_FALSE(plat::detail::vk_held(vk, state.data(), SDL_NUM_SCANCODES)) << SDL_GetScancodeName(SDL_Scancode(other));
    }
}

TEST_F(KeyLayout, TheGameKeysAndArrowsAreWhereTheLayoutTypesThem)
{
    struct Row {
        const Layout* layout;
        // The keys that type Z, X, C, A, S and D.
        std::array<SDL_Scancode, 6> zxcasd;
    };
    const Row rows[] = {
        {&kUs, {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D}},
        {&kFrench, {SDL_SCANCODE_W, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_Q, SDL_SCANCODE_S, SDL_SCANCODE_D}},
        {&kGerman, {SDL_SCANCODE_Y, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D}},
        // No Latin letters: every key keeps its US position.
        {&kRussian, {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D}},
    };
    const std::pair<int, SDL_Scancode> arrows[] = {{plat::VK_LEFT, SDL_SCANCODE_LEFT},
                                                   {plat::VK_UP, SDL_SCANCODE_UP},
                                                   {plat::VK_RIGHT, SDL_SCANCODE_RIGHT},
                                                   {plat::VK_DOWN, SDL_SCANCODE_DOWN}};
    for (const Row& row : rows) {
        use(*row.layout);
        for (size_t i = 0; i < 6; ++i)
            expect_key("ZXCASD"[i], row.zxcasd[i], row.layout->name);
        for (const auto& [vk, scancode] : arrows)
            expect_key(vk, scancode, row.layout->name);
    }
}

TEST_F(KeyLayout, MovedLettersLeaveNoSecondKeyAndOtherKeysStay)
{
    struct Row {
        const Layout* layout;
        SDL_Scancode scancode;
        int vk; // 0: the key has no virtual key
    };
    const Row rows[] = {
        {&kFrench, SDL_SCANCODE_Z, 'W'},
        {&kFrench, SDL_SCANCODE_A, 'Q'},
        {&kFrench, SDL_SCANCODE_SEMICOLON, 'M'},
        // Types a comma; M is typed elsewhere, so this key is no second M.
        {&kFrench, SDL_SCANCODE_M, 0},
        // The number row types symbols: the digits keep their keys.
        {&kFrench, SDL_SCANCODE_1, '1'},
        {&kFrench, SDL_SCANCODE_0, '0'},
        {&kFrench, SDL_SCANCODE_COMMA, 0xBC},
        {&kGerman, SDL_SCANCODE_Z, 'Y'},
        {&kGerman, SDL_SCANCODE_SEMICOLON, 0xBA},
        {&kRussian, SDL_SCANCODE_Q, 'Q'},
        {&kRussian, SDL_SCANCODE_SEMICOLON, 0xBA},
        {&kRussian, SDL_SCANCODE_KP_5, plat::VK_NUMPAD0 + 5},
        {&kRussian, SDL_SCANCODE_ESCAPE, plat::VK_ESCAPE},
        {&kRussian, SDL_SCANCODE_F5, plat::VK_F1 + 4},
    };
    for (const Row& row : rows) {
        use(*row.layout);
        EXPECT_EQ(plat::detail::vk_for_scancode(row.scancode), row.vk)
            << row.layout->name << " " << SDL_GetScancodeName(row.scancode);
        if (row.vk != 0) {
            EXPECT_EQ(plat::detail::scancodes_for_vk(row.vk), std::vector<int>{row.scancode})
                << row.layout->name << " " << SDL_GetScancodeName(row.scancode);
        }
    }
}

TEST_F(KeyLayout, ALayoutChangedWhileRunningIsFollowed)
{
    if (!plat::video_available())
        GTEST_SKIP() << "no video driver";
    use(kUs);
    plat::pump_messages(false);
    g_layout = &kGerman; // the window system's keymap changes underneath
    SDL_Event e{};
    e.type = SDL_KEYMAPCHANGED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    plat::pump_messages(false);
    EXPECT_EQ(plat::detail::vk_for_scancode(SDL_SCANCODE_Y), 'Z');
    EXPECT_EQ(plat::detail::vk_for_scancode(SDL_SCANCODE_Z), 'Y');
}

} // namespace
