#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_boss.h"
#include "game/hud/gauge_call.h"
#include "game/hud/gauge_radar.h"
#include "game/hud/gauge_timer.h"
#include "game/hud/gauge_test_support.h"
#include "game/stage/holds.h"
#include "game/stage/stage_start.h"
#include "game/stage/world_test_support.h"

namespace {

using hud_test::GaugeTest;

TEST_F(GaugeTest, StartsHiddenWithPanelsOutOfView)
{
    EXPECT_EQ(g_gauge, m_gauge);
    EXPECT_EQ(m_gauge->m_type, 18);
    EXPECT_EQ(m_gauge->m_updateGroup, 5);
    EXPECT_EQ(m_gauge->m_drawLayer, 30);
    EXPECT_TRUE(m_gauge->m_flags & TSL_CHARA_SCREEN_SPACE);
    EXPECT_FALSE(m_gauge->m_shown);
    EXPECT_EQ(m_gauge->m_top.current, -128.0f);
    EXPECT_EQ(m_gauge->m_bottom.current, 480.0f);
    EXPECT_EQ(m_gauge->m_weaponA.m_current, -200);
    EXPECT_EQ(m_gauge->m_weaponB.m_current, -30);
    EXPECT_EQ(m_gauge->m_densityHide.m_current, 100);
    EXPECT_EQ(tslGauge_GetTimeLeft(), 300 * 60);
    EXPECT_EQ(m_gauge->m_radar->lines.size(), 4u);
}

TEST_F(GaugeTest, ShowAndHideSlideOverMoveTime)
{
    tslGauge_Show();
    EXPECT_TRUE(m_gauge->m_shown);
    Steps(1);
    EXPECT_FLOAT_EQ(m_gauge->m_top.current, -128.0f * std::sin(1.570795f * 9.0f / 10.0f));
    EXPECT_FLOAT_EQ(m_gauge->m_bottom.current, 448.0f + 32.0f * std::sin(1.570795f * 9.0f / 10.0f));
    tslGauge_Show(); // while shown: nothing changes
    EXPECT_EQ(m_gauge->m_top.framesLeft, 9);
    Steps(9);
    EXPECT_EQ(m_gauge->m_top.current, 0.0f);
    EXPECT_EQ(m_gauge->m_bottom.current, 448.0f);
    EXPECT_TRUE(tslGauge_SlidesDone());
    tslGauge_Hide();
    EXPECT_FALSE(tslGauge_SlidesDone());
    Steps(10);
    EXPECT_EQ(m_gauge->m_top.current, -128.0f);
    EXPECT_EQ(m_gauge->m_bottom.current, 480.0f);
    tslGauge_Hide(); // while hidden: nothing changes
    EXPECT_EQ(m_gauge->m_top.framesLeft, 0);
}

TEST_F(GaugeTest, ConversationAndStageStartSendTheBottomPanelOut)
{
    // The gauge only asks whether the host has a window: a stand-in pointer that is never used.
    tslMessageHost host;
    tslMessage_SetStageHost(&host);
    alignas(8) static char window_stand_in[8];
    tslCMessage* const open_window = reinterpret_cast<tslCMessage*>(window_stand_in);
    tslCStageStart start;
    g_stageStart = &start;
    tslGauge_Show();
    Steps(10);
    EXPECT_EQ(m_gauge->m_bottom.current, 448.0f);
    struct Case {
        bool message;
        bool stage_start;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        host.window = c.message ? open_window : nullptr;
        start.m_running = c.stage_start;
        Steps(10);
        EXPECT_EQ(m_gauge->m_bottom.current, 480.0f);
        EXPECT_FALSE(m_gauge->m_bottomIn);
        host.window = nullptr;
        start.m_running = false;
        Steps(10);
        EXPECT_EQ(m_gauge->m_bottom.current, 448.0f);
        EXPECT_EQ(m_gauge->m_top.current, 0.0f);
    }
    // After a Hide the bottom panel comes back at the next Step (the top stays out).
    tslGauge_Hide();
    Steps(20);
    EXPECT_EQ(m_gauge->m_bottom.current, 448.0f);
    EXPECT_EQ(m_gauge->m_top.current, -128.0f);
}

TEST_F(GaugeTest, DropBottomPanelPutsItOutAtTheNextStep)
{
    tslGauge_Show();
    Steps(10);
    tslGauge_DropBottomPanel();
    EXPECT_FALSE(m_gauge->m_bottomIn);
    EXPECT_TRUE(tslGauge_SlidesDone()) << "a drop is no slide: nothing waits for it";
    Steps(1);
    EXPECT_EQ(m_gauge->m_bottom.current, 480.0f);
}

TEST_F(GaugeTest, DownloadRingsSpawnAtFrames0_10_20OfEachCycle)
{
    tslGauge_StartDownloadRings();
    std::vector<int> frames;
    for (int i = 0; i < 125; ++i) {
        const size_t before = m_world->m_manager.m_pending.size();
        Steps(1);
        if (m_world->m_manager.m_pending.size() != before)
            frames.push_back(m_gauge->m_frameCounter);
    }
    EXPECT_EQ(frames, (std::vector<int>{10, 20, 60, 70, 80, 120}));
    tslCChara* ring = m_world->m_manager.m_pending.front();
    EXPECT_EQ(ring->m_pos.x, 60.0f);
    EXPECT_EQ(ring->m_pos.y, 50.0f);
    EXPECT_EQ(ring->m_drawLayer, 30);
    EXPECT_EQ(ring->m_updateGroup, 5);
    EXPECT_TRUE(ring->m_flags & TSL_CHARA_SCREEN_SPACE);
    tslGauge_Show(); // switches them off
    Steps(60);
    EXPECT_EQ(m_world->m_manager.m_pending.size(), 6u);
}

// The flash after a download rises linearly from 0 to 255 over the 30 Steps after the one that
// starts it, holds 255 while its tween reports its end, falls linearly to 0 over 30 Steps and
// returns to rest: about 65 Steps in all.
TEST_F(GaugeTest, DownloadDoneFlashesForAbout65Steps)
{
    AddPlayer();
    tslGauge_StartDownloadRings();
    tslGauge_OnDownloadDone();
    EXPECT_FALSE(m_gauge->m_downloadRings);
    ASSERT_EQ(m_world->m_manager.m_pending.size(), 1u); // the gauge ring at the badge's centre
    EXPECT_EQ(m_world->m_manager.m_pending.front()->m_pos.x, 64.0f);
    std::vector<int32_t> flash{0}; // the flash after each Step, from Step 0
    while (m_gauge->m_flashState != 0 && flash.size() < 200) {
        Steps(1);
        flash.push_back(m_gauge->m_flash.m_current);
    }
    EXPECT_EQ(flash.size() - 1, 66u) << "Steps until the flash is at rest";
    struct Row {
        size_t step;
        int32_t flash;
    };
    const Row rows[] = {{1, 0},    {2, 8},    {16, 127}, {30, 246}, {31, 255}, {34, 255},
                        {35, 247}, {49, 128}, {63, 9},   {64, 0},   {66, 0}};
    for (const Row& r : rows) {
        ASSERT_LT(r.step, flash.size());
        EXPECT_EQ(flash[r.step], r.flash) << "after Step " << r.step;
    }
}

// After a download the flash adds the weapon badge (layers 3 and 4 of page 2, greys 179 and 180)
// and the lights of the shield and mana gauges (layer 2 of page 0 and of the mana page, grey 162)
// in white at the flash's alpha to the screen under the top panel. The gauges' lights move with
// the weapon panel's offset B; the badge stays.
TEST_F(GaugeTest, TheDownloadFlashLightsTheBadgeAndBothGauges)
{
    AddPlayer();
    tslGauge_Show();
    Steps(10);
    struct Case {
        int32_t flash;
        int32_t offset; // offset B
        int32_t badge;  // grey of the badge's light
        int32_t light;  // grey of each gauge's light
    };
    const Case cases[] = {{0, 0, 0, 0}, {100, 0, 141, 64}, {100, -30, 141, 64}, {255, -12, 255, 162}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flash " << c.flash << " offset " << c.offset);
        m_gauge->m_flash.m_current = c.flash;
        m_gauge->m_weaponB.m_current = c.offset;
        fill(0xFF000000);
        m_gauge->Draw();
        EXPECT_EQ(grey(20, 20), c.badge);
        EXPECT_EQ(grey(31, 31), c.badge);
        EXPECT_EQ(grey(32, 20), 0);
        // The lights' rows below the gauges' frames (at SHIELD_Y 40 and MANA_Y 60) end 120 pixels
        // after SHIELD_X and MANA_X (both 8) plus the offset.
        const int32_t end = 8 + c.offset + 120;
        for (const int32_t y : {42, 62}) {
            EXPECT_EQ(grey(end - 1, y), c.light) << y;
            EXPECT_EQ(grey(end - 1, y + 1), c.light) << y;
            EXPECT_EQ(grey(end, y), 0) << y;
            EXPECT_EQ(grey(end - 1, y + 2), 0) << y << ": the lights are four rows high";
        }
    }
}

// While the player stands at an item stand the shield gauge's light pulses, white at an alpha
// that rises from 0 to 255 and falls back over 60 drawn frames, added under the top panel where
// the flash lights the shield gauge. Frames drawn without it leave the pulse where it was.
TEST_F(GaugeTest, TheItemStandsHighlightPulsesOverSixtyDrawnFrames)
{
    AddPlayer();
    tslGauge_Show();
    Steps(10);
    const int32_t saved = tslGauge_StandHighlightFrame;
    tslGauge_StandHighlightFrame = 0;
    tslGauge_SetStandHighlight(true);
    m_gauge->m_weaponB.m_current = -12;
    const int32_t end = 8 - 12 + 120;
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},    {5, 11},   {10, 40}, {15, 81}, {20, 121},
                                                {25, 151}, {30, 162}, {45, 81}, {60, 0}};
    int32_t drawn = 0;
    for (const auto& [frame, light] : rows) {
        SCOPED_TRACE(frame);
        for (; drawn <= frame; ++drawn) {
            fill(0xFF000000);
            m_gauge->Draw();
        }
        EXPECT_EQ(grey(end - 1, 42), light);
        EXPECT_EQ(grey(end - 1, 43), light);
        EXPECT_EQ(grey(end, 42), 0);
        EXPECT_EQ(grey(end - 1, 44), 0);
        EXPECT_EQ(grey(end - 1, 62), 0) << "the mana gauge is not lit";
    }
    tslGauge_SetStandHighlight(false);
    fill(0xFF000000);
    m_gauge->Draw();
    EXPECT_EQ(grey(end - 1, 42), 0);
    EXPECT_EQ(tslGauge_StandHighlightFrame, 61);
    tslGauge_StandHighlightFrame = saved;
}

