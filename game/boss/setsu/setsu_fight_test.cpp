// Setsu of the sample data set with her AI on, against a player double standing in the view, on
// a headless world: the driver runs the machine at most six times a frame, the same seed of the
// play generator gives the same fight (every action and AI state, frame by frame, and the same
// number of draws), and the fight gets through the opening into its attacks.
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
#include "game/stage/fade_screen.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/world_test_support.h"

namespace {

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
        qrand_init(&g_qrand, 2026);
        tslGameFlags[25] = 0;
    }
    void TearDown() override
    {
        tslGameFlags[25] = 0;
        g_secondBlackAlpha = 0;
        core_test::SampleVideoTest::TearDown();
    }

    // A world with a floor and walls at the view's sides, the player standing at x 200 and Setsu
    // at x 560 facing her, standing, with the AI on; a_frames steps, then a_check on Setsu.
    template <class Check>
    static void Play(uint32_t a_seed, int32_t a_frames, Fight* a_fight, Check a_check)
    {
        QRandom rand;
        qrand_init(&rand, a_seed);
        g_secondBlackAlpha = 0;
        g_stageRand = &rand;
        {
            TestWorld world({{-1000, 400, 2000, 400}, {0, -1000, 0, 400}, {640, 400, 640, -1000}});
            auto* player = new TestChara;
            player->m_flags = 0;
            player->m_collGroup = 1;
            player->m_pos = {200.0f, 400.0f};
            world.Join(player);
            g_player = player;
            auto* setsu = static_cast<tslCSetsu*>(tslSetsu_Create());
            tslStageMap_PlaceOnGround(setsu, 560.0f, 400.0f);
            setsu->SetDirection(-1);
            setsu->SetAction(ACT_STAND);
            setsu->m_flags &= ~tslHumanBoss_AiOff;
            world.Join(setsu);
            a_check(setsu, nullptr);
            std::string last;
            for (int32_t frame = 0; frame < a_frames; ++frame) {
                world.Step();
                a_check(setsu, &world);
                if (!a_fight)
                    continue;
                const std::string now = std::to_string(setsu->GetAction()) + " " + std::to_string(setsu->m_ai.m_state);
                if (now != last)
                    a_fight->trace.push_back(std::to_string(frame) + ": " + now);
                last = now;
                a_fight->states.insert(setsu->m_ai.m_state);
            }
            g_player = nullptr;
        }
        if (a_fight)
            a_fight->draws = rand.m_draws;
        g_stageRand = nullptr;
    }
};

// Every run of this cycle changes the state (28 and 16 go to the selector, which takes the next
// entry at once in the second phase), so only the bound of six runs ends the frame: three entries
// are taken and the machine is left in state 16.
TEST_F(SetsuFightTest, TheMachineRunsAtMostSixTimesAFrame)
{
    Play(5, 1, nullptr, [](tslCSetsu* a_setsu, TestWorld* a_world) {
        if (!a_world) {
            a_setsu->m_ai.m_phase2 = true;
            a_setsu->m_ai.m_state = 28;
            a_setsu->m_ai.m_sequence = {16, 28, 16, 28, 16, 28, 16, 28};
            a_setsu->m_ai.m_seqIndex = 0;
            return;
        }
        EXPECT_EQ(a_setsu->m_ai.m_state, 16);
        EXPECT_EQ(a_setsu->m_ai.m_seqIndex, 3);
    });
}

// The same seed plays the same fight, another seed another one; Setsu is invincible through the
// opening, the screen's darkening is the AI's own every frame, and attacks follow the opening.
TEST_F(SetsuFightTest, OneSeedPlaysTheSameFight)
{
    constexpr int32_t kFrames = 2400;
    // Invincible until the opening's 300 frames have passed (state 6 is first reached).
    auto watch = [opening = true](tslCSetsu* a_setsu, TestWorld* a_world) mutable {
        opening = opening && a_setsu->m_ai.m_state <= 5;
        if (a_world && opening)
            EXPECT_EQ(a_setsu->GetParam(11), 1.0f);
        EXPECT_EQ(g_secondBlackAlpha, a_setsu->m_ai.m_blackAlpha.m_current);
    };
    Fight first;
    Fight second;
    Fight other;
    Play(57, kFrames, &first, watch);
    Play(57, kFrames, &second, watch);
    Play(58, kFrames, &other, watch);
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_NE(first.trace, other.trace);
    // The states a frame ends in: the opening's waits, then one of each attack's.
    for (int32_t state : {1, 3, 5, 7, 8})
        EXPECT_TRUE(first.states.count(state)) << state;
    int32_t attacks = 0;
    for (int32_t state : {10, 14, 19, 24, 27, 30, 36, 42, 44})
        attacks += static_cast<int32_t>(first.states.count(state));
    EXPECT_GE(attacks, 3);
}

} // namespace
