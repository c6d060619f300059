// Kousei's fight AI, run by hand over a Kousei double (his action codes, rest, floating, crouch
// and guard count) against a player double, with a seeded play generator in a headless world whose
// view spans x 0 to 640: the idle decisions, the end of a run, the guard's counters, the
// reposition state with the player walking either way and the jump attack. Where the outcome
// hangs on a draw, a copy of the generator tells what the draw will be.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/common/boss_ai_test_support.h"
#include "game/boss/kousei/kousei.h"
#include "game/boss/kousei/kousei_ai.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace kousei_ai_test {

using boss_ai_test::StuckWatcher;

constexpr int32_t kAsked = -1; // no action asked for

// Kousei as the AI sees him: the roll, the slide and the vertical jump play as the front jump;
// at rest with bit 0x100000; crouching in ACT_CROUCH and ACT_CROUCH_LOOP; floating while told
// so; the guard count as parameter 51. Every code asked for is kept.
class KouseiDouble : public tslCChara {
public:
    KouseiDouble()
    {
        m_collGroup = 2;
        m_pos = {300.0f, 400.0f};
    }
    int32_t GetAction() override { return action; }
    void SetAction(int32_t a_action) override
    {
        asked.push_back(a_action);
        action = (a_action == ACT_ROLLING || a_action == ACT_SLIDING || a_action == ACT_VERTJUMP) ? ACT_FRONTJUMP
                                                                                                  : a_action;
    }
    float GetParam(int32_t a_id) override
    {
        switch (a_id) {
        case 15: return (action & 0x100000) ? 1.0f : 0.0f;
        case 17: return floating ? 1.0f : 0.0f;
        case 19: return (action == ACT_CROUCH || action == ACT_CROUCH_LOOP) ? 1.0f : 0.0f;
        case 51: return static_cast<float>(guardCount);
        default: return tslCChara::GetParam(a_id);
        }
    }
    void SetParam(int32_t a_id, float a_value) override
    {
        if (a_id == 51)
            guardCount = static_cast<int32_t>(a_value);
        tslCChara::SetParam(a_id, a_value);
    }
    int32_t LastAsked() const { return asked.empty() ? kAsked : asked.back(); }

    int32_t action = ACT_STAND;
    bool floating = false;
    int32_t guardCount = 0;
    std::vector<int32_t> asked;
};

class KouseiAITest : public boss_ai_test::BossAITest {
protected:
    void SetUp() override
    {
        SetUpWorld(57, 600.0f);
        m_kousei = std::make_unique<KouseiDouble>();
    }
    void TearDown() override
    {
        m_kousei.reset();
        BossAITest::TearDown();
    }

    // A fresh AI record in the state, over the double.
    void Start(int32_t a_state)
    {
        m_ai = tslKouseiAI{};
        m_ai.m_state = a_state;
        m_kousei->asked.clear();
    }
    // One run of the machine, as the driver makes it.
    void Run()
    {
        m_ai.m_chara = m_kousei.get();
        m_ai.Run();
        m_ai.m_chara = nullptr;
    }

    std::unique_ptr<KouseiDouble> m_kousei;
    tslKouseiAI m_ai;
};

// At rest 250 away the player gets a wait of 10 on 80 of 100 draws; a player on the move or one
// within 200 never does, and within 200 nothing is drawn.
TEST_F(KouseiAITest, IdleDecisionsWaitOnAPlayerAtRestFarAway)
{
    struct Case {
        const char* name;
        float dx;
        int32_t playerAction;
        bool draws;
    };
    const Case cases[] = {
        {"at rest 250 away", 250.0f, ACT_STAND, true},
        {"running 250 away", 250.0f, ACT_RUN, true},
        {"at rest 150 away", 150.0f, ACT_STAND, false},
    };
    constexpr int kDecisions = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->action = c.playerAction;
        m_player->m_pos.x = m_kousei->m_pos.x + c.dx;
        int waits = 0;
        for (int i = 0; i < kDecisions; ++i) {
            Start(0);
            m_kousei->action = ACT_STAND;
            const int32_t draws = m_rand.m_draws;
            const bool wait = c.draws && Peek() < 80 && c.playerAction == ACT_STAND;
            Run();
            ASSERT_EQ(m_rand.m_draws - draws, c.draws ? 1 : 0);
            ASSERT_EQ(m_ai.m_wait, wait ? 10 : 0);
            ASSERT_EQ(m_ai.m_state, wait ? 0 : 4);
            EXPECT_EQ(m_kousei->m_facing, 1);
            waits += wait ? 1 : 0;
        }
        if (c.playerAction == ACT_STAND && c.draws) {
            EXPECT_GT(waits, kDecisions * 7 / 10);
            EXPECT_LT(waits, kDecisions * 9 / 10);
        } else {
            EXPECT_EQ(waits, 0);
        }
    }
}

