// The Izuminus attack objects' pictures, compared exactly with tests/golden: a Konopi ring in the
// middle of its burst, and falling block shots fading in and whole.
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/konopi_ring.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;

class IzuminusGolden : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        fill(kBackground);
    }
    // The screen in pixel coordinates with the origin at (x, y).
    static void origin_at(float a_x, float a_y)
    {
        qvideo_set_screen(640, 480);
        qvideo_translate(a_x, a_y, 0.0f);
    }
};

TEST_F(IzuminusGolden, ARingFiringItsKonopi)
{
    tslKonopiRing ring;
    tslKonopiRing_Init(&ring, false, true);
    ring.m_x = 320.0f;
    ring.m_y = 240.0f;
    for (int32_t i = 0; i < 40; ++i)
        tslKonopiRing_Step(&ring);
    ring.m_state = TSL_KRING_FIRE;
    while (ring.m_state != TSL_KRING_BURST)
        tslKonopiRing_Step(&ring);
    for (int32_t i = 0; i < 12; ++i)
        tslKonopiRing_Step(&ring);
    ASSERT_NE(ring.m_muzzle, nullptr);
    ASSERT_GT(ring.m_glow.m_current, 0.0f);
    origin_at(280.0f, 240.0f);
    tslKonopiRing_Draw(&ring);
    tslKonopiRing_Free(&ring);
    gfx_test::expect_golden(target(), "izuminus_konopi_ring_firing.png");
}

TEST_F(IzuminusGolden, FallingShotsFadingInAndWhole)
{
    const float xs[3] = {160.0f, 320.0f, 480.0f};
    const int32_t frames[3] = {10, 25, 80};
    for (int32_t i = 0; i < 3; ++i) {
        auto* shot = new CIzuminusFallingBlockShot(xs[i], 300.0f, -160.0f, 1.0f, 0);
        for (int32_t f = 0; f < frames[i]; ++f)
            shot->Step();
        origin_at(shot->m_pos.x, shot->m_pos.y);
        shot->Draw();
        shot->release();
    }
    gfx_test::expect_golden(target(), "izuminus_falling_shots.png");
}

} // namespace
