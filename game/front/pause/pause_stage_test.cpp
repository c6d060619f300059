#include <gtest/gtest.h>

#include <memory>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "game/core/screen_draw.h"
#include "game/front/pause/pause_test_support.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

using pause_test::PauseTest;

// The pause over a stage in play whose world draws from the stage's generator every tick.
class PauseStageTest : public PauseTest {
protected:
    void SetUp() override
    {
        PauseTest::SetUp();
        delete g_charaManager;
        g_charaManager = nullptr;
        m_world = std::make_unique<TestWorld>();
        m_stage = std::make_unique<tslCStage>(0, 0);
        m_stage->m_state = 24;
        qrand_init(&m_rand, 7);
        g_stageRand = &m_rand;
        // Without a HUD the countdown counts as run out: keep the stage in play.
        tslStage_StartGameOverHook = [](tslCStage*, int32_t) {};
        m_player = m_world->Join(new TestChara);
        m_player->m_pos = {320.0f, 240.0f};
        g_player = m_player;
        BoxChara* drawer = m_world->Join(new BoxChara(0, 0));
        drawer->on_step = [](BoxChara*) { qrand_int(g_stageRand, 100); };
    }
    void TearDown() override
    {
        g_stageRand = nullptr;
        g_player = nullptr;
        tslStage_StartGameOverHook = nullptr;
        tslPause_Cleanup();
        m_stage.reset();
        m_world.reset();
        g_charaManager = new tslCharaManager; // the base fixture deletes one
        PauseTest::TearDown();
    }
    // One frame of the stage with the input.
    void frame(const menu_test::Input& a_input = menu_test::kNone)
    {
        g_keystate = menu_test::keys(a_input);
        tslStage_OnFrameStep(m_stage.get());
        g_keystate = QKeyState{};
    }

    std::unique_ptr<TestWorld> m_world;
    std::unique_ptr<tslCStage> m_stage;
    QRandom m_rand;
    TestChara* m_player = nullptr;
};

// From the frame the pause button is pressed until the pause has closed, the world does not
// tick and the stage's generator is not drawn from; afterwards play goes on.
TEST_F(PauseStageTest, PlayWaitsWhilePaused)
{
    for (int32_t i = 0; i < 3; ++i)
        frame();
    ASSERT_EQ(m_stage->m_state, 24);
    const int32_t draws = m_rand.m_draws;
    const int32_t tick = m_stage->m_worldTick;
    ASSERT_GT(draws, 0);
    frame(kPause);
    EXPECT_TRUE(tslPause_IsShown());
    while (g_pause.state != 2)
        frame();
    frame(menu_test::kCancel);
    int32_t frames = 0;
    while (tslPause_IsShown() && frames++ < 100)
        frame();
    EXPECT_FALSE(tslPause_IsShown());
    EXPECT_EQ(m_rand.m_draws, draws);
    EXPECT_EQ(m_stage->m_worldTick, tick);
    frame();
    EXPECT_GT(m_rand.m_draws, draws);
    EXPECT_EQ(m_stage->m_worldTick, tick + 1);
}

// The stage's picture is copied with its alpha made opaque whatever blend mode the stage's own
// drawing left set, so that the blurred copy, darkened to the background brightness (128), covers
// the sharp one whole. Here the stage's last draw, a half-clear red over the whole screen, leaves
// a blend mode of each kind behind.
TEST_F(PauseStageTest, TheStagesCopyIsOpaqueWhateverBlendTheStageLeft)
{
    int32_t left = 1;
    BoxChara* red = m_world->Join(new BoxChara(0, 0));
    red->on_draw = [&left](BoxChara*) {
        g_qvideo->setblend(1);
        g_color = 0x80FF0000;
        g_specular = 0;
        g_qvideo->settexture(nullptr);
        qvideo_fill_rect(QRect{0, 0, 640, 480});
        g_qvideo->setblend(left);
    };
    frame(kPause);
    while (g_pause.state != 2)
        frame();
    // 1 normal, 0 replace, 3 additive, 4 subtractive, 6 multiply, 9 minimum, 10 maximum.
    for (const int32_t blend : {1, 0, 3, 4, 6, 9, 10}) {
        left = blend;
        tslPause_OnDisplayChange();
        fill(0xFF000000);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslPause_Draw();
        qvideo_close_scene(g_qvideo);
        EXPECT_FALSE(g_pause.capturePending);
        const uint32_t shown = pixel(100, 300);
        EXPECT_EQ(shown >> 24, 0xFFu) << blend;
        EXPECT_NEAR(static_cast<int32_t>(shown >> 16 & 0xFF), 0x40, 2) << blend << ": half the copy's red";
        EXPECT_EQ(shown & 0xFFFF, 0u) << blend;
    }
}

} // namespace
