/*
 * Checks what a stage answers to the code around it: view queries against the current camera, the
 * ground probe below a point, and the release of cached player animations on a map change.
 * Expected numbers follow from a 640 x 480 view and two floor lines, often in pairs on either side
 * of a limit. The camera and ground tests also ask without a camera or a map, which fixes the
 * fallback answers.
 */
#include <gtest/gtest.h>

#include "engine/anim/ani.h"
#include "engine/coll/vectormap.h"
#include "game/core/chara_test_support.h"
#include "game/player/motion_ani_set.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

TEST(StageServices, ViewQueriesAroundTheCurrentCamera)
{
    TestStage stage({});
    // The view centred on (1000, 500) spans x 680 to 1320 and y 260 to 740, and its edges still
    // count as on screen.
    stage.SetCamera(1000, 500);
    const tslCCamera* cam = tslCamera_Current();
    EXPECT_TRUE(tslCamera_IsOnScreen(cam, 680, 260, 0, 0));
    EXPECT_FALSE(tslCamera_IsOnScreen(cam, 679, 260, 0, 0));
    EXPECT_TRUE(tslCamera_IsOnScreen(cam, 1320, 740, 0, 0));
    EXPECT_TRUE(tslCamera_IsOnScreen(cam, 1320, 1040, 0, 300));
    EXPECT_FALSE(tslCamera_IsOnScreen(cam, 1320, 1041, 0, 300));
    EXPECT_EQ(tslCamera_ViewLeft(), 680.0f);
    EXPECT_EQ(tslCamera_ViewRight(), 1320.0f);
    const QRect view = tslCamera_GetViewRect();
    EXPECT_EQ(view.left, 680);
    EXPECT_EQ(view.bottom, 740);
    // Near-view: the view widened by the box's own size (20 x 10) on every side; strict overlap.
    const struct {
        float x, y;
        bool near;
    } near_view[] = {{641, 500, true},  {640, 500, false},  {1339, 500, true}, {1340, 500, false},
                     {1000, 241, true}, {1000, 240, false}, {1000, 749, true}, {1000, 750, false}};
    for (const auto& n : near_view)
        EXPECT_EQ(tslCamera_IsRectNearView(cam, {0, 0, 20, 10}, n.x, n.y), n.near) << n.x << "," << n.y;

    Held<TestChara> c;
    c->m_pos = {700, 300};
    c->m_scroll = {0.5f, 0.0f};
    // A scroll factor of 0.5 follows half of the camera's x, 1000 * 0.5 = 500; a factor of 0
    // leaves y unaffected by the camera.
    QVec2 s = tslCamera_WorldToScreen(c.p, cam);
    EXPECT_EQ(s.x, 700 + 320 - 500);
    EXPECT_EQ(s.y, 300 + 240);
    c->m_flags |= TSL_CHARA_SCREEN_SPACE;
    s = tslCamera_WorldToScreen(c.p, cam);
    EXPECT_EQ(s.x, 700.0f);

    // Before a stage has cameras: no current camera; the view stands around the origin.
    g_cameraHolder = nullptr;
    EXPECT_EQ(tslCamera_Current(), nullptr);
    EXPECT_EQ(tslCamera_ViewLeft(), -320.0f);
}

TEST(StageServices, GroundHeightBelowAPoint)
{
    EXPECT_EQ(tslGround_GetHeightBelow(100, 100), 0.0f); // no map yet
    TestStage stage({{0, 400, 1000, 400}, {0, 300, 500, 200}});
    // At x 100 the slope stands at 300 - 100 * 100 / 500 = 280, so it is met before the floor at
    // 400.
    EXPECT_EQ(tslGround_GetHeightBelow(100, 100), 280.0f);
    EXPECT_EQ(tslGround_GetHeightBelow(700, 100), 400.0f);
    EXPECT_EQ(tslGround_GetHeightBelow(700, 400), 400.0f); // the ray starts 1 above the point
    EXPECT_EQ(tslGround_GetHeightBelow(700, 401), 0.0f);
    EXPECT_EQ(tslGround_GetHeightBelow(700, -700), 0.0f); // 1000 is the reach
    EXPECT_EQ(tslGround_GetHeightBelow(1500, 100), 0.0f);
}

TEST(StageServices, AMapChangeEmptiesThePlayersMotionAnimations)
{
    tslMotionAni_ClearBoth(); // what an earlier stage left cached is released, not overwritten
    QAni* ani = new QAni;
    // The second reference keeps the animation alive after the set drops its own, so the count can
    // still be read.
    ani->addref();
    tslMotionAni_Nao.m_prefix = "nao_s";
    tslMotionAni_Nao.m_anis = {{0, ani}, {50, nullptr}};
    tslMotionAni_Rie.m_anis = {{1, nullptr}};
    tslStage_ReleaseMapData();
    EXPECT_TRUE(tslMotionAni_Nao.m_anis.empty());
    EXPECT_TRUE(tslMotionAni_Rie.m_anis.empty());
    EXPECT_EQ(ani->refcount(), 1) << "the set's reference is released, the holder's stays";
    EXPECT_EQ(tslMotionAni_Nao.m_prefix, "nao_s");
    ani->release();
    tslMotionAni_Nao.m_prefix.clear();
}
