// The flying item light and its powder: the flight from the item's place on the screen to the
// weapon badge, the one grant at arrival, the fade, the powder trail along the last move, and a
// frame of the light with its powder against its golden image.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/script/lua_test_support.h"
#include "game/hud/effects_test_support.h"
#include "game/hud/flying_item_light.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

class FlyingItemLight : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        EffectScene::SetUp();
        write({{effects_test::shared_file(8), effects_test::glow_anim({0xFF8040, 0xFFE080}, 32), false},
               {"gauge.luabin",
                datakit::text_bytes("dlr_s0 = 0.5\ndlr_s1 = 1.5\ndlr_t = 8\n"
                                    "flying_item_light_powder_scale = 0.5\nflying_item_light_scale = 1.5\n"),
                false}});
        m_savedLayout = g_gaugeLayout;
        tslGaugeLayout& g = g_gaugeLayout;
        g.ItemLight_RotRad = 0.1f;
        g.ItemLight_MoveTime = 20;
        g.ItemLight_FadeOutTime = 10;
        g.ItemLight_MoveX = 30;
        g.ItemLight_DestX = 60;
        g.ItemLight_DestY = 50;
        qrand_init(&g_qrand, 77);
        m_grant.weapon = 3;
        m_grant.icon = 5;
        m_grant.download = 120;
        m_grant.duration = 600;
        m_grant.itemId = 12;
    }
    void TearDown() override
    {
        g_gaugeLayout = m_savedLayout;
        EffectScene::TearDown();
    }

    // The powder grains in the world, joined or waiting to join.
    static int32_t count_powder(TestWorld& a_world)
    {
        int32_t n = 0;
        for (tslCChara* c : a_world.m_manager.m_active)
            if (dynamic_cast<tslCPowder*>(c))
                ++n;
        for (tslCChara* c : a_world.m_manager.m_pending)
            if (dynamic_cast<tslCPowder*>(c))
                ++n;
        return n;
    }

    tslGaugeLayout m_savedLayout;
    tslItemGrantInfo m_grant;
};

TEST_F(FlyingItemLight, StartsAtTheItemsScreenPlaceAndReadsItsScales)
{
    TestWorld world;
    world.m_stage.SetCamera(1000.7f, 300.2f); // view corner (680, 60), truncated
    tslCFlyingItemLight* light = tslFlyingItemLight_Create(700.5f, 100.25f, &m_grant);
    EXPECT_FLOAT_EQ(light->m_pos.x, 20.5f);
    EXPECT_FLOAT_EQ(light->m_pos.y, 40.25f);
    EXPECT_EQ(light->m_type, 36);
    EXPECT_EQ(light->m_collGroup, 0);
    EXPECT_EQ(light->m_updateGroup, 1);
    EXPECT_EQ(light->m_drawLayer, 30);
    EXPECT_EQ(light->m_flags, TSL_CHARA_SCREEN_SPACE | TSL_CHARA_MAP_BOUND);
    EXPECT_EQ(light->m_framesLeft, 20);
    EXPECT_FLOAT_EQ(light->m_pathX.m_target, 60.0f);
    EXPECT_FLOAT_EQ(light->m_pathY.m_start, 40.25f);
    EXPECT_FLOAT_EQ(light->m_powderScale, 0.5f);
    EXPECT_FLOAT_EQ(light->m_lightScale, 1.5f);
    EXPECT_EQ(light->GetAlpha(), 255);
    EXPECT_EQ(light->m_grant.download, 120);
    light->release();
}

