// Shared pieces of the game-over screen's tests: the video fixture over a data tree with a short
// "gameover.lua", small stand-ins for "gameover.edg" (every page a flat grey that tells the page),
// the logo, the conversation's button and the two cause texts, a sound manager that keeps the queued sounds, a character
// manager and the stage's message host.
#pragma once

#include <string>

#include "engine/app/random.h"
#include "engine/input/keystate.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/front/menu/menu_keys_test_support.h"
#include "game/front/menu/menu_test_support.h"
#include "game/front/screens/gameover.h"
#include "game/hud/message/message.h"
#include "game/hud/message/message_log.h"
#include "game/stage/holds.h"

namespace gameover_test {

using menu_test::Input;

// Short waits and fades, so that every state is reached within a few frames.
inline constexpr const char* kGameoverLua = R"(
noise_fade_time = 4
noise_bright = 128
noise_waitnext = 2
belt_time = 3
belt_top = 100
belt_bottom = 380
belt_waitnext = 2
gameover_fade_time = 2
gameover_fade_alpha = 200
gameover_waitnext = 1
menu_fade_time = 2
menu_waitnext = 1
logo_fade_time = 2
logo_waitnext = 50
close_fade_time = 3
gameover_y = 150
menu_x = 300
menu0_y = 240
menu1_y = 280
cursor_xoff = -20
cursor_yoff = 0
)";

// The grey of a page of the stand-in "gameover.edg".
inline int32_t page_grey(int32_t a_page)
{
    return 60 + 40 * a_page;
}

class GameoverTest : public menu_test::MenuVideoTest {
protected:
    void SetUp() override
    {
        menu_test::MenuVideoTest::SetUp();
        std::vector<hud_test::PageArt> pages;
        for (int32_t p = 0; p < 4; ++p) {
            const auto grey = static_cast<uint8_t>(page_grey(p));
            pages.push_back({16, 8, [grey](int, int) { return grey; }});
        }
        write({{"gameover.edgex", hud_test::edge_file(pages), false},
               {"logo.tex", menu_test::logo_file(), false},
               {"button.edgex", hud_test::edge_file({{4, 4, [](int, int) -> uint8_t { return 90; }}}), false},
               text("gameover.luabin", kGameoverLua), text("manaover.txt", "mana<p key>"),
               text("timeover.txt", "time<p key>")});
        tslData_ClearLuabinCache();
        tslGameFlags_Reset();
        g_holds = {};
        qrand_init(&g_qrand, 5489);
        m_sound.m_disabled = false;
        g_sound = &m_sound;
        g_charaManager = new tslCharaManager;
        tslMessage_SetStageHost(&m_host);
        tslMessageLog_Clear();
    }
    void TearDown() override
    {
        qref_release(m_screen);
        tslMessage_Close(&m_host);
        tslMessage_SetStageHost(nullptr);
        tslMessageLog_Clear();
        delete g_charaManager;
        g_charaManager = nullptr;
        g_keystate = QKeyState{};
        g_sound = nullptr;
        g_holds = {};
        tslGameFlags_Reset();
        menu_test::MenuVideoTest::TearDown();
    }

    // Replaces "gameover.lua".
    void params(const std::string& a_text)
    {
        write({text("gameover.luabin", a_text)});
        tslData_ClearLuabinCache();
    }
    // One frame of the screen with the input.
    int32_t step(const Input& a_input = menu_test::kNone)
    {
        g_keystate = menu_test::keys(a_input);
        const int32_t result = m_screen->Step();
        g_keystate = QKeyState{};
        return result;
    }
    // Steps without input until the screen is in the state (at most a_limit frames).
    void step_to(int32_t a_state, int32_t a_limit = 100)
    {
        for (int32_t i = 0; i < a_limit && m_screen->m_state != a_state; ++i)
            step();
        ASSERT_EQ(m_screen->m_state, a_state);
    }
    // The sounds queued since the last call, in name order.
    std::string sounds() { return menu_test::take_sounds(m_sound); }

    tslSoundManager m_sound;
    tslMessageHost m_host;
    tslCGameover* m_screen = nullptr;
};

} // namespace gameover_test
