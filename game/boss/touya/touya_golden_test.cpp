// Touya drawn through the software device on the sample data set, compared with a golden image:
// standing facing either way, the damage motion, and the still picture that shakes while a hit
// freezes him in a damage or down motion.
#include <gtest/gtest.h>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/touya/touya.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"

namespace {

#ifdef TSL_GOLDEN_DIR

class TouyaGolden : public gfx_test::VideoFixture {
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

TEST_F(TouyaGolden, StandingBothWaysHurtAndShakingMatchGolden)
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
        tslCTouya touya;
        touya.SetDirection(f.facing);
        touya.SetAction(f.action);
        touya.m_motion->step();
        touya.m_hitStop = f.hitStop;
        // The pictures, 192 x 256 doubled, stand on the middle of their bottom edge.
        const float left = 16.0f + 208.0f * static_cast<float>(slot % 3);
        g_world_stack->push();
        qvideo_translate(left + 96.0f, 240.0f + 240.0f * static_cast<float>(slot / 3), 0.0f);
        touya.Draw();
        qvideo_pop_world();
        ++slot;
    }
    gfx_test::expect_golden(target(), "touya_poses.png");
}

#endif

} // namespace
