// Setsu of the sample data set started and with her AI on, against a player double that walks to
// and fro, on a headless world: the same seed of the play generator gives the same fight, and the
// sample's motions let the machine get through its opening into the attack cycle and through
// several of its attacks, none of them stalling it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/boss_creators.h"
#include "game/boss/setsu/setsu.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr int kFrames = 3600;

// Walks 2 a frame between x 200 and 440, turning at either end.
class PacingPlayer : public TestChara {
public:
    void Pace()
    {
        if (m_pos.x <= 200.0f)
            m_facing = 1;
        else if (m_pos.x >= 440.0f)
            m_facing = -1;
        m_pos.x += 2.0f * static_cast<float>(m_facing);
    }
};

struct Fight {
    std::vector<std::string> trace; // "frame: action state" whenever either changes
    int32_t draws = 0;
    std::set<int32_t> states;
};

class SetsuFightTest : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        tslParams_LoadEffect();
        tslGameFlags_Reset();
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
            auto* player = new PacingPlayer;
            player->m_flags = 0;
            player->m_collGroup = 1;
            player->m_pos = {300.0f, 400.0f};
            world.Join(player);
            g_player = player;
            auto* setsu = static_cast<tslCSetsu*>(tslSetsu_Create());
            tslStageMap_PlaceOnGround(setsu, 500.0f, 400.0f);
            setsu->SetDirection(-1);
            world.Join(setsu);
            // As the stage script starts her.
            setsu->m_flags &= ~tslHumanBoss_AiOff;
            setsu->SetAction(ACT_START);
            std::string last;
            for (int frame = 0; frame < kFrames; ++frame) {
                player->Pace();
                world.Step();
                const std::string now = std::to_string(setsu->GetAction()) + " " + std::to_string(setsu->m_ai.m_state);
                if (now != last)
                    fight.trace.push_back(std::to_string(frame) + ": " + now);
                last = now;
                fight.states.insert(setsu->m_ai.m_state);
            }
            g_player = nullptr;
        }
        fight.draws = rand.m_draws;
        g_stageRand = nullptr;
        return fight;
    }
};

TEST_F(SetsuFightTest, OneSeedPlaysTheSameFightThroughSeveralAttacks)
{
    const Fight first = Play(57);
    const Fight second = Play(57);
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.draws, second.draws);

    // The states a frame ends in: the opening's waits (run to the edge, turn, the invincible
    // frames after the rings and walls, the rain countdown), the selector, and the waits of at
    // least three attacks (volley, carousel, dash, beam, triple beam, both scissors, blocks,
    // Konopi rings). The states between them pass within a frame.
    for (int32_t state : {1, 2, 3, 5, 7, 8})
        EXPECT_TRUE(first.states.count(state)) << state;
    int32_t attacks = 0;
    for (int32_t state : {10, 15, 19, 24, 27, 30, 36, 42, 44})
        attacks += first.states.count(state) ? 1 : 0;
    EXPECT_GE(attacks, 3);
}

} // namespace
