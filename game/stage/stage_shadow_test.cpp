// The shadow layer of the stage's drawing: which characters cast shadows by the drawer's mode,
// their kind and their hidden flag, where flat and projected shadows land on the screen, and
// that shadows go under the characters of their layer.
//
// The fixture's data tree holds the drawer's picture "effect14.png": a white 16 x 16 square.
#include <gtest/gtest.h>

#include <memory>

#include "engine/gfx/gfx_test_support.h"
#include "game/core/core_test_support.h"
#include "game/hud/shadow_drawer.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/png_image.h"

namespace {

class StageShadows : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        datakit::PngPicture white;
        white.width = white.height = 16;
        white.argb.assign(16 * 16, 0xFFFFFFFFu);
        write({{"effect14.png", datakit::png_encode(white), false}});
        qvideo_set_screen(640, 480);
        fill(0xFF000000);
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{0, 400, 2000, 400}});
        m_world->m_stage.SetCamera(1000, 300);
        m_log = std::make_unique<gfx_test::LogCapture>();
        m_drawer = std::make_unique<tslCShadowDrawer>(); // no settings table: all 0, reported
        m_drawer->m_mode = 1;
        m_drawer->m_alpha_near = 255;
        m_drawer->m_alpha_far = 255;
        m_drawer->m_dist_limit = 100;
        m_drawer->m_width = 16;
        m_drawer->m_height = 16;
        g_shadow_drawer = m_drawer.get();
    }
    void TearDown() override
    {
        g_shadow_drawer = nullptr;
        m_drawer.reset();
        m_world.reset();
        core_test::DataTreeVideoTest::TearDown();
        m_log.reset();
    }

    // A character of the group in draw layer 10 casting a shadow of the kind from its point 1.
    BoxChara* add(int32_t a_group, int32_t a_kind, QVec2 a_point)
    {
        auto* chara = m_world->Join(new BoxChara(a_group, 0, 10));
        chara->SetParam(10, static_cast<float>(a_kind));
        chara->points[1] = a_point;
        return chara;
    }
    // Draw calls made by drawing layers 8 to 10 (the characters draw nothing themselves).
    uint64_t draw_calls()
    {
        const uint64_t before = qvideo_draw_calls();
        tslStage_DrawLayers(8, 10);
        return qvideo_draw_calls() - before;
    }

    std::unique_ptr<gfx_test::LogCapture> m_log;
    std::unique_ptr<TestWorld> m_world;
    std::unique_ptr<tslCShadowDrawer> m_drawer;
};

TEST_F(StageShadows, ModeKindAndHiddenFlagChooseTheCasters)
{
    struct Case {
        int32_t mode;
        int32_t group;
        int32_t kind;
        bool hidden;
        uint64_t shadows;
    };
    const Case cases[] = {
        {1, 1, 2, false, 1}, {1, 2, 2, false, 0}, {1, 0, 2, false, 0}, {2, 1, 2, false, 1}, {2, 2, 2, false, 1},
        {2, 0, 2, false, 1}, {2, 3, 2, false, 0}, {0, 1, 2, false, 0}, {3, 1, 2, false, 0}, {1, 1, 0, false, 0},
        {1, 1, 3, false, 0}, {1, 1, 2, true, 0},  {2, 2, 1, false, 1}, {1, 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " group " << c.group << " kind " << c.kind
                                        << (c.hidden ? " hidden" : ""));
        m_drawer->m_mode = c.mode;
        BoxChara* chara = add(c.group, c.kind, {1000, 400});
        if (c.hidden)
            chara->m_flags |= TSL_CHARA_HIDDEN;
        EXPECT_EQ(draw_calls(), c.shadows);
        chara->Kill();
        m_world->Step();
        m_world->Step();
    }
    // Only the stage's own drawer knows a mode.
    QShadowDrawer plain;
    g_shadow_drawer = &plain;
    add(1, 2, {1000, 400});
    EXPECT_EQ(draw_calls(), 0u);
}

// A caster whose frame has no point 1 casts nothing; the casters after it still do.
TEST_F(StageShadows, ACasterWithoutItsPointCastsNoShadow)
{
    class Pointless : public BoxChara {
    public:
        using BoxChara::BoxChara;
        bool GetLocalPoint(QVec2*, int32_t) override { return false; }
    };
    auto* pointless = m_world->Join(new Pointless(1, 0, 10));
    pointless->SetParam(10, 2.0f);
    EXPECT_EQ(draw_calls(), 0u);
    add(1, 2, {1000, 400});
    EXPECT_EQ(draw_calls(), 1u);
}

TEST_F(StageShadows, ShadowsLandUnderTheirCharactersOnTheScreen)
{
    // Flat: point 1 at world (1010, 350) -> screen (330, 290); the 16 x 16 picture placed at
    // (-8, -8) less its centred origin covers (314, 274)..(329, 289).
    add(1, 2, {1010, 350});
    // Projected from (1100, 380) onto the line at y 400 (screen 340; the engine lays it 4 below),
    // and one raised by its shadow offset of 20.
    add(1, 1, {1100, 380});
    BoxChara* raised = add(1, 1, {1200, 380});
    raised->m_shadowOffsetY = 20;
    tslStage_DrawLayers(8, 8);
    EXPECT_EQ(pixel(314, 274), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(329, 289), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(313, 282), 0xFF000000u);
    EXPECT_EQ(pixel(321, 273), 0xFF000000u);
    EXPECT_EQ(pixel(330, 282), 0xFF000000u);
    EXPECT_EQ(pixel(321, 290), 0xFF000000u);
    EXPECT_EQ(pixel(420, 344), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(420, 354), 0xFF000000u);
    EXPECT_EQ(pixel(520, 324), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(520, 344), 0xFF000000u);
}

TEST_F(StageShadows, ShadowsGoUnderTheCharactersOfLayerEight)
{
    add(1, 2, {1000, 400});
    auto* body = m_world->Join(new BoxChara(1, 0, 8));
    uint64_t calls_before_body = 0;
    const uint64_t start = qvideo_draw_calls();
    body->on_draw = [&](BoxChara*) { calls_before_body = qvideo_draw_calls() - start; };
    tslStage_DrawLayers(0, 7);
    EXPECT_EQ(qvideo_draw_calls(), start) << "no shadows before layer 8";
    tslStage_DrawLayers(8, 8);
    EXPECT_EQ(calls_before_body, 1u) << "the caster's flat shadow, then the body";
}

} // namespace
