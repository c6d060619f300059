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
#include "game/boss/common/human_golden_test_support.h"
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

using KouseiGolden = human_golden_test::HumanBossGolden;

TEST_F(KouseiGolden, StandingBothWaysHurtAndShakingMatchGolden)
{
    DrawPoseSheet<tslCKousei>(2);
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
