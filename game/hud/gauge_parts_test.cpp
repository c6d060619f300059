#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_boss.h"
#include "game/hud/gauge_call.h"
#include "game/hud/gauge_multi.h"
#include "game/hud/gauge_timer.h"
#include "game/hud/gauge_test_support.h"

namespace {

using hud_test::GaugeTest;

// ---- boss bar and density meter ----

TEST_F(GaugeTest, BossBarShowsGlowsAndFollowsItsCharacter)
{
    tslCPlayer* boss = AddPlayer();
    boss->m_life = 30;
    tslGauge_HideBossBar(0); // no bar yet: nothing
    EXPECT_EQ(m_gauge->m_bossBar, nullptr);
    tslGauge_ShowBossBar(0, boss);
    tslCBossLifeBar* bar = m_gauge->m_bossBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_hide.m_current, 0);
    EXPECT_EQ(bar->m_glow.m_current, 0.0f);
    EXPECT_EQ(bar->m_pos.x, 100.0f);
    EXPECT_EQ(bar->m_width, 100);
    EXPECT_EQ(bar->m_height, 12);
    tslGauge_GlowBossBar(60);
    Steps(30);
    EXPECT_FLOAT_EQ(bar->m_glow.m_current, 0.5f);
    EXPECT_FLOAT_EQ(bar->m_lifeRatio, 0.3f);
    Steps(30);
    EXPECT_FLOAT_EQ(bar->m_glow.m_current, 1.0f);

    // Killed: the bar empties and unbinds; a new binding follows again.
    boss->m_flags |= TSL_CHARA_KILLED;
    Steps(1);
    EXPECT_EQ(bar->m_bound, 0);
    EXPECT_EQ(bar->m_lifeRatio, 0.0f);
    boss->m_flags &= ~TSL_CHARA_KILLED;
    Steps(1);
    EXPECT_EQ(bar->m_lifeRatio, 0.0f);
    tslGauge_SetBossChara(boss);
    Steps(1);
    EXPECT_FLOAT_EQ(bar->m_lifeRatio, 0.3f);
    // A maximum life of 0 shows an empty bar.
    boss->m_maxLife = 0;
    Steps(1);
    EXPECT_EQ(bar->m_lifeRatio, 0.0f);

    tslGauge_HideBossBar(10);
    Steps(10);
    EXPECT_EQ(bar->m_hide.m_current, 100);
    tslGauge_ShowBossBar(20, nullptr); // replaces the bar, slides in from 100
    EXPECT_NE(m_gauge->m_bossBar, nullptr);
    EXPECT_EQ(m_gauge->m_bossBar->m_bound, 0);
    EXPECT_EQ(m_gauge->m_bossBar->m_hide.m_current, 100);
    Steps(20);
    EXPECT_EQ(m_gauge->m_bossBar->m_hide.m_current, 0);
    // One frame is a slide as well: the bar leaves on the next step, not at once.
    tslGauge_HideBossBar(1);
    EXPECT_EQ(m_gauge->m_bossBar->m_hide.m_current, 0);
    Steps(1);
    EXPECT_EQ(m_gauge->m_bossBar->m_hide.m_current, 100);
}

TEST_F(GaugeTest, BossBarDrawsLabelShadeAndLife)
{
    tslCBossLifeBar bar(0, 0, 100, 12, 0);
    bar.Glow(0);
    bar.m_lifeRatio = 0.5f;
    g_world_stack->push();
    qvideo_translate(100.0f, 200.0f, 0.0f);
    bar.Draw();
    qvideo_pop_world();
    EXPECT_EQ(grey(100, 200), hud_test::kStrip2 + 2); // the label, row 2 of layer 2
    EXPECT_EQ(grey(164, 205), 255);                   // the life: white to 64 + 50
    EXPECT_EQ(grey(213, 216), 255);
    EXPECT_NE(grey(214, 205), 255); // the shaded rest
    EXPECT_NE(grey(264, 205), 255);

    // A bar bound to no character shows no life, grown or not, stepped or not.
    tslCBossLifeBar unbound(0, 0, 100, 12, 0);
    unbound.Glow(0);
    for (int32_t step = 0; step < 2; ++step) {
        g_world_stack->push();
        qvideo_translate(100.0f, 300.0f, 0.0f);
        unbound.Draw();
        qvideo_pop_world();
        EXPECT_NE(grey(164, 305), 255) << step;
        EXPECT_EQ(grey(164, 305), grey(214, 205)) << step; // the shade alone
        unbound.Step();
    }
}

