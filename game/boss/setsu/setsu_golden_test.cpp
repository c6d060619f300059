// Setsu drawn through the software device on the sample data set, compared with a golden image:
// standing facing either way with her floating sword come back to her, the sword flying back from
// the thrust and from the cast, and the exit halfway through its fade through the noise mask.
#include <gtest/gtest.h>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/common/human_golden_test_support.h"
#include "game/boss/setsu/setsu.h"
#include "game/core/edge_res.h"
#include "game/hud/noise.h"
#include "game/player/action_codes.h"
#include "game/stage/world_test_support.h"

namespace {

#ifdef TSL_GOLDEN_DIR

using SetsuGolden = human_golden_test::HumanBossGolden;

TEST_F(SetsuGolden, SetsuAndHerSwordBothWaysAndTheExitMidFadeMatchGolden)
{
    TestWorld world;
    tslNoise_Texture = tslNoise_CreateTexture();
    fill(0xFF203040);
    const struct {
        int32_t facing;
        int32_t thrownIn; // the action the sword was last thrown in, 0 none
        int32_t backSteps;
        bool exit;
    } figures[] = {
        {1, 0, 0, false}, {-1, 0, 0, false}, {1, tslSetsu_ActThrust, 3, false}, {-1, tslSetsu_ActCast, 2, false},
        {1, 0, 0, true},  {-1, 0, 0, true},
    };
    int32_t slot = 0;
    for (const auto& f : figures) {
        SCOPED_TRACE(slot);
        auto* setsu = world.Join(new tslCSetsu());
        setsu->m_flags &= ~TSL_CHARA_TERRAIN; // no floor under her here
        setsu->SetDirection(f.facing);
        setsu->Step(); // unlocks the sword
        setsu->SetAction(ACT_STAND);
        for (int32_t i = 0; i < 10; ++i)
            setsu->Step(); // the sword fades in while it turns down from upright
        if (f.thrownIn) {
            setsu->SetAction(f.thrownIn);
            setsu->SetAction(ACT_STAND);
            for (int32_t i = 0; i < f.backSteps; ++i)
                setsu->Step();
        }
        if (f.exit) {
            setsu->SetAction(tslSetsu_ActExit);
            for (int32_t i = 0; i < 16; ++i)
                setsu->Step(); // the fade starts in the first of them
            EXPECT_NEAR(setsu->m_bodyAlpha.m_current, 128, 1);
        }
        const float left = 16.0f + 208.0f * static_cast<float>(slot % 3);
        g_world_stack->push();
        qvideo_translate(left + 96.0f, 230.0f + 240.0f * static_cast<float>(slot / 3), 0.0f);
        setsu->Draw();
        qvideo_pop_world();
        ++slot;
    }
    gfx_test::expect_golden(target(), "setsu_poses.png");
    qref_release(tslNoise_Texture);
}

#endif

} // namespace
