#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "engine/app/random.h"
#include "engine/script/lua_test_support.h"
#include "game/core/params.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/stage.h"
#include "game/stage/stage_start.h"
#include "game/stage/world_test_support.h"

namespace {

using effects_test::FixtureTree;
using effects_test::square_pages;

class GunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = tslParams_Effect;
        tslParamsEffect& p = tslParams_Effect;
        p.MUZZLE_TIME = 4;
        p.MUZZLE_SCALING = 1.5f;
        p.CSHOT_TIME = 4;
        p.CSHOT_SCALING_START = 0.5f;
        p.CSHOT_SCALING_END = 2.0f;
        p.CMUZZLE_RADIUS_MIN = 8;
        p.CMUZZLE_RADIUS_MAX = 24;
        p.CMUZZLE_ROTATE_DEG = 6.0f;
        m_tree = std::make_unique<FixtureTree>();
        m_ls = lua_test::open_text("muzp_s = 0.5\nmuzp_c = 5\n", "effect.lua");
        g_effectLuaState = m_ls;
        qrand_init(&m_stageRand, 4242);
        g_stageRand = &m_stageRand;
    }
    void TearDown() override
    {
        g_stageRand = nullptr;
        g_stageStart = nullptr;
        g_effectLuaState = nullptr;
        lua_close(m_ls);
        m_tree.reset();
        tslParams_Effect = m_saved;
    }

    void set_chance(double a_percent)
    {
        lua_pushnumber(m_ls, a_percent);
        lua_setglobal(m_ls, "muzp_c");
    }

    tslParamsEffect m_saved;
    std::unique_ptr<FixtureTree> m_tree;
    lua_State* m_ls = nullptr;
    QRandom m_stageRand;
};

float distance(const QVec2& a_a, const QVec2& a_b)
{
    return std::hypot(a_a.x - a_b.x, a_a.y - a_b.y);
}