TEST_F(GaugeTest, DensityMeterFillsAndPulses)
{
    struct Case {
        float value;
        int fill; // pixels of fill from x - 82
    };
    for (const Case& c :
         {Case{1.0f, 165}, Case{0.5f, 82}, Case{0.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.value);
        fill(0xFF000000);
        tslCManaDensityMeter meter(0, 0);
        meter.m_value.m_current = c.value;
        g_world_stack->push();
        qvideo_translate(300.0f, 300.0f, 0.0f);
        meter.Draw();
        qvideo_pop_world();
        const int inside = hud_test::plain(6, 1);
        if (c.fill > 0) {
            EXPECT_EQ(grey(218 + c.fill - 1, 300), inside);
        }
        EXPECT_EQ(grey(218 + c.fill, 300), 0);
    }
    // Near 0 the pulse advances 18 degrees a frame, near 0.5 six; not at 0.5.
    for (float value : {0.0f, 0.4999f, 0.5f}) {
        tslCManaDensityMeter meter(0, 0);
        meter.m_value.m_current = value;
        meter.Step();
        EXPECT_NEAR(meter.m_pulse.angle, value == 0.0f ? 18.0f : value < 0.5f ? 6.0f : 0.0f, 0.01f) << value;
    }
}

TEST_F(GaugeTest, DensityTracksAlongATwentyFrameEaseAndHidesFromWhereItStands)
{
    AddPlayer();
    tslGauge_SetManaDensity(0.2f);
    EXPECT_EQ(m_gauge->m_density->m_value.m_current, 0.2f);
    EXPECT_EQ(m_gauge->m_density->m_value.m_frames_left, -1);
    tslGauge_TrackManaDensity(1.0f);
    Steps(20);
    EXPECT_FLOAT_EQ(m_gauge->m_density->m_value.m_current, 1.0f);
    tslGauge_TrackManaDensity(0.0f);
    Steps(1);
    const float first = m_gauge->m_density->m_value.m_current;
    EXPECT_LT(first, 1.0f);
    tslGauge_TrackManaDensity(0.0f); // restarts from the shown value
    EXPECT_EQ(m_gauge->m_density->m_value.m_start, first);
    EXPECT_EQ(m_gauge->m_density->m_value.m_frames_left, 20);

    tslGauge_ShowManaDensity(0);
    EXPECT_EQ(m_gauge->m_densityHide.m_current, 0);
    tslGauge_HideManaDensity(30);
    Steps(10);
    const int32_t mid = m_gauge->m_densityHide.m_current;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 100);
    tslGauge_ShowManaDensity(30);
    EXPECT_EQ(m_gauge->m_densityHide.m_start, mid);
    Steps(30);
    EXPECT_EQ(m_gauge->m_densityHide.m_current, 0);
}

// ---- countdown ----

TEST_F(GaugeTest, CountdownFromFiveMinutes)
{
    AddPlayer();
    tslGaugeTimer* t = m_gauge->m_timer;
    EXPECT_EQ(t->framesLeft, 18000);
    EXPECT_EQ(t->total, 18000);
    EXPECT_EQ(tslGaugeTimer_MinuteAngle(t), 0);
    EXPECT_EQ(tslGaugeTimer_WholeAngle(t), 360);
    EXPECT_EQ(tslGaugeTimer_Color(t), 0xFFFFFFFFu);
    g_qvideo->setblend(1);
    tslGaugeTimer_Draw(t, 100, 100);
    // " 5" at +10, "00" at +30, "00" at +50 (t_p0..t_p2 y 100).
    EXPECT_EQ(grey(110, 200), 0);
    EXPECT_EQ(grey(118, 200), hud_test::kDigit0 + 5);
    EXPECT_EQ(grey(130, 200), hud_test::kDigit0);
    EXPECT_EQ(grey(158, 200), hud_test::kDigit0);
    Steps(1);
    EXPECT_EQ(tslGaugeTimer_MinuteAngle(t), 359);
    t->framesLeft = 3600;
    EXPECT_EQ(tslGaugeTimer_Color(t), 0xFFFFFFFFu);
    Steps(1);
    EXPECT_EQ(t->framesLeft, 3599);
    EXPECT_EQ(tslGaugeTimer_Color(t), 0xFFFF0000u);
    t->framesLeft = 1;
    Steps(3);
    EXPECT_EQ(tslGauge_GetTimeLeft(), 0);
    tslParams_Stage.timelimit_sec = 0;
    tslGauge_ResetTimer();
    EXPECT_EQ(tslGaugeTimer_WholeAngle(t), -1); // a total of 0: no whole ring
    // A limit of more seconds than an int holds in frames counts down from the largest int.
    tslParams_Stage.timelimit_sec = INT32_MAX / 60 + 1;
    tslGauge_ResetTimer();
    EXPECT_EQ(t->framesLeft, INT32_MAX);
    EXPECT_EQ(t->total, INT32_MAX);
}

