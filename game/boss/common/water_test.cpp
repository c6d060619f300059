// The water effect: the ring's spread and reach over its run, runs of no frames or fewer, which
// segments each half draws, and a ring at step 20 against its golden image.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/boss/common/water.h"
#include "platform/gpu/device.h"
#include "tools/datakit/anim_writer.h"

namespace {

class Water : public boss_fx_test::BossFxScene {
protected:
    void SetUp() override
    {
        BossFxScene::SetUp();
        tslWater_Init(&m_water);
    }
    void TearDown() override
    {
        tslWater_Release(&m_water);
        BossFxScene::TearDown();
    }
    void Steps(int32_t a_count)
    {
        for (int32_t i = 0; i < a_count; ++i)
            tslWater_Step(&m_water);
    }
    uint64_t DrawBoth(int32_t a_side)
    {
        return draws_of([&] {
            tslWater_DrawWall(&m_water, a_side);
            tslWater_DrawGlow(&m_water, a_side);
        });
    }

    tslWater m_water;
};

TEST_F(Water, TheRingSpreadsAndIsOverAfterItsRun)
{
    EXPECT_EQ(tslWater_GetReach(&m_water), -1);
    EXPECT_EQ(DrawBoth(0), 0u);
    tslWater_Start(&m_water, 80);
    Steps(40);
    EXPECT_FLOAT_EQ(m_water.m_inner.m_current, 410.0f);
    EXPECT_FLOAT_EQ(m_water.m_outer.m_current, 420.0f);
    EXPECT_EQ(tslWater_GetReach(&m_water), 286);
    // The band ignores the glow's fade.
    EXPECT_EQ(DrawBoth(0), 32u + 3u);
    Steps(40);
    EXPECT_EQ(m_water.m_framesLeft, 0);
    EXPECT_EQ(tslWater_GetReach(&m_water), -1);
    EXPECT_EQ(DrawBoth(0), 0u);
}

TEST_F(Water, ARunOfNoFramesIsOverAtOnce)
{
    for (int32_t frames : {0, -5}) {
        tslWater_Start(&m_water, frames);
        EXPECT_EQ(m_water.m_framesLeft, 0) << frames;
        EXPECT_FLOAT_EQ(m_water.m_inner.m_current, 800.0f);
        EXPECT_FLOAT_EQ(m_water.m_height.m_current, 0.0f);
        EXPECT_EQ(m_water.m_alpha.m_current, 0);
        EXPECT_EQ(tslWater_GetReach(&m_water), -1);
        EXPECT_EQ(DrawBoth(0), 0u) << frames;
        Steps(1);
        EXPECT_EQ(m_water.m_framesLeft, 0) << frames;
    }
}

TEST_F(Water, EachHalfDrawsItsOwnSegmentsAndBothDrawTheFirst)
{
    std::vector<int32_t> far;
    std::vector<int32_t> near;
    for (int32_t i = 1; i <= 32; ++i) {
        if (tslWater_DrawsSegment(1, i))
            far.push_back(i);
        if (tslWater_DrawsSegment(-1, i))
            near.push_back(i);
        EXPECT_TRUE(tslWater_DrawsSegment(0, i));
    }
    std::vector<int32_t> want_far{1};
    std::vector<int32_t> want_near;
    for (int32_t i = 18; i <= 32; ++i)
        want_far.push_back(i);
    for (int32_t i = 1; i <= 17; ++i)
        want_near.push_back(i);
    EXPECT_EQ(far, want_far);
    EXPECT_EQ(near, want_near);

    tslWater_Start(&m_water, 80);
    Steps(1);
    EXPECT_EQ(draws_of([&] { tslWater_DrawWall(&m_water, 1); }), 16u);
    EXPECT_EQ(draws_of([&] { tslWater_DrawWall(&m_water, -1); }), 17u);
}

TEST_F(Water, ARingAtStepTwentyMatchesItsGoldenImage)
{
    tslWater_Start(&m_water, 80);
    Steps(20);
    // A depth range that holds both halves of the ring (the band's far side lies at negative
    // depth once tilted).
    qvideo_set_screen(640, 480);
    g_world_stack->push();
    qvideo_translate(320.0f, 300.0f, 0.0f);
    tslWater_DrawWall(&m_water, 1);
    tslWater_DrawGlow(&m_water, 1);
    tslWater_DrawWall(&m_water, -1);
    tslWater_DrawGlow(&m_water, -1);
    qvideo_pop_world();
    gfx_test::expect_golden(target(), "boss_water_ring.png");
}

// A water file its reader refuses is done without: the ring still spreads and reaches, and its
// band is drawn without a texture.
TEST_F(Water, AnUnreadableWaterFileLeavesTheRingWithoutItsTexture)
{
    tslWater_Release(&m_water);
    write({{"folmyne_water.edgex", datakit::edge2_wrap({1, 2, 3}), false}});
    tslWater_Init(&m_water);
    tslWater_Start(&m_water, 80);
    Steps(40);
    EXPECT_EQ(tslWater_GetReach(&m_water), 286);
    EXPECT_EQ(draws_of([&] { tslWater_DrawWall(&m_water, 0); }), 32u);
}

// The water's picture becomes a texture padded to a power of two with transparent black, so
// that filtering at its edges mixes in nothing but clear texels.
TEST_F(Water, ItsTextureIsPaddedWithClearTexels)
{
    tslWater_Release(&m_water);
    write({{"folmyne_water.edgex", datakit::edge2_solid(4, 3, 0xFFFFFF), false}});
    tslWater_Init(&m_water);
    ASSERT_NE(m_water.m_anim, nullptr);
    ASSERT_NE(m_water.m_anim->m_edge, nullptr);
    QImg* image = m_water.m_anim->m_edge->first_texture(0);
    ASSERT_NE(image, nullptr);
    auto* tex = dynamic_cast<QTex*>(image);
    ASSERT_NE(tex, nullptr);
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(tex->lock(QIMG_LOCK_READ, &pitch));
    ASSERT_NE(bits, nullptr);
    uint32_t padding = 0xDEADBEEFu;
    std::memcpy(&padding, bits + 3 * static_cast<size_t>(pitch), 4); // the texel below the picture
    tex->unlock();
    EXPECT_EQ(padding, 0u);
}

// The wall is drawn with its texture wrapped and hands both of the sampler's addressings back
// clamped, whatever the drawing before it left.
TEST_F(Water, TheWallLeavesBothAddressingsClamped)
{
    tslWater_Start(&m_water, 80);
    Steps(20);
    plat::Device* dev = g_qvideo->m_device;
    for (uint32_t type : {plat::samp::address_u, plat::samp::address_v})
        dev->set_sampler_state(0, type, plat::tex_address::wrap);
    tslWater_DrawWall(&m_water, 0);
    for (uint32_t type : {plat::samp::address_u, plat::samp::address_v}) {
        uint32_t mode = 0;
        dev->get_sampler_state(0, type, &mode);
        EXPECT_EQ(mode, plat::tex_address::clamp) << "sampler state " << type;
    }
}

} // namespace
