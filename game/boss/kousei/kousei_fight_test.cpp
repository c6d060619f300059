// Kousei of the sample data set with his AI on, fought by a player double that stands, walks
// right, crouch-shoots and walks left, on a headless world: the same seed of the play generator
// gives the same fight (every action and AI state, frame by frame, and the same number of draws),
// another seed another fight, and the fight moves through many actions and states.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "game/boss/boss_creators.h"
#include "game/boss/kousei/kousei.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr int kFrames = 1200;

// The player as the AI sees it: at rest in an action with bit 0x100000.
class WalkingPlayer : public TestChara {
public:
    float GetParam(int32_t a_id) override
    {
        if (a_id == 15)
            return (action & 0x100000) ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    // Stands, walks right, crouch-shoots facing right, walks left, stands again.
    void Follow(int a_frame)
    {
        const int leg = (a_frame / 200) % 5;
        const float speeds[] = {0.0f, 2.0f, 0.0f, -2.0f, 0.0f};
        const int32_t actions[] = {ACT_STAND, ACT_RUN, ACT_NAO_CROUCH_SHOT, ACT_RUN, ACT_STAND};
        m_vel.x = speeds[leg];
        m_pos.x += m_vel.x;
        action = actions[leg];
        if (m_vel.x != 0.0f)
            m_facing = m_vel.x > 0.0f ? 1 : -1;
    }
};

struct Fight {
    std::vector<std::string> trace; // "frame: action state" whenever either changes
    int32_t draws = 0;
    std::set<int32_t> actions;
    std::set<int32_t> states;
};

class KouseiFightTest : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        tslParams_LoadEffect();
    }

    static Fight Play(uint32_t a_seed)
    {
        Fight fight;
        QRandom rand;
        qrand_init(&rand, a_seed);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &rand;
        {
            TestWorld world({{-1000, 400, 2000, 400}, {0, -1000, 0, 400}, {1280, 400, 1280, -1000}});
            auto* player = new WalkingPlayer;
            player->m_flags = 0;
            player->m_collGroup = 1;
            player->m_pos = {320.0f, 400.0f};
            world.Join(player);
            g_player = player;
            auto* kousei = static_cast<tslCKousei*>(tslKousei_CreateBoss());
            kousei->m_collGroup = 2;
            tslStageMap_PlaceOnGround(kousei, 560.0f, 400.0f);
            kousei->SetDirection(-1);
            kousei->m_flags &= ~tslHumanBoss_AiOff;
            world.Join(kousei);
            std::string last;
            for (int frame = 0; frame < kFrames; ++frame) {
                player->Follow(frame);
                world.Step();
                const std::string now
                    = std::to_string(kousei->GetAction()) + " " + std::to_string(kousei->m_ai.m_state);
                if (now != last)
                    fight.trace.push_back(std::to_string(frame) + ": " + now);
                last = now;
                fight.actions.insert(kousei->GetAction());
                fight.states.insert(kousei->m_ai.m_state);
            }
            g_player = nullptr;
        }
        fight.draws = rand.m_draws;
        g_stageRand = nullptr;
        return fight;
    }
};

TEST_F(KouseiFightTest, OneSeedPlaysTheSameFight)
{
    const Fight first = Play(57);
    const Fight second = Play(57);
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_GT(first.draws, 0);

    const Fight other = Play(58);
    EXPECT_NE(first.trace, other.trace);

    // A fight, not a pose: he runs, stops, jumps, dashes or steps back, and attacks, and rests
    // between his moves, runs and repositions.
    EXPECT_GE(first.actions.size(), 6u);
    EXPECT_TRUE(first.states.count(0) && first.states.count(5) && first.states.count(10) && first.states.count(15));
    EXPECT_GT(first.trace.size(), 20u);
}

} // namespace
