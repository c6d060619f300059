#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

using effects_test::FixtureTree;
using effects_test::square_pages;

class DustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = tslParams_Effect;
        tslParams_Effect.TOUCHDOWN_TIME = 7;
        tslParams_Effect.TOUCHDOWN_ALPHA = 160;
        tslParams_Effect.TOUCHDOWN_SCALING = 1.0f;
        tslParams_Effect.TOUCHDOWN_VY = -0.5f;
        tslParams_Effect.CSHOT_CLOUD_BACK_X = -12;
        tslParams_Effect.CSHOT_CLOUD_BACK_SCALING = 1.25f;
        tslParams_Effect.CSHOT_CLOUD_FRONT_X = 8;
        tslParams_Effect.CSHOT_CLOUD_FRONT_SCALING = 0.75f;
        // The shared animations the puffs play; tests may write their own before the first use.
        m_tree = std::make_unique<FixtureTree>();
        for (int32_t id : {1, 5, 7, 24, 25})
            m_tree->add_shared(id, square_pages({1}, 4, 0x808080));
    }
    void TearDown() override
    {
        m_tree.reset();
        tslParams_Effect = m_saved;
    }

    tslParamsEffect m_saved;
    std::unique_ptr<FixtureTree> m_tree;
};

// Ticks of the world step until the effect has left the world.
int32_t ticks_alive(TestWorld& a_world, tslCChara* a_chara)
{
    int32_t ticks = 0;
    while (a_world.IsActive(a_chara) && ticks < 1000) {
        a_world.Step();
        ++ticks;
    }
    return ticks;
}

