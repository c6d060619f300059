// Kousei drawn through the software device on the sample data set, compared with golden images:
// standing facing either way, the damage motion, and the still picture that shakes while a hit
// freezes him; then the map form on layer 11 under a layer-12 square that the boss form on layer
// 14 covers in turn.
#include <gtest/gtest.h>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/kousei/kousei.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/sample_test_support.h"
#include "game/core/screen_draw.h"
#include "game/player/action_codes.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

#ifdef TSL_GOLDEN_DIR

class KouseiGolden : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        core_test::MountSampleData();
        qvideo_set_screen(640, 480);
        qrand_init(&g_qrand, 57);
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        tslData_ClearXmlCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
};

TEST_F(KouseiGolden, StandingBothWaysHurtAndShakingMatchGolden)
{
    fill(0xFF203040);
    const struct {
        int32_t action;
        int32_t facing;
        int32_t hitStop;
    } figures[] = {
        {ACT_STAND, 1, 0},        {ACT_STAND, -1, 0},
        {ACT_STAND_DAMAGE, 1, 0}, {ACT_STAND_DAMAGE, 1, 4}, // frozen: the still picture, shifted by the shake
        {ACT_DEAD, -1, 4},        {ACT_RUN, -1, 4},         // not a damage motion: the motion itself
    };
    int32_t slot = 0;
    for (const auto& f : figures) {
        tslCKousei kousei(2);
        kousei.SetDirection(f.facing);
        kousei.SetAction(f.action);
        kousei.m_motion->step();
        kousei.m_hitStop = f.hitStop;
        // The pictures, 192 x 256 doubled, stand on the middle of their bottom edge.
        const float left = 16.0f + 208.0f * static_cast<float>(slot % 3);
        g_world_stack->push();
        qvideo_translate(left + 96.0f, 240.0f + 240.0f * static_cast<float>(slot / 3), 0.0f);
        kousei.Draw();
        qvideo_pop_world();
        ++slot;
    }
    gfx_test::expect_golden(target(), "kousei_poses.png");
}

// A square on layer 12 between the map form and the boss form.
class Square : public BoxChara {
public:
    Square()
        : BoxChara(0, 0, 12)
    {
    }
    void Draw() override
    {
        g_qvideo->setblend(1);
        g_qvideo->settexture(nullptr);
        g_color = 0xFF40C0FF;
        qvideo_fill_rect(QRect{-60, -60, 60, 60});
        g_color = 0xFFFFFFFF;
    }
};

TEST_F(KouseiGolden, TheMapFormDrawsOnLayerElevenMatchGolden)
{
    TestWorld world;
    bool elsewhere = false;
    // Each stands on its point, reaching up over the square.
    tslCChara* npc = tslEnemy_CreateByName("KOUSEI_NPC", 330.0f, 300.0f, -1, 0, 0, 1, &elsewhere);
    tslCChara* map = tslEnemy_CreateByName("KOUSEI", 420.0f, 360.0f, -1, 0, 0, 1, &elsewhere);
    tslCChara* boss = tslEnemy_CreateByName("KOUSEI_BOSS", 360.0f, 80.0f, -1, 0, 0, 1, &elsewhere);
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(npc->m_drawLayer, 11);
    EXPECT_EQ(map->m_drawLayer, 14);
    EXPECT_EQ(boss->m_collGroup, 2);
    boss->release();
    npc->m_pos = {330.0f, 300.0f};
    map->m_pos = {420.0f, 360.0f};
    world.Join(npc);
    world.Join(map);
    world.Join(new Square)->m_pos = {300.0f, 200.0f};
    g_qvideo->clear(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(10, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "kousei_npc_layer.png");
}

#endif

} // namespace