TEST_F(GaugeTest, EachHoldStopsTheCountdownButNotTheRest)
{
    AddPlayer();
    bool tslStageHolds::*const holds[]
        = {&tslStageHolds::paused, &tslStageHolds::gameOver, &tslStageHolds::cutinRunning, &tslStageHolds::messageOpen,
           &tslStageHolds::timerStopped};
    for (auto hold : holds) {
        tslStageHolds_Reset();
        g_holds.*hold = true;
        const int32_t before = tslGauge_GetTimeLeft();
        const int32_t frame = m_gauge->m_frameCounter;
        Steps(3);
        EXPECT_EQ(tslGauge_GetTimeLeft(), before);
        EXPECT_EQ(m_gauge->m_frameCounter, frame + 3);
        EXPECT_EQ(m_gauge->m_multi->frameCounter, frame + 3);
    }
    tslStageHolds_Reset();
    Steps(1);
    EXPECT_EQ(tslGauge_GetTimeLeft(), 300 * 60 - 1);
    // The stage's running test reads game over, timer stop and cut-in only.
    EXPECT_TRUE(tslGauge_IsRunning());
    g_holds.paused = true;
    g_holds.messageOpen = true;
    EXPECT_TRUE(tslGauge_IsRunning());
    for (auto hold : {&tslStageHolds::gameOver, &tslStageHolds::timerStopped, &tslStageHolds::cutinRunning}) {
        tslStageHolds_Reset();
        g_holds.*hold = true;
        EXPECT_FALSE(tslGauge_IsRunning());
    }
}

