// The stage's shadow drawer: its six settings read in order, missing ones reported as 0, the
// picture "effect14.png", the opacity of a projected shadow by its height above a flat map, and
// a projected shadow over a stepped map against its golden image.
//
// The fixture's data tree holds the shadow picture as "effect14.png", read by the real loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/mathutil.h"
#include "engine/coll/vectormap.h"
#include "game/core/params.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/shadow_drawer.h"
#include "tools/datakit/png_image.h"

namespace {

using hud_test::HudVideoTest;
using hud_test::ReportWatch;

class ShadowDrawer : public HudVideoTest {
protected:
    void SetUp() override
    {
        HudVideoTest::SetUp();
        write({{"effect14.png", datakit::png_encode(picture()), false}});
    }
    void TearDown() override
    {
        g_shadow_drawer = nullptr;
        qref_release(m_map);
        tslSettings_Release();
        HudVideoTest::TearDown();
    }

    // The shadow picture: a dark ellipse fading to transparent at its rim.
    static datakit::PngPicture picture()
    {
        datakit::PngPicture picture;
        picture.width = 64;
        picture.height = 16;
        for (uint32_t y = 0; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f - 32.0f) / 32.0f;
                const float dy = (static_cast<float>(y) + 0.5f - 8.0f) / 8.0f;
                const float d = dx * dx + dy * dy;
                const uint32_t a = d >= 1.0f ? 0u : static_cast<uint32_t>(255.0f * (1.0f - d));
                picture.argb.push_back(a << 24 | 0x101010u);
            }
        return picture;
    }

    void load_settings(const std::string& a_lines)
    {
        write({text("settings.luabin", a_lines)});
        tslData_ClearLuabinCache();
        tslSettings_Load();
    }

    void set_map(const std::vector<QMapLine>& a_lines)
    {
        qref_release(m_map);
        m_map = new QVectorMap(a_lines.data(), static_cast<int32_t>(a_lines.size()), QRectF{0, 0, 640, 480});
    }

    QVectorMap* m_map = nullptr;
};

TEST_F(ShadowDrawer, ReadsItsSettingsAndPicture)
{
    load_settings("ShadowMode = 2\nShadowAlphaMax = 200\nShadowAlphaMin = 20\nShadowDistMax = 150\n"
                  "ShadowWidth = 40\nShadowHeight = 10\n");
    ReportWatch reports;
    tslCShadowDrawer drawer;
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(drawer.m_mode, 2);
    EXPECT_EQ(drawer.m_alpha_near, 200);
    EXPECT_EQ(drawer.m_alpha_far, 20);
    EXPECT_EQ(drawer.m_dist_limit, 150);
    EXPECT_EQ(drawer.m_width, 40);
    EXPECT_EQ(drawer.m_height, 10);
    EXPECT_EQ(drawer.m_blend, 1);
    ASSERT_NE(drawer.m_image, nullptr);
    EXPECT_EQ(drawer.m_image->getwidth(), 64);
    EXPECT_EQ(drawer.m_image->getheight(), 16);
}

// Each missing key is reported and replaces the engine's default with 0; the keys are read in
// their fixed order, so the last report names the last missing one.
TEST_F(ShadowDrawer, MissingSettingsAreReportedAndReadZero)
{
    struct Case {
        std::string lua;
        int32_t reports;
        std::string last;
    };
    const Case cases[] = {
        {"ShadowAlphaMax = 200\nShadowAlphaMin = 20\nShadowDistMax = 150\nShadowWidth = 40\nShadowHeight = 10\n", 1,
         "qis10: [settings.lua] 'ShadowMode'\n"},
        {"ShadowMode = 1\nShadowAlphaMax = 200\nShadowAlphaMin = 20\nShadowDistMax = 150\nShadowWidth = 40\n", 1,
         "qis10: [settings.lua] 'ShadowHeight'\n"},
        {"ShadowMode = 1\nShadowHeight = 5\n", 4, "qis10: [settings.lua] 'ShadowWidth'\n"},
        {"", 6, "qis10: [settings.lua] 'ShadowHeight'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        load_settings(c.lua);
        ReportWatch reports;
        tslCShadowDrawer drawer;
        EXPECT_EQ(reports.count(), c.reports);
        EXPECT_EQ(reports.last(), c.last);
        if (c.lua.empty()) {
            EXPECT_EQ(drawer.m_mode, 0);
            EXPECT_EQ(drawer.m_alpha_near, 0);
            EXPECT_EQ(drawer.m_dist_limit, 0);
            EXPECT_EQ(drawer.m_width, 0);
            EXPECT_EQ(drawer.m_height, 0);
        }
        EXPECT_EQ(drawer.m_blend, 1);
    }
}

// With the distance limit 100 and alphas 128 to 0, the opacity falls with the height of the feet
// above a flat map. The engine lays the shadow's ends 4 pixels below the ground line, where it
// measures their distance from the feet.
TEST_F(ShadowDrawer, ProjectedOpacityFallsWithTheHeightAboveTheGround)
{
    load_settings("ShadowMode = 1\nShadowAlphaMax = 128\nShadowAlphaMin = 0\nShadowDistMax = 100\n"
                  "ShadowWidth = 64\nShadowHeight = 8\n");
    tslCShadowDrawer drawer;
    g_shadow_drawer = &drawer;
    qref_release(drawer.m_image);
    drawer.m_image = make_tex(16, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    set_map({{0, 300, 640, 300}});
    for (int32_t height : {0, 50, 100}) {
        SCOPED_TRACE(height);
        fill(0xFF000000);
        const QVec2 feet{320.0f, static_cast<float>(300 - height)};
        QShadowDrawer::draw_projected(m_map, &feet);
        const auto want = static_cast<uint32_t>(qmath_map_range_i(height + 4, 0, 100, 128, 0));
        for (int x : {300, 320, 340})
            EXPECT_NEAR(gfx_test::channel(pixel(x, 304), 0), want, 1u) << x;
    }
}

#ifdef TSL_GOLDEN_DIR
TEST_F(ShadowDrawer, ProjectedOverStepsMatchesGolden)
{
    load_settings("ShadowMode = 1\nShadowAlphaMax = 220\nShadowAlphaMin = 40\nShadowDistMax = 120\n"
                  "ShadowWidth = 96\nShadowHeight = 24\n");
    tslCShadowDrawer drawer;
    g_shadow_drawer = &drawer;
    set_map({{0, 300, 200, 300}, {200, 330, 280, 330}, {280, 280, 400, 250}, {420, 320, 640, 320}});
    fill(0xFF406080);
    for (const QVec2& feet : {QVec2{180.0f, 290.0f}, QVec2{270.0f, 240.0f}, QVec2{410.0f, 260.0f}}) {
        g_world_stack->push();
        QShadowDrawer::draw_projected(m_map, &feet);
        qvideo_pop_world();
    }
    gfx_test::expect_golden(target(), "hud_shadow_steps.png");
}
#endif

} // namespace
