// Shared pieces of the pause screen's tests: the video fixture over a data tree with small
// stand-ins for the pause art (every page of "pause.edg" a flat grey that tells the page, page 11
// the scroll bar's 32 x 16 cap image, the belt and hint pages clear), the logo, clear art for the
// particles and the decorations, the particle sprite and the menus' data, the
// pause parameters set directly, a sound manager that keeps the queued sounds, and a message
// window in the stage's message host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/input/keystate.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/front/menu/menu_keys_test_support.h"
#include "game/front/menu/menu_test_support.h"
#include "game/front/pause/pause.h"
#include "game/front/pause/pause_log.h"
#include "game/front/pause/pause_state.h"
#include "game/hud/message/message.h"
#include "game/hud/message/message_log.h"
#include "game/stage/holds.h"

namespace pause_test {

using menu_test::Input;

// The grey of a page of the stand-in "pause.edg".
inline int32_t pause_grey(int32_t a_page)
{
    return 20 + 10 * a_page;
}

class PauseTest : public menu_test::MenuVideoTest {
protected:
    void SetUp() override
    {
        menu_test::MenuVideoTest::SetUp();
        std::vector<hud_test::PageArt> pages;
        for (int32_t p = 0; p < 13; ++p) {
            const auto grey = static_cast<uint8_t>(pause_grey(p));
            if (p == 11)
                pages.push_back({32, 16, [](int x, int) -> uint8_t { return x < 16 ? 200 : 100; }});
            else if (p == 0 || p == 9) // the backdrop's belt and the figure's hint: left clear
                pages.push_back({8, 4, [](int, int) -> uint8_t { return 0; }});
            else
                pages.push_back({8, 4, [grey](int, int) { return grey; }});
        }
        // The decorations' art is clear, so that the pictures show the screen's own pieces.
        const auto clear = [](int, int) -> uint8_t { return 0; };
        write({{"pause.edgex", hud_test::edge_file(pages), false},
               {"effect04.edgex", hud_test::edge_file({{4, 4, clear}}), false},
               {"effect08.edgex", hud_test::edge_file({{4, 4, clear}}), false},
               {"title_tex00.edgex", hud_test::edge_file({{8, 4, clear}}), false},
               {"amavi_a_pause.edgex",
                menu_test::two_layer_edge(3, [](int32_t, int32_t, int, int) -> uint8_t { return 0; }), false},
               {"logo.tex", menu_test::logo_file(), false},
               {"effect28.edgex", hud_test::edge_file({{4, 4, [](int, int) -> uint8_t { return 0; }}}), false},
               {"button.edgex", hud_test::edge_file({{4, 4, [](int, int) -> uint8_t { return 90; }}}), false},
               text("title.luabin", menu_test::kTitleLua)});
        tslData_ClearLuabinCache();
        tslGameFlags_Reset();
        g_holds = {};
        tslParams_Pause = {};
        tslParamsPause& p = tslParams_Pause;
        p.menu_x = 400;
        p.menu_y = 200;
        p.menu2_x = 400;
        p.menu2_y = 320;
        p.open_time = 4;
        p.close_time = 6;
        p.blink_time = 30;
        p.blink_count = 3;
        p.blink_cycle = 20;
        p.blur = 1;
        p.bg_bright = 128;
        p.logo_move_from_x = 640.0f;
        p.logo_move_from_y = 40.0f;
        p.logo_move_to_x = 480.0f;
        p.logo_move_to_y = 40.0f;
        m_sound.m_disabled = false;
        g_sound = &m_sound;
        tslSound_SetGroupVolume(0, 170);
        g_charaManager = new tslCharaManager;
        tslMessageLog_Clear();
    }
    void TearDown() override
    {
        tslPause_Cleanup();
        tslPause_ReleaseTextures();
        tslMessage_SetStageHost(nullptr);
        if (m_host.bodyFont || m_host.rubyFont) {
            tslMessage_Release(&m_host); // a test that opened the host with its fonts
        } else {
            delete m_host.window;
            m_host.window = nullptr;
        }
        tslMessageLog_Clear();
        delete g_charaManager;
        g_charaManager = nullptr;
        g_keystate = QKeyState{};
        tslSound_SetGroupVolume(0, 255);
        g_sound = nullptr;
        g_holds = {};
        tslGameFlags_Reset();
        menu_test::MenuVideoTest::TearDown();
    }

    // One frame of the pause screen with the input, in a stage of the given state.
    int32_t step(const Input& a_input = menu_test::kNone, int32_t a_stageState = 24)
    {
        g_keystate = menu_test::keys(a_input);
        const int32_t result = tslPause_Step(a_stageState);
        g_keystate = QKeyState{};
        return result;
    }
    // Presses the pause button and waits until the main menu takes input.
    void open_to_menu()
    {
        ASSERT_EQ(step(kPause), TSL_PAUSE_PAUSED);
        while (g_pause.state == 1)
            step();
        ASSERT_EQ(g_pause.state, 2);
        sounds();
    }
    // Opens the pause and chooses a row of the main menu with the cursor and OK.
    void choose(int32_t a_row)
    {
        open_to_menu();
        step(menu_test::kUp);
        for (int32_t i = 0; i < a_row; ++i)
            step(menu_test::kDown);
        step(menu_test::kOk);
    }
    // The sounds queued since the last call, in name order.
    std::string sounds() { return menu_test::take_sounds(m_sound); }
    // A conversation window in the stage's message host.
    tslCMessage* open_window()
    {
        m_host.window = new tslCMessage(0);
        tslMessage_SetStageHost(&m_host);
        return m_host.window;
    }

    static constexpr Input kPause{0, 0, 2};
    tslSoundManager m_sound;
    tslMessageHost m_host;
};

} // namespace pause_test