TEST_F(GaugeTest, WithoutPlayerOnlyTheFirstSixStepsRun)
{
    tslGauge_ShowWeaponPanel();
    tslGauge_Show();
    // The score and the coins roll up a unit a frame to what was added.
    tslGaugeCounter_RollTo(m_gauge->m_score, 8);
    tslGaugeCounter_RollTo(m_gauge->m_coins, 5);
    Steps(10);
    EXPECT_EQ(m_gauge->m_score->roll.m_current, 8);
    EXPECT_EQ(m_gauge->m_coins->roll.m_current, 5);
    EXPECT_EQ(m_gauge->m_frameCounter, 10);
    EXPECT_EQ(m_gauge->m_radar->frameCounter, 10);
    EXPECT_EQ(m_gauge->m_top.current, 0.0f);
    EXPECT_EQ(tslGauge_GetTimeLeft(), 300 * 60);
    EXPECT_EQ(m_gauge->m_weaponA.m_current, -200); // not stepped
    EXPECT_EQ(m_gauge->m_multi->frameCounter, 0);
    AddPlayer();
    Steps(20);
    EXPECT_EQ(m_gauge->m_weaponA.m_current, 0);
    EXPECT_EQ(m_gauge->m_weaponB.m_current, 0);
    tslGauge_HideWeaponPanel();
    Steps(40);
    EXPECT_EQ(m_gauge->m_weaponA.m_current, -200);
    EXPECT_EQ(m_gauge->m_weaponB.m_current, -30);
}