TEST_F(DustTest, PuffsLiveOnePassOfTheirAnimationTheLandingDustItsTime)
{
    m_tree->add_shared(1, square_pages({2, 3, 1}, 4, 0x808080));
    m_tree->add_shared(25, square_pages({1, 4}, 4, 0x808080));
    m_tree->add_shared(24, square_pages({3}, 4, 0x808080));
    m_tree->add_shared(7, square_pages({1, 1}, 4, 0x808080)); // far shorter than its life: it loops

    struct Case {
        const char* name;
        std::function<tslCChara*()> make;
        int32_t ticks;
    };
    const Case cases[] = {
        {"ring dust", [] { return tslRingDust_Create(10, 20); }, 6},
        {"back cloud", [] { return tslShotBackCloud_Create(10, 20, 1); }, 5},
        {"front cloud", [] { return tslShotFrontCloud_Create(10, 20, -1); }, 3},
        // Seven frames of life, and the step that finds it over.
        {"landing dust", [] { return tslTouchDownDust_Create(10, 20); }, 7 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        tslCChara* effect = world.Join(c.make());
        EXPECT_EQ(effect->m_type, 36);
        EXPECT_EQ(effect->m_collGroup, 7);
        EXPECT_EQ(effect->m_updateGroup, 1);
        EXPECT_EQ(effect->m_drawLayer, 21);
        EXPECT_TRUE(effect->m_flags & TSL_CHARA_MAP_BOUND);
        EXPECT_EQ(ticks_alive(world, effect), c.ticks);
    }
}

TEST_F(DustTest, LandingDustDriftsAndFadesWhileItsAnimationLoops)
{
    m_tree->add_shared(7, square_pages({1, 1}, 4, 0x808080));
    TestWorld world;
    CTouchDownDustEffect* dust = world.Join(tslTouchDownDust_Create(50, 100));
    EXPECT_EQ(dust->GetAlpha(), 160);
    std::set<int32_t> frames;
    for (int32_t tick = 1; tick <= 7; ++tick) {
        world.Step();
        frames.insert(dust->m_player->m_frame);
        EXPECT_FLOAT_EQ(dust->m_pos.y, 100.0f - 0.5f * static_cast<float>(tick)) << tick;
        EXPECT_EQ(dust->GetAlpha(), (7 - tick) * 160 / 7) << tick;
    }
    EXPECT_EQ(frames, (std::set<int32_t>{0, 1}));
    EXPECT_FLOAT_EQ(dust->m_pos.x, 50.0f);
}

TEST_F(DustTest, GroundCreatorsStandOnTheGroundBelowAndAtZeroOverAPit)
{
    TestWorld world({{0, 300, 400, 300}});
    tslCChara shooter;
    shooter.m_pos = {100.0f, 250.0f};
    shooter.m_facing = -1;

    struct Case {
        const char* name;
        std::function<tslCChara*()> make;
        float x, y;
        int32_t facing;
    };
    const Case cases[] = {
        {"ring", [] { return tslRingDust_CreateAtGround(100, 50); }, 100, 300, 1},
        {"ring over a pit", [] { return tslRingDust_CreateAtGround(600, 50); }, 600, 0, 1},
        {"back cloud, no offset", [] { return tslShotBackCloud_CreateAtGround(100, 50, -1, 0); }, 100, 300, -1},
        {"back cloud, offset", [] { return tslShotBackCloud_CreateAtGround(100, 50, -1, 1); }, 112, 300, -1},
        {"front cloud", [] { return tslShotCloud_CreateAtGroundXY(100, 50, 1); }, 108, 300, 1},
        {"front cloud at a character", [&] { return tslShotCloud_CreateAtGround(&shooter, 120); }, 112, 300, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tslCChara* effect = c.make();
        EXPECT_FLOAT_EQ(effect->m_pos.x, c.x);
        EXPECT_FLOAT_EQ(effect->m_pos.y, c.y);
        EXPECT_EQ(effect->m_facing, c.facing);
        effect->release();
    }
}

// The back cloud moves by its offset only when asked; the front cloud always, by the facing
// argument itself, while the facing kept is its sign.
TEST_F(DustTest, CloudsStandByTheirOffsetTimesTheFacingArgument)
{
    struct Case {
        const char* name;
        tslCChara* effect;
        float x;
        int32_t facing;
    };
    tslCChara shooter;
    shooter.m_pos = {40.0f, 7.0f};
    shooter.m_facing = -1;
    const Case cases[] = {
        {"back, plain", tslShotBackCloud_Create(100, 7, 2), 100 - 24, 1},
        {"back, at a character", tslShotBackCloud_CreateAtChara(&shooter), 40 + 12, -1},
        {"front, facing -1", tslShotFrontCloud_Create(100, 7, -1), 92, -1},
        {"front, facing 0", tslShotFrontCloud_Create(100, 7, 0), 100, 0},
        {"front, facing 2", tslShotFrontCloud_Create(100, 7, 2), 116, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.effect->m_pos.x, c.x);
        EXPECT_FLOAT_EQ(c.effect->m_pos.y, 7.0f);
        EXPECT_EQ(c.effect->m_facing, c.facing);
        c.effect->release();
    }
}

TEST_F(DustTest, LandingBurstShakesFlashesRaisesEightDustsAndPlaysOnce)
{
    TestWorld world;
    tslSoundManager sound;
    sound.m_disabled = false;
    g_sound = &sound;
    qrand_init(&g_qrand, 77);
    QRandom expected = g_qrand;

    tslEffect_SpawnDamageLandingBurst(200.0f, 100.0f);

    const tslCCamera& camera = world.m_stage.m_camera;
    EXPECT_EQ(camera.shakeFrames, 15);
    EXPECT_EQ(camera.shakeTotal, 15);
    EXPECT_EQ(camera.shakeWidth, 4);
    EXPECT_EQ(camera.shakeHeight, 4);

    const std::vector<tslCChara*>& queued = world.m_manager.m_pending;
    ASSERT_EQ(queued.size(), 9u);
    auto* flash = dynamic_cast<tslCEff2*>(queued[0]);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->m_life, 15);
    EXPECT_EQ(flash->GetAlpha(), 255);
    EXPECT_EQ(flash->m_animId, 5);
    EXPECT_TRUE(flash->m_animates);
    EXPECT_FLOAT_EQ(flash->m_scaleX, 1.0f);
    EXPECT_FLOAT_EQ(flash->m_scaleY, 0.3f);
    EXPECT_FLOAT_EQ(flash->m_scale.m_current, 1.0f);
    EXPECT_FLOAT_EQ(flash->m_pos.x, 200.0f);
    EXPECT_FLOAT_EQ(flash->m_pos.y, 100.0f);
    for (size_t i = 1; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        auto* dust = dynamic_cast<CTouchDownDustEffect*>(queued[i]);
        ASSERT_NE(dust, nullptr);
        const int32_t dy = qrand_int(&expected, 33) - 32;
        const int32_t dx = qrand_int(&expected, 65) - 32;
        EXPECT_FLOAT_EQ(dust->m_pos.x, 200.0f + static_cast<float>(dx));
        EXPECT_FLOAT_EQ(dust->m_pos.y, 100.0f + static_cast<float>(dy));
        EXPECT_GE(dust->m_pos.x, 168.0f);
        EXPECT_LE(dust->m_pos.x, 232.0f);
        EXPECT_GE(dust->m_pos.y, 68.0f);
        EXPECT_LE(dust->m_pos.y, 100.0f);
    }
    EXPECT_EQ(g_qrand.m_draws, expected.m_draws);
    EXPECT_EQ(sound.m_queue, (std::set<std::string>{"@nao_down"}));

    // Called again while the camera still shakes, the shake starts over.
    world.m_stage.m_camera.shakeFrames = 6;
    tslEffect_SpawnDamageLandingBurst(200.0f, 100.0f);
    EXPECT_EQ(camera.shakeFrames, 15);
    EXPECT_EQ(queued.size(), 18u);
    g_sound = nullptr;
}

} // namespace