TEST_F(GaugeTest, CountdownRingsShowInsideTheirSectors)
{
    tslGaugeTimer t;
    t.framesLeft = 900; // minute ring 90 degrees: from 180 to 270, the upper left quarter
    t.total = 36000;    // whole ring 9 degrees
    g_qvideo->setblend(1);
    tslGaugeTimer_Draw(&t, 100, 100);
    const int cx = 227;
    const int cy = 227;
    EXPECT_EQ(grey(cx - 30, cy - 30), hud_test::plain(3, 2));
    EXPECT_EQ(grey(cx + 30, cy - 30), 0);
    EXPECT_EQ(grey(cx - 30, cy + 30), 0);
    EXPECT_EQ(grey(cx - 70, cy - 70), 0);                    // beyond the radius
    EXPECT_EQ(grey(cx - 3, cy - 50), hud_test::plain(3, 1)); // the whole ring's thin sector
}

// ---- weapon badge ----

TEST_F(GaugeTest, MultiArcsFollowChargeAndRatio)
{
    tslMultiGauge* m = m_gauge->m_multi;
    struct Case {
        float value;
        float ratio;
        float small_end;
        float large_end;
    };
    for (const Case& c : {Case{0.0f, 1.0f, 0.0f, 360.0f}, Case{1.0f, 0.0f, 90.0f, 90.0f},
                          Case{0.5f, 0.5f, 45.0f, 225.0f}, Case{2.0f, -1.0f, 90.0f, 90.0f}}) {
        m->value = c.value;
        m->ratio = c.ratio;
        tslMultiGauge_Step(m);
        EXPECT_EQ(m->smallStart, 0.0f);
        EXPECT_FLOAT_EQ(m->smallEnd, c.small_end) << c.value;
        EXPECT_EQ(m->largeStart, 90.0f);
        EXPECT_FLOAT_EQ(m->largeEnd, c.large_end) << c.ratio;
    }
    // Below 180 degrees the large arc blinks from the minimum brightness (period 30).
    m->frameCounter = 0;
    m->ratio = 0.1f;
    tslMultiGauge_Step(m); // frame counter 1 after the step
    m->frameCounter = 0;
    EXPECT_EQ(tslMultiGauge_BlinkColor(m), 0xFF505050u);
    m->frameCounter = 15;
    EXPECT_EQ(tslMultiGauge_BlinkColor(m), 0xFFFFFFFFu);
    m->ratio = 1.0f;
    tslMultiGauge_Step(m);
    EXPECT_EQ(tslMultiGauge_BlinkColor(m), 0xFFFFFFFFu);
    m->blinkFreq = 0; // a period of 0 counts as 1
    m->ratio = 0.1f;
    tslMultiGauge_Step(m);
    EXPECT_EQ(tslMultiGauge_BlinkColor(m), 0xFF505050u);
}

TEST_F(GaugeTest, MultiGlyphsByIcon)
{
    const std::vector<std::pair<int, int>> table
        = {{0, 16}, {1, 18}, {3, 19}, {4, 21}, {5, 17}, {6, 20}, {8, 23}, {9, 22}, {17, 28}, {18, 24}, {2, 0}, {7, 0}};
    for (const auto& [icon, glyph] : table)
        EXPECT_EQ(tslMultiGauge_Glyph(icon), glyph) << icon;
}

