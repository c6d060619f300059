#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/app.h"
#include "game/core/chara.h"
#include "game/core/user_folder_test_support.h"
#include "game/front/menu/option_menu.h"
#include "game/front/pause/pause_decor.h"
#include "game/front/pause/pause_menu.h"
#include "game/front/pause/pause_test_support.h"
#include "game/hud/items/mana_particle.h"
#include "platform/sys/files.h"

namespace {

using menu_test::Input;
using menu_test::kCancel;
using menu_test::kDown;
using menu_test::kLeft;
using menu_test::kNone;
using menu_test::kOk;
using menu_test::kRight;
using menu_test::kUp;
using pause_test::PauseTest;

class PauseStateTest : public PauseTest {};

// Where a case starts: not paused, on the main menu (cursor on a row or none), or on the leave
// confirmation.
enum class From { Closed, Menu, MenuRow0, MenuRow1, MenuRow2, MenuRow3, Confirm, ConfirmRow1 };

TEST_F(PauseStateTest, OneFrameOfInputInEachState)
{
    struct Case {
        const char* name;
        From from;
        Input input;
        int32_t stageState;
        bool eventFlag; // entry 34
        bool eventHold; // the player is not in control
        int32_t state;  // after the frame
        int32_t result;
        const char* sounds;
        int32_t cursor; // of the menu on screen after the frame; -2: not checked
    };
    const Case cases[] = {
        {"no button while playing", From::Closed, kNone, 24, false, false, 0, 0, "", -2},
        {"pause button opens", From::Closed, kPause, 24, false, false, 1, 1, "", -2},
        {"refused in the game over", From::Closed, kPause, 26, false, false, 0, 0, "", -2},
        {"refused while an event holds the player", From::Closed, kPause, 24, true, true, 0, 0, "", -2},
        {"an event with the player in control", From::Closed, kPause, 24, true, false, 1, 1, "", -2},
        {"a hold without the event flag", From::Closed, kPause, 24, false, true, 1, 1, "", -2},
        {"OK before any row is selected", From::Menu, kOk, 24, false, false, 2, 1, "", -1},
        {"the first push up selects row 0", From::Menu, kUp, 24, false, false, 2, 1, "@menu_cursor", 0},
        {"the first push down selects row 1", From::Menu, kDown, 24, false, false, 2, 1, "@menu_cursor", 1},
        {"up from row 0 wraps to row 3", From::MenuRow0, kUp, 24, false, false, 2, 1, "@menu_cursor", 3},
        {"down from row 3 wraps to row 0", From::MenuRow3, kDown, 24, false, false, 2, 1, "@menu_cursor", 0},
        {"left and right do nothing on the menu", From::MenuRow1, kRight, 24, false, false, 2, 1, "", 1},
        {"resume", From::MenuRow0, kOk, 24, false, false, 9, 1, "@menu_ok", 0},
        {"options", From::MenuRow1, kOk, 24, false, false, 7, 1, "@menu_ok", 1},
        {"message log", From::MenuRow2, kOk, 24, false, false, 5, 1, "@menu_ok", 2},
        {"leave", From::MenuRow3, kOk, 24, false, false, 3, 1, "@menu_ok", 3},
        {"cancel closes from the menu", From::Menu, kCancel, 24, false, false, 9, 1, "@menu_cancel", -1},
        {"the pause button closes from the menu", From::MenuRow2, kPause, 24, false, false, 9, 1, "@menu_cancel", 2},
        {"confirmation: OK without a row", From::Confirm, kOk, 24, false, false, 4, 1, "", -1},
        {"confirmation: left selects leave", From::Confirm, kLeft, 24, false, false, 4, 1, "@menu_cursor", 0},
        {"confirmation: right selects stay", From::Confirm, kRight, 24, false, false, 4, 1, "@menu_cursor", 1},
        {"confirmation: up and down do nothing", From::Confirm, kDown, 24, false, false, 4, 1, "", -1},
        {"confirmation: cancel is ignored", From::Confirm, kCancel, 24, false, false, 4, 1, "", -1},
        {"confirmation: the pause button closes", From::Confirm, kPause, 24, false, false, 9, 1, "", -1},
        {"confirmation: stay", From::ConfirmRow1, kOk, 24, false, false, 2, 1, "@menu_ok", -2},
        {"confirmation: leave", From::ConfirmRow1, kLeft, 24, false, false, 4, 1, "@menu_cursor", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tslPause_Cleanup();
        g_holds = {};
        tslGameFlags_Reset();
        if (c.from != From::Closed)
            open_to_menu();
        tslPauseMenu* menu = g_pause.mainMenu;
        if (c.from >= From::MenuRow0 && c.from <= From::MenuRow3) {
            step(kUp);
            for (int32_t i = 0; i < static_cast<int32_t>(c.from) - static_cast<int32_t>(From::MenuRow0); ++i)
                step(kDown);
        }
        if (c.from == From::Confirm || c.from == From::ConfirmRow1) {
            g_pause.state = 3;
            step();
            menu = g_pause.confirm;
            ASSERT_NE(menu, nullptr);
            if (c.from == From::ConfirmRow1)
                step(kRight);
        }
        sounds();
        tslGameFlags[34] = c.eventFlag ? 1 : 0;
        g_holds.eventHold = c.eventHold;
        EXPECT_EQ(step(c.input, c.stageState), c.result);
        EXPECT_EQ(g_pause.state, c.state);
        EXPECT_EQ(sounds(), c.sounds);
        if (c.cursor != -2) {
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->cursor, c.cursor);
        }
    }
}

// Leaving answers 2 at once and leaves the pause standing (state 2, music low, entry 32 and the
// HUD's switch set) for the stage's end to clean up; staying hides the confirmation again.
TEST_F(PauseStateTest, TheConfirmationLeavesOrStays)
{
    choose(3);
    step();
    ASSERT_EQ(g_pause.state, 4);
    ASSERT_NE(g_pause.figure, nullptr);
    EXPECT_EQ(g_pause.figure->expression, 1);
    step(kRight);
    EXPECT_EQ(step(kOk), TSL_PAUSE_PAUSED);
    EXPECT_EQ(g_pause.state, 2);
    EXPECT_EQ(g_pause.confirm, nullptr);
    EXPECT_EQ(g_pause.figure->expression, 0);

    g_pause.state = 3;
    step();
    step(kLeft);
    EXPECT_EQ(step(kOk), TSL_PAUSE_QUIT);
    EXPECT_EQ(g_pause.state, 2);
    EXPECT_EQ(g_pause.confirm, nullptr);
    EXPECT_EQ(tslSound_GetGroupVolume(0), 118);
    EXPECT_EQ(tslGameFlags[32], 1);
    EXPECT_TRUE(g_holds.paused);
    tslPause_Cleanup();
    EXPECT_FALSE(tslPause_IsShown());
}

// The music falls from 170 to 118 over the opening and climbs back over the closing; the screen
// is built on the frame after the opening's countdown, and everything is gone after the close.
TEST_F(PauseStateTest, OpeningAndClosing)
{
    tslCMessage* window = open_window();
    tslCChara group6_chara;
    tslCChara group5_chara;
    tslCChara* group6 = &group6_chara;
    tslCChara* group5 = &group5_chara;
    g_charaManager->m_byUpdateGroup->Insert(group6, 6);
    g_charaManager->m_byUpdateGroup->Insert(group5, 5);

    std::vector<int32_t> volumes;
    ASSERT_EQ(step(kPause), TSL_PAUSE_PAUSED);
    EXPECT_EQ(tslGameFlags[32], 1);
    EXPECT_TRUE(g_holds.paused);
    EXPECT_TRUE(g_pause.capturePending);
    EXPECT_FALSE(window->slidIn);
    EXPECT_EQ(tslPause_FadeAlpha(), 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(step(), TSL_PAUSE_PAUSED);
        volumes.push_back(tslSound_GetGroupVolume(0));
        EXPECT_EQ(g_pause.mainMenu, nullptr);
    }
    EXPECT_EQ(tslPause_FadeAlpha(), 255);
    EXPECT_EQ(volumes, (std::vector<int32_t>{157, 144, 131, 118}));
    step();
    EXPECT_EQ(g_pause.state, 2);
    EXPECT_NE(g_pause.mainMenu, nullptr);
    EXPECT_NE(g_pause.figure, nullptr);
    EXPECT_NE(g_pause.logo, nullptr);
    ASSERT_NE(g_pause.particles, nullptr);
    EXPECT_EQ(g_pause.particles->m_count, 80);
    EXPECT_EQ(g_pause.particles->m_kind, 3);

    step(kCancel);
    EXPECT_EQ(step(), TSL_PAUSE_PAUSED);
    EXPECT_EQ(g_pause.state, 10);
    EXPECT_TRUE(window->slidIn);
    EXPECT_EQ(g_pause.figure, nullptr);
    EXPECT_EQ(g_pause.mainMenu, nullptr);
    EXPECT_EQ(g_pause.logo, nullptr);
    EXPECT_EQ(g_pause.particles->m_fade.m_frames_left, 3) << "close_time / 2";
    EXPECT_EQ(tslPause_FadeAlpha(), 255);
    volumes.clear();
    for (int32_t i = 0; i < 6; ++i) {
        step();
        volumes.push_back(tslSound_GetGroupVolume(0));
    }
    EXPECT_EQ(volumes, (std::vector<int32_t>{126, 135, 144, 152, 161, 170}));
    EXPECT_EQ(tslPause_FadeAlpha(), 0);
    EXPECT_EQ(g_pause.state, 10);
    step();
    EXPECT_EQ(g_pause.state, 11);
    EXPECT_EQ(step(), TSL_PAUSE_PAUSED);
    EXPECT_EQ(g_pause.state, 0);
    EXPECT_EQ(tslGameFlags[32], 0);
    EXPECT_FALSE(g_holds.paused);
    EXPECT_EQ(tslSound_GetGroupVolume(0), 170);
    EXPECT_NE(group6->m_flags & TSL_CHARA_KILLED, 0u);
    EXPECT_EQ(group5->m_flags & TSL_CHARA_KILLED, 0u);
    for (const void* p : {static_cast<const void*>(g_pause.backdrop), static_cast<const void*>(g_pause.figure),
                          static_cast<const void*>(g_pause.mainMenu), static_cast<const void*>(g_pause.confirm),
                          static_cast<const void*>(g_pause.log), static_cast<const void*>(g_pause.logo),
                          static_cast<const void*>(g_pause.particles), static_cast<const void*>(tslPause_OptionMenu),
                          static_cast<const void*>(g_pause.particleSprite)})
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(step(), TSL_PAUSE_NONE);
    g_charaManager->m_byUpdateGroup->Remove(group6);
    g_charaManager->m_byUpdateGroup->Remove(group5);
}

// A second pause runs like the first, in the same stage and after the stage's end.
TEST_F(PauseStateTest, PausesAgain)
{
    for (const bool stage_end : {false, true}) {
        SCOPED_TRACE(stage_end ? "next stage" : "same stage");
        open_to_menu();
        if (stage_end) {
            tslPause_Cleanup();
            tslSound_SetGroupVolume(0, 170);
        } else {
            step(kCancel);
            while (g_pause.state != 0)
                step();
        }
        EXPECT_EQ(step(), TSL_PAUSE_NONE);
        open_to_menu();
        EXPECT_EQ(tslSound_GetGroupVolume(0), 118);
        EXPECT_NE(g_pause.mainMenu, nullptr);
        tslPause_Cleanup();
        tslSound_SetGroupVolume(0, 170);
    }
}

// With no opening time the screen is built on the next frame, the fade stays at 0 and the music
// keeps its volume (only the opening's countdown lowers it).
TEST_F(PauseStateTest, NoOpeningTime)
{
    tslParams_Pause.open_time = 0;
    step(kPause);
    EXPECT_EQ(tslPause_FadeAlpha(), 0);
    step();
    EXPECT_EQ(g_pause.state, 2);
    EXPECT_EQ(tslPause_FadeAlpha(), 0);
    EXPECT_EQ(tslSound_GetGroupVolume(0), 170);
    EXPECT_EQ(g_pause.mainMenu->alpha.m_current, 255);
}

// The pause lowers the music group (170 to 118) while it is open; the options opened there show
// and, on OK, keep the stored music volume, not the lowered one.
TEST_F(PauseStateTest, OptionsLeftWithOkKeepTheMusicVolumeThePauseLowered)
{
    m_sound.m_music_volume = 170;
    choose(1);
    step();
    ASSERT_NE(tslPause_OptionMenu, nullptr);
    EXPECT_EQ(tslSound_GetGroupVolume(0), 118);
    const auto* music = dynamic_cast<const tslCVolumeMenuItem*>(tslPause_OptionMenu->m_items.at(0));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->m_value, 10) << "170 of 255";
    for (int32_t i = 0; i < 20; ++i)
        step();
    step(kUp); // the back row
    step(kOk);
    EXPECT_EQ(g_pause.state, 2);
    EXPECT_EQ(m_sound.m_music_volume, 170);
}