// A waiting Kousei counts the wait down without drawing; a Kousei not yet standing ends his run
// first (the end of the run starts).
TEST_F(KouseiAITest, IdleWaitsForTheStandAndTheWait)
{
    Start(0);
    m_kousei->action = ACT_RUN;
    Run();
    EXPECT_EQ(m_kousei->asked, std::vector<int32_t>{ACT_RUN_END});
    EXPECT_EQ(m_ai.m_state, 0);

    Start(0);
    m_kousei->action = ACT_STAND;
    m_ai.m_wait = 3;
    Run();
    EXPECT_EQ(m_ai.m_wait, 2);
    EXPECT_EQ(m_ai.m_state, 0);
    EXPECT_EQ(m_rand.m_draws, 0);
}

// A run that meets nothing ends on its 121st frame; the not-moved watcher or a stand ends it at
// once. Nothing is drawn on the way.
TEST_F(KouseiAITest, ARunEndsAfter121FramesOrWhenStuck)
{
    struct Case {
        const char* name;
        int stuckAt; // the frame the watcher reports, 0 never
        int standAt; // the frame Kousei stands, 0 never
        int endsAt;
    };
    const Case cases[] = {
        {"never stopped", 0, 0, 121},
        {"stuck", 7, 0, 7},
        {"standing", 0, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player far ahead, facing away; no shot anywhere.
        m_kousei->m_pos.x = 100.0f;
        m_kousei->m_facing = 1;
        m_player->m_pos.x = 600.0f;
        m_player->m_facing = 1;
        m_player->action = ACT_RUN;
        StuckWatcher* stuck = Watch(m_kousei.get());
        Start(5);
        m_kousei->action = ACT_RUN;
        m_ai.m_roll = 99;
        int frame = 0;
        while (m_ai.m_state == 5 && frame < 200) {
            ++frame;
            stuck->m_result = frame == c.stuckAt ? 1 : 0;
            if (frame == c.standAt)
                m_kousei->action = ACT_STAND;
            Run();
        }
        EXPECT_EQ(frame, c.endsAt);
        EXPECT_EQ(m_ai.m_state, 0);
        EXPECT_TRUE(m_kousei->asked.empty());
        EXPECT_EQ(m_rand.m_draws, 0);
    }
}

// Each new guarded hit counters with a chance of 10 in 100 per hit taken, so the tenth always
// does; one draw per hit, none while nothing is taken. Close by, the counter is the ground attack.
TEST_F(KouseiAITest, GuardedHitsCounterTenPerHit)
{
    m_player->m_pos.x = m_kousei->m_pos.x + 100.0f;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Seed(seed);
        Start(6);
        m_kousei->action = ACT_STAND;
        m_kousei->guardCount = 5;
        Run();
        ASSERT_EQ(m_kousei->asked, std::vector<int32_t>{ACT_GUARD});
        ASSERT_EQ(m_ai.m_state, 7);
        ASSERT_EQ(m_kousei->guardCount, 0);
        Run(); // a frame without a hit draws nothing
        ASSERT_EQ(m_rand.m_draws, 0);
        int countered = 0;
        for (int32_t n = 1; n <= 10 && countered == 0; ++n) {
            m_kousei->guardCount = n;
            const bool counter = Peek() < 10 * n;
            Run();
            ASSERT_EQ(m_rand.m_draws, n);
            if (counter) {
                countered = n;
                EXPECT_EQ(m_kousei->LastAsked(), tslKousei_ActGroundAttack);
                EXPECT_EQ(m_ai.m_state, 11);
            } else {
                ASSERT_EQ(m_ai.m_state, 7);
                ASSERT_EQ(m_kousei->LastAsked(), ACT_GUARD);
            }
        }
        EXPECT_GE(countered, 1);
    }
}

