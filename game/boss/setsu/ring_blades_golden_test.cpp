// The lightning ring and the scissors, compared exactly with tests/golden: a ring gathered and
// charged with its muzzle glow, and the blades (a sweeping parent, a glowing lobbed copy facing
// each way, a dashing copy turned toward the player).
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/setsu/lightning_ring.h"
#include "game/boss/setsu/scissors.h"
#include "game/boss/setsu/scissors_test_support.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;

class RingBladesGolden : public scissors_test::BladeScene {
protected:
    void SetUp() override
    {
        BladeScene::SetUp();
        fill(kBackground);
    }
    // The screen in pixel coordinates with the origin at (x, y).
    static void origin_at(float a_x, float a_y)
    {
        qvideo_set_screen(640, 480);
        qvideo_translate(a_x, a_y, 0.0f);
    }
};

TEST_F(RingBladesGolden, AGatheredRingCharged)
{
    auto* ring = new CLightningRingChara(320.0f, 240.0f, 0, 90, true);
    for (int32_t i = 0; i < 1000 && ring->m_state != 2; ++i)
        ring->Step();
    ASSERT_EQ(ring->m_state, 2);
    ASSERT_NE(ring->m_muzzle, nullptr);
    origin_at(320.0f, 240.0f);
    ring->Draw();
    ring->release();
    gfx_test::expect_golden(target(), "setsu_lightning_ring_gathered.png");
}

TEST_F(RingBladesGolden, TheBlades)
{
    m_player->m_pos = {320.0f, 400.0f};
    CParentScissors* parent = CParentScissors_Create(320.0f, 100.0f);
    for (int32_t i = 0; i < 40; ++i)
        parent->Step();
    ASSERT_EQ(parent->m_alpha.m_current, 255);
    // Lobbed copies glowing at the end of their hover, facing right and left; a dashing copy
    // turned toward its point.
    CCopyScissors* copies[3]
        = {new CCopyScissors(160.0f, 240.0f, 0, 100.0f, 0, 1), new CCopyScissors(320.0f, 240.0f, 0, 100.0f, 0, -1),
           new CCopyScissors(480.0f, 240.0f, 0, 100.0f, 1, 1)};
    for (CCopyScissors* copy : copies) {
        for (int32_t i = 0; i < 1000 && copy->m_state != 3; ++i)
            copy->Step();
        for (int32_t i = 0; i < 10; ++i)
            copy->Step();
        ASSERT_EQ(copy->m_state, 3);
    }
    copies[1]->m_angle = 30.0f;
    for (tslCChara* blade : {static_cast<tslCChara*>(parent), static_cast<tslCChara*>(copies[0]),
                             static_cast<tslCChara*>(copies[1]), static_cast<tslCChara*>(copies[2])}) {
        origin_at(blade->m_pos.x, blade->m_pos.y);
        blade->Draw();
        blade->release();
    }
    gfx_test::expect_golden(target(), "setsu_scissors_blades.png");
}

} // namespace
