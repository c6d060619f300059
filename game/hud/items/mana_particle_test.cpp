/*
 * Runs mana particles in two settings: as stage characters, and as a layer that the test steps and
 * draws itself. In the stage tests, particles either come from the fill function, join the manager
 * and are stepped by Tick, or are made one by one, owned by the test and stepped by hand. The
 * expected counts, lives and brightness come from the mana settings in force, which some tests
 * override before they construct a particle, since the constructor reads them. The live counts are
 * global per kind, so a count of 0 shows that every particle of the kind was destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/script/lua_test_support.h"
#include "game/core/screen_draw.h"
#include "game/hud/items/mana_particle.h"
#include "game/hud/items/mana_test_support.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

using mana_test::ManaFixture;

class StageMana : public ManaFixture {
protected:
    // One running frame of the stage as far as the particles go: the refills of kinds 1 and 0
    // when the map asks for them, update group 3, then the world step and the end of the tick.
    void Tick(bool a_fill)
    {
        if (a_fill) {
            tslStageManaParticle_Fill(1);
            tslStageManaParticle_Fill(0);
        }
        // The particles are in update group 3, which is stepped by this call of its own. The world
        // step after it moves newly queued particles into the active list, so a particle filled in
        // this tick gets its first Step in the next one.
        tslStage_StepUpdateGroup(3);
        world.Step();
    }
    // A particle owned by the test, born in the stage.
    CStageManaParticle* Make(int32_t a_kind = 0)
    {
        // The particle is not queued with the manager, so no Tick moves it: the test calls Step
        // itself and holds the reference until TearDown.
        owned.push_back(new CStageManaParticle(a_kind, true));
        return owned.back();
    }
    // The same, moved to the middle of the view so that a few steps keep it in range.
    CStageManaParticle* MakeCentred()
    {
        CStageManaParticle* p = Make();
        // The base point has to move together with the position, because Step rebuilds the
        // position from the base plus the wobble and would otherwise throw the particle back to
        // its birthplace.
        p->m_baseX = p->m_pos.x = 320.0f;
        p->m_baseY = p->m_pos.y = 240.0f;
        return p;
    }
    void TearDown() override
    {
        // The references go before the fixture's own teardown, while the world, a member of this
        // class, still exists.
        for (CStageManaParticle* p : owned)
            p->release();
        ManaFixture::TearDown();
    }

    TestWorld world;
    std::vector<CStageManaParticle*> owned;
};

// Collects the active particles of one kind, skipping other characters. The pointers are borrowed
// and hold only until a step removes a particle.
std::vector<CStageManaParticle*> particles_of(const TestWorld& a_world, int32_t a_kind)
{
    std::vector<CStageManaParticle*> out;
    for (tslCChara* c : a_world.m_manager.m_active)
        if (auto* p = dynamic_cast<CStageManaParticle*>(c); p && p->m_particleKind == a_kind)
            out.push_back(p);
    return out;
}

TEST_F(StageMana, FillsKeepTheTargetCountsAndStopWhenNoLongerCalled)
{
    Tick(true);
    tslStageManaParticle_Fill(4);
    world.Step();
    EXPECT_EQ(tslStageManaParticle_Live[0], 48);
    EXPECT_EQ(tslStageManaParticle_Live[1], 49);
    EXPECT_EQ(tslStageManaParticle_Live[4], 70);
    // The counts are the character codes of the key letters: '0' is 48, '1' is 49 and 'F' is 70.
    // Kind 1 has a draw layer of its own, 5, while the other two share 24.
    const struct {
        int32_t kind, count, layer;
    } kinds[] = {{0, 48, 24}, {1, 49, 5}, {4, 70, 24}};
    for (const auto& k : kinds) {
        const std::vector<CStageManaParticle*> live = particles_of(world, k.kind);
        ASSERT_EQ(static_cast<int32_t>(live.size()), k.count) << k.kind;
        for (CStageManaParticle* p : live) {
            EXPECT_EQ(p->m_type, 36);
            EXPECT_EQ(p->m_collGroup, 0);
            EXPECT_EQ(p->m_updateGroup, 3);
            EXPECT_EQ(p->m_drawLayer, k.layer);
            EXPECT_TRUE(p->m_flags & TSL_CHARA_MAP_BOUND);
            // The vertical scroll factor is fixed at 1; the horizontal one varies from particle to
            // particle.
            EXPECT_EQ(p->m_scroll.y, 1.0f);
        }
    }
    EXPECT_EQ(tslStageManaParticle_Letter(2), 'T');
    EXPECT_EQ(tslStageManaParticle_Letter(3), 'P');

    // Refilled every frame, the counts are back at the targets after each refill while particles
    // die (lives of 60 to 120 frames); the dead go at the end of the next tick.
    int32_t died = 0;
    for (int i = 0; i < 200; ++i) {
        tslStageManaParticle_Fill(1);
        tslStageManaParticle_Fill(0);
        ASSERT_EQ(tslStageManaParticle_Live[0], 48);
        ASSERT_EQ(tslStageManaParticle_Live[1], 49);
        Tick(false);
        // Both counts were full just before the tick, 48 + 49 = 97, so what is missing now died in
        // this tick. With 47 and 48 left, for example, 2 are added.
        died += 97 - tslStageManaParticle_Live[0] - tslStageManaParticle_Live[1];
    }
    // More deaths than the 97 particles alive at the start mean that some of the replacements have
    // died too.
    EXPECT_GT(died, 97);
    // Without refills they die out over their lives and fades.
    for (int i = 0; i < 150; ++i)
        Tick(false);
    for (int32_t kind : {0, 1, 4})
        EXPECT_EQ(tslStageManaParticle_Live[kind], 0) << kind;
    EXPECT_TRUE(world.m_manager.m_active.empty());
}

TEST_F(StageMana, FillMakesNothingWithoutAManagerOrForAnotherKind)
{
    for (int32_t kind : {-1, 5, 99})
        tslStageManaParticle_Fill(kind);
    // The manager is put back before the world step, which needs it. That step would bring any
    // queued particle into the active list, so an empty list afterwards shows that nothing was
    // queued.
    tslCharaManager* manager = g_charaManager;
    g_charaManager = nullptr;
    tslStageManaParticle_Fill(0);
    g_charaManager = manager;
    world.Step();
    EXPECT_TRUE(world.m_manager.m_active.empty());
    for (int32_t kind = 0; kind < tslStageManaParticle_KindCount; ++kind)
        EXPECT_EQ(tslStageManaParticle_Live[kind], 0) << kind;
}

TEST_F(StageMana, ParticlesAreBornInTheViewWidenedAheadOfThePlayer)
{
    world.m_stage.SetCamera(1000.0f, 500.0f); // view (680, 260) - (1320, 740)
    TestChara* player = new TestChara;
    // The side the player faces is widened by one view width of 640: 1320 + 640 = 1960 to the
    // right, or 680 - 640 = 40 to the left. Without a player neither side is widened.
    const struct {
        bool player;
        int32_t facing;
        int32_t left, right;
    } cases[] = {{false, 1, 680, 1320}, {true, 1, 680, 1960}, {true, -1, 40, 1320},
                 {true, 0, 40, 1320}}; // a script can turn her to face 0: she counts as facing left
    for (const auto& c : cases) {
        player->m_facing = c.facing;
        g_player = c.player ? player : nullptr;
        int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
        for (int i = 0; i < 400; ++i) {
            // A local particle dies at the end of each round, so the 400 births do not pile up in
            // the live count.
            CStageManaParticle p(0, true);
            min_x = std::min(min_x, static_cast<int32_t>(p.m_pos.x));
            max_x = std::max(max_x, static_cast<int32_t>(p.m_pos.x));
            min_y = std::min(min_y, static_cast<int32_t>(p.m_pos.y));
            max_y = std::max(max_y, static_cast<int32_t>(p.m_pos.y));
            EXPECT_EQ(p.m_baseX, p.m_pos.x);
            EXPECT_EQ(p.m_baseY, p.m_pos.y);
        }
        EXPECT_GE(min_x, c.left) << c.player << c.facing;
        // With 400 even draws over at most 1280 pixels, a 40-pixel strip at one end stays empty
        // about 3 times in a million, so the extremes must come close to both edges.
        EXPECT_LT(min_x, c.left + 40) << c.player << c.facing;
        EXPECT_LE(max_x, c.right) << c.player << c.facing;
        EXPECT_GT(max_x, c.right - 40) << c.player << c.facing;
        // Vertically the view is widened by 80 pixels on both sides, whatever the player does: 260
        // - 80 = 180 and 740 + 80 = 820.
        EXPECT_GE(min_y, 180);
        EXPECT_LE(max_y, 820);
    }

    // The same rectangle decides what is in range: 600 pixels right of the view only ahead of a
    // player facing right.
    CStageManaParticle* p = Make();
    p->m_pos = {1920.0f, 500.0f};
    const struct {
        bool player;
        int32_t facing;
        bool in;
    } ranges[] = {{false, 1, false}, {true, 1, true}, {true, -1, false}, {true, 0, false}};
    // The range is worked out from the player at the moment of the call, so turning her changes
    // the answer without a step of the particle.
    for (const auto& r : ranges) {
        player->m_facing = r.facing;
        g_player = r.player ? player : nullptr;
        EXPECT_EQ(p->IsInRange(), r.in) << r.player << r.facing;
    }
    // The global is cleared before the player is released, so that it never points to a destroyed
    // character.
    g_player = nullptr;
    player->release();
}

TEST_F(StageMana, OutsideTheStageTheScreenIsTheView)
{
    // The far camera would put a stage particle near x 5000. A particle born outside the stage
    // ignores it and uses the 640 by 480 screen, with 80 pixels added above and below.
    world.m_stage.SetCamera(5000.0f, 5000.0f);
    for (int i = 0; i < 200; ++i) {
        CStageManaParticle p(2, false);
        EXPECT_GE(p.m_pos.x, 0.0f);
        EXPECT_LE(p.m_pos.x, 640.0f);
        EXPECT_GE(p.m_pos.y, -80.0f);
        EXPECT_LE(p.m_pos.y, 560.0f);
    }
}

TEST_F(StageMana, ALowestBirthLineAboveTheViewBirthsOnThatLine)
{
    // The spawn rectangle starts at y -80. A lowest line of -200 lies above that and leaves no
    // range to draw from, so the birth is exactly at -200; a line of 300 only cuts the range
    // short.
    UseSettings("ManaEffectPosMaxY_0 = -200\nManaEffectPosMaxY_1 = 300\n");
    for (int i = 0; i < 50; ++i) {
        CStageManaParticle above(0, true);
        EXPECT_EQ(above.m_pos.y, -200.0f);
        CStageManaParticle inside(1, true);
        EXPECT_GE(inside.m_pos.y, -80.0f);
        EXPECT_LE(inside.m_pos.y, 300.0f);
    }
}

TEST_F(StageMana, LeavingTheRangeStartsTheFadeOutOnTheNextStep)
{
    CStageManaParticle* p = MakeCentred();
    p->Step();
    EXPECT_EQ(p->m_state, 0);
    const int32_t life = p->m_lifeLeft;
    // The camera moves away instead of the particle: the view now starts at x 4680, far to the
    // right of 320.
    world.m_stage.SetCamera(5000.0f, 240.0f);
    p->Step();
    // The step that finds the particle out of range only changes the state. It takes nothing from
    // the life and leaves the fade's target at 180; the next step turns the fade towards 0.
    EXPECT_EQ(p->m_state, 1);
    EXPECT_EQ(p->m_lifeLeft, life);
    EXPECT_EQ(p->m_fade.m_target, 180);
    p->Step();
    EXPECT_EQ(p->m_state, 2);
    EXPECT_EQ(p->m_fade.m_target, 0);
    EXPECT_EQ(p->m_fade.m_total, 10);
    // Nine steps here and one after the loop cover the fade's 10 frames. The flag is tested before
    // each of the nine, so a kill early in the fade would be caught.
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(p->m_flags & TSL_CHARA_KILLED) << i;
        p->Step();
    }
    p->Step();
    EXPECT_TRUE(p->m_flags & TSL_CHARA_KILLED);
}

TEST_F(StageMana, ZeroFadeTimesShowAtOnceAndKillOnTheStepAfterTheLife)
{
    UseSettings("ManaEffectFadeInTime_0 = 0\nManaEffectFadeOutTime_0 = 0\n");
    CStageManaParticle* p = MakeCentred();
    // With a fade-in time of 0 the particle has full opacity from its constructor, before any
    // step.
    EXPECT_EQ(p->m_fade.m_current, 180);
    p->m_lifeLeft = 2;
    p->Step();
    EXPECT_EQ(p->m_state, 0);
    p->Step(); // the life ends
    // Even with no fade-out time, the end of the life and the kill fall in different steps: state
    // 1 lasts one step at full opacity, and the next step drops the opacity to 0 and kills.
    EXPECT_EQ(p->m_state, 1);
    EXPECT_FALSE(p->m_flags & TSL_CHARA_KILLED);
    EXPECT_EQ(p->m_fade.m_current, 180);
    p->Step();
    EXPECT_TRUE(p->m_flags & TSL_CHARA_KILLED);
    EXPECT_EQ(p->m_fade.m_current, 0);

    // A fade-in runs linearly from 0 to 180.
    UseSettings("");
    CStageManaParticle* q = Make();
    EXPECT_EQ(q->m_fade.m_current, 0);
    q->Step();
    // One step adds a tenth of the full opacity, 180 / 10 = 18.
    EXPECT_EQ(q->m_fade.m_current, 18);
}

TEST_F(StageMana, GreyFollowsTheScrollFactorAcrossTheBrightnessRange)
{
    // Brightness 50..200 over scroll 0.5..1.0: 0.75 gives 125.
    float nearest = 1.0f;
    uint32_t nearest_grey = 0;
    for (int i = 0; i < 400; ++i) {
        CStageManaParticle p(0, true);
        const float s = p.m_scroll.x;
        ASSERT_GE(s, 0.5f);
        ASSERT_LE(s, 1.0f);
        const uint32_t grey = p.m_color & 0xFF;
        // Multiplying by 0x010101 copies the grey byte into all three colour channels: 125 is
        // 0x7D, which gives 0xFF7D7D7D.
        EXPECT_EQ(p.m_color, 0xFF000000u | grey * 0x010101u);
        // The slope is (200 - 50) / (1.0 - 0.5) = 300 grey levels per unit of scroll; the
        // tolerance of 1 allows for rounding to a whole number.
        EXPECT_NEAR(static_cast<float>(grey), 50.0f + (s - 0.5f) * 300.0f, 1.0f);
        if (std::fabs(s - 0.75f) < std::fabs(nearest - 0.75f)) {
            nearest = s;
            nearest_grey = grey;
        }
    }
    // A scroll off by 0.002 changes the grey by 0.6 at most, which stays within the tolerance of
    // the next check.
    ASSERT_NEAR(nearest, 0.75f, 0.002f);
    EXPECT_NEAR(static_cast<float>(nearest_grey), 125.0f, 1.0f);

    // Outside the scroll range the grey stays at the ends.
    UseSettings("ManaEffectBrightnessMin_0 = 200\nManaEffectBrightnessMax_0 = 50\n"
                "ManaEffectScrollRateMin_0 = 0.75\nManaEffectScrollRateMax_0 = 0.75\n");
    // Equal scroll limits leave no span to interpolate over. The grey is then the Min key's value,
    // 200 or 0xC8, even though it is the larger of the two here.
    CStageManaParticle flat(0, true);
    EXPECT_EQ(flat.m_scroll.x, 0.75f);
    EXPECT_EQ(flat.m_color, 0xFFC8C8C8u);
}

TEST_F(StageMana, MissingSettingsAreReportedAndReadAsZero)
{
    UseSettings("ManaEffectScaling_F = nil\nManaEffectLifeTime_F = nil\n");
    // The watch has to exist before the particle, because the constructor reads the settings. Each
    // of the two missing keys is reported once, the life time last.
    lua_test::ReportWatch reports;
    CStageManaParticle p(4, true);
    EXPECT_EQ(p.m_scale, 0.0f);
    EXPECT_EQ(p.m_lifeLeft, 0);
    EXPECT_EQ(reports.count(), 2);
    EXPECT_EQ(reports.last(), "qis10: [settings.lua] 'ManaEffectLifeTime_F'\n");
}

TEST_F(StageMana, DriftFollowsTheMultipliers)
{
    // The last two rows separate "A wins" from a sum of both: 3 and -1 would add up to 2, and -1
    // and 1 to 0.
    const struct {
        int32_t a, b;
        float factor;
    } cases[] = {{0, 0, 1.0f}, {0, -1, -1.0f}, {0, 2, 2.0f}, {3, -1, 3.0f}, {-1, 1, -1.0f}};
    for (const auto& c : cases) {
        tslStageManaWind = c.a;
        tslStageManaWindB = c.b;
        CStageManaParticle* p = Make();
        const float x0 = p->m_baseX;
        const float y0 = p->m_baseY;
        for (int i = 0; i < 4; ++i)
            p->Step();
        // The base drifts by 0.5 right and 0.25 up per frame, times the factor: with a factor of
        // 3, four steps move it by 6 and -3.
        EXPECT_FLOAT_EQ(p->m_baseX, x0 + 4 * 0.5f * c.factor) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(p->m_baseY, y0 - 4 * 0.25f * c.factor) << c.a << " " << c.b;
        // The wobble around the base point: phase 0.4 after four steps.
        const float phase = p->m_phase;
        // The position matches the phase read after the step, so Step advances the phase before it
        // places the particle.
        EXPECT_FLOAT_EQ(p->m_pos.x, p->m_baseX + std::sin(phase * p->m_freqX) * p->m_ampX);
        EXPECT_FLOAT_EQ(p->m_pos.y, p->m_baseY + std::cos(phase * p->m_freqY) * p->m_ampY);
    }
}

TEST_F(StageMana, DrawsOnlyFromOpacity4AndNotWhileSuppressed)
{
    CStageManaParticle* p = Make();
    qvideo_open_scene(g_qvideo);
    // What counts is the product fade * layer_alpha / 255 in whole numbers: 180 * 5 / 255 is 3 and
    // draws nothing, while 180 * 6 / 255 is 4 and draws.
    const struct {
        int32_t fade, layer_alpha;
        bool suppressed, drawn;
    } cases[] = {{3, 255, false, false}, {4, 255, false, true}, {180, 255, true, false},
                 {180, 5, false, false}, {180, 6, false, true}, {0, 255, false, false}};
    for (const auto& c : cases) {
        p->m_fade.m_current = c.fade;
        p->m_layerAlpha = c.layer_alpha;
        tslStageManaSuppress = c.suppressed;
        // Each case draws on a matrix level of its own, so a change to the world matrix ends with
        // the pop and does not reach the next case.
        g_world_stack->push();
        const uint64_t before = qvideo_draw_calls();
        p->Draw();
        qvideo_pop_world();
        EXPECT_EQ(qvideo_draw_calls() > before, c.drawn) << c.fade << " " << c.layer_alpha << " " << c.suppressed;
        if (c.drawn) {
            EXPECT_EQ(g_color >> 24, static_cast<uint32_t>(c.fade * c.layer_alpha / 255));
            EXPECT_EQ(g_color & 0xFFFFFF, p->m_color & 0xFFFFFF);
            EXPECT_EQ(g_qvideo->m_blend, 3);
        }
    }
    qvideo_close_scene(g_qvideo);
}

TEST_F(StageMana, StageViewGolden)
{
    world.m_stage.SetCamera(1000.0f, 300.0f);
    // After 40 ticks the first particles of kind 0 are past their 10-frame fade-in and still short
    // of the shortest life, 60 frames.
    for (int i = 0; i < 40; ++i)
        Tick(true);
    fill(0xFF101020);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    // Layers 0 to 30 take in both kinds on show, kind 1 on layer 5 and kind 0 on layer 24.
    tslStage_DrawLayers(0, 30);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "mana_stage_view.png");
}

// ---- particle layers ----------------------------------------------------------------------

class ManaLayer : public ManaFixture {
protected:
    void TearDown() override
    {
        // The layer is a plain struct whose vector holds bare pointers, so its references must be
        // released by this call, also when a test stops early.
        tslManaParticleLayer_Release(&layer);
        ManaFixture::TearDown();
    }
    tslManaParticleLayer layer;
};

TEST_F(ManaLayer, RefillsAtOnceKeepingTheOrderOfTheRest)
{
    layer.m_count = 84;
    layer.m_kind = 2;
    tslManaParticleLayer_Step(&layer);
    ASSERT_EQ(layer.m_particles.size(), 84u);
    EXPECT_EQ(tslStageManaParticle_Live[2], 84);
    for (CStageManaParticle* p : layer.m_particles) {
        EXPECT_EQ(p->m_particleKind, 2);
        EXPECT_EQ(p->m_inStage, 0);
    }
    // The step releases the three killed particles, so their pointers in this copy may only be
    // compared or erased afterwards, not followed.
    std::vector<CStageManaParticle*> before = layer.m_particles;
    for (size_t i : {0u, 5u, 83u})
        before[i]->Kill();
    tslManaParticleLayer_Step(&layer);
    ASSERT_EQ(layer.m_particles.size(), 84u);
    EXPECT_EQ(tslStageManaParticle_Live[2], 84);
    std::vector<CStageManaParticle*> kept(before.begin(), before.end());
    // Erasing from the back keeps the smaller indices valid: taking out 83 first leaves 5 and 0
    // where they were.
    kept.erase(kept.begin() + 83);
    kept.erase(kept.begin() + 5);
    kept.erase(kept.begin());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), layer.m_particles.begin()));
    // The 81 survivors come first in their old order and the new particles fill places 81 to 83.
    // They are made after the others were stepped, so their opacity is still 0.
    for (size_t i = kept.size(); i < 84; ++i)
        EXPECT_EQ(layer.m_particles[i]->m_fade.m_current, 0) << "new particle " << i;
    // The kept ones stepped: their fade-in went on.
    EXPECT_EQ(layer.m_particles[0]->m_fade.m_current, 18);
}

TEST_F(ManaLayer, DrawsWithItsOwnFadeAndReleasesEveryParticle)
{
    // Still particles, so that all stay in range and fully faded in.
    UseSettings("ManaEffectBaseSpeedX_P = 0\nManaEffectBaseSpeedY_P = 0\n"
                "ManaEffectMotionRangeMin_P = 0\nManaEffectMotionRangeMax_P = 0\n");
    layer.m_count = 80;
    layer.m_kind = 3;
    // The first call only creates the particles; the other 11 step them through their fade-in.
    for (int i = 0; i < 12; ++i)
        tslManaParticleLayer_Step(&layer);
    layer.m_fade.m_current = 0;
    layer.m_fade.start(255, 10);
    tslManaParticleLayer_Step(&layer); // fade 25
    qvideo_open_scene(g_qvideo);
    uint64_t before = qvideo_draw_calls();
    tslManaParticleLayer_Draw(&layer); // 180 * 25 / 255 = 17: every particle drawn
    EXPECT_EQ(qvideo_draw_calls() - before, 80u);
    for (CStageManaParticle* p : layer.m_particles)
        EXPECT_EQ(p->m_layerAlpha, 25);
    // A tween resting at 5 replaces the running fade. Drawing does not step it, so the value holds
    // for the call below.
    layer.m_fade = QTweenI{0, 0, 5, 5, -1, 0, 0};
    before = qvideo_draw_calls();
    tslManaParticleLayer_Draw(&layer); // 180 * 5 / 255 = 3: none
    EXPECT_EQ(qvideo_draw_calls(), before);
    qvideo_close_scene(g_qvideo);

    tslManaParticleLayer_Release(&layer);
    EXPECT_TRUE(layer.m_particles.empty());
    EXPECT_EQ(tslStageManaParticle_Live[3], 0);
    tslManaParticleLayer_Release(&layer); // nothing left to release
}

TEST_F(ManaLayer, TitleLayerGolden)
{
    layer.m_count = 84;
    layer.m_kind = 2;
    for (int i = 0; i < 30; ++i)
        tslManaParticleLayer_Step(&layer);
    fill(0xFF000000);
    qvideo_open_scene(g_qvideo);
    // No screen transform is set up first, because layer particles are already placed in pixels of
    // the render target.
    tslManaParticleLayer_Draw(&layer);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "mana_title_layer.png");
}

} // namespace
