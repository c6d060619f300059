// Touya drawn through the software device on the sample data set, compared with a golden image:
// standing facing either way, the damage motion, and the still picture that shakes while a hit
// freezes him in a damage or down motion.
#include <gtest/gtest.h>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/common/human_golden_test_support.h"
#include "game/boss/touya/touya.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"

namespace {

#ifdef TSL_GOLDEN_DIR

using TouyaGolden = human_golden_test::HumanBossGolden;

TEST_F(TouyaGolden, StandingBothWaysHurtAndShakingMatchGolden)
{
    DrawPoseSheet<tslCTouya>();
    gfx_test::expect_golden(target(), "touya_poses.png");
}

#endif

} // namespace
