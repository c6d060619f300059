// Mini walls as a picture, compared exactly with tests/golden: two hot walls ten frames after a
// hit on their upper left, one in its heat colours with the hit's ring of heat spreading (facing
// left), the other blinking red (facing right).
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/setsu/mini_wall.h"
#include "game/core/data.h"
#include "game/core/params.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;
// C 4, D 4, E 0.2, F 2.
constexpr const char* kThermo = "Stage2Boss_ThermoA = 0.0\nStage2Boss_ThermoC = 4.0\nStage2Boss_ThermoD = 4.0\n"
                                "Stage2Boss_ThermoE = 0.2\nStage2Boss_ThermoF = 2.0\n";

class MiniWallGolden : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write({{"settings.luabin", datakit::text_bytes(enemy_test::settings_lua() + kThermo), false}});
        tslData_ClearLuabinCache();
        tslSettings_Load();
        fill(kBackground);
        qvideo_set_screen(640, 480);
    }

    // A wall of the hard kind, up, hit for 180 heat on its upper left and stepped a_frames.
    CMiniWall* HotWall(float a_x, int32_t a_facing, int32_t a_frames)
    {
        CMiniWall* wall = m_world->Join(CMiniWall_Create(-1, 1));
        wall->m_pos = {a_x, 240.0f};
        wall->SetDirection(a_facing);
        wall->SetAction(tslMiniWall_ActRaise);
        for (int32_t i = 0; i < 300 && wall->m_state != CMiniWall::kUp; ++i)
            wall->Step();
        tslHitRecord hit = Hit(90, 0);
        hit.hitPoint = {a_x - 30.0f, 200.0f};
        wall->OnDamaged(&hit);
        for (int32_t i = 0; i < a_frames; ++i)
            wall->Step();
        return wall;
    }
    static void DrawAt(CMiniWall* a_wall)
    {
        g_world_stack->push();
        qvideo_translate(a_wall->m_pos.x, a_wall->m_pos.y, 0.0f);
        a_wall->Draw();
        qvideo_pop_world();
    }
};

TEST_F(MiniWallGolden, AHotWallWithItsHeatRingAndABlinkingOne)
{
    CMiniWall* glowing = HotWall(200.0f, -1, 11);
    CMiniWall* blinking = HotWall(440.0f, 1, 10);
    ASSERT_EQ(glowing->m_flashFrames % 2, 1);
    ASSERT_EQ(blinking->m_flashFrames % 2, 0);
    ASSERT_EQ(glowing->m_heatRings.size(), 1u);
    DrawAt(glowing);
    DrawAt(blinking);
    gfx_test::expect_golden(target(), "setsu_mini_walls.png");
}

} // namespace
