// The companion drawn through the software device on the sample data set: standing, running,
// guarding and throwing at twice her size, facing right and turned round (mirrored), in both
// costumes, on one picture compared with its golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/amavi.h"
#include "game/player/map_npcs.h"

namespace {

#ifdef TSL_GOLDEN_DIR

class AmaviGolden : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        core_test::MountSampleData();
        qvideo_set_screen(640, 480);
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        tslData_ClearXmlCache();
        qfs_clear_paths();
        tslAmaviCostume = 0;
        gfx_test::VideoFixture::TearDown();
    }

    // Draws her at (x, y), a_frames pages into the action.
    void DrawAt(tslCAmavi* a_amavi, int32_t a_action, int32_t a_frames, float a_x, float a_y)
    {
        a_amavi->SetAction(a_action);
        for (int32_t i = 0; i < a_frames; ++i)
            a_amavi->m_edgePlayer->step();
        g_world_stack->push();
        qvideo_translate(a_x, a_y, 0.0f);
        a_amavi->Draw();
        qvideo_pop_world();
    }
};

TEST_F(AmaviGolden, ActionsFacingBothWaysInBothCostumesMatchGolden)
{
    fill(0xFF203040);
    const struct {
        int32_t costume;
        int32_t action;
        int32_t frames; // pages into the action
        int32_t facing;
    } figures[] = {
        {0, ACT_STAND, 0, 1},       {0, ACT_RUN, 6, -1},   {0, ACT_GUARD, 4, 1},
        {0, ACT_AMAVI_THROW, 9, -1}, {1, ACT_STAND, 0, 1}, {1, ACT_RUN, 6, -1},
    };
    int32_t slot = 0;
    for (const auto& f : figures) {
        tslAmaviCostume = f.costume;
        auto* amavi = static_cast<tslCAmavi*>(tslAmavi_Create());
        ASSERT_NE(amavi, nullptr);
        amavi->SetDirection(f.facing);
        // The pictures, 192 x 256 doubled, stand on the middle of their bottom edge.
        const float left = 16.0f + 208.0f * static_cast<float>(slot % 3);
        DrawAt(amavi, f.action, f.frames, left + 96.0f, 240.0f + 240.0f * static_cast<float>(slot / 3));
        amavi->release();
        ++slot;
    }
    gfx_test::expect_golden(target(), "amavi_actions.png");
}

// She is drawn alpha-blended whatever blend mode the draw before her left: the same picture
// after an additive or an opaque draw as after an alpha-blended one.
TEST_F(AmaviGolden, SheIsDrawnAlphaBlendedWhateverTheBlendBefore)
{
    const auto picture = [this](int32_t a_blendBefore) {
        fill(0xFF203040);
        auto* amavi = static_cast<tslCAmavi*>(tslAmavi_Create());
        g_qvideo->setblend(a_blendBefore);
        DrawAt(amavi, ACT_STAND, 0, 320.0f, 400.0f);
        amavi->release();
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < 480; ++y)
            pixels.insert(pixels.end(), target()->row32(y), target()->row32(y) + 640);
        return pixels;
    };
    const std::vector<uint32_t> alpha = picture(1);
    ASSERT_NE(std::count(alpha.begin(), alpha.end(), 0xFF203040u), static_cast<std::ptrdiff_t>(alpha.size()))
        << "she is drawn";
    for (int32_t before : {0, 3}) {
        SCOPED_TRACE(before);
        EXPECT_TRUE(picture(before) == alpha);
    }
}

#endif

} // namespace