// The options dim the main menu to 20 while they are open and save the ini file when they close
// with OK on the back row or with cancel.
TEST_F(PauseStateTest, OptionsDimTheMenuAndSaveOnClose)
{
    char pattern[] = "/tmp/tsl-pause-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    plat::set_documents_folder_override(pattern);
    tslUserDir_Create();
    tslCApp app;
    app.m_iniread = true;
    g_app = &app;
    const std::string ini = tslUserDir_GetPath(tslApp_IniName);
    for (const Input& close : {kCancel, kOk}) {
        std::filesystem::remove(ini);
        choose(1);
        step();
        ASSERT_EQ(g_pause.state, 8);
        ASSERT_NE(tslPause_OptionMenu, nullptr);
        for (int32_t i = 0; i < 20; ++i)
            step();
        EXPECT_EQ(g_pause.mainMenu->alpha.m_current, 20);
        if (close.button == 0)
            step(kUp); // the back row
        EXPECT_FALSE(std::filesystem::exists(ini));
        step(close);
        EXPECT_EQ(g_pause.state, 2);
        EXPECT_TRUE(std::filesystem::exists(ini));
        EXPECT_NE(tslPause_OptionMenu, nullptr) << "it fades out";
        for (int32_t i = 0; i < 21; ++i)
            step();
        EXPECT_EQ(g_pause.mainMenu->alpha.m_current, 255);
        tslPause_Cleanup();
        EXPECT_EQ(tslPause_OptionMenu, nullptr);
    }
    g_app = nullptr;
    plat::set_documents_folder_override("");
    std::filesystem::remove_all(pattern);
}

