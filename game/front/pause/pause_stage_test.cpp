#include <gtest/gtest.h>

#include <memory>

#include "engine/app/random.h"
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

} // namespace
