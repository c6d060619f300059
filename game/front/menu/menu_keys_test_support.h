// Shared pieces of the title menus' input tests: a data tree holding the menus' settings and
// "title.lua", a sound manager that keeps the queued menu sounds, and key states scripted one
// frame at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/input/keystate.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"

namespace menu_test {

// The menus' point settings and the "title.lua" keys they read.
inline constexpr const char* kSettingsLua = R"(
TitleMenuRootPos = { 320, 300 }
TitleMenuStageSelPos = { 300, 260 }
TitleMenuPadSelPos = { 280, 240 }
TitleMenuCursorBlinkInterval = 60
)";
inline constexpr const char* kTitleLua = R"(
titlemenu_opentime = 10
titlemenu_closetime = 10
titlemenu_showtime = 10
titlemenu_hidetime = 10
titlemenu_show_rowdelay = 2
titlemenu_hide_rowdelay = 2
titlemenu_rowheight = 32
titlemenu_cursor_off = { -40, 0 }
titlemenu_padval_xoff = 200
)";

// One frame's input: a direction and a button pushed on this frame, or held longer.
struct Input {
    int16_t x = 0;
    int16_t y = 0;
    int32_t button = -1; // -1: none
    int16_t counter = 1; // the button's hold counter
};
inline constexpr Input kNone{};
inline constexpr Input kUp{0, -1};
inline constexpr Input kDown{0, 1};
inline constexpr Input kLeft{-1, 0};
inline constexpr Input kRight{1, 0};
inline constexpr Input kOk{0, 0, 0};
inline constexpr Input kCancel{0, 0, 1};

// The sounds queued on the manager since the last call, joined by spaces in name order; the
// queue is emptied.
inline std::string take_sounds(tslSoundManager& a_sound)
{
    std::string out;
    for (const std::string& name : a_sound.m_queue)
        out += (out.empty() ? "" : " ") + name;
    a_sound.m_queue.clear();
    return out;
}

inline QKeyState keys(const Input& a_input)
{
    QKeyState state{};
    state.x = a_input.x;
    state.y = a_input.y;
    if (a_input.button >= 0)
        state.counter[a_input.button] = a_input.counter;
    return state;
}

// A case's row and input, for failure messages.
inline std::string describe(int32_t a_row, const Input& a_input)
{
    return "row " + std::to_string(a_row) + " x " + std::to_string(a_input.x) + " y " + std::to_string(a_input.y)
           + " button " + std::to_string(a_input.button) + " held " + std::to_string(a_input.counter);
}

class MenuTest : public core_test::DataTreeTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeTest::SetUp();
        write({core_test::loose("settings.luabin", kSettingsLua), core_test::loose("title.luabin", kTitleLua)});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
        tslGameFlags_Reset();
        m_sound.m_disabled = false;
        g_sound = &m_sound;
    }
    void TearDown() override
    {
        g_sound = nullptr;
        tslSettings_Release();
        core_test::DataTreeTest::TearDown();
    }
    // The sounds queued since the last call, joined by spaces in name order.
    std::string sounds() { return take_sounds(m_sound); }

    tslSoundManager m_sound;
};

} // namespace menu_test
