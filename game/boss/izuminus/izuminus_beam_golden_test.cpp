// The rotating ring and the beam set as pictures, compared exactly with tests/golden: the ring in
// the middle of its beam, and the three beam parts firing the combined beam with a flash.
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/izuminus/izuminus_beam.h"
#include "game/boss/izuminus/izuminus_ring.h"
#include "game/boss/izuminus/izuminus_test_support.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;

class IzuminusBeamGolden : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        fill(kBackground);
        qvideo_set_screen(640, 480);
    }
};

TEST_F(IzuminusBeamGolden, TheRingFiringItsBeam)
{
    tslIzuminusRing ring;
    tslIzuminusRing_Init(&ring);
    while (ring.m_state != TSL_IRING_BEAM) {
        ring.m_x = 420.0f;
        ring.m_y = 240.0f;
        tslIzuminusRing_Step(&ring);
    }
    for (int32_t i = 0; i < 8; ++i)
        tslIzuminusRing_Step(&ring);
    ASSERT_EQ(ring.m_state, TSL_IRING_BEAM);
    tslIzuminusRing_Draw(&ring);
    tslIzuminusRing_Release(&ring);
    gfx_test::expect_golden(target(), "izuminus_ring_beam.png");
}

TEST_F(IzuminusBeamGolden, TheCombinedBeamWithAFlash)
{
    tslIzuminusBeam beam;
    tslIzuminusBeam_Init(&beam, 460.0f, 200.0f);
    // The slots settle once the parts have lined up: the part in slot 0 leads.
    const tslIzuminusBeamPart* lead = nullptr;
    int32_t combined = 0;
    for (int32_t i = 0; i < 3000; ++i) {
        tslIzuminusBeam_Step(&beam);
        for (const tslIzuminusBeamPart* part : beam.m_parts)
            if (part->m_state == TSL_IBEAM_COMBINED && part->m_index == 0)
                lead = part;
        combined += lead ? 1 : 0;
        if (combined > 30 && lead->m_lightningAlpha > 0)
            break;
    }
    ASSERT_NE(lead, nullptr);
    ASSERT_EQ(lead->m_state, TSL_IBEAM_COMBINED);
    ASSERT_GT(lead->m_lightningAlpha, 0);
    tslIzuminusBeam_Draw(&beam);
    tslIzuminusBeam_Release(&beam);
    gfx_test::expect_golden(target(), "izuminus_combined_beam.png");
}

} // namespace
