#include <gtest/gtest.h>

#include <memory>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "game/core/screen_draw.h"
#include "game/front/screens/gameover_test_support.h"
#include "game/hud/noise.h"

namespace {

using gameover_test::GameoverTest;
using gameover_test::page_grey;

class GameoverDrawTest : public GameoverTest {
protected:
    void SetUp() override
    {
        GameoverTest::SetUp();
        tslNoise_Texture = tslNoise_CreateTexture();
    }
    void TearDown() override
    {
        qref_release(tslNoise_Texture);
        GameoverTest::TearDown();
    }
    // The screen drawn over a green stage picture.
    void draw()
    {
        fill(0xFF20A040);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        m_screen->Draw();
        qvideo_close_scene(g_qvideo);
    }
    // Steps to the menu and lets its fades and the cursor's first blink run out.
    void settle_menu()
    {
        step_to(10);
        for (int32_t i = 0; i < 4; ++i)
            step();
    }
};

// The menu of a stage's screen with the cursor on the second row, over the stage picture.
TEST_F(GameoverDrawTest, MenuPicture)
{
    m_screen = new tslCGameover(0);
    settle_menu();
    step(menu_test::kDown);
    draw();
    gfx_test::expect_golden(target(), "gameover_menu_cause0.png");
}

// The sequence's game-over scene: one row at the first row's place, on black.
TEST_F(GameoverDrawTest, ScenePicture)
{
    qref_release(tslNoise_Texture); // the scene makes its own
    auto scene = std::make_unique<tslCGameoverScene>();
    scene->Start();
    while (scene->m_gameover->m_state != 10)
        scene->Step();
    for (int32_t i = 0; i < 4; ++i)
        scene->Step();
    fill(0xFF20A040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    scene->Draw();
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "gameover_scene_cause3.png");
    scene->End();
}

// Without its render target the heading (the light page added, the shade page taken away, the
// result added over the stage picture, blue 64; the noise is cleared for this) is left out,
// reported on the first frame only, with the stacks as they were; it comes back with the target.
TEST_F(GameoverDrawTest, HeadingWithoutItsTarget)
{
    m_screen = new tslCGameover(0);
    settle_menu();
    m_screen->m_noise->SetAlpha(0);
    auto heading = [&] { return grey(64 + 4, 150 - 32 + 4); };
    draw();
    const int32_t shown = heading();
    EXPECT_GT(shown, 64 + 20);

    const size_t world = g_world_stack->depth();
    const size_t viewports = g_viewport_stack.size();
    const size_t targets = g_rendertarget_stack.size();
    m_screen->m_target->release_device();
    lua_test::ReportWatch reports;
    draw();
    EXPECT_EQ(heading(), 64) << "the stage picture without the heading";
    EXPECT_EQ(gfx_test::last_report(), "サーフェスを取得できません\n");
    draw();
    EXPECT_EQ(reports.count(), 1) << "reported once";
    EXPECT_EQ(g_world_stack->depth(), world);
    EXPECT_EQ(g_viewport_stack.size(), viewports);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    EXPECT_EQ(grey(300 + 4, 240 + 4), page_grey(2)) << "the rows are still drawn";

    m_screen->m_target->restore_device();
    draw();
    EXPECT_EQ(heading(), shown);
}

} // namespace