// The flash and the ring run out their life the same way; the ring's scale follows the life
// from the start value to the end value.
TEST_F(GunTest, FlashAndRingFadeOverTheirLife)
{
    tslCMuzzleEffect flash(-5, 1.0f, 2.0f);
    tslCChargeShotSonicEffect ring(3, 1.0f, 2.0f, 90.0f);
    EXPECT_EQ(flash.m_facing, -1);
    EXPECT_EQ(ring.m_facing, 1);
    EXPECT_FLOAT_EQ(flash.m_scale, 1.5f);
    EXPECT_FLOAT_EQ(ring.m_rotation, 3.14159f / 2.0f);
    EXPECT_EQ(flash.GetAlpha(), 255);
    const int32_t alphas[] = {191, 127, 63, 0};
    const float scales[] = {0.875f, 1.25f, 1.625f, 2.0f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        flash.Step();
        ring.Step();
        EXPECT_FALSE(flash.m_flags & TSL_CHARA_KILLED);
        EXPECT_FALSE(ring.m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(flash.GetAlpha(), alphas[i]);
        EXPECT_EQ(ring.GetAlpha(), alphas[i]);
        EXPECT_FLOAT_EQ(ring.m_scale, scales[i]);
    }
    flash.Step();
    ring.Step();
    EXPECT_TRUE(flash.m_flags & TSL_CHARA_KILLED);
    EXPECT_TRUE(ring.m_flags & TSL_CHARA_KILLED);
}

TEST_F(GunTest, ChargedGlowDrawsInTwoRaysAFrameWithinItsRadiiUnchargedNone)
{
    TestWorld world;
    for (const bool charged : {false, true}) {
        SCOPED_TRACE(charged);
        auto* glow = world.Join(new tslCChargeMuzzleEffect(-1, 100.0f, 50.0f, charged));
        world.m_manager.m_pending.clear();
        const int32_t stage_draws = m_stageRand.m_draws;
        for (int frame = 1; frame <= 3; ++frame) {
            const int32_t draws = g_qrand.m_draws;
            glow->Step();
            const size_t rays = charged ? 2u * static_cast<size_t>(frame) : 0u;
            ASSERT_EQ(world.m_manager.m_pending.size(), rays);
            EXPECT_EQ(g_qrand.m_draws - draws, charged ? 6 : 0);
            EXPECT_FLOAT_EQ(glow->m_rotation, 6.0f * static_cast<float>(frame));
        }
        for (tslCChara* chara : world.m_manager.m_pending) {
            auto* ray = dynamic_cast<tslCChargeRayEffect*>(chara);
            ASSERT_NE(ray, nullptr);
            const float r = distance(ray->m_pos, glow->m_pos);
            EXPECT_GE(r, 8.0f - 0.001f);
            EXPECT_LE(r, 24.0f + 0.001f);
            EXPECT_TRUE(ray->m_hasTarget);
            EXPECT_EQ(ray->m_targetId, glow->m_id);
            EXPECT_FLOAT_EQ(ray->m_target.x, 100.0f);
            EXPECT_FLOAT_EQ(ray->m_target.y, 50.0f);
            EXPECT_GE(ray->m_rate, 0.01f - 1e-6f);
            EXPECT_LE(ray->m_rate, 0.20f + 1e-6f);
            EXPECT_EQ(ray->m_lifeLeft, 30);
        }
        EXPECT_EQ(m_stageRand.m_draws, stage_draws);
        for (tslCChara* chara : world.m_manager.m_pending)
            chara->release();
        world.m_manager.m_pending.clear();
        glow->Kill();
        world.Step();
    }
}

// The owner's fade request: a step to take it up, then the fade over its length and the kill.
// A fade of no length kills the glow at once.
TEST_F(GunTest, FadeRequestFadesTheGlowOverItsLengthThenKillsIt)
{
    struct Case {
        int32_t length;
        std::vector<int32_t> alphas; // after each step of the fade while alive
    };
    const Case cases[] = {{4, {255, 191, 127, 63}}, {1, {255}}, {0, {}}, {-3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        tslCChargeMuzzleEffect glow(1, 0.0f, 0.0f, false);
        glow.Step();
        glow.FadeOut(c.length);
        glow.FadeOut(99); // taken once only
        glow.Step();
        if (c.length <= 0) {
            EXPECT_TRUE(glow.m_flags & TSL_CHARA_KILLED);
            continue;
        }
        EXPECT_EQ(glow.m_state, tslCChargeMuzzleEffect::kFading);
        EXPECT_EQ(glow.m_fadeLength, c.length);
        EXPECT_EQ(glow.GetAlpha(), 255);
        for (int32_t alpha : c.alphas) {
            glow.Step();
            EXPECT_FALSE(glow.m_flags & TSL_CHARA_KILLED);
            EXPECT_EQ(glow.GetAlpha(), alpha);
        }
        glow.Step();
        EXPECT_TRUE(glow.m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(glow.GetAlpha(), 0);
    }
}

TEST_F(GunTest, RayWhoseTargetIsKilledGoesOnToTheLastPointAndEndsWithinItsLife)
{
    TestWorld world;
    auto* glow = world.Join(new tslCChargeMuzzleEffect(1, 0.0f, 0.0f, false));
    auto* ray = world.Join(new tslCChargeRayEffect(100.0f, 0.0f, glow, 0.0f, 0.0f, 0.1f));
    world.Step();
    EXPECT_FLOAT_EQ(ray->m_pos.x, 90.0f);
    glow->m_pos = {0.0f, 40.0f};
    world.Step();
    EXPECT_FLOAT_EQ(ray->m_pos.x, 81.0f);
    EXPECT_FLOAT_EQ(ray->m_pos.y, 4.0f);
    glow->Kill();
    // The ray forgets the glow and keeps its last velocity for that frame; the glow itself is
    // deleted meanwhile, and the ray heads for (0, 40) until it is close or its life is over.
    int32_t ticks = 2;
    QVec2 last = ray->m_pos;
    while (world.IsActive(ray) && ticks < 100) {
        last = ray->m_pos;
        world.Step();
        ++ticks;
    }
    EXPECT_FALSE(ray->m_hasTarget);
    EXPECT_LE(ticks, 31);
    EXPECT_LT(distance(last, {0.0f, 40.0f}), 10.0f);
}

TEST_F(GunTest, RayToAFixedPointSlowsAndBrightensDownToItsEnd)
{
    tslCChargeRayEffect* ray = tslChargeRay_Create(10.0f, 0.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_FALSE(ray->m_hasTarget);
    EXPECT_EQ(ray->GetAlpha(), 2 * 255 / 3); // distance 2.0 at creation
    struct Frame {
        float distance;
        int32_t alpha;
    };
    const Frame frames[] = {{5.0f, 255}, {2.5f, 637 / 3}, {1.25f, 318 / 3}, {0.625f, 159 / 3}};
    for (const Frame& f : frames) {
        ray->Step();
        ray->Integrate();
        EXPECT_FALSE(ray->m_flags & TSL_CHARA_KILLED);
        EXPECT_FLOAT_EQ(ray->m_distance, f.distance);
        EXPECT_EQ(ray->GetAlpha(), f.alpha);
    }
    ray->Step();
    EXPECT_TRUE(ray->m_flags & TSL_CHARA_KILLED);
    ray->release();
}

// A slow ray far from its point is still on its way when its 30 frames are over: it lives
// through the 30th step and goes on the 31st.
TEST_F(GunTest, ASlowRayEndsWithItsLife)
{
    tslCChargeRayEffect* ray = tslChargeRay_Create(200.0f, 0.0f, 0.0f, 0.0f, 0.01f);
    for (int32_t step = 1; step <= 30; ++step) {
        ray->Step();
        ray->Integrate();
        ASSERT_FALSE(ray->m_flags & TSL_CHARA_KILLED) << step;
    }
    EXPECT_EQ(ray->m_lifeLeft, 0);
    EXPECT_GT(ray->m_distance, 1.0f);
    ray->Step();
    EXPECT_TRUE(ray->m_flags & TSL_CHARA_KILLED);
    ray->release();
}

TEST_F(GunTest, RisingParticlesFadeOverARandomTimeFromTheGlobalGenerator)
{
    struct Case {
        const char* name;
        int32_t span, base;
        float vy0, vy1, alpha, scale;
    };
    const Case cases[]
        = {{"recovery", 61, 60, -6.0f, -2.0f, 255.0f, 0.4f}, {"powder", 31, 30, -3.0f, -1.0f, 180.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qrand_init(&g_qrand, 31);
        QRandom expected = g_qrand;
        const int32_t frames = qrand_int(&expected, c.span) + c.base;
        const float vy = c.vy0 + (c.vy1 - c.vy0) * static_cast<float>(qrand_next(&expected) * (1.0 / 2147483648.0));
        const int32_t stage_draws = m_stageRand.m_draws;
        tslCRecoveryParticleEffect* particle = std::string(c.name) == "powder"
                                                   ? tslMuzzlePowder_Create(3.0f, 4.0f)
                                                   : new tslCRecoveryParticleEffect(3.0f, 4.0f);
        EXPECT_EQ(m_stageRand.m_draws, stage_draws);
        EXPECT_EQ(g_qrand.m_draws, expected.m_draws);
        EXPECT_FLOAT_EQ(particle->m_vel.y, vy);
        EXPECT_FLOAT_EQ(particle->m_alpha.m_current, c.alpha);
        if (auto* powder = dynamic_cast<tslCMuzzlePowderEffect*>(particle)) {
            EXPECT_FLOAT_EQ(powder->m_scale, c.scale);
        }
        int32_t steps = 0;
        while (!(particle->m_flags & TSL_CHARA_KILLED) && steps < 1000) {
            particle->Step();
            ++steps;
        }
        // The run's frames, the step that lands on 0 and the step that finds the run over.
        EXPECT_EQ(steps, frames + 2);
        EXPECT_FLOAT_EQ(particle->m_alpha.m_current, 0.0f);
        particle->release();
    }
}

TEST_F(GunTest, PowderChanceDrawsFromTheStageGenerator)
{
    struct Case {
        double percent;
        int32_t min, max;
    };
    const Case cases[] = {{5.0, 30, 70}, {0.0, 0, 0}, {100.0, 1000, 1000}, {150.0, 1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        set_chance(c.percent);
        qrand_init(&m_stageRand, 2024);
        QRandom expected = m_stageRand;
        const int32_t chance = static_cast<int32_t>(c.percent * 10.0);
        int32_t want = 0;
        for (int i = 0; i < 1000; ++i)
            if (qrand_int(&expected, 1000) < chance) {
                ++want;
                qrand_int(&expected, 7);
            }
        const int32_t global_draws = g_qrand.m_draws;
        int32_t got = 0;
        for (int i = 0; i < 1000; ++i) {
            tslCMuzzlePowderEffect* powder = tslMuzzlePowder_SpawnRandom(50.0f, 60.0f);
            if (!powder)
                continue;
            ++got;
            EXPECT_GE(powder->m_pos.x, 47.0f);
            EXPECT_LE(powder->m_pos.x, 53.0f);
            EXPECT_FLOAT_EQ(powder->m_pos.y, 60.0f);
            powder->release();
        }
        EXPECT_EQ(got, want);
        EXPECT_GE(got, c.min);
        EXPECT_LE(got, c.max);
        EXPECT_EQ(m_stageRand.m_draws, expected.m_draws);
        // The global generator serves only the grains made: their time and their speed.
        EXPECT_EQ(g_qrand.m_draws - global_draws, 2 * got);
    }

    // While the stage-start presentation runs nothing is made and nothing is drawn.
    set_chance(100.0);
    tslCStageStart start;
    start.m_running = true;
    g_stageStart = &start;
    const int32_t draws = m_stageRand.m_draws;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tslMuzzlePowder_SpawnRandom(0.0f, 0.0f), nullptr);
    EXPECT_EQ(m_stageRand.m_draws, draws);
    start.m_running = false;
    tslCMuzzlePowderEffect* powder = tslMuzzlePowder_SpawnRandom(0.0f, 0.0f);
    EXPECT_NE(powder, nullptr);
    qref_release(powder);
}

} // namespace
