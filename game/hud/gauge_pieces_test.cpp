#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/hud/gauge_bars.h"
#include "game/hud/gauge_counter.h"
#include "game/hud/gauge_test_support.h"

namespace {

using hud_test::HudTest;

// Steps until the roll is idle; the frames it ran.
int run_roll(tslGaugeCounter* a_counter)
{
    int frames = 0;
    while (a_counter->roll.m_frames_left >= 0 && frames < 1000) {
        tslGaugeCounter_Step(a_counter);
        ++frames;
    }
    return frames;
}

TEST(GaugeCounter, RollsOverTheDifferenceCappedAt240)
{
    struct Case {
        int32_t from;
        int32_t to;
        int32_t frames; // steps until idle, the landing step included
    };
    for (const Case& c : {Case{0, 1000, 241}, Case{100, 130, 31}, Case{500, 500, 0}, Case{10, 0, 11}}) {
        SCOPED_TRACE(c.to);
        tslGaugeCounter counter;
        tslGaugeCounter_Set(&counter, c.from);
        EXPECT_EQ(counter.roll.m_current, c.from);
        EXPECT_EQ(counter.roll.m_frames_left, -1);
        tslGaugeCounter_RollTo(&counter, c.to);
        EXPECT_EQ(counter.value, c.to);
        EXPECT_EQ(counter.roll.m_total, c.frames == 0 ? 0 : c.frames - 1);
        EXPECT_EQ(run_roll(&counter), c.frames);
        EXPECT_EQ(counter.roll.m_current, c.to);
    }
}

TEST(GaugeCounter, ReRollStartsFromTheShownNumber)
{
    tslGaugeCounter counter;
    tslGaugeCounter_Set(&counter, 0);
    tslGaugeCounter_RollTo(&counter, 30);
    for (int i = 0; i < 10; ++i)
        tslGaugeCounter_Step(&counter);
    EXPECT_EQ(counter.roll.m_current, 10);
    tslGaugeCounter_RollTo(&counter, 50);
    EXPECT_EQ(counter.roll.m_start, 10);
    EXPECT_EQ(counter.roll.m_total, 40);
    tslGaugeCounter_Step(&counter);
    EXPECT_EQ(counter.roll.m_current, 11);
    EXPECT_EQ(run_roll(&counter), 40);
    EXPECT_EQ(counter.roll.m_current, 50);
}

class GaugePieces : public HudTest {};

TEST_F(GaugePieces, CounterDrawsLabelAndAllDigits)
{
    tslGaugeCounter score;
    score.x = 10;
    score.y = 10;
    score.digitsX = 100;
    tslGaugeCounter_Set(&score, 123456789); // nine digits: "%08d" pads but does not cut
    tslGaugeCounter_Draw(&score);
    EXPECT_EQ(g_qvideo->m_blend, 3);
    EXPECT_EQ(grey(10, 10), hud_test::kStrip2 + 0);
    for (int d = 0; d < 9; ++d)
        EXPECT_EQ(grey(110 + 8 * d, 12), hud_test::kStrip2 + hud_test::kDigit0 + 1 + d) << d; // added on the label
    tslGaugeCounter coins;
    coins.kind = 1;
    coins.y = 40;
    coins.digitsX = 100;
    tslGaugeCounter_Set(&coins, 7);
    tslGaugeCounter_Draw(&coins);
    EXPECT_EQ(grey(0, 40), hud_test::kStrip2 + 1);
    EXPECT_EQ(grey(100, 40), hud_test::kStrip2 + 1 + hud_test::kDigit0);
    EXPECT_EQ(grey(124, 40), hud_test::kStrip2 + 1 + hud_test::kDigit0 + 7);
    EXPECT_EQ(grey(132, 40), hud_test::kStrip2 + 1); // past the four digits: the label again
}

// Whether the shield would draw red now.
// A shield gauge whose trail waits 5 steps and falls by half, blinking every 4 over 32, with the
// life just dropped to a_life.
tslShieldGauge shield_after_a_hit(float a_life)
{
    tslShieldGauge g;
    g.subDelay = 5;
    g.subRate = 0.5f;
    g.blinkFreq = 4;
    g.blinkTime = 32;
    g.lifeRatio = a_life;
    return g;
}

bool shield_red(tslShieldGauge* a_gauge)
{
    if (a_gauge->blinkTimer <= 0)
        return false;
    return (a_gauge->blinkTimer / std::max(a_gauge->blinkFreq, 1)) % 2 == 0;
}

TEST_F(GaugePieces, ShieldBlinksTrailsAndPulses)
{
    tslShieldGauge g = shield_after_a_hit(0.6f);
    tslShieldGauge_Step(&g);
    EXPECT_FLOAT_EQ(g.shown, 0.6f);
    EXPECT_FLOAT_EQ(g.trail, 1.0f);
    // Timer values at each draw after the hit, and whether red.
    std::string seen;
    for (int t = 32; t >= 0; --t) {
        EXPECT_EQ(g.blinkTimer, t);
        seen += shield_red(&g) ? 'R' : '.';
        if (t > 0)
            tslShieldGauge_Step(&g);
    }
    // 32 red; 31-28 normal; 27-24 red; 23-20; 19-16 red; 15-12; 11-8 red; 7-4; 3-1 red; 0.
    EXPECT_EQ(seen, "R....RRRR....RRRR....RRRR....RRR.");
    // The trail waited 5 steps, then closed half the gap per step.
    EXPECT_NEAR(g.trail, 0.6f, 1e-4f);

    // Drawn: fill up to the ratio in the main colour, trail grey up to the trailing value.
    tslShieldGauge h;
    h.lifeRatio = 0.5f;
    h.trail = 1.0f;
    h.shown = 0.5f;
    QLua* lua = tslGauge_OpenLua();
    tslShieldGauge_Init(&h, lua);
    lua->release();
    g_qvideo->setblend(1);
    tslShieldGauge_Draw(&h, 0, 100);
    const QRect& b = g_shieldFillBounds;
    const int fill_end = b.left + (b.right - b.left) / 2;
    const int fill = hud_test::plain(0, 1);
    EXPECT_EQ(grey(fill_end - 1, 105), fill);
    EXPECT_NEAR(grey(fill_end, 105), fill * 0x7F / 255, 1) << "trail";
    EXPECT_EQ(grey(b.right, 105), 0);

    // A life far beyond its maximum (a script may set any) fills the whole bar.
    for (float ratio : {1.5f, 7.2e6f, 3e38f}) {
        SCOPED_TRACE(ratio);
        this->fill(0xFF000000);
        tslShieldGauge over;
        over.lifeRatio = ratio;
        over.trail = ratio;
        over.shown = ratio;
        lua = tslGauge_OpenLua();
        tslShieldGauge_Init(&over, lua);
        lua->release();
        tslShieldGauge_Draw(&over, 0, 100);
        EXPECT_EQ(grey(fill_end - 1, 105), fill);
        EXPECT_EQ(grey(b.right - 1, 105), fill);
    }

    // 0.25 does not pulse; just below does.
    for (float ratio : {0.25f, 0.2f}) {
        tslShieldGauge p;
        p.lifeRatio = ratio;
        p.shown = ratio;
        tslShieldGauge_Step(&p);
        EXPECT_EQ(p.pulse.angle != 0.0f, ratio < 0.25f) << ratio;
    }
}

// Healing moves the shown value up with the life, so the next hit, though it leaves the life
// above where it stood before the heal, blinks and holds the trail again.
TEST_F(GaugePieces, AHitAfterAHealBlinksAgain)
{
    tslShieldGauge g = shield_after_a_hit(0.4f);
    for (int i = 0; i < 40; ++i)
        tslShieldGauge_Step(&g);
    ASSERT_EQ(g.blinkTimer, 0);
    g.lifeRatio = 0.8f; // healed
    tslShieldGauge_Step(&g);
    EXPECT_FLOAT_EQ(g.shown, 0.8f);
    EXPECT_EQ(g.blinkTimer, 0) << "healing does not blink";
    const float trail = g.trail;
    g.lifeRatio = 0.6f; // hit
    tslShieldGauge_Step(&g);
    EXPECT_FLOAT_EQ(g.shown, 0.6f);
    EXPECT_EQ(g.blinkTimer, 32);
    EXPECT_TRUE(shield_red(&g));
    EXPECT_EQ(g.drainDelay, 4) << "the delay restarted (and counted this step)";
    EXPECT_FLOAT_EQ(g.trail, trail) << "the trail holds during the delay";
}

// The draw pulses only below the threshold: at exactly 0.25 with the pulse at its dim end the bar
// keeps its full brightness, just below it is dimmed to the pulse's brightness.
TEST_F(GaugePieces, TheShieldDrawsDimmedOnlyBelowTheThreshold)
{
    struct Case {
        float ratio;
        bool dimmed;
    };
    for (const Case& c : {Case{0.25f, false}, Case{0.2f, true}}) {
        SCOPED_TRACE(c.ratio);
        this->fill(0xFF000000);
        tslShieldGauge g;
        QLua* lua = tslGauge_OpenLua();
        tslShieldGauge_Init(&g, lua);
        lua->release();
        g.lifeRatio = c.ratio;
        g.shown = c.ratio;
        g.trail = c.ratio;
        ASSERT_EQ(tslLowPulse_Brightness(&g.pulse), 80) << "the pulse starts at its dim end";
        g_qvideo->setblend(1);
        tslShieldGauge_Draw(&g, 0, 100);
        const int fill = hud_test::plain(0, 1);
        EXPECT_NEAR(grey(g_shieldFillBounds.left + 1, 105), c.dimmed ? fill * 80 / 255 : fill, 1);
    }
}

TEST_F(GaugePieces, ManaBlinksWhileEmptyAndPulsesBelowHalf)
{
    tslManaGauge m;
    m.empty = true;
    m.ratio = 0.9f;
    std::vector<int> alphas;
    for (int i = 0; i < 16; ++i) {
        tslManaGauge_Step(&m);
        alphas.push_back(m.blinkAlpha);
    }
    EXPECT_EQ(alphas[14], 255); // the middle of the 30-frame cycle
    EXPECT_LT(alphas[0], 10);
    EXPECT_EQ(m.pulse.angle, 0.0f);
    m.empty = false;
    tslManaGauge_Step(&m);
    EXPECT_EQ(m.blinkCounter, 0);
    EXPECT_EQ(m.blinkAlpha, 255);
    for (float ratio : {0.5f, 0.4f}) {
        tslManaGauge p;
        p.ratio = ratio;
        tslManaGauge_Step(&p);
        EXPECT_EQ(p.pulse.angle != 0.0f, ratio < 0.5f) << ratio;
    }
    // Near empty: 18 degrees a frame, a 20-frame period.
    tslManaGauge q;
    q.ratio = 0.0f;
    tslManaGauge_Step(&q);
    EXPECT_FLOAT_EQ(q.pulse.angle, 18.0f);
}

// The mana bar draws in red whose green and blue follow the blink while the gauge is empty, in
// white otherwise (above the pulse's threshold).
TEST_F(GaugePieces, TheManaBarDrawsRedWhileEmpty)
{
    struct Case {
        bool empty;
        int32_t blink;
        int green; // out of the fill's grey level, per 255
    };
    for (const Case& c : {Case{true, 0, 0}, Case{true, 255, 255}, Case{false, 0, 255}}) {
        SCOPED_TRACE(::testing::Message() << "empty " << c.empty << " blink " << c.blink);
        this->fill(0xFF000000);
        tslManaGauge_ScanBounds();
        tslManaGauge m;
        m.empty = c.empty;
        m.blinkAlpha = c.blink;
        m.ratio = 0.9f;
        g_qvideo->setblend(1);
        tslManaGauge_Draw(&m, 0, 100);
        const int fill = hud_test::plain(hud_test::kManaPage, 1);
        const uint32_t at = pixel(20, 105);
        EXPECT_EQ(static_cast<int>(gfx_test::channel(at, 2)), fill) << "red";
        EXPECT_NEAR(static_cast<int>(gfx_test::channel(at, 1)), fill * c.green / 255, 1) << "green";
        EXPECT_NEAR(static_cast<int>(gfx_test::channel(at, 0)), fill * c.green / 255, 1) << "blue";
    }
}

TEST(ColorScale, ScalesColourKeepsAlpha)
{
    EXPECT_EQ(tslColor_Scale(0x80FF7F00, 255), 0x80FF7F00u);
    EXPECT_EQ(tslColor_Scale(0xFFFF7F10, 128), 0xFF803F08u);
    EXPECT_EQ(tslColor_Scale(0xFFFFFFFF, 0), 0xFF000000u);
}

} // namespace