TEST_F(GaugeTest, MultiDrawsPercentWhileDownloadingAndNothingWithoutIcon)
{
    tslMultiGauge* m = m_gauge->m_multi;
    m->downloading = true;
    m->ratio = 0.127f;
    g_qvideo->setblend(1);
    tslMultiGauge_Draw(m, m_gauge->m_offsets, 300, 200, -1); // no icon: base and arcs only
    EXPECT_EQ(grey(300 + 20 + 80, 200 + 140), 0);
    tslMultiGauge_Draw(m, m_gauge->m_offsets, 300, 200, 3);
    // "12%" after the 80-pixel label, at dl_p1 = (20, 140).
    EXPECT_EQ(grey(400, 342), hud_test::kDigit0 + 1);
    EXPECT_EQ(grey(408, 342), hud_test::kDigit0 + 2);
    EXPECT_EQ(grey(416, 342), hud_test::kPercent);
    EXPECT_EQ(grey(320, 340), hud_test::kStrip0 + 5); // the label: row 5 of page 4 layer 0
    // Not downloading: the glyph strip of icon 3 (19: layer 1 row 3) at mul_p1 = (0, 80).
    fill(0xFF000000);
    m->downloading = false;
    m->ratio = 1.0f;
    tslMultiGauge_Step(m);
    g_qvideo->setblend(1);
    tslMultiGauge_Draw(m, m_gauge->m_offsets, 300, 200, 3);
    EXPECT_EQ(grey(300, 280), hud_test::kStrip1 + 3);
    EXPECT_EQ(grey(400, 342), 0);
    EXPECT_EQ(grey(340, 240), hud_test::kItemIcon + 3); // the icon cell at mul_p0 = (40, 40)
    EXPECT_EQ(grey(371, 271), hud_test::kItemIcon + 3);
}

// The icon's cell of the item sheet, eight cells a row: the last of a row, the first of the next
// and one of the third row.
TEST_F(GaugeTest, MultiDrawsTheIconsCellOfASheetOfEightARow)
{
    tslMultiGauge* m = m_gauge->m_multi;
    m->downloading = false;
    m->ratio = 1.0f;
    tslMultiGauge_Step(m); // full: no blink
    for (int32_t icon : {7, 8, 18}) {
        SCOPED_TRACE(icon);
        fill(0xFF000000);
        g_qvideo->setblend(1);
        tslMultiGauge_Draw(m, m_gauge->m_offsets, 300, 200, icon);
        EXPECT_EQ(grey(340, 240), hud_test::kItemIcon + icon); // its corners, at mul_p0 = (40, 40)
        EXPECT_EQ(grey(371, 271), hud_test::kItemIcon + icon);
    }
}

TEST_F(GaugeTest, DownloadAnimationAdvancesOnlyWhileDownloading)
{
    tslMultiGauge* m = m_gauge->m_multi;
    const int32_t frame = m->download->m_frame;
    m->downloading = false;
    for (int i = 0; i < 10; ++i)
        tslMultiGauge_Step(m);
    EXPECT_EQ(m->download->m_frame, frame);
    m->downloading = true;
    for (int i = 0; i < 10; ++i)
        tslMultiGauge_Step(m);
    EXPECT_NE(m->download->m_frame, frame);
}

// ---- call panel ----

TEST_F(GaugeTest, CallRingsCyclesDotsAndIsReplaced)
{
    sound_test::SoundRecorder sounds; // each ring is heard as it is drawn
    tslCPlayer* p = AddPlayer();
    tslGauge_StartCall(-1, 3);
    ASSERT_NE(m_gauge->m_call, nullptr);
    EXPECT_EQ(m_gauge->m_call->left, 0);
    EXPECT_EQ(m_gauge->m_call->right, 3);
    // Hidden: neither counts nor rings.
    Steps(5);
    EXPECT_EQ(m_gauge->m_call->frameCounter, -1);
    EXPECT_TRUE(m_world->m_manager.m_pending.empty());
    EXPECT_EQ(sounds.take_names(), "");
    tslGauge_Show();
    std::string dots;
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        if (i % 10 == 0)
            dots += static_cast<char>('0' + m_gauge->m_call->DotsShown());
    }
    EXPECT_EQ(dots, "01230");
    EXPECT_EQ(m_world->m_manager.m_pending.size(), 1u); // a ring at frame 0 (period 60)
    EXPECT_EQ(sounds.take_names(), "@call");
    Steps(11);
    EXPECT_EQ(m_world->m_manager.m_pending.size(), 2u); // and at 60
    EXPECT_EQ(sounds.take_names(), "@call");
    tslGauge_StopCallRinging();
    Steps(60);
    EXPECT_EQ(m_world->m_manager.m_pending.size(), 2u);
    EXPECT_EQ(sounds.take_names(), "");
    EXPECT_EQ(m_gauge->m_call->DotsShown(), (120 / 10) % 4);
    // A new call replaces the panel and rings at once.
    tslGauge_StartCall(1, 2);
    EXPECT_TRUE(m_gauge->m_call->ringing);
    Steps(1);
    EXPECT_EQ(m_gauge->m_call->frameCounter, 0);
    EXPECT_EQ(m_world->m_manager.m_pending.size(), 3u);
    EXPECT_EQ(sounds.take_names(), "@call");
    tslGauge_EndCall();
    EXPECT_EQ(m_gauge->m_call, nullptr);
    tslGauge_StopCallRinging(); // without a panel: nothing
    // Rie stands for speaker -1 as 2.
    struct Rie : tslCStillPlayer {
        bool IsRie() override { return true; }
    };
    Rie rie;
    g_player = &rie;
    tslGauge_StartCall(5, -1);
    EXPECT_EQ(m_gauge->m_call->right, 2);
    g_player = p;
}

