// The ribbon strip: where its points are after a run of SetHead and Update calls, and what its
// Draw puts on screen, including the part of the band its target cuts off and the frames it
// cannot draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/hud/effects_test_support.h"
#include "game/player/ribbon.h"

namespace {

using Ribbon = std::unique_ptr<tslCRibbon2>;

struct Expected {
    int32_t index;
    float x, y;
};

// The strip makes its render target on the video device.
class RibbonChain : public gfx_test::VideoFixture {};

TEST_F(RibbonChain, PositionsAfterSetHeadAndUpdate)
{
    using Run = std::function<void(tslCRibbon2&)>;
    auto head = [](float a_x, float a_y, float a_dx = 0.0f, float a_dy = 0.0f) {
        return Run([=](tslCRibbon2& a_r) { a_r.SetHead(a_x, a_y, a_dx, a_dy); });
    };
    auto update = [](int32_t a_times) {
        return Run([=](tslCRibbon2& a_r) {
            for (int32_t i = 0; i < a_times; ++i)
                a_r.Update();
        });
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"the first SetHead hangs the chain 4 apart straight down, whatever the drift",
         {head(100.0f, 50.0f, 3.0f, -2.0f)},
         {{0, 100.0f, 50.0f}, {1, 100.0f, 54.0f}, {5, 100.0f, 70.0f}, {9, 100.0f, 86.0f}}},
        {"Update before the first SetHead moves nothing",
         {[](tslCRibbon2& a_r) {
              for (size_t i = 0; i < a_r.m_points.size(); ++i)
                  a_r.m_points[i] = {static_cast<float>(i) * 10.0f, 0.0f, 0.0f, 0.0f};
              a_r.m_driftX = 5.0f;
          },
          update(3)},
         {{1, 10.0f, 0.0f}, {2, 20.0f, 0.0f}, {9, 90.0f, 0.0f}}},
        {"at rest without drift nothing moves, and the head never moves in Update",
         {head(-20.0f, 7.0f), update(25)},
         {{0, -20.0f, 7.0f}, {1, -20.0f, 11.0f}, {9, -20.0f, 43.0f}}},
        {"every point but the head drifts",
         {head(0.0f, 0.0f), head(0.0f, 0.0f, 1.5f, -0.5f), update(2)},
         {{0, 0.0f, 0.0f}, {5, 3.0f, 19.0f}, {9, 3.0f, 35.0f}}},
        {"coincident neighbours: the point moves by the drift alone",
         {head(0.0f, 0.0f),
          [](tslCRibbon2& a_r) {
              a_r.m_points[2].x = a_r.m_points[1].x;
              a_r.m_points[2].y = a_r.m_points[1].y;
          },
          head(0.0f, 0.0f, 1.0f, 0.5f), update(1)},
         {{1, 1.0f, 4.5f}, {2, 1.0f, 4.5f}, {3, 1.0f, 12.0f - 1.6f + 0.5f}}},
        {"a pull reaches one point further down the chain each step (one step)",
         {head(0.0f, 0.0f), head(0.0f, -40.0f), update(1)},
         {{0, 0.0f, -40.0f}, {1, 0.0f, -12.0f}, {2, 0.0f, 8.0f}, {3, 0.0f, 12.0f}}},
        {"a pull reaches one point further down the chain each step (two steps)",
         {head(0.0f, 0.0f), head(0.0f, -40.0f), update(2)},
         {{1, 0.0f, -21.6f}, {2, 0.0f, 1.6f}, {3, 0.0f, 12.0f}}},
        {"a sideways pull closes 0.4 of the excess along the gap",
         {head(0.0f, 0.0f), head(30.0f, 4.0f), update(1)},
         {{1, 10.4f, 4.0f}, {2, 0.0f, 8.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tslCRibbon2 ribbon;
        for (const Run& run : c.runs)
            run(ribbon);
        ASSERT_EQ(ribbon.m_points.size(), 10u);
        for (const Expected& e : c.expected) {
            SCOPED_TRACE(e.index);
            EXPECT_NEAR(ribbon.m_points[static_cast<size_t>(e.index)].x, e.x, 1e-4f);
            EXPECT_NEAR(ribbon.m_points[static_cast<size_t>(e.index)].y, e.y, 1e-4f);
        }
    }
}

// The band's texture is a plain white square; the screen is black, so what the ribbon adds shows.
class RibbonDraw : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        write({{std::string(tslEdgeRes_FileName(18)) + "ex",
                datakit::edge2_file(effects_test::square_pages({2}, 8, 0xFFFFFF)), false}});
        tslEdgeRes_Clear();
        qvideo_set_screen(640, 480);
        fill(0xFF000000);
        m_ribbon.reset(tslRibbon_Create());
    }
    void TearDown() override
    {
        m_ribbon.reset();
        tslEdgeRes_Clear();
        core_test::DataTreeVideoTest::TearDown();
    }
    // Draws the strip through a world transform that maps its coordinates to the screen moved
    // by (x, y) and scaled by s.
    void Draw(float a_x, float a_y, float a_scale)
    {
        g_world_stack->push();
        qvideo_translate(a_x, a_y, 0.0f);
        qvideo_scale(a_scale, a_scale, 1.0f);
        m_ribbon->Draw();
        qvideo_pop_world();
    }
    int32_t Red(int32_t a_x, int32_t a_y) const { return static_cast<int32_t>((pixel(a_x, a_y) >> 16) & 0xFF); }

    Ribbon m_ribbon;
};

// Only the band within 256 simulated units of the head reaches the 512 x 512 target; shown at
// twice its size (here through a quarter-scale world) it ends 128 pixels below the head.
TEST_F(RibbonDraw, BandIsCutBeyond256UnitsFromTheHead)
{
    m_ribbon->SetHead(0.0f, 0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < m_ribbon->m_points.size(); ++i)
        m_ribbon->m_points[i].y = static_cast<float>(i) * 40.0f; // the tail 360 below the head
    Draw(320.0f, 40.0f, 0.25f);
    EXPECT_GT(Red(320, 42), 128) << "at the head";
    EXPECT_GT(Red(320, 160), 128) << "240 units down";
    EXPECT_EQ(Red(320, 172), 0) << "264 units down: cut";
    EXPECT_EQ(Red(320, 200), 0) << "320 units down: cut";
    EXPECT_EQ(Red(332, 100), 0) << "the band is 32 units wide on screen: 8 pixels here";
}

TEST_F(RibbonDraw, WithoutItsTargetDrawNothing)
{
    m_ribbon->SetHead(0.0f, 0.0f, 0.0f, 0.0f);
    qref_release(m_ribbon->m_target);
    m_ribbon->m_target = nullptr;
    const size_t world = g_world_stack->depth();
    const size_t targets = g_rendertarget_stack.size();
    lua_test::ReportWatch reports;
    Draw(320.0f, 240.0f, 1.0f);
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(g_world_stack->depth(), world);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    EXPECT_EQ(Red(320, 250), 0);
}

// A target whose surface cannot be had (its texture lost with the device) is reported with the
// device's code; the frame shows no band, neither from the target nor drawn onto the screen, and
// the render-target stack is as it was.
TEST_F(RibbonDraw, WithoutItsSurfaceReportsAndDrawsNothing)
{
    m_ribbon->SetHead(0.0f, 0.0f, 0.0f, 0.0f);
    Draw(320.0f, 240.0f, 1.0f);
    ASSERT_GT(Red(320, 250), 128) << "drawn while the target is there";
    fill(0xFF000000);

    m_ribbon->m_target->release_device();
    const size_t world = g_world_stack->depth();
    const size_t targets = g_rendertarget_stack.size();
    plat::Surface* before = target();
    lua_test::ReportWatch reports;
    Draw(320.0f, 240.0f, 1.0f);
    EXPECT_EQ(reports.count(), 1);
    const std::string report = gfx_test::last_report();
    EXPECT_NE(report.find("サーフェスを取得できません\n"), std::string::npos) << report;
    EXPECT_NE(report.find("0x8876086C"), std::string::npos) << "with the device's code: " << report;
    EXPECT_EQ(g_world_stack->depth(), world);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    EXPECT_EQ(target(), before);
    for (int32_t y : {240, 250, 270})
        EXPECT_EQ(Red(320, y), 0) << y;

    m_ribbon->m_target->restore_device();
    Draw(320.0f, 240.0f, 1.0f);
    EXPECT_GT(Red(320, 250), 128) << "back once the target is";
}

} // namespace