// The flight: along the path, swung sideways by MoveX at mid-flight, then at the destination with
// the grant handed over once, the gauge ring spawned there, and the fade to nothing.
TEST_F(FlyingItemLight, FliesArrivesGrantsOnceAndFades)
{
    TestWorld world;
    Held<TestChara> player;
    g_player = player.p;
    tslCFlyingItemLight* light = world.Join(tslFlyingItemLight_Create(360.0f, 240.0f, &m_grant));
    float widest = 0.0f;
    for (int frame = 1; frame <= 20; ++frame) {
        world.Step();
        // Straight line from (40 + 320, 240) to (60, 50) in screen space, plus the swing.
        const float along = 360.0f + (60.0f - 360.0f) * static_cast<float>(frame) / 20.0f;
        widest = std::max(widest, light->m_pos.x - along);
        ASSERT_EQ(player->m_powerUpState, 0) << frame;
    }
    EXPECT_NEAR(widest, 30.0f, 0.5f);
    world.Step(); // arrival
    EXPECT_FLOAT_EQ(light->m_pos.x, 60.0f);
    EXPECT_FLOAT_EQ(light->m_pos.y, 50.0f);
    EXPECT_EQ(light->m_state, tslCFlyingItemLight::kFading);
    EXPECT_EQ(player->m_powerUpState, 1);
    EXPECT_EQ(player->m_powerUpWeapon, 3);
    EXPECT_EQ(player->m_powerUpIcon, 5);
    EXPECT_EQ(player->m_powerUpTimer, 120);
    EXPECT_EQ(player->m_powerUpDuration, 600);
    EXPECT_EQ(player->m_powerUpItem, 12);
    int32_t rings = 0;
    for (tslCChara* c : world.m_manager.m_active)
        if (auto* ring = dynamic_cast<tslCEff2*>(c)) {
            ++rings;
            EXPECT_EQ(ring->m_pos.x, 60.0f);
            EXPECT_EQ(ring->m_pos.y, 50.0f);
        }
    EXPECT_EQ(rings, 1);

    // The fade: 255 x left / 10, invisible at 3 or less, gone after the tenth fading step.
    player->m_powerUpState = 0;
    std::vector<int32_t> alphas;
    for (int frame = 0; frame < 10; ++frame) {
        world.Step();
        alphas.push_back(light->GetAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int32_t>{255, 229, 204, 178, 153, 127, 102, 76, 51, 25}));
    EXPECT_EQ(player->m_powerUpState, 0) << "granted once only";
    world.Step();
    EXPECT_FALSE(world.IsActive(light));
    g_player = nullptr;
}

// A flight time of 0 (or below) puts the light on the destination at once: it arrives at its first
// step; a fade time below 0 ends it at the next step.
TEST_F(FlyingItemLight, WithoutAFlightTimeItArrivesAtItsFirstStep)
{
    for (const int32_t move_time : {0, -5}) {
        SCOPED_TRACE(move_time);
        g_gaugeLayout.ItemLight_MoveTime = move_time;
        g_gaugeLayout.ItemLight_FadeOutTime = -3;
        TestWorld world;
        Held<TestChara> player;
        g_player = player.p;
        tslCFlyingItemLight* light = world.Join(tslFlyingItemLight_Create(400.0f, 300.0f, &m_grant));
        EXPECT_FLOAT_EQ(light->m_pos.x, 400.0f);
        EXPECT_FLOAT_EQ(light->m_pathX.m_current, 60.0f);
        world.Step();
        EXPECT_EQ(player->m_powerUpState, 1);
        EXPECT_FLOAT_EQ(light->m_pos.x, 60.0f);
        EXPECT_FLOAT_EQ(light->m_pos.y, 50.0f);
        world.Step();
        EXPECT_FALSE(world.IsActive(light));
        g_player = nullptr;
    }
}

// A fade time as long as an int holds starts the fade fully shown and goes down by its share.
TEST_F(FlyingItemLight, TheLongestFadeStartsFullyShown)
{
    g_gaugeLayout.ItemLight_MoveTime = 0;
    g_gaugeLayout.ItemLight_FadeOutTime = INT32_MAX;
    TestWorld world;
    Held<TestChara> player;
    g_player = player.p;
    tslCFlyingItemLight* light = world.Join(tslFlyingItemLight_Create(400.0f, 300.0f, &m_grant));
    world.Step(); // arrives
    world.Step();
    EXPECT_EQ(light->m_alpha, 255);
    world.Step();
    EXPECT_EQ(light->m_alpha, 254);
    EXPECT_TRUE(world.IsActive(light));
    g_player = nullptr;
}

