// What the golden tests of the human-shaped bosses share: a 640 x 480 screen over the sample
// data set with the engine's generator seeded, and the sheet of six poses each boss is checked on.
#pragma once

#include <gtest/gtest.h>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/video.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"

namespace human_golden_test {

class HumanBossGolden : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        qvideo_set_screen(640, 480);
        qrand_init(&g_qrand, 57);
    }

    // Standing both ways, hurt, hurt while frozen (the still picture shifted by the shake), and
    // dead and running while frozen (not damage motions: the motions themselves), in two rows of
    // three. Each boss is made from a_args; the pictures, 192 x 256 doubled, stand on the middle
    // of their bottom edge.
    template <class Boss, class... Args>
    void DrawPoseSheet(Args... a_args)
    {
        fill(0xFF203040);
        const struct {
            int32_t action;
            int32_t facing;
            int32_t hitStop;
        } figures[] = {
            {ACT_STAND, 1, 0},        {ACT_STAND, -1, 0}, {ACT_STAND_DAMAGE, 1, 0},
            {ACT_STAND_DAMAGE, 1, 4}, {ACT_DEAD, -1, 4},  {ACT_RUN, -1, 4},
        };
        int32_t slot = 0;
        for (const auto& f : figures) {
            Boss boss(a_args...);
            boss.SetDirection(f.facing);
            boss.SetAction(f.action);
            boss.m_motion->step();
            boss.m_hitStop = f.hitStop;
            const float left = 16.0f + 208.0f * static_cast<float>(slot % 3);
            g_world_stack->push();
            qvideo_translate(left + 96.0f, 240.0f + 240.0f * static_cast<float>(slot / 3), 0.0f);
            boss.Draw();
            qvideo_pop_world();
            ++slot;
        }
    }
};

} // namespace human_golden_test
