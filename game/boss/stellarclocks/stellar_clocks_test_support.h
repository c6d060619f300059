// Shared pieces of the Stellar clocks tests: a video device over the sample data set for the
// drawing tests, and the boss's world (the sample's effect and shot tables, seeded generators, a
// headless world over a floor at y 400 with the view (0, 0)-(640, 480) and a test player on it).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/player/shot.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/world_test_support.h"

namespace clocks_test {

// A 640x480 screen over the sample data set.
class SampleDrawFixture : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        qvideo_set_screen(640, 480);
    }
};

// The boss's world: the play generator seeded with 64, the engine's generator with a_seed, and
// the player standing at (a_playerX, 400) on the player side.
class ClocksWorldFixture : public core_test::SampleVideoTest {
protected:
    ClocksWorldFixture(uint32_t a_seed, float a_playerX)
        : m_seed(a_seed),
          m_playerX(a_playerX)
    {
    }
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        tslParams_LoadEffect();
        tslShot_LoadTable();
        qrand_init(&m_rand, 64);
        qrand_init(&g_qrand, m_seed);
        g_stageRand = &m_rand;
        g_stageViewAngle = 0.0f;
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-2000, 400, 3000, 400}});
        m_player = new TestChara;
        m_player->m_flags = 0;
        m_player->m_collGroup = 1;
        m_player->m_pos = {m_playerX, 400.0f};
        m_world->Join(m_player);
        g_player = m_player;
    }
    void TearDown() override
    {
        g_player = nullptr;
        m_world.reset();
        g_stageRand = nullptr;
        g_stageViewAngle = 0.0f;
        tslShot_ReleaseTable();
        core_test::SampleVideoTest::TearDown();
    }

    const uint32_t m_seed;
    const float m_playerX;
    QRandom m_rand;
    std::unique_ptr<TestWorld> m_world;
    TestChara* m_player = nullptr;
};

} // namespace clocks_test