// The trail: every 8 pixels back along the last move, a 60 % chance of a grain (one draw, and two
// more for a grain's drift and life); a light at rest draws nothing and leaves none.
TEST_F(FlyingItemLight, TwentyPixelsGiveThreePowderTries)
{
    TestWorld world;
    tslCFlyingItemLight* light = world.Join(tslFlyingItemLight_Create(300.0f, 200.0f, &m_grant));
    light->m_state = 5; // neither flying nor fading: only the trail moves
    const int32_t rest_draws = g_qrand.m_draws;
    light->Step();
    EXPECT_EQ(g_qrand.m_draws, rest_draws);
    EXPECT_EQ(count_powder(world), 0);

    int32_t grains = 0;
    std::vector<float> places;
    for (int round = 0; round < 20; ++round) {
        light->m_pos = {300.0f, 200.0f};
        light->m_vel = {12.0f, 16.0f}; // 20 pixels
        const int32_t before = g_qrand.m_draws;
        const size_t pending = world.m_manager.m_pending.size();
        light->Step();
        const int32_t made = static_cast<int32_t>(world.m_manager.m_pending.size() - pending);
        EXPECT_EQ(g_qrand.m_draws - before, 3 + 2 * made);
        for (size_t i = pending; i < world.m_manager.m_pending.size(); ++i) {
            auto* grain = dynamic_cast<tslCPowder*>(world.m_manager.m_pending[i]);
            ASSERT_NE(grain, nullptr);
            places.push_back(grain->m_pos.x);
            EXPECT_GE(grain->m_life, 10);
            EXPECT_LE(grain->m_life, 40);
            EXPECT_GE(grain->m_vel.x, 0.0f);
            EXPECT_LE(grain->m_vel.x, 12.0f * 0.2f);
            EXPECT_EQ(grain->m_vel.y, 0.0f);
            EXPECT_EQ(grain->m_acc.y, 0.1f);
            EXPECT_EQ(grain->m_flags, TSL_CHARA_SCREEN_SPACE);
        }
        grains += made;
    }
    EXPECT_GT(grains, 20);
    EXPECT_LT(grains, 60);
    for (float x : places)
        EXPECT_TRUE(x == 300.0f || x == 300.0f - 12.0f * 0.4f || x == 300.0f - 12.0f * 0.8f) << x;
}

// A last move longer than a screen's width and height (a layout or an item far off the screen)
// strews powder over its last 1120 pixels only: 140 tries at most, each one draw and two more
// for a grain.
TEST_F(FlyingItemLight, PowderIsTriedNoFartherBackThanAScreen)
{
    const struct {
        QVec2 vel;
        int32_t tries;
    } cases[] = {
        {{12.0f, 16.0f}, 3},   {{1119.0f, 0.0f}, 140},     {{0.0f, -1121.0f}, 140},
        {{1.0e5f, 0.0f}, 140}, {{-3.0e38f, 3.0e38f}, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vel.x << ", " << c.vel.y);
        TestWorld world;
        tslCFlyingItemLight* light = world.Join(tslFlyingItemLight_Create(300.0f, 200.0f, &m_grant));
        light->m_state = 5; // neither flying nor fading: only the trail moves
        light->m_vel = c.vel;
        const int32_t before = g_qrand.m_draws;
        const size_t pending = world.m_manager.m_pending.size();
        light->Step();
        const auto made = static_cast<int32_t>(world.m_manager.m_pending.size() - pending);
        EXPECT_EQ(g_qrand.m_draws - before - 2 * made, c.tries);
    }
}

TEST_F(FlyingItemLight, PowderFadesOverItsLife)
{
    tslCPowder grain(10.0f, 20.0f, 1.0f, 0.0f, 1.0f, 10);
    std::vector<int32_t> alphas;
    for (int i = 0; i < 10; ++i) {
        grain.Step();
        alphas.push_back(grain.GetAlpha());
        ASSERT_GE(grain.m_blink, 0);
        ASSERT_LE(grain.m_blink, 4);
    }
    EXPECT_EQ(alphas, (std::vector<int32_t>{229, 204, 178, 153, 127, 102, 76, 51, 25, 0}));
    EXPECT_FALSE(grain.m_flags & TSL_CHARA_KILLED);
    grain.Step();
    EXPECT_TRUE(grain.m_flags & TSL_CHARA_KILLED);
}

TEST_F(FlyingItemLight, LightWithPowderGolden)
{
    TestWorld world;
    world.Join(tslFlyingItemLight_Create(500.0f, 400.0f, &m_grant));
    for (int frame = 0; frame < 12; ++frame)
        world.Step();
    fill(0xFF000000);
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(30, 30);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "hud_flying_item_light.png");
}

} // namespace