// The selection blink: blink_time frames of blink_count pulses, then full; the idle pulse runs
// over blink_cycle frames. A blink count of 0 holds the highlight at full opacity.
TEST_F(PauseStateTest, BlinkAndIdlePulse)
{
    struct Case {
        int32_t blinkTime, blinkCount, blinkCycle;
        std::vector<int32_t> idle;  // blink alpha over the first steps of an idle menu
        std::vector<int32_t> blink; // blink alpha over the steps after the blink starts
    };
    const Case cases[] = {
        {30, 3, 20, {248, 230, 202, 166, 127}, {230, 166, 88, 24, 0, 24, 88, 166, 230, 255}},
        {30, 0, 0, {255, 255, 255}, {255, 255, 255}},
        {7, 2, 4, {127, 0, 127, 255}, {255, 63, 63, 255, 63, 63, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blinkTime) + "/" + std::to_string(c.blinkCount));
        tslParams_Pause.blink_time = c.blinkTime;
        tslParams_Pause.blink_count = c.blinkCount;
        tslParams_Pause.blink_cycle = c.blinkCycle;
        tslPauseMenu* menu = tslPauseMenu_CreateMain();
        std::vector<int32_t> idle;
        for (size_t i = 0; i < c.idle.size(); ++i) {
            tslPauseMenu_Step(menu);
            idle.push_back(menu->blinkAlpha);
        }
        EXPECT_EQ(idle, c.idle);
        menu->blinkCounter = c.blinkTime;
        std::vector<int32_t> blink;
        for (size_t i = 0; i < c.blink.size(); ++i) {
            tslPauseMenu_Step(menu);
            blink.push_back(menu->blinkAlpha);
        }
        EXPECT_EQ(blink, c.blink);
        for (size_t i = c.blink.size(); i <= static_cast<size_t>(c.blinkTime); ++i)
            tslPauseMenu_Step(menu);
        EXPECT_EQ(menu->blinkAlpha, 255) << "the blink ends at full opacity";
        EXPECT_EQ(menu->blinkCounter, -1);
        delete menu;
    }
}

// The logo slides in along a sine ease over the opening time and then stands at its target.
TEST_F(PauseStateTest, LogoSlidesIn)
{
    tslPauseLogoMover mover;
    tslPauseLogoMover_Init(&mover);
    EXPECT_FLOAT_EQ(mover.x, 640.0f);
    std::vector<float> xs;
    for (int32_t i = 0; i < 6; ++i) {
        tslPauseLogoMover_Step(&mover);
        xs.push_back(mover.x);
    }
    // frames left 4, 3, 2, 1 map from [4, 0] onto [640, 480] with a sine (the map puts the
    // smaller end first: 480 + 160 sin(left / 4 x 90 degrees)), then the target.
    const std::vector<float> want = {640.0f, 627.82f, 593.14f, 541.23f, 480.0f, 480.0f};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(xs[i], want[i], 0.01f) << i;
    EXPECT_FLOAT_EQ(mover.y, 40.0f);
}

} // namespace
