/*
 * Checks the short-lived effects by stepping them and comparing opacity, scale, position and
 * lifetime with values worked out by hand. Most tests build on a fixture that loads small effect
 * files and sets round parameters, then put effects into a TestWorld and step it. A table of cases
 * runs the different effect classes through one loop, with small probe functions reading the
 * members that differ. Other tests cover the hold of the world, sparks against a floor line, the
 * spark count from the shot table, and creation without a world. Effects that never join a world
 * are released by the test itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/effects_test_support.h"
#include "game/hud/gauge_rings.h"
#include "game/player/shot.h"
#include "game/stage/world_test_support.h"

namespace {

// Steps the effect by hand, without a world. Three frames fade 255 to 170, 85 and 0, and the
// fourth step kills it.
TEST(Eff2, RunsItsLifeWithLinearScaleAndAlpha)
{
    struct Case {
        int32_t frames;
        std::vector<int32_t> alphas; // after each Step while alive
    };
    for (const Case& c : {Case{0, {}}, Case{3, {170, 85, 0}}}) {
        SCOPED_TRACE(c.frames);
        tslCEff2* e = tslEff2_Create(c.frames, 255, 5.0f, 6.0f, 0, 0.4f, 1.0f, 1.5f, 0.5f, 6, -1);
        EXPECT_EQ(e->m_type, 36);
        EXPECT_EQ(e->m_collGroup, 7);
        EXPECT_EQ(e->m_updateGroup, 1);
        EXPECT_EQ(e->m_drawLayer, 21);
        EXPECT_TRUE(e->m_flags & TSL_CHARA_MAP_BOUND);
        // With no frames to run, alpha and scale stand at their end values from the start, here 0
        // and 1.0.
        EXPECT_EQ(e->GetAlpha(), c.frames < 1 ? 0 : 255);
        EXPECT_FLOAT_EQ(e->m_scale.m_current, c.frames < 1 ? 1.0f : 0.4f);
        for (int32_t alpha : c.alphas) {
            e->Step();
            EXPECT_FALSE(e->m_flags & TSL_CHARA_KILLED);
            EXPECT_EQ(e->GetAlpha(), alpha);
        }
        // One step past the listed alphas; for a life of 0 this is the very first step.
        e->Step();
        EXPECT_TRUE(e->m_flags & TSL_CHARA_KILLED);
        // The effect was never queued, so the test still holds it and has to let it go.
        e->release();
    }
}

// A world with the effect files and parameters; the tests step it tick by tick.
class EffectWorld : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        // The base has to run first: it saves tslParams_Effect before the values below overwrite
        // it, and its TearDown puts them back.
        EffectScene::SetUp();
        tslParamsEffect& p = tslParams_Effect;
        p.DAM_TIME = 10;
        p.DAM_SCALING_START = 2.0f;
        p.DAM_SCALING_END = 0.0f;
        p.DAM_SCALING_X = 1.0f;
        p.DAM_SCALING_Y = 1.0f;
        p.DEAD_PAGE = 0;
        p.DEAD_TIME = 4;
        p.DEAD_SCALING = 1.0f;
        p.DEAD_SCALING_ADD = 0.25f;
        p.HITEFF_TIME = 6;
        p.HITEFF_SCALING_START = 0.5f;
        p.HITEFF_SCALING_END = 2.0f;
        p.ITEMGET_TIME = 5;
        p.ITEMGET_SCALING_START = 1.0f;
        p.ITEMGET_SCALING_END = 3.5f;
        p.SHOTSPARK_TIME = 200;
        // No bounces and no gravity by default, so sparks fly straight; the bounce test switches
        // both on as it goes.
        p.SHOTSPARK_BOUNCE = 0;
        p.SHOTSPARK_GRAV = 0.0f;
        p.SHOTSPARK_SCALING = 1.0f;
    }
    void TearDown() override
    {
        // Some tests leave their shot table in the global. It is dropped and cleared here so that
        // the next test starts without one.
        qref_release(g_shotTable);
        g_shotTable = nullptr;
        EffectScene::TearDown();
    }
};

// What a test reads of an effect after a tick: its opacity and its scale.
struct Probe {
    // The getters take the base class, so one table of cases can hold effects whose scale lives in
    // different members.
    std::function<int32_t(tslCChara*)> alpha;
    std::function<float(tslCChara*)> scale;
};

// Builds the probe from a pointer to the scale member. The cast is unchecked, so T has to be the
// class that the case really creates.
template <class T>
Probe probe_of(float T::*a_scale)
{
    return {[](tslCChara* c) { return c->GetAlpha(); },
            [a_scale](tslCChara* c) { return static_cast<T*>(c)->*a_scale; }};
}

// This class keeps its scale in an interpolator, so the current value is read instead of a plain
// float member.
Probe eff2_probe()
{
    return {[](tslCChara* c) { return c->GetAlpha(); },
            [](tslCChara* c) { return static_cast<tslCEff2*>(c)->m_scale.m_current; }};
}

// The boss effect has an inner and an outer part with their own alpha and scale, so it appears in
// the table twice and a_inner picks the part.
Probe boss_probe(bool a_inner)
{
    return {[a_inner](tslCChara* c) {
                auto* b = static_cast<CBossDeadEffect*>(c);
                return a_inner ? b->m_innerAlpha : b->m_outerAlpha;
            },
            [a_inner](tslCChara* c) {
                auto* b = static_cast<CBossDeadEffect*>(c);
                return a_inner ? b->m_innerScale : b->m_outerScale;
            }};
}

// Queues an effect that queues itself again would count twice: take the one it queued.
tslCChara* queued_boss(TestWorld& a_world)
{
    CBossDeadEffect* boss = CBossDeadEffect_Create(0, 0);
    // The effect only waits in the manager after queuing; flushing makes it active before the
    // first tick, as the test asserts.
    a_world.m_manager.FlushPending();
    return boss;
}

// Each case makes one effect in a new world, steps it until it is gone, and compares the listed
// ticks along the way. The number of ticks survived must match exactly.
TEST_F(EffectWorld, LivesAlphasAndScalesFrameByFrame)
{
    struct Expect {
        int32_t tick; // after the tick-th world step
        int32_t alpha;
        float scale;
    };
    struct Case {
        const char* name;
        std::function<tslCChara*(TestWorld&, tslCChara*)> make; // queued and flushed by the case
        Probe probe;
        int32_t frames_drawn; // ticks after which it is still alive; removed at the next
        std::vector<Expect> expect;
    };
    // Wraps a creator that does not queue its effect, so that the world takes it in. The boss
    // cases do without this because their creator queues the effect itself.
    auto joined = [](auto a_make) {
        return [a_make](TestWorld& a_world, tslCChara* a_chara) { return a_world.Join(a_make(a_chara)); };
    };
    // The values follow from the fixture's parameters. For the fade of 15 frames, tick 1 leaves
    // 255 x 14 / 15 = 238 and a scale of 0.5 + 1.5 / 15 = 0.6. Half-way values differ by class:
    // the hit flash cuts 127.5 down to 127, while the interpolated effects are expected at 128.
    const std::vector<Case> cases = {
        {"eff2 n=0",
         joined([](tslCChara*) { return tslEff2_Create(0, 200, 0, 0, 40, 3.0f, 2.0f, 1, 1, 6, -1); }),
         eff2_probe(),
         0,
         {}},
        {"fade",
         joined([](tslCChara*) { return tslEff2_CreateFade(0, 0, 0.5f, 2.0f, 1, 1); }),
         eff2_probe(),
         15,
         {{1, 238, 0.6f}, {5, 170, 1.0f}, {14, 17, 1.9f}, {15, 0, 2.0f}}},
        {"at chara",
         joined([](tslCChara* c) { return tslEff2_CreateAtChara(c); }),
         eff2_probe(),
         12,
         {{6, 128, 0.5f}, {12, 0, 1.0f}}},
        {"on chara",
         joined([](tslCChara*) { return tslEff2_CreateOnChara(0, 0); }),
         eff2_probe(),
         20,
         {{10, 128, 0.7f}}},
        {"gauge ring",
         joined([](tslCChara*) { return tslGaugeRing_CreateEffect(0, 0); }),
         eff2_probe(),
         8,
         {{4, 128, 1.0f}}},
        {"damage",
         joined([](tslCChara*) { return tslDamageEffect_Create(0, 0); }),
         probe_of(&tslCDamageEffect::m_scale),
         10,
         {{1, 255, 1.8f}, {2, 255, 1.6f}, {9, 255, 0.2f}, {10, 255, 0.0f}}},
        {"dead",
         joined([](tslCChara*) { return tslDeadEffect_Create(0, 0, 0, 0); }),
         probe_of(&tslCDeadEffect::m_scale),
         4,
         {{1, 191, 1.25f}, {4, 0, 2.0f}}},
        {"hit",
         joined([](tslCChara*) { return new CHitEffect(0, 0); }),
         probe_of(&CHitEffect::m_scale),
         6,
         {{3, 127, 1.25f}}},
        {"hit short",
         joined([](tslCChara*) { return tslHitEffect_CreateShort(0, 0); }),
         probe_of(&CHitEffect::m_scale),
         2,
         {{1, 127, 1.25f}, {2, 0, 2.0f}}},
        {"item get",
         joined([](tslCChara* c) { return tslItemGetEffect_Create(c); }),
         probe_of(&CItemGetEffect::m_scale),
         5,
         {{1, 204, 1.5f}, {5, 0, 3.5f}}},
        {"boss inner",
         [](TestWorld& w, tslCChara*) { return queued_boss(w); },
         boss_probe(true),
         40,
         {{1, 180, 0.5f}, {21, 100, 1.5f}, {40, 23, 0.5785f}}},
        {"boss outer",
         [](TestWorld& w, tslCChara*) { return queued_boss(w); },
         boss_probe(false),
         40,
         {{1, 255, 0.5f}, {21, 127, 3.5f}, {40, 6, 6.35f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        Held<TestChara> chara; // where the effects made at a character stand
        chara->m_pos = {40.0f, 50.0f};
        tslCChara* effect = c.make(world, chara.p);
        ASSERT_TRUE(world.IsActive(effect));
        // An extra reference keeps the object valid after the world drops it, so the pointer can
        // still be looked up; the release at the end of the loop matches it.
        effect->addref();
        int32_t drawn = 0;
        size_t next = 0;
        // The longest case lives 40 ticks, so 60 is enough, and an effect that never ends fails
        // the count below instead of looping forever.
        for (int32_t tick = 1; tick <= 60; ++tick) {
            world.Step();
            if (!world.IsActive(effect))
                break;
            ++drawn;
            // Only the next expected row is looked at, so the rows of a case must stand in rising
            // tick order.
            if (next < c.expect.size() && c.expect[next].tick == tick) {
                EXPECT_EQ(c.probe.alpha(effect), c.expect[next].alpha) << tick;
                EXPECT_NEAR(c.probe.scale(effect), c.expect[next].scale, 1e-3f) << tick;
                ++next;
            }
        }
        EXPECT_EQ(drawn, c.frames_drawn);
        // Catches rows that were never reached, which would otherwise go by without a comparison.
        EXPECT_EQ(next, c.expect.size());
        effect->release();
    }
}

TEST_F(EffectWorld, SelectionChoosesPagesOrLayersAndStartFramesCountBack)
{
    struct Case {
        int32_t selection;
        int32_t start;
        int32_t frames; // of the player
        int32_t frame;  // where it starts
    };
    // Shared animation 5 has three pages of two layers.
    for (const Case& c : {Case{-1, 0, 3, 0}, Case{-1, -1, 3, 2}, Case{0, 0, 2, 0}, Case{0, -1, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.selection) + " " + std::to_string(c.start));
        tslCEff2* e = tslEff2_Create(5, 255, 0, 0, 0, 1, 1, 1, 1, 5, c.selection);
        e->SetStartFrame(c.start);
        EXPECT_EQ(e->Player()->getframecount(), c.frames);
        EXPECT_EQ(e->Player()->m_frame, c.frame);
        e->release();
    }
    // The fade plays from the second page on, one page a tick (one-tick delays).
    tslCEff2* fade = tslEff2_CreateFade(0, 0, 1, 1, 1, 1);
    EXPECT_EQ(fade->Player()->m_frame, 1);
    fade->Step();
    EXPECT_EQ(fade->Player()->m_frame, 2);
    fade->release();
    // Not animated, the frame stays.
    tslCEff2* still = tslEff2_Create(5, 255, 0, 0, 0, 1, 1, 1, 1, 5, -1);
    still->Step();
    EXPECT_EQ(still->Player()->m_frame, 0);
    still->release();
}

// While the world is held the stage runs only the rest of its tick (update group 5).
TEST_F(EffectWorld, WorldEffectsFreezeUnderAHoldWhileHudEffectsRun)
{
    TestWorld world;
    tslCEff2* held = world.Join(tslEff2_CreateFade(0, 0, 1, 1, 1, 1));
    tslCEff2* hud = world.Join(tslEff2_CreateOnChara(0, 0));
    // Built directly, because CBossDeadEffect_Create would queue it and Join would then add it a
    // second time.
    CBossDeadEffect* boss = world.Join(new CBossDeadEffect(0, 0));
    world.Step();
    // Taken after one normal step, so the values compared under the hold come from effects already
    // running.
    const int32_t alpha = held->GetAlpha();
    const int32_t frame = held->Player()->m_frame;
    const int32_t hud_alpha = hud->GetAlpha();
    for (int i = 0; i < 3; ++i)
        tslStage_Tick(nullptr);
    EXPECT_EQ(held->GetAlpha(), alpha);
    EXPECT_EQ(held->Player()->m_frame, frame);
    // The three held ticks must not count for the boss either; the next world step takes it to 1.
    EXPECT_EQ(boss->m_frame, 0);
    // This effect updates in the group that still runs during a hold, so it keeps fading.
    EXPECT_LT(hud->GetAlpha(), hud_alpha);
    world.Step();
    EXPECT_LT(held->GetAlpha(), alpha);
    EXPECT_EQ(boss->m_frame, 1);
}

// The rings of the HUD live in screen space with the HUD.
TEST_F(EffectWorld, HudRingsReadTheirSettings)
{
    // The ring grows from 0.5 to 1.5, while the download ring below shrinks from 1.5 to 0.5 as its
    // alpha goes from 200 to 20.
    tslCEff2* ring = tslGaugeRing_CreateEffect(100, 50);
    EXPECT_EQ(ring->m_life, 8);
    EXPECT_FLOAT_EQ(ring->m_scale.m_current, 0.5f);
    EXPECT_FLOAT_EQ(ring->m_scale.m_target, 1.5f);
    EXPECT_EQ(ring->m_pos.x, 100.0f);
    tslCEff2* download = tslGaugeRing_CreateDownloadingEffect(3.5f, 4.5f);
    EXPECT_EQ(download->m_life, 6);
    EXPECT_EQ(download->GetAlpha(), 200);
    EXPECT_EQ(download->m_alpha.m_target, 20);
    EXPECT_FLOAT_EQ(download->m_scale.m_current, 1.5f);
    EXPECT_FLOAT_EQ(download->m_scale.m_target, 0.5f);
    // Neither ring was queued, so the loop releases them after checking the settings they share.
    for (tslCEff2* e : {ring, download}) {
        EXPECT_TRUE(e->m_flags & TSL_CHARA_SCREEN_SPACE);
        EXPECT_EQ(e->m_updateGroup, 5);
        EXPECT_EQ(e->m_drawLayer, 30);
        EXPECT_EQ(e->m_animId, 6);
        EXPECT_EQ(e->m_selection, -1);
        e->release();
    }
}

// Sparks over a floor line at y = 100.
TEST_F(EffectWorld, SparksFallBounceOnceAndThenPassThrough)
{
    TestWorld world({{0, 100, 640, 100}});
    // Angle 90 is straight down: 2 pixels a tick without gravity.
    CSpark* down = world.Join(tslSpark_Create(50, 20, 90, 2));
    for (int i = 1; i <= 3; ++i) {
        world.Step();
        EXPECT_NEAR(down->m_pos.y, 20.0f + 2.0f * static_cast<float>(i), 1e-4f);
        // The angle is converted with a rounded pi, so the cosine of 90 degrees is not quite 0 and
        // x needs a small tolerance.
        EXPECT_NEAR(down->m_pos.x, 50.0f, 1e-3f);
    }
    // Without bounces it passes the floor.
    tslParams_Effect.SHOTSPARK_GRAV = 0.25f;
    // A spark copies gravity and bounce count when it is made, so the order of these lines
    // matters: this one gets the new gravity but still has 0 bounces, and the spark above keeps
    // falling without gravity.
    CSpark* through = world.Join(tslSpark_CreateWithVelocity(200, 90, 1, 2));
    // One bounce: back up with the same horizontal speed, then down through the floor.
    tslParams_Effect.SHOTSPARK_BOUNCE = 1;
    CSpark* bouncer = world.Join(tslSpark_CreateWithVelocity(300, 90, 1, 2));
    bool bounced = false;
    float lowest_before = 0.0f;
    // The life of 200 ticks outlasts every step of this test, so the world still holds the sparks
    // when they are read after the loop.
    for (int i = 0; i < 60; ++i) {
        // Saved before the step, since the bounce turns the sign around within it.
        const float vy = bouncer->m_vel.y;
        world.Step();
        // The bounce count drops to 0 in the very step that hits the floor, which marks the moment
        // to compare the velocities.
        if (!bounced && bouncer->m_bouncesLeft == 0) {
            bounced = true;
            EXPECT_GT(vy, 0.0f);
            EXPECT_LT(bouncer->m_vel.y, 0.0f);
            EXPECT_NEAR(bouncer->m_vel.x, 1.0f, 1e-4f);
            EXPECT_LT(bouncer->m_pos.y, 100.0f);
        }
        if (!bounced)
            lowest_before = bouncer->m_pos.y;
    }
    EXPECT_TRUE(bounced);
    EXPECT_LE(lowest_before, 100.0f);
    // Well below the floor at 100: after its one bounce the spark no longer tests the map.
    EXPECT_GT(bouncer->m_pos.y, 150.0f);
    EXPECT_GT(through->m_pos.y, 150.0f);
    EXPECT_EQ(through->m_bouncesLeft, 0);
}

TEST_F(EffectWorld, RandomSparksAndHitSparksQueueThemselves)
{
    TestWorld world;
    // Counts sparks for 0 and flashes for any other value. Pending characters are flushed first,
    // because new effects are not in the active list until then.
    auto count = [&](int32_t a_type_check) {
        world.m_manager.FlushPending();
        int32_t sparks = 0;
        int32_t flashes = 0;
        for (tslCChara* c : world.m_manager.m_active) {
            sparks += dynamic_cast<CSpark*>(c) != nullptr;
            flashes += dynamic_cast<CHitEffect*>(c) != nullptr;
        }
        return a_type_check ? flashes : sparks;
    };
    // A count of 0 or less never enters the spawning loop.
    tslSpark_SpawnRandom(0, 0, 0);
    tslSpark_SpawnRandom(-3, 0, 0);
    EXPECT_EQ(count(0), 0);
    tslSpark_SpawnRandom(4, 10, 20);
    EXPECT_EQ(count(0), 4);
    for (tslCChara* c : world.m_manager.m_active) {
        // Speeds are whole multiples of 0.2, from 1 to 10 of them, so the length of the velocity
        // divided by 0.2 must be close to a whole number. The bounds leave room for rounding.
        const float speed = std::hypot(c->m_vel.x, c->m_vel.y);
        const float steps = speed / 0.2f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f);
        EXPECT_GE(speed, 0.199f);
        EXPECT_LE(speed, 2.001f);
        c->Kill();
    }
    // Kill only marks the sparks; this step removes them, so the counts below start from none.
    world.Step();

    tslHitRecord hit;
    hit.hitPoint = {7.0f, 8.0f};
    // No shot table: the flash only.
    tslHitSpark_Spawn(&hit);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(count(0), 0);
    // A table without the key: reported, the flash only.
    g_shotTable = QLua::create(lua_test::open_text("Other = 1"), "shot.lua");
    lua_test::ReportWatch reports;
    tslHitSpark_Spawn(&hit);
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last(), "qis10: [shot.lua] 'AttackNumSparks'\n");
    // The flashes add up, since the world is not stepped between the hits: one, two, then three.
    EXPECT_EQ(count(1), 2);
    EXPECT_EQ(count(0), 0);
    // The global is a plain pointer, so the old table is released before the new one replaces it.
    // The last table is left to TearDown.
    qref_release(g_shotTable);
    g_shotTable = QLua::create(lua_test::open_text("AttackNumSparks = 3"), "shot.lua");
    tslHitSpark_Spawn(&hit);
    EXPECT_EQ(count(1), 3);
    EXPECT_EQ(count(0), 3);
    for (tslCChara* c : world.m_manager.m_active)
        EXPECT_EQ(c->m_pos.x, 7.0f);
}

// A spark count of the shot table beyond any burst is reported and held to the limit.
TEST_F(EffectWorld, HitSparksAreHeldToTheirLimit)
{
    // The limit itself passes without a report, one more is cut to 1000 and reported, and so is
    // the largest 32-bit value.
    const struct {
        const char* value;
        size_t sparks;
        const char* report; // none when the count is within the limit
    } cases[] = {
        {"1000", 1000, nullptr},
        {"1001", 1000, "[shot.lua] 'AttackNumSparks' 1001 is above the limit 1000; 1000 is used\n"},
        {"2147483647", 1000, "[shot.lua] 'AttackNumSparks' 2147483647 is above the limit 1000; 1000 is used\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TestWorld world;
        g_shotTable = QLua::create(lua_test::open_text(std::string("AttackNumSparks = ") + c.value), "shot.lua");
        tslHitRecord hit;
        // Made anew for each case, after the table is loaded and before the hit, so that it sees
        // the reports of this spawn.
        lua_test::ReportWatch reports;
        tslHitSpark_Spawn(&hit);
        // The sparks are made by now, so the table can go; clearing the pointer also keeps
        // TearDown from releasing it again.
        qref_release(g_shotTable);
        g_shotTable = nullptr;
        world.m_manager.FlushPending();
        size_t sparks = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            sparks += dynamic_cast<CSpark*>(chara) != nullptr;
        EXPECT_EQ(sparks, c.sparks);
        EXPECT_EQ(reports.count(), c.report ? 1 : 0);
        if (c.report) {
            EXPECT_EQ(reports.last(), c.report);
        }
    }
}

// Without a world the self-queuing creators release what they made and hand out nothing.
TEST_F(EffectWorld, SelfQueuingCreatorsWithoutAWorldLeakNothing)
{
    // No TestWorld exists here, so tslEffect_Queue finds no manager, releases the effect and
    // returns false, which the creators turn into null.
    EXPECT_EQ(tslHitEffect_Create(1, 2), nullptr);
    EXPECT_EQ(CBossDeadEffect_Create(1, 2), nullptr);
    // Nothing is returned to compare; the call takes three sparks through the same release.
    tslSpark_SpawnRandom(3, 0, 0);
}

} // namespace
