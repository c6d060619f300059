// Matsurika drawn through the software device on the sample data set, compared with golden
// images: her idle pose hovering facing either way, once with the arm at rest (pose 3) and once
// raised to attack (pose 0), each behind her barrier and trailing her ribbon.
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/human_golden_test_support.h"
#include "game/boss/matsurika/matsurika.h"
#include "game/player/barrier.h"
#include "game/stage/world_test_support.h"

namespace {

#ifdef TSL_GOLDEN_DIR

using MatsurikaGolden = human_golden_test::HumanBossGolden;

TEST_F(MatsurikaGolden, IdlePoseAtRestAndRaisedBothWaysMatchGolden)
{
    const struct {
        int32_t command;
        const char* golden;
    } sheets[] = {
        {tslMatsurika_PoseRest, "matsurika_pose3.png"},
        {tslMatsurika_PoseAttack, "matsurika_pose0.png"},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.golden);
        TestWorld world;
        tslCMatsurika* figures[2] = {};
        for (int32_t i = 0; i < 2; ++i) {
            auto* boss = static_cast<tslCMatsurika*>(tslMatsurika_Create());
            ASSERT_NE(boss, nullptr);
            world.Join(boss);
            boss->m_pos = {160.0f + 320.0f * static_cast<float>(i), 400.0f};
            boss->SetDirection(i == 0 ? 1 : -1);
            boss->SetAction(tslMatsurika_ActHover);
            boss->SetAction(sheet.command);
            boss->m_ai.m_barrier = CProtectionBarrier_CreateDisplayOnly();
            figures[i] = boss;
        }
        // Long enough for the barrier to fade in, the pose to settle and the ribbon to trail.
        for (int32_t i = 0; i < 40; ++i)
            world.Step();
        fill(0xFF203040);
        for (tslCMatsurika* boss : figures) {
            ASSERT_EQ(boss->m_pose.m_current, sheet.command == tslMatsurika_PoseRest ? 3 : 0);
            g_world_stack->push();
            qvideo_translate(boss->m_pos.x, boss->m_pos.y, 0.0f);
            boss->Draw();
            qvideo_pop_world();
        }
        gfx_test::expect_golden(target(), sheet.golden);
    }
}

#endif

} // namespace
