#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/script/lua_test_support.h"
#include "game/core/chara.h"
#include "game/front/logo.h"
#include "game/front/screens/gameover_test_support.h"
#include "game/front/title/title.h"
#include "game/hud/noise.h"
#include "game/stage/stage_step.h"

namespace {

using gameover_test::GameoverTest;
using menu_test::kDown;
using menu_test::kOk;
using menu_test::kUp;

std::vector<int32_t> numbers(const char* a_text)
{
    std::istringstream in(a_text);
    std::vector<int32_t> out;
    for (int32_t n = 0; in >> n;)
        out.push_back(n);
    return out;
}

// The state after the creation (column 0) and after each later frame without input, up to the
// menu. Causes 1 and 2 wait in state 3 for the noise's fade, open their text and wait in state 4
// until the test closes the conversation; the belts' wait is counted only from state 5 on.
struct FrameTable {
    int32_t cause;
    const char* states;
    int32_t closeAt; // the frame after which the conversation is closed; -1 never
    const char* text;
};

constexpr FrameTable kFrameTables[] = {
    {0, "2 2 2 5 5 5 6 6 7 7 8 8 9 9 10", -1, ""},
    {3, "2 2 2 5 5 5 6 6 7 7 8 8 9 9 10", -1, ""},
    {1, "2 2 2 3 3 4 4 4 5 5 5 6 6 7 7 8 8 9 9 10", 7, "manaover.txt"},
    {2, "2 2 2 3 3 4 4 4 5 5 5 6 6 7 7 8 8 9 9 10", 7, "timeover.txt"},
};

TEST_F(GameoverTest, FramesToTheMenuPerCause)
{
    for (const FrameTable& t : kFrameTables) {
        SCOPED_TRACE("cause " + std::to_string(t.cause));
        g_holds = {};
        sounds();
        m_screen = new tslCGameover(t.cause);
        const std::vector<int32_t> states = numbers(t.states);
        for (size_t frame = 0; frame < states.size(); ++frame) {
            if (frame > 0) {
                EXPECT_EQ(step(), TSL_GAMEOVER_RUNNING);
            }
            SCOPED_TRACE("frame " + std::to_string(frame));
            ASSERT_EQ(m_screen->m_state, states[frame]);
            const bool told = t.closeAt >= 0 && m_screen->m_state >= 4;
            EXPECT_EQ(g_holds.worldHold, told);
            EXPECT_EQ(m_host.window != nullptr, m_screen->m_state == 4);
            if (m_host.window) {
                EXPECT_EQ(m_host.window->fileName, t.text);
                EXPECT_TRUE(g_holds.messageOpen) << "opened as the stage's held conversation";
                EXPECT_LT(m_screen->m_noise->m_base.m_frames_left, 0) << "after the noise's fade";
            }
            if (static_cast<int32_t>(frame) == t.closeAt)
                tslMessage_Close(&m_host);
            if (frame == 3) {
                EXPECT_EQ(sounds(), "@gameover");
            }
        }
        EXPECT_EQ(m_screen->m_noise->GetAlpha(), 255);
        EXPECT_EQ(m_screen->m_noise->m_brightness.m_current, 128);
        EXPECT_EQ(m_screen->m_tweens[tslCGameover::kBeltTop].m_current, 100);
        EXPECT_EQ(m_screen->m_tweens[tslCGameover::kBeltBottom].m_current, 380);
        EXPECT_EQ(m_screen->m_tweens[tslCGameover::kHeading].m_current, 200);
        qref_release(m_screen);
    }
}

// The enemy side's collision group (a boss included) is killed when the heading starts, and
// nothing else is: a character still waiting to join, the player and the items are spared.
TEST_F(GameoverTest, RemovesTheEnemySideOnly)
{
    auto make = [](int32_t a_group) {
        auto* chara = new tslCChara;
        chara->m_collGroup = a_group;
        g_charaManager->Add(chara);
        return chara;
    };
    tslCChara* player = make(1);
    tslCChara* enemy = make(2);
    tslCChara* boss = make(2);
    tslCChara* item = make(3);
    g_charaManager->FlushPending();
    tslCChara* pending = make(2);
    g_stageBossId = boss->m_id;

    m_screen = new tslCGameover(0);
    step_to(5);
    while (m_screen->m_state == 5) {
        EXPECT_FALSE(tslChara_IsKilled(enemy));
        step();
    }
    EXPECT_EQ(m_screen->m_state, 6);
    for (tslCChara* chara : {enemy, boss})
        EXPECT_TRUE(tslChara_IsKilled(chara));
    for (tslCChara* chara : {player, item, pending})
        EXPECT_FALSE(tslChara_IsKilled(chara));
    g_stageBossId = 0;
}

// Button 0 and the vertical axis do nothing during the fade-ins; from the menu's first frame up
// and down both toggle the cursor.
TEST_F(GameoverTest, InputOnlyAtTheMenu)
{
    m_screen = new tslCGameover(0);
    sounds();
    const std::vector<int32_t> states = numbers("2 2 5 5 5 6 6 7 7 8 8 9 9 10");
    for (size_t frame = 0; frame < states.size(); ++frame) {
        step(frame % 2 ? kOk : kUp);
        ASSERT_EQ(m_screen->m_state, states[frame]) << "frame " << frame;
        EXPECT_EQ(m_screen->m_cursor, 0);
    }
    EXPECT_EQ(sounds(), "@gameover");

    step(kUp);
    EXPECT_EQ(m_screen->m_cursor, 1);
    EXPECT_EQ(sounds(), "@menu_cursor");
    step(kUp);
    EXPECT_EQ(m_screen->m_cursor, 0) << "two ups return the cursor";
    step(kDown);
    EXPECT_EQ(m_screen->m_cursor, 1);
    step(kDown);
    EXPECT_EQ(m_screen->m_cursor, 0);
}

// The answer once every fade-out of close_fade_time frames has run, with the sound cleared: a
// continue only for the first row of a stage's screen.
TEST_F(GameoverTest, ResultAfterTheClose)
{
    struct Case {
        int32_t cause;
        menu_test::Input move;
        int32_t cursor;
        int32_t result;
    };
    const Case cases[] = {
        {0, menu_test::kNone, 0, TSL_GAMEOVER_CONTINUE},
        {0, kDown, 1, TSL_GAMEOVER_TITLE},
        {1, kUp, 1, TSL_GAMEOVER_TITLE},
        {2, menu_test::kNone, 0, TSL_GAMEOVER_CONTINUE},
        {3, kDown, 0, TSL_GAMEOVER_TITLE},
        {3, menu_test::kNone, 0, TSL_GAMEOVER_TITLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cause " + std::to_string(c.cause) + " cursor " + std::to_string(c.cursor));
        m_screen = new tslCGameover(c.cause);
        for (int32_t i = 0; i < 100 && m_screen->m_state != 10; ++i) {
            step();
            tslMessage_Close(&m_host); // the told conversation ends at once
        }
        ASSERT_EQ(m_screen->m_state, 10);
        step(c.move);
        EXPECT_EQ(m_screen->m_cursor, c.cursor);
        sounds();
        ASSERT_EQ(step(kOk), TSL_GAMEOVER_RUNNING);
        EXPECT_EQ(sounds(), "@menu_ok");
        m_sound.m_music = "bgm/stage.ogg";
        tslSound_SetGroupVolume(0, 40);
        for (int32_t frame = 0; frame < 3; ++frame) {
            ASSERT_EQ(step(), TSL_GAMEOVER_RUNNING) << "frame " << frame;
            EXPECT_EQ(m_sound.m_music, "bgm/stage.ogg");
        }
        for (int32_t tween : {tslCGameover::kRow0, tslCGameover::kRow1, tslCGameover::kCursor, tslCGameover::kHeading,
                              tslCGameover::kLogo})
            EXPECT_EQ(m_screen->m_tweens[tween].m_current, 0);
        EXPECT_EQ(m_screen->m_noise->m_brightness.m_current, 0);
        EXPECT_EQ(step(), c.result);
        EXPECT_EQ(m_sound.m_music, "") << "the sound is cleared";
        EXPECT_EQ(tslSound_GetGroupVolume(0), m_sound.m_music_volume);
        qref_release(m_screen);
        fill(0xFF000000);
        g_color = 0xFFFFFFFF;
        tslLogo_Draw(50, 60);
        EXPECT_EQ(pixel(51, 61) & 0xFFFFFF, 0u) << "the screen gave back the logo it held";
    }
}

// With every key missing each is reported and reads 0: every wait and fade completes at once and
// the menu comes within a few frames, telling the cause first for causes 1 and 2.
TEST_F(GameoverTest, EveryKeyMissing)
{
    params("");
    for (int32_t cause : {0, 1, 3}) {
        SCOPED_TRACE("cause " + std::to_string(cause));
        lua_test::ReportWatch reports;
        m_screen = new tslCGameover(cause);
        EXPECT_GT(reports.count(), 0);
        for (int32_t frame = 0; frame < 8 && m_screen->m_state != 10; ++frame) {
            step();
            tslMessage_Close(&m_host);
        }
        EXPECT_EQ(m_screen->m_state, 10);
        step(kOk);
        EXPECT_EQ(step(), cause == 3 ? TSL_GAMEOVER_TITLE : TSL_GAMEOVER_CONTINUE);
        qref_release(m_screen);
    }
}

// Scene 201: the shared noise texture from start to end, the screen with cause 3, the title
// after its close.
TEST_F(GameoverTest, Scene)
{
    auto scene = std::make_unique<tslCGameoverScene>();
    scene->Start();
    ASSERT_NE(tslNoise_Texture, nullptr);
    ASSERT_NE(scene->m_gameover, nullptr);
    EXPECT_EQ(scene->m_gameover->m_cause, 3);
    EXPECT_EQ(scene->m_gameover->m_state, 2);
    EXPECT_EQ(scene->m_frame, -1);

    tslCScene* next = nullptr;
    int32_t frames = 0;
    for (; frames < 100 && scene->m_gameover->m_state != 10; ++frames)
        ASSERT_EQ(scene->Step(), scene.get());
    g_keystate = menu_test::keys(kOk);
    EXPECT_EQ(scene->Step(), scene.get());
    g_keystate = QKeyState{};
    for (int32_t i = 0; i < 10 && (next = scene->Step()) == scene.get(); ++i)
        ;
    std::unique_ptr<tslCScene> title(next);
    EXPECT_NE(dynamic_cast<tslCTitle*>(title.get()), nullptr);
    EXPECT_GT(scene->m_frame, frames);

    scene->End();
    EXPECT_EQ(tslNoise_Texture, nullptr);
    EXPECT_EQ(scene->m_gameover, nullptr);
}

} // namespace