// Without hits the guard is held 30 frames, or for as long as a shot comes; under fire the
// counter comes after 90 frames of guarding. Far from the player it is the dash, after one draw
// that is thrown away.
TEST_F(KouseiAITest, AGuardHeldUnderFireCountersAfter90Frames)
{
    struct Case {
        const char* name;
        bool underFire;
        int endsAt;
        int32_t state;
        int32_t action;
    };
    const Case cases[] = {
        {"quiet", false, 31, 0, ACT_GUARD},
        {"under fire", true, 91, 11, tslKousei_ActDash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_kousei->m_pos.x = 300.0f;
        m_player->m_pos.x = 700.0f;
        BoxChara* shot = c.underFire ? Shot(500.0f, 350.0f) : nullptr;
        Seed(3);
        Start(6);
        m_kousei->action = ACT_STAND;
        Run();
        int frame = 0;
        while (m_ai.m_state == 7 && frame < 200) {
            ++frame;
            Run();
        }
        EXPECT_EQ(frame, c.endsAt);
        EXPECT_EQ(m_ai.m_state, c.state);
        EXPECT_EQ(m_kousei->LastAsked(), c.action);
        EXPECT_EQ(m_rand.m_draws, c.underFire ? 1 : 0);
        if (shot)
            shot->Kill();
        m_world->Step();
    }
}

// State 15 after a follow-up, the player within 300: walking right it always leaves the state;
// walking left it may stay and decide again next frame. A hurt player is jumped away from.
TEST_F(KouseiAITest, RepositionFollowsThePlayersWalk)
{
    struct Case {
        const char* name;
        float px, pvx, kx;
        int32_t playerAction;
        bool rollOrSlide; // the 50/50 of a roll forward or a slide into a crouch
        int32_t state;    // when not rollOrSlide
        int32_t action;   // when not rollOrSlide
        int32_t wait;     // when not rollOrSlide; -1 drawn out of 15
        int32_t facing;
    };
    const Case cases[] = {
        {"right, coming closer", 200, 2, 400, ACT_RUN, true, 0, 0, 0, -1},
        {"right, coming closer by the edge", 40, 2, 100, ACT_RUN, false, 0, kAsked, 15, -1},
        {"right, going away", 400, 2, 200, ACT_RUN, false, 0, tslKousei_ActBackstep, 15, 1},
        {"right, going away by the edge", 380, 2, 90, ACT_RUN, false, 0, kAsked, 15, 1},
        {"left, coming closer", 400, -2, 200, ACT_RUN, true, 0, 0, 0, 1},
        {"left, coming closer by the edge", 600, -2, 560, ACT_RUN, false, 15, kAsked, 0, 1},
        {"left, going away", 200, -2, 400, ACT_RUN, false, 15, tslKousei_ActBackstep, 0, -1},
        {"hurt", 400, 0, 200, ACT_STAND_DAMAGE, false, 15, tslKousei_ActBackJump, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->m_pos.x = c.px;
        m_player->m_vel.x = c.pvx;
        m_player->action = c.playerAction;
        m_kousei->m_pos.x = c.kx;
        m_kousei->action = ACT_STAND;
        m_kousei->m_facing = -c.facing;
        Start(15);
        const int32_t draws = m_rand.m_draws;
        const bool roll = Peek() < 50;
        const int32_t wait = Peek(15);
        Run();
        EXPECT_EQ(m_kousei->m_facing, c.facing);
        if (c.rollOrSlide) {
            EXPECT_EQ(m_kousei->LastAsked(), roll ? ACT_ROLLING : ACT_SLIDING);
            EXPECT_EQ(m_ai.m_state, roll ? 0 : 8);
            EXPECT_EQ(m_ai.m_wait, roll ? 15 : 0);
            EXPECT_EQ(m_rand.m_draws - draws, 1);
            continue;
        }
        EXPECT_EQ(m_kousei->LastAsked(), c.action);
        EXPECT_EQ(m_ai.m_state, c.state);
        EXPECT_EQ(m_ai.m_wait, c.wait < 0 ? wait : c.wait);
        EXPECT_EQ(m_rand.m_draws - draws, c.wait < 0 ? 1 : 0);
        if (c.pvx > 1.0f) {
            EXPECT_NE(m_ai.m_state, 15);
        }
    }
}

// The jump attack fires only while Kousei is in his front or back jump, with the player in reach
// and facing him; in the air without it the run ends there.
TEST_F(KouseiAITest, TheJumpAttackComesOnlyFromAJump)
{
    struct Case {
        const char* name;
        int32_t action;
        bool floating;
        int32_t playerFacing;
        bool attacks;
    };
    const Case cases[] = {
        {"front jump", ACT_FRONTJUMP, true, -1, true},
        {"back jump", tslKousei_ActBackJump, true, -1, true},
        {"front jump, player facing away", ACT_FRONTJUMP, true, 1, false},
        {"falling", ACT_FALL, true, -1, false},
        {"standing", ACT_STAND, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rising at 300 above the floor, the player's body 100 ahead in the reach.
        m_kousei->m_pos = {300.0f, 300.0f};
        m_kousei->m_vel = {0.0f, -1.0f};
        m_kousei->m_facing = 1;
        m_kousei->action = c.action;
        m_kousei->floating = c.floating;
        m_player->m_pos = {400.0f, 300.0f};
        m_player->m_facing = c.playerFacing;
        m_player->body = {-8, -80, 8, 0};
        Start(1);
        Run();
        if (c.attacks) {
            EXPECT_EQ(m_kousei->asked, std::vector<int32_t>{tslKousei_ActJumpAttack});
            EXPECT_EQ(m_ai.m_state, 0);
        } else {
            EXPECT_TRUE(m_kousei->asked.empty());
            // In a jump the run ends before the state table; elsewhere state 1 goes to 0.
            EXPECT_EQ(m_ai.m_state, c.action == ACT_FRONTJUMP || c.action == tslKousei_ActBackJump ? 1 : 0);
        }
    }
}

} // namespace kousei_ai_test
