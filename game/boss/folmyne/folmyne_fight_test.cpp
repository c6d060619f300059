// Folmyne of the sample data set fought by a player double that walks to and fro under it, on a
// headless world: the same seed of the play generator gives the same fight (every state, frame
// by frame, and the same number of draws), another seed another fight; the fight goes through
// every attack, the turns and the close lightning, and a lethal hit ends it in the boss's Kill.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/hit_record.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/enemy/enemy_stats.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr int kFrames = 4000;

// Walks right from x 100 to 1100 and back at 3 pixels a frame.
class PacingPlayer : public TestChara {
public:
    void Follow()
    {
        if (m_pos.x >= 1100.0f)
            m_facing = -1;
        else if (m_pos.x <= 100.0f)
            m_facing = 1;
        m_pos.x += 3.0f * static_cast<float>(m_facing);
    }
};

struct Fight {
    std::vector<std::string> trace; // "frame: state" whenever it changes
    std::set<int32_t> states;
    int32_t draws = 0;
    int killedAt = -1; // frames after the lethal hit
};

class FolmyneFightTest : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        tslSettings_Load();
        tslParams_LoadEnemy();
        tslCameraArea() = tslCameraAreaLimits{};
    }
    void TearDown() override
    {
        tslEdgeCache_Clear();
        core_test::SampleVideoTest::TearDown();
    }

    static Fight Play(uint32_t a_seed)
    {
        Fight fight;
        QRandom rand;
        qrand_init(&rand, a_seed);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &rand;
        {
            TestWorld world({{-2000, 400, 3000, 400}});
            world.m_stage.SetCamera(700.0f, 240.0f);
            auto* player = new PacingPlayer;
            player->m_flags = 0;
            player->m_collGroup = 1;
            player->m_pos = {300.0f, 400.0f};
            world.Join(player);
            g_player = player;
            auto* boss = static_cast<CFolmyne*>(CFolmyne_Create(900, 250));
            boss->addref();
            world.Join(boss);
            boss->SetAction(tslFolmyne_ActFight);
            int32_t last = -1;
            for (int frame = 0; frame < kFrames; ++frame) {
                player->Follow();
                world.Step();
                if (boss->m_state != last)
                    fight.trace.push_back(std::to_string(frame) + ": " + std::to_string(boss->m_state));
                last = boss->m_state;
                fight.states.insert(last);
            }
            tslHitRecord hit;
            hit.damage = boss->m_life * 2 + 2;
            boss->OnDamaged(&hit);
            for (int frame = 0; frame < 200 && fight.killedAt < 0; ++frame) {
                world.Step();
                if (tslChara_IsKilled(boss))
                    fight.killedAt = frame;
            }
            boss->release();
            g_player = nullptr;
        }
        fight.draws = rand.m_draws;
        g_stageRand = nullptr;
        return fight;
    }
};

TEST_F(FolmyneFightTest, OneSeedPlaysTheSameFight)
{
    const Fight first = Play(59);
    const Fight second = Play(59);
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_NE(Play(60).trace, first.trace);

    // Every attack of the rotation, a turn and the close lightning, each seen through to its end.
    for (int32_t state : {3, 5, 10, 16, 21, 26, 28, 31, 39, 40})
        EXPECT_TRUE(first.states.count(state)) << state;
    EXPECT_GT(first.trace.size(), 40u);
    EXPECT_GE(first.killedAt, 0);
}

} // namespace