// The weapon panel slides in with both offsets easing out to 0 over 20 Steps, and out with offset
// A easing to -200 and offset B to -30 over 40 Steps.
TEST_F(GaugeTest, TheWeaponPanelSlidesInOver20StepsAndOutOver40)
{
    AddPlayer();
    struct Slide {
        void (*start)();
        int32_t frames;
        int32_t fromA, toA, fromB, toB;
    };
    const Slide slides[] = {{tslGauge_ShowWeaponPanel, 20, -200, 0, -30, 0},
                            {tslGauge_HideWeaponPanel, 40, 0, -200, 0, -30}};
    for (const Slide& s : slides) {
        SCOPED_TRACE(testing::Message() << "over " << s.frames << " Steps");
        s.start();
        for (int32_t t = 1; t <= s.frames + 5; ++t) {
            Steps(1);
            const int32_t done = std::min(t, s.frames);
            ASSERT_EQ(m_gauge->m_weaponA.m_current, qtween_decel_i(done, s.frames, s.fromA, s.toA)) << "Step " << t;
            ASSERT_EQ(m_gauge->m_weaponB.m_current, qtween_decel_i(done, s.frames, s.fromB, s.toB)) << "Step " << t;
        }
    }
}

TEST_F(GaugeTest, PlayerValuesFeedThePieces)
{
    tslCPlayer* p = AddPlayer();
    p->m_life = 60;
    p->m_mana->amount = 25;
    p->m_mana->emptied = true;
    Steps(1);
    EXPECT_FLOAT_EQ(m_gauge->m_shield->lifeRatio, 0.6f);
    EXPECT_FLOAT_EQ(m_gauge->m_mana.ratio, 0.25f);
    EXPECT_TRUE(m_gauge->m_mana.empty);
    EXPECT_EQ(m_gauge->m_mana.blinkCounter, 1) << "the empty mana gauge blinks";
    // Maxima of 0 give ratios of 0.
    p->m_maxLife = 0;
    p->m_mana->maximum = 0;
    Steps(1);
    EXPECT_EQ(m_gauge->m_shield->lifeRatio, 0.0f);
    EXPECT_EQ(m_gauge->m_mana.ratio, 0.0f);
    // The laser shows its power / 100, other guns their charge, no gun 0.
    struct Gun : CStandardGun {
        using CStandardGun::CStandardGun;
        float GetPower() override { return 40.0f; }
        float GetChargeRatio() override { return 0.7f; }
    };
    for (int weapon : {0, 4}) {
        p->m_gun = std::make_unique<Gun>(p);
        p->m_gun->m_weapon = weapon;
        Steps(1);
        EXPECT_FLOAT_EQ(m_gauge->m_multi->value, weapon == 4 ? 0.4f : 0.7f);
    }
    p->m_gun.reset();
    Steps(1);
    EXPECT_EQ(m_gauge->m_multi->value, 0.0f);
    p->m_powerUpState = 1;
    Steps(1);
    EXPECT_TRUE(m_gauge->m_multi->downloading);
}