// The ring appears beside the panel, at its position moved by "cl_epos", in screen space over the
// HUD; the panel with its name plates and dots is drawn at the scale "cl_scl".
TEST_F(GaugeTest, CallRingSitsBesideThePanelAndThePanelScales)
{
    struct Case {
        const char* keys;
        QVec2 ring;
        float scale;
    };
    AddPlayer();
    for (const Case& c : {Case{"cl_epos = {12, -7}\n", {112.0f, 57.0f}, 1.0f},
                          Case{"cl_epos = {-30, 25}\ncl_scl = 2.0\n", {70.0f, 89.0f}, 2.0f}}) {
        SCOPED_TRACE(c.keys);
        write_files(hud_test::gauge_lua(c.keys));
        tslGauge_StartCall(0, 1);
        tslGauge_Show();
        Steps(1);
        ASSERT_EQ(m_world->m_manager.m_pending.size(), 1u);
        auto* ring = dynamic_cast<tslCEff2*>(m_world->m_manager.m_pending[0]);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->m_pos.x, c.ring.x);
        EXPECT_EQ(ring->m_pos.y, c.ring.y);
        EXPECT_EQ(ring->m_animId, 6);
        EXPECT_EQ(ring->m_selection, -1);
        EXPECT_EQ(ring->m_life, 20);
        EXPECT_EQ(ring->m_scale.m_current, 0.5f);
        EXPECT_EQ(ring->m_scale.m_target, 1.0f);
        EXPECT_TRUE(ring->m_flags & TSL_CHARA_SCREEN_SPACE);
        EXPECT_EQ(ring->m_drawLayer, 30);
        m_world->m_manager.Clear();
        // Eleven frames in: one dot. The left plate spans 48 x 16 and the right one starts at
        // cl_nx_r 100, both times the scale; the dot is at cl_ix 50.
        Steps(10);
        g_world_stack->push();
        g_qvideo->setblend(1);
        m_gauge->m_call->Draw();
        qvideo_pop_world();
        const auto at = [&](float a_x, float a_y) {
            return grey(static_cast<int>(a_x * c.scale), static_cast<int>(a_y * c.scale));
        };
        EXPECT_EQ(at(47, 15), hud_test::kNamePlate + 0);
        EXPECT_EQ(at(100, 0), hud_test::kNamePlate + 1);
        EXPECT_EQ(at(147, 15), hud_test::kNamePlate + 1);
        EXPECT_EQ(at(50, 8), hud_test::kPercent);
        EXPECT_EQ(at(57, 15), hud_test::kPercent);
        EXPECT_NE(at(48, 8), hud_test::kNamePlate + 0);
        EXPECT_NE(at(58, 8), hud_test::kPercent);
        EXPECT_NE(at(148, 8), hud_test::kNamePlate + 1);
        EXPECT_NE(at(47, 16), hud_test::kNamePlate + 0);
        tslGauge_EndCall();
        fill(0xFF000000);
    }
}

TEST_F(GaugeTest, CallWithZeroPeriodsHasNoRingsOrDots)
{
    write_files(hud_test::gauge_lua("cl_ecyc = 0\ncl_iint = 0\n"));
    AddPlayer();
    tslGauge_Show();
    tslGauge_StartCall(0, 1);
    Steps(30);
    EXPECT_TRUE(m_world->m_manager.m_pending.empty());
    EXPECT_EQ(m_gauge->m_call->DotsShown(), 0);
    g_qvideo->setblend(1);
    m_gauge->m_call->Draw();                         // draws without dividing by 0
    EXPECT_EQ(grey(0, 0), hud_test::kNamePlate + 0); // the left plate at cl_nx_s 0
}

} // namespace