TEST_F(GaugeTest, MissingRenderTargetIsReportedOnceAndItsPassDrawsNothing)
{
    tslGauge_Show();
    Steps(10);
    m_gauge->m_topTarget->release_device();
    const size_t depth = g_world_stack->depth();
    const size_t targets = g_rendertarget_stack.size();
    const int32_t reports = gfx_test::report_count();
    fill(0xFF000000);
    m_gauge->Draw();
    m_gauge->Draw();
    EXPECT_EQ(gfx_test::report_count(), reports + 1);
    EXPECT_EQ(gfx_test::last_report(), "サーフェスを取得できません\n");
    EXPECT_EQ(g_world_stack->depth(), depth);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    // The score label was not drawn onto the screen at the panel's place.
    EXPECT_EQ(grey(200, 4), 0);
}

} // namespace

namespace {

TEST_F(GaugeTest, FullHudGolden)
{
    tslCPlayer* p = AddPlayer();
    p->m_pos = {320, 380};
    p->m_life = 20;
    p->m_mana->amount = 70;
    p->m_powerUpState = 1;
    p->m_powerUpStartDelay = 100;
    p->m_powerUpTimer = 40;
    p->m_powerUpIcon = 3;
    m_world->Join(p);
    p->addref(); // the world and the test each hold one
    tslGauge_RegisterRadarChara(p);
    m_world->Join(new hud_test::RadarEnemy(400, 380, TSL_CHARA_RADAR_DOT));
    m_world->Join(new hud_test::RadarEnemy(320, 700, TSL_CHARA_RADAR_DOT)); // off screen: a ring
    m_world->Join(new hud_test::RadarEnemy(200, 300, 0x20000000u, 3));
    tslGaugeCounter_Set(m_gauge->m_score, 1234);
    tslGaugeCounter_Set(m_gauge->m_coins, 56);
    tslGauge_ShowBossBar(0, p);
    tslGauge_GlowBossBar(0);
    tslGauge_ShowManaDensity(0);
    tslGauge_SetManaDensity(0.8f);
    tslGauge_ShowWeaponPanel();
    tslGauge_StartCall(0, 1);
    tslGauge_Show();
    Steps(30);
    fill(0xFF102030);
    m_gauge->Draw();
    gfx_test::expect_golden(target(), "hud_full_s.png");
    tslGameFlags[2] = 1; // the large radar layout
    fill(0xFF102030);
    m_gauge->Draw();
    gfx_test::expect_golden(target(), "hud_full_l.png");
}

TEST_F(GaugeTest, MidSlideGolden)
{
    AddPlayer();
    tslGauge_Show();
    Steps(4);
    fill(0xFF102030);
    m_gauge->Draw();
    gfx_test::expect_golden(target(), "hud_mid_slide.png");
}

} // namespace
