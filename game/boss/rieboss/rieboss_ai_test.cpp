// The Rie boss's fight AI, run by hand over a double of her (action codes kept, standing with bit
// 0x100000, crouching with bit 0x2000) against a player double, with a seeded play generator in a
// headless world whose view spans x 0 to 640. Where the outcome hangs on a draw, a copy of the
// generator tells what the draws will be.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/common/boss_ai_test_support.h"
#include "game/boss/rieboss/rieboss.h"
#include "game/boss/rieboss/rieboss_ai.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace rieboss_ai_test {

using boss_draws_test::Draw;

constexpr int32_t kAsked = -1; // no action asked for

// The boss as the AI sees her: every code asked for is kept as her action.
class RieDouble : public tslCChara {
public:
    RieDouble()
    {
        m_collGroup = 2;
        m_pos = {300.0f, 400.0f};
    }
    int32_t GetAction() override { return action; }
    void SetAction(int32_t a_action) override
    {
        asked.push_back(a_action);
        action = a_action;
    }
    float GetParam(int32_t a_id) override
    {
        switch (a_id) {
        case 15: return (action & 0x100000) ? 1.0f : 0.0f;
        case 19: return (action & 0x2000) ? 1.0f : 0.0f;
        default: return tslCChara::GetParam(a_id);
        }
    }
    bool Asked(int32_t a_action) const { return std::find(asked.begin(), asked.end(), a_action) != asked.end(); }

    int32_t action = ACT_STAND;
    std::vector<int32_t> asked;
};

class RieBossAITest : public boss_ai_test::BossAITest {
protected:
    void SetUp() override
    {
        SetUpWorld(58, 550.0f);
        m_player->m_facing = -1;
        m_rie = std::make_unique<RieDouble>();
    }
    void TearDown() override
    {
        m_rie.reset();
        BossAITest::TearDown();
    }

    // A fresh AI record in the state, the boss standing, nothing asked yet.
    void Start(int32_t a_state)
    {
        m_ai = tslRieBossAI{};
        m_ai.m_state = a_state;
        m_ai.m_playerXSnapshot = static_cast<int32_t>(m_player->m_pos.x);
        m_rie->action = ACT_STAND;
        m_rie->asked.clear();
    }
    void Run() { m_ai.Run(m_rie.get()); }
    // The next a_count draws of a_n the AI's generator will give.
    std::vector<int32_t> Peek(int a_count, int32_t a_n = 100) const { return Peek(std::vector<int32_t>(a_count, a_n)); }
    // The next draws, of a_ns[0], a_ns[1], ...
    std::vector<int32_t> Peek(const std::vector<int32_t>& a_ns) const { return PeekAll(a_ns); }
    void PlayerAt(float a_dx) { m_player->m_pos.x = m_rie->m_pos.x + a_dx; }

    std::unique_ptr<RieDouble> m_rie;
    tslRieBossAI m_ai;
};

// A player who keeps within 8 of one spot for more than 120 runs draws a slide or a guard jump
// the next time she is free; 120 runs, or a step of 8 on the way, do not.
TEST_F(RieBossAITest, AnIdlePlayerPast120RunsDrawsASlideOrGuardJump)
{
    struct Case {
        const char* name;
        int held;     // runs held (state 1) before the deciding run
        float drift;  // the player sways between its spot and this far from it
        int stepAt;   // the held run at which the player steps 8 aside, 0 never
        bool slipsIn; // the idle move follows
    };
    const Case cases[] = {
        {"121 runs still", 120, 0.0f, 0, true},
        {"120 runs still", 119, 0.0f, 0, false},
        {"121 runs swaying by 7", 120, 7.0f, 0, true},
        {"a step of 8 halfway", 120, 0.0f, 60, false},
    };
    PlayerAt(250.0f);
    const float home = m_player->m_pos.x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(58);
        m_player->m_pos.x = home;
        Start(1);
        for (int run = 1; run <= c.held; ++run) {
            if (c.stepAt != 0 && run == c.stepAt)
                m_player->m_pos.x = home + 8.0f;
            else if (c.drift != 0.0f)
                m_player->m_pos.x = home + (run % 2 ? c.drift : 0.0f);
            Run();
        }
        ASSERT_EQ(m_ai.m_state, 1);
        ASSERT_EQ(m_rand.m_draws, 0);
        ASSERT_TRUE(m_rie->asked.empty());
        m_ai.m_state = 0;
        const int32_t first = Peek(1)[0];
        Run();
        if (c.slipsIn) {
            EXPECT_EQ(m_rie->asked, std::vector<int32_t>{first < 50 ? ACT_SLIDING : ACT_JUMP_GUARD});
            EXPECT_EQ(m_ai.m_state, 13);
        } else {
            EXPECT_EQ(m_rie->asked.front(), ACT_STAND);
            EXPECT_NE(m_ai.m_state, 13);
        }
    }
}

// Closeness grows by 1 in each run within 120 and the upper attack A comes with a chance of
// closeness in 150 from 80 on (standing free or every 10th guard frame), or closeness in 180 from
// 120 on in the crouch guard; below the threshold nothing is drawn for it. The attack resets
// closeness, and the no-attack timer does not hold it back.
TEST_F(RieBossAITest, ClosenessStartsTheUpperAttackA)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t guardFrames; // before the run's own +1
        int32_t closeness;   // after the run's own +1
        int32_t n;           // the draw of the chance, 0 when none is made
    };
    const Case cases[] = {
        {"free at 79", 0, 0, 79, 0},
        {"free at 80", 0, 0, 80, 150},
        {"free at 140", 0, 0, 140, 150},
        {"guard frame 10 at 79", 6, 9, 79, 0},
        {"guard frame 10 at 80", 6, 9, 80, 150},
        {"guard frame 11 at 140", 6, 10, 140, 0},
        {"crouch guard frame 10 at 119", 8, 9, 119, 0},
        {"crouch guard frame 10 at 120", 8, 9, 120, 180},
        {"crouch guard frame 20 at 170", 8, 19, 170, 180},
    };
    PlayerAt(60.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int attacks = 0;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            Seed(seed);
            Start(c.state);
            m_rie->action = c.state == 8 ? ACT_GUARD_CROUCH_KEEP : c.state == 6 ? ACT_GUARD : ACT_STAND;
            m_ai.m_guardFrames = c.guardFrames;
            m_ai.m_closeness = c.closeness - 1;
            m_ai.m_counter = 5;
            m_ai.m_noAttackTimer = 90;
            const bool attack = c.n != 0 && Peek(1, c.n)[0] < c.closeness;
            Run();
            if (attack) {
                ++attacks;
                ASSERT_EQ(m_rie->asked, std::vector<int32_t>{tslRieBoss_ActUpperA});
                ASSERT_EQ(m_ai.m_state, 13);
                ASSERT_EQ(m_ai.m_closeness, 0);
            } else {
                ASSERT_FALSE(m_rie->Asked(tslRieBoss_ActUpperA));
                ASSERT_EQ(m_ai.m_closeness, c.closeness);
                if (c.n == 0 && c.state != 0) {
                    ASSERT_EQ(m_rand.m_draws, 0); // the guard holds; nothing drawn
                }
            }
        }
        if (c.n == 0)
            EXPECT_EQ(attacks, 0);
        else
            EXPECT_GT(attacks, 0);
    }
}

// The no-attack timer holds back only the timed moves; the state moves on either way, and the
// counters at the end of a guard, the landing of the guard jump and the moves of state 0 go ahead.
TEST_F(RieBossAITest, TheNoAttackTimerHoldsBackOnlyTimedMoves)
{
    struct Case {
        const char* name;
        int32_t state;
        float dx;
        int32_t action; // her action before the run
        int32_t move;   // the move the run makes with the timer at 0; 0: any move
        int32_t next;   // the state after the run
        bool timed;
    };
    const Case cases[] = {
        {"string, first hit", 16, 150.0f, ACT_STAND, ACT_RIE_ATTACK1, 17, true},
        {"string, second hit", 17, 150.0f, ACT_STAND, ACT_RIE_ATTACK2_A, 18, true},
        {"string, upper A", 18, 150.0f, ACT_STAND, tslRieBoss_ActUpperA, 19, true},
        {"long crouch, close", 10, 50.0f, ACT_CROUCH_LOOP, tslRieBoss_ActUpperB, 0, true},
        {"guard jump landing", 11, 150.0f, ACT_STAND, tslRieBoss_ActUpperB, 13, false},
        {"counter at the end of a guard", 6, 50.0f, ACT_GUARD, 0, 0, false},
    };
    for (const Case& c : cases) {
        for (int32_t timer : {0, 90}) {
            SCOPED_TRACE(testing::Message() << c.name << ", timer " << timer);
            Seed(7);
            PlayerAt(c.dx);
            Start(c.state);
            m_rie->action = c.action;
            m_ai.m_noAttackTimer = timer;
            if (c.state == 10) {
                m_ai.m_crouchFrames = 40; // the run makes it 41
                m_player->has_body = false;
            }
            Run();
            m_player->has_body = true;
            const bool moved = c.move ? m_rie->Asked(c.move) : !m_rie->asked.empty();
            EXPECT_EQ(moved, timer == 0 || !c.timed);
            EXPECT_EQ(m_ai.m_state, c.next);
        }
    }
}

// The follow-ups of her first hit (state 14) and of her second (state 15), each with its draws
// just below and at the threshold and its distances either side of each limit: the state it
// leaves, the last move asked for and the draws made. She stands at x 300 facing right (300 from
// the view's edge behind her), the player standing or crouching dx from her.
TEST_F(RieBossAITest, TheHitsFollowUpByDistance)
{
    struct Case {
        const char* name;
        int32_t state;
        float dx;
        std::vector<Draw> draws;
        int32_t endState;
        int32_t action = kAsked;
        int32_t playerAction = ACT_STAND;
    };
    const Case cases[] = {
        {"14: 39 away, 69 leaves it", 14, 39.0f, {{69, 100}}, 19},
        {"14: 39 away, 70 then 69 hits again", 14, 39.0f, {{70, 100}, {69, 100}}, 15, ACT_RIE_ATTACK2_A},
        {"14: 40 away, 69 hits again", 14, 40.0f, {{69, 100}}, 15, ACT_RIE_ATTACK2_A},
        {"14: 119 away, crouching, 69 stands", 14, 119.0f, {{69, 100}}, 0, kAsked, ACT_CROUCH},
        {"14: 119 away, 70 then 69 hits from afar", 14, 119.0f, {{70, 100}, {69, 100}}, 15, ACT_RIE_ATTACK2_B},
        {"14: 199 away, 69 hits from afar", 14, 199.0f, {{69, 100}}, 15, ACT_RIE_ATTACK2_B},
        {"14: 199 away, crouching, 69 crouches", 14, 199.0f, {{69, 100}}, 9, kAsked, ACT_CROUCH},
        {"14: 199 away, 70 then 79 throws", 14, 199.0f, {{70, 100}, {79, 100}}, 19, ACT_RIE_ATTACK_THROW2},
        {"14: 200 away, 80 steps back", 14, 200.0f, {{80, 100}}, 19, ACT_RIE_BACKSTEP},
        {"15: 39 away, 79 then 69 steps back", 15, 39.0f, {{79, 100}, {69, 100}}, 15, ACT_RIE_BACKSTEP},
        {"15: 39 away, 79, 70, 49 rolls", 15, 39.0f, {{79, 100}, {70, 100}, {49, 100}}, 0, ACT_ROLLING},
        {"15: 39 away, 79, 70, 50 guard-jumps", 15, 39.0f, {{79, 100}, {70, 100}, {50, 100}}, 11, ACT_JUMP_GUARD},
        {"15: 39 away, 80 then 69 upper B", 15, 39.0f, {{80, 100}, {69, 100}}, 13, tslRieBoss_ActUpperB},
        {"15: 119 away, 70 then 69 upper B", 15, 119.0f, {{70, 100}, {69, 100}}, 13, tslRieBoss_ActUpperB},
        {"15: 199 away, running, 69 upper B", 15, 199.0f, {{69, 100}}, 19, tslRieBoss_ActUpperB, ACT_RUN_LOOP},
        {"15: 199 away, 70 then 79 throws", 15, 199.0f, {{70, 100}, {79, 100}}, 13, ACT_RIE_ATTACK_THROW1},
        {"15: 200 away, running, 79 throws", 15, 200.0f, {{79, 100}}, 19, ACT_RIE_ATTACK_THROW1, ACT_RUN_LOOP},
        {"15: 200 away, 80 leaves it", 15, 200.0f, {{80, 100}}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAt(c.dx);
        m_player->action = c.playerAction;
        Start(c.state);
        m_rie->m_facing = 1;
        Script(c.draws);
        Run();
        EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(m_ai.m_state, c.endState);
        EXPECT_EQ(m_rie->asked.empty() ? kAsked : m_rie->asked.back(), c.action);
    }
    m_player->action = ACT_STAND;
}

// In the crouch each slash made raises the chance that the next close try is the upper attack B
// by 15 in 100; from 7 slashes on it always is. A slash draws the wait and keeps the crouch.
TEST_F(RieBossAITest, CrouchSlashesRaiseTheUpperAttackBChance)
{
    PlayerAt(80.0f);
    for (int32_t slashes = 0; slashes <= 7; ++slashes) {
        SCOPED_TRACE(slashes);
        int uppers = 0;
        int tries = 0;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            Seed(seed);
            Start(10);
            m_rie->action = ACT_CROUCH_LOOP;
            m_ai.m_crouchSlashes = slashes;
            m_ai.m_counter = 5;
            const std::vector<int32_t> d = Peek({100, 100, 15});
            Run();
            if (d[0] >= 70) {
                // No try: the crouch goes on, counting the counter down.
                ASSERT_TRUE(m_rie->asked.empty());
                ASSERT_EQ(m_ai.m_counter, 4);
                continue;
            }
            ++tries;
            if (d[1] < 15 * slashes) {
                ++uppers;
                ASSERT_EQ(m_rie->asked, std::vector<int32_t>{tslRieBoss_ActUpperB});
                ASSERT_EQ(m_ai.m_state, 0);
            } else {
                ASSERT_EQ(m_rie->asked, std::vector<int32_t>{ACT_CROUCH_SLASH});
                ASSERT_EQ(m_ai.m_state, 10);
                ASSERT_EQ(m_ai.m_crouchSlashes, slashes + 1);
                ASSERT_EQ(m_ai.m_wait, d[2]);
                ASSERT_EQ(m_ai.m_counter, 20);
            }
        }
        if (slashes == 0)
            EXPECT_EQ(uppers, 0);
        else if (slashes >= 7)
            EXPECT_EQ(uppers, tries);
        else
            EXPECT_NEAR(static_cast<double>(uppers) / tries, 0.15 * slashes, 0.15);
    }
}

// A shot ahead is deflected only while the deflect counter is 0: a failed try at 0 leaves it at
// -1 and every later shot met lowers it further, so no deflect is tried until the next run starts
// and sets it back to 0. A deflect sets it to 40.
TEST_F(RieBossAITest, AFailedDeflectLocksDeflectsOutUntilTheNextRun)
{
    PlayerAt(400.0f);
    // A player shot 50 above her feet, 100 ahead, flying away from her: in the deflect rectangle,
    // no threat along the ground or from above.
    auto* shot = new BoxChara(1);
    shot->m_type = 3;
    shot->m_pos = {m_rie->m_pos.x + 100.0f, m_rie->m_pos.y - 50.0f};
    shot->m_vel = {4.0f, 0.0f};
    shot->boxes[TSL_BOX_ATTACK] = {{-4, -4, 4, 4}};
    m_world->Join(shot);

    // A seed whose first shot encounter misses the deflect at 0.
    uint32_t seed = 1;
    for (;; ++seed) {
        Seed(seed);
        const std::vector<int32_t> d = Peek(2);
        if (d[0] < 70 && d[1] >= 70)
            break;
    }
    Start(0);
    m_ai.m_wait = 1000;
    m_ai.m_counter = 1; // no draw of the waiting state's own chance
    Run();
    EXPECT_EQ(m_ai.m_deflectCounter, -1);
    EXPECT_FALSE(m_rie->Asked(tslRieBoss_ActUpperD));

    int32_t expected = -1;
    for (int run = 0; run < 100; ++run) {
        if (Peek(1)[0] < 70)
            --expected;
        m_rie->action = ACT_STAND;
        Run();
        ASSERT_EQ(m_ai.m_deflectCounter, expected);
    }
    EXPECT_FALSE(m_rie->Asked(tslRieBoss_ActUpperD));

    // A run starts: the counter is 0 again and the next encounter may deflect.
    m_ai.m_state = 3;
    Run();
    EXPECT_EQ(m_ai.m_deflectCounter, 0);
    EXPECT_EQ(m_ai.m_state, 4);
    bool deflected = false;
    for (int run = 0; run < 20 && !deflected; ++run) {
        const std::vector<int32_t> d = Peek(2);
        m_rie->asked.clear();
        m_rie->action = ACT_RUN;
        m_ai.m_counter = 1;
        Run();
        deflected = d[0] < 70 && d[1] < 70;
        ASSERT_EQ(m_rie->Asked(tslRieBoss_ActUpperD), deflected);
        if (!deflected && d[0] < 70)
            break; // missed again
    }
    if (deflected) {
        EXPECT_EQ(m_ai.m_deflectCounter, 40);
    }
}

// The view's edges (0 to 640 here) measured from her by the way she faces; a facing of 0 (a map's
// or a script's, until she first turns) measures as facing right.
TEST_F(RieBossAITest, TheViewEdgesGoByHerFacing)
{
    struct Case {
        int32_t facing;
        float x;
        float behind;
        float ahead;
    };
    const Case cases[] = {{1, 100.0f, 100.0f, 540.0f},
                          {-1, 100.0f, 540.0f, 100.0f},
                          {0, 100.0f, 100.0f, 540.0f},
                          {1, 700.0f, 700.0f, 60.0f},
                          {-1, -50.0f, 690.0f, 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " at " << c.x);
        m_rie->m_facing = c.facing;
        m_rie->m_pos.x = c.x;
        EXPECT_EQ(tslRieBossAI_EdgeBehindDistance(m_rie.get()), c.behind);
        EXPECT_EQ(tslRieBossAI_EdgeAheadDistance(m_rie.get()), c.ahead);
    }
}

// While she runs, facing right at x 20 with the player 250 away: a player shot flying at her
// along the ground within 600 ahead may make her crouch, and one within 300 ahead (here flying
// away) may be turned back by the upper attack D on two draws below 70; when the deflect fails and
// the player also shoots standing at her, she guard-jumps with more than 300 ahead on a draw below
// 40, else crouches on one below 40 or guards. Beyond those reaches nothing is drawn. The shot's
// box reaches 4 either side of it.
TEST_F(RieBossAITest, ShotsCountOnlyWithinTheirReach)
{
    struct Case {
        const char* name;
        float shotX, shotVx;
        std::vector<Draw> draws;
        int32_t endState;
        int32_t action;
        int32_t deflectCounter;
        int32_t playerAction = ACT_STAND;
    };
    const Case cases[] = {
        {"600 ahead, coming, 59 crouches", 623.0f, -4.0f, {{59, 100}}, 7, ACT_CROUCH, 0},
        {"600 ahead, coming, 60 runs on", 623.0f, -4.0f, {{60, 100}}, 4, kAsked, 0},
        {"past 600 ahead", 624.0f, -4.0f, {}, 4, kAsked, 0},
        {"300 ahead, 69 and 69 deflect", 323.0f, 4.0f, {{69, 100}, {69, 100}}, 4, tslRieBoss_ActUpperD, 40},
        {"300 ahead, 70 lets it be", 323.0f, 4.0f, {{70, 100}}, 4, kAsked, 0},
        {"300 ahead, 69 then 70 misses", 323.0f, 4.0f, {{69, 100}, {70, 100}}, 4, kAsked, -1},
        {"300 ahead, missed, shot at from above, 39 guard-jumps", 323.0f, 4.0f, {{69, 100}, {70, 100}, {39, 100}}, 11,
         ACT_JUMP_GUARD, -1, ACT_NAO_STAND_SHOT},
        {"300 ahead, missed, shot at from above, 40 then 39 crouches", 323.0f, 4.0f,
         {{69, 100}, {70, 100}, {40, 100}, {39, 100}}, 9, kAsked, -1, ACT_NAO_STAND_SHOT},
        {"300 ahead, missed, shot at from above, 40 then 40 guards", 323.0f, 4.0f,
         {{69, 100}, {70, 100}, {40, 100}, {40, 100}}, 5, kAsked, -1, ACT_NAO_STAND_SHOT},
        {"past 300 ahead", 324.0f, 4.0f, {}, 4, kAsked, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(3);
        m_rie->m_pos.x = 20.0f;
        m_rie->m_facing = 1;
        PlayerAt(250.0f);
        Run(); // starts the run: state 4, deflect counter 0
        ASSERT_EQ(m_ai.m_state, 4);
        m_rie->action = ACT_RUN_LOOP;
        m_rie->asked.clear();
        BoxChara* shot = Shot(c.shotX, 380.0f);
        shot->m_vel.x = c.shotVx;
        m_player->action = c.playerAction;
        Script(c.draws);
        Run();
        EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(m_ai.m_state, c.endState);
        EXPECT_EQ(m_rie->asked.empty() ? kAsked : m_rie->asked.back(), c.action);
        EXPECT_EQ(m_ai.m_deflectCounter, c.deflectCounter);
        m_player->action = ACT_STAND;
        shot->Kill();
        m_world->Step();
    }
}

// After damage she waits until she stands, then faces the player and decides: with closeness
// the string, the attack choice, or a slide, roll or guard jump that keeps state 2; without it
// a guard, crouching when her action is a crouch.
TEST_F(RieBossAITest, AfterDamageSheDecidesOnceStanding)
{
    PlayerAt(-150.0f);
    Start(2);
    m_rie->action = ACT_STAND_DAMAGE;
    Run();
    EXPECT_EQ(m_ai.m_state, 2);
    EXPECT_TRUE(m_rie->asked.empty());
    EXPECT_EQ(m_rand.m_draws, 0);

    struct Case {
        int32_t lo, hi; // the draw of 100
        int32_t move;   // 0: none
        int32_t next;
    };
    const Case cases[] = {
        {0, 20, 0, 16},
        {20, 40, 0, 13},
        {40, 60, ACT_SLIDING, 2},
        {60, 80, ACT_ROLLING, 2},
        {80, 100, ACT_JUMP_GUARD, 2},
    };
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Seed(seed);
        Start(2);
        m_rie->m_facing = 1;
        m_ai.m_closeness = 10; // the run's -2 leaves 8
        m_ai.m_wait = 4;
        const int32_t r = Peek(1)[0];
        Run();
        EXPECT_EQ(m_rie->m_facing, -1);
        EXPECT_EQ(m_ai.m_wait, 0);
        for (const Case& c : cases) {
            if (r < c.lo || r >= c.hi)
                continue;
            EXPECT_EQ(m_ai.m_state, c.next) << r;
            EXPECT_EQ(m_rie->asked, c.move ? std::vector<int32_t>{c.move} : std::vector<int32_t>{}) << r;
        }
    }
    // The player far off, the closeness falls by 2 a run but not below 0: from 3 one is left and
    // the hurt Rie still reacts; from 2 none is and she only faces the player.
    for (const int32_t closeness : {3, 2}) {
        SCOPED_TRACE(closeness);
        Seed(1);
        Start(2);
        m_rie->m_facing = 1;
        m_ai.m_closeness = closeness;
        m_ai.m_wait = 4;
        const int32_t draws = m_rand.m_draws;
        Run();
        EXPECT_EQ(m_ai.m_closeness, closeness - 2);
        EXPECT_EQ(m_rand.m_draws - draws, closeness == 3 ? 1 : 0);
    }

    for (int32_t action : {ACT_STAND, ACT_CROUCH}) {
        Start(2);
        m_rie->action = action;
        Run();
        EXPECT_EQ(m_ai.m_state, action == ACT_CROUCH ? 7 : 5);
        EXPECT_TRUE(m_rie->asked.empty());
    }
}

// The attack choice, the states after the first and second attack, the three-hit string and the
// state after an attack each wait while her move runs: they ask for nothing, draw nothing and keep
// their state and wait. Once she stands, each goes on in the same run.
TEST_F(RieBossAITest, EveryStateAfterAnAttackWaitsWhileHerMoveRuns)
{
    PlayerAt(150.0f);
    for (int32_t state : {13, 14, 15, 16, 17, 18, 20}) {
        SCOPED_TRACE(state);
        for (bool standing : {false, true}) {
            Seed(7);
            Start(state);
            m_rie->action = standing ? ACT_STAND : ACT_RIE_ATTACK2_A;
            m_rie->m_facing = -1;
            m_ai.m_wait = 5;
            Run();
            const bool acted = m_ai.m_state != state || Draws() > 0 || m_ai.m_wait != 5 || !m_rie->asked.empty();
            EXPECT_EQ(acted, standing) << "standing " << standing;
            if (!standing) {
                EXPECT_EQ(m_rie->action, ACT_RIE_ATTACK2_A);
                EXPECT_EQ(m_rie->m_facing, -1);
            }
        }
    }
}

// The crouching guard: standing, she first goes down into it; while she goes down, or crouches
// from the threat she saw, or is in a move, she waits; once down she keeps the guard for at
// least 20 frames.
TEST_F(RieBossAITest, TheCrouchGuardGoesDownFirstThenKeepsTheGuard)
{
    PlayerAt(150.0f);
    Seed(7);
    Start(7);
    m_rie->m_facing = 1;
    Run();
    EXPECT_EQ(m_rie->asked, std::vector<int32_t>{ACT_GUARD_TOCROUCH});
    EXPECT_EQ(m_ai.m_state, 7);
    for (int32_t action : {ACT_GUARD_TOCROUCH, ACT_CROUCH, ACT_RIE_ATTACK2_A}) {
        SCOPED_TRACE(action);
        m_rie->action = action;
        m_rie->asked.clear();
        Run();
        EXPECT_TRUE(m_rie->asked.empty());
        EXPECT_EQ(m_ai.m_state, 7);
    }
    m_rie->action = ACT_CROUCH_LOOP;
    m_ai.m_guardFrames = 9;
    Run();
    EXPECT_EQ(m_rie->asked, std::vector<int32_t>{ACT_GUARD_CROUCH_KEEP});
    EXPECT_EQ(m_ai.m_state, 8);
    EXPECT_EQ(m_ai.m_counter, 20);
    EXPECT_EQ(m_ai.m_guardFrames, 0);
}

// Against a player more than 16 frames up in a jump the attack choice (state 13) and the follow-up
// of her first hit (state 14) aim up: within 120 the up-front strike (Rie's action 0x04100B, the
// last of her upper-attack steps) or the upper attack A, within 200 a jump straight up; from 16
// frames up they slash as against a player on the ground.
TEST_F(RieBossAITest, AgainstAPlayerHighInAJumpTheAttacksAimUp)
{
    struct Case {
        int32_t state;
        float dx;
        int32_t framesUp;
        std::vector<Draw> draws;
        int32_t action;
        int32_t endState;
    };
    const Case cases[] = {
        {13, 60.0f, 17, {{10, 100}, {69, 100}}, 0x04100B, 19},
        {13, 60.0f, 16, {{10, 100}, {69, 100}}, ACT_RIE_ATTACK1, 14},
        {13, 150.0f, 17, {{10, 100}, {69, 100}}, ACT_VERTJUMP, 19},
        {13, 150.0f, 16, {{10, 100}, {69, 100}}, ACT_RIE_ATTACK1, 14},
        {14, 60.0f, 17, {{69, 100}}, tslRieBoss_ActUpperA, 19},
        {14, 60.0f, 16, {{69, 100}}, ACT_RIE_ATTACK2_A, 15},
        {14, 150.0f, 17, {{69, 100}}, ACT_VERTJUMP, 19},
        {14, 150.0f, 16, {{69, 100}}, ACT_RIE_ATTACK2_B, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << c.dx << " away, " << c.framesUp << " up");
        PlacePlayer(m_rie->m_pos.x + c.dx, -1, 0, true);
        m_player->m_watchers[2]->m_result = c.framesUp;
        Start(c.state);
        m_rie->m_facing = 1;
        Script(c.draws);
        Run();
        EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
        ASSERT_FALSE(m_rie->asked.empty());
        EXPECT_EQ(m_rie->asked.back(), c.action);
        EXPECT_EQ(m_ai.m_state, c.endState);
    }
    PlacePlayer(m_player->m_pos.x, -1, ACT_STAND, false);
}

// Rising in an up-jump (straight or forward), she strikes in the air when the player is within
// her jump reach and they face opposite ways, whatever state she is in, and goes back to state 0.
// Out of reach, facing the same way, or past the rise, the state goes on (here 1, held).
TEST_F(RieBossAITest, RisingInAJumpSheStrikesAPlayerInReach)
{
    struct Case {
        const char* name;
        int32_t action; // hers
        float playerY;
        int32_t playerFacing;
        bool strikes;
        int32_t facing = 1; // hers
    };
    const Case cases[] = {
        {"straight up, in reach", ACT_VERTJUMP_UP, 300.0f, -1, true},
        {"forward up, in reach", ACT_FRONTJUMP_UP, 300.0f, -1, true},
        {"in reach, facing the same way", ACT_VERTJUMP_UP, 300.0f, 1, false},
        {"in reach, she not turned yet (facing 0)", ACT_VERTJUMP_UP, 300.0f, -1, false, 0},
        {"below her reach", ACT_VERTJUMP_UP, 400.0f, -1, false},
        {"the jump's start", ACT_VERTJUMP, 300.0f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAt(100.0f);
        m_player->m_pos.y = c.playerY;
        m_player->m_facing = c.playerFacing;
        Start(1);
        m_rie->action = c.action;
        m_rie->m_facing = c.facing;
        m_rie->m_vel.y = -1.0f;
        Run();
        EXPECT_EQ(m_rie->asked, c.strikes ? std::vector<int32_t>{tslRieBoss_ActJumpAttack} : std::vector<int32_t>{});
        EXPECT_EQ(m_ai.m_state, c.strikes ? 0 : 1);
        EXPECT_EQ(Draws(), 0);
    }
    m_player->m_pos.y = 400.0f;
    m_player->m_facing = -1;
    m_rie->m_vel.y = 0.0f;
}

// The guard (state 5) and the crouch (state 9) start once she stands: the guard with a counter of
// 30 and its frames counted from 0, the crouch with a counter of 30 and its wait, slashes and frames
// at 0. Already down in a crouch or a slide she crouches on without asking; in a move she waits,
// ending a looping one.
TEST_F(RieBossAITest, TheGuardAndTheCrouchStartOnceSheStands)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t action; // hers before the run
        std::vector<int32_t> asked;
        int32_t endState;
    };
    const Case cases[] = {
        {"5: standing guards", 5, ACT_STAND, {ACT_GUARD}, 6},
        {"5: in a move waits", 5, ACT_RIE_ATTACK2_A, {}, 5},
        {"5: running, ends the run", 5, ACT_RUN_LOOP, {ACT_RUN_END}, 5},
        {"9: standing crouches", 9, ACT_STAND, {ACT_CROUCH}, 10},
        {"9: crouching already", 9, ACT_CROUCH_LOOP, {}, 10},
        {"9: sliding", 9, ACT_SLIDING_LOOP, {}, 10},
        {"9: in a move waits", 9, ACT_RIE_ATTACK2_A, {}, 9},
    };
    PlayerAt(150.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.state);
        m_rie->action = c.action;
        m_ai.m_counter = 5;
        m_ai.m_guardFrames = 7;
        m_ai.m_wait = 3;
        m_ai.m_crouchSlashes = 2;
        m_ai.m_crouchFrames = 9;
        Run();
        EXPECT_EQ(m_rie->asked, c.asked);
        EXPECT_EQ(m_ai.m_state, c.endState);
        const bool started = c.endState != c.state;
        EXPECT_EQ(m_ai.m_counter, started ? 30 : 5);
        EXPECT_EQ(m_ai.m_guardFrames, started && c.state == 5 ? 0 : 7);
        const bool crouched = started && c.state == 9;
        EXPECT_EQ(m_ai.m_wait, crouched ? 0 : 3);
        EXPECT_EQ(m_ai.m_crouchSlashes, crouched ? 0 : 2);
        EXPECT_EQ(m_ai.m_crouchFrames, crouched ? 0 : 9);
        EXPECT_EQ(Draws(), 0);
    }
}

// Guarding (state 6), a shot coming at her along the ground ahead takes her down into the crouch
// guard, and a player shooting standing at her keeps the guard 30 more frames; a shot behind does
// not count, so the guard ends. In the crouch guard (state 8) a shot along the ground ahead or
// behind keeps it 20 more frames. She stands at x 300 facing right, the player 150 on her right
// facing her; the shots fly 20 above the ground.
TEST_F(RieBossAITest, ShotsAtHerKeepTheGuardUp)
{
    struct Case {
        const char* name;
        int32_t state;
        float shotX; // 0: no shot
        float shotVx;
        int32_t playerAction;
        int32_t endState;
        int32_t action; // the last move asked for
        int32_t counter;
    };
    const Case cases[] = {
        {"6: a shot ahead, coming", 6, 400.0f, -4.0f, ACT_STAND, 8, ACT_GUARD_TOCROUCH, 0},
        {"6: shot at standing", 6, 0.0f, 0.0f, ACT_NAO_STAND_SHOT, 6, kAsked, 29},
        {"6: a shot behind, coming", 6, 200.0f, 4.0f, ACT_STAND, 0, kAsked, 0},
        {"6: nothing", 6, 0.0f, 0.0f, ACT_STAND, 0, kAsked, 0},
        {"8: a shot ahead, coming", 8, 400.0f, -4.0f, ACT_STAND, 8, kAsked, 19},
        {"8: a shot behind, coming", 8, 200.0f, 4.0f, ACT_STAND, 8, kAsked, 19},
        {"8: a shot ahead, flying off", 8, 400.0f, 4.0f, ACT_STAND, 0, kAsked, 0},
    };
    PlayerAt(150.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.state);
        m_rie->action = c.state == 8 ? ACT_GUARD_CROUCH_KEEP : ACT_GUARD;
        m_rie->m_facing = 1;
        m_player->action = c.playerAction;
        BoxChara* shot = nullptr;
        if (c.shotX != 0.0f) {
            shot = Shot(c.shotX, 380.0f);
            shot->m_vel.x = c.shotVx;
        }
        Run();
        EXPECT_EQ(m_ai.m_state, c.endState);
        EXPECT_EQ(m_rie->asked.empty() ? kAsked : m_rie->asked.back(), c.action);
        EXPECT_EQ(m_ai.m_counter, c.counter);
        EXPECT_EQ(Draws(), 0);
        m_player->action = ACT_STAND;
        if (shot) {
            shot->Kill();
            m_world->Step();
        }
    }
}

// A player jumping at her while they face apart (she facing left, it right and coming left):
// within 120 on her right she slashes on a draw below 80, the first slash or the upward one by a
// draw of 50; else below 80 she rolls or slides by a draw of 50, else below 80 jumps at it. From
// 200 away she lets it be.
TEST_F(RieBossAITest, APlayerJumpingAtHerIsMetBySlashRollSlideOrJump)
{
    struct Case {
        const char* name;
        float dx;
        std::vector<Draw> draws;
        bool reacts;
        int32_t endState;
        int32_t action;
    };
    const Case cases[] = {
        {"100 away, 79 then 49 slashes", 100.0f, {{79, 100}, {49, 100}}, true, 0, ACT_RIE_ATTACK1},
        {"100 away, 79 then 50 slashes upward", 100.0f, {{79, 100}, {50, 100}}, true, 0, ACT_RIE_ATTACK_UP},
        {"100 away, 80 goes on: 79 then 49 rolls", 100.0f, {{80, 100}, {79, 100}, {49, 100}}, true, 0, ACT_ROLLING},
        {"150 away, 79 then 49 rolls", 150.0f, {{79, 100}, {49, 100}}, true, 0, ACT_ROLLING},
        {"150 away, 79 then 50 slides", 150.0f, {{79, 100}, {50, 100}}, true, 9, ACT_SLIDING},
        {"150 away, 80 then 79 jumps at it", 150.0f, {{80, 100}, {79, 100}}, true, 13, ACT_FRONTJUMP},
        {"150 away, 80, 80 then 79 throws", 150.0f, {{80, 100}, {80, 100}, {79, 100}}, true, 4, ACT_RIE_ATTACK_THROW1},
        {"150 away, 80, 80 then 80 lets it be", 150.0f, {{80, 100}, {80, 100}, {80, 100}}, false, 4, kAsked},
        {"200 away lets it be", 200.0f, {}, false, 4, kAsked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAt(c.dx);
        m_player->m_facing = 1;
        m_player->action = ACT_FRONTJUMP;
        m_player->m_vel.x = -3.0f;
        Start(4);
        m_rie->action = ACT_RUN_LOOP;
        m_rie->m_facing = -1;
        Script(c.draws);
        EXPECT_EQ(tslRieBossAI_TryCounterJump(&m_ai, m_rie.get()), c.reacts);
        EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(m_ai.m_state, c.endState);
        EXPECT_EQ(m_rie->asked.empty() ? kAsked : m_rie->asked.back(), c.action);
    }
    m_player->action = ACT_STAND;
    m_player->m_facing = -1;
    m_player->m_vel.x = 0.0f;
}

// Each decision of the machine with its draws put just below and just at the threshold, and its
// distances and frame counts either side of the limit: the state it leaves, the last move it asks
// for and the number of draws it makes (the draws of a case are all it may make). She stands at
// x 300 facing right, the player (facing her, standing or crouching) dx from her; nothing is shot.
TEST_F(RieBossAITest, EachDecisionSplitsAtItsThreshold)
{
    struct Case {
        const char* name;
        int32_t state;
        float dx;
        std::vector<Draw> draws;
        int32_t endState;
        int32_t action = kAsked;   // the last move asked for
        int32_t closeness = 0;     // before the run's own change
        int32_t guardFrames = 0;   // before the run's own +1
        int32_t counter = 0;
        bool playerCrouches = false;
        int32_t wait = 0;      // after the run
        int32_t rieAction = 0; // hers before the run; 0: guarding in 6 and 8, else standing
        int32_t playerAction = 0; // 0: standing or crouching as above
        int32_t crouchFrames = 0; // before the run's own +1
        int32_t crouchSlashes = 0;
        int32_t waitBefore = 0;
        float x = 300.0f; // hers
        float playerVx = 0.0f;
        int32_t facing = 0; // hers after the run; 0: as it comes
        int32_t idleBefore = 0; // runs the player has kept still, before the run's own +1
    };
    const Case cases[] = {
        {"0: closeness 79 draws nothing for it", 0, 60.0f, {}, 13, ACT_STAND, 78},
        {"0: closeness 80, 79 of 150 attacks", 0, 60.0f, {{79, 150}}, 13, tslRieBoss_ActUpperA, 79},
        {"0: closeness 80, 80 of 150 does not", 0, 60.0f, {{80, 150}}, 13, ACT_STAND, 79},
        {"0: 100 away attacks", 0, 100.0f, {}, 13, ACT_STAND},
        {"0: 101 away runs", 0, 101.0f, {}, 3, ACT_STAND},
        {"0: 300 away runs", 0, 300.0f, {}, 3, ACT_STAND},
        {"0: 301 away, 19 guard-jumps", 0, 301.0f, {{19, 100}}, 11, ACT_JUMP_GUARD},
        {"0: 301 away, 20 then 19 rolls", 0, 301.0f, {{20, 100}, {19, 100}}, 0, ACT_ROLLING},
        {"0: 301 away, 20 then 20 runs", 0, 301.0f, {{20, 100}, {20, 100}}, 3, ACT_STAND},
        {"0: the player still 121 runs, 49 slides", 0, 150.0f, {{49, 100}}, 13, ACT_SLIDING, 0, 0, 0, false, 0, 0, 0,
         0, 0, 0, 300.0f, 0.0f, 0, 120},
        {"0: the player still 121 runs, 50 guard-jumps", 0, 150.0f, {{50, 100}}, 13, ACT_JUMP_GUARD, 0, 0, 0, false, 0,
         0, 0, 0, 0, 0, 300.0f, 0.0f, 0, 120},
        {"0: the player still 120 runs: runs at it", 0, 150.0f, {}, 3, ACT_STAND, 0, 0, 0, false, 0, 0, 0, 0, 0, 0,
         300.0f, 0.0f, 0, 119},
        {"0: waiting, the counter at 0, 9 attacks", 0, 150.0f, {{9, 100}}, 13, kAsked, 0, 0, 0, false, 0, 0, 0, 0, 0,
         1},
        {"0: waiting, the counter at 0, 10 waits on", 0, 150.0f, {{10, 100}}, 0, kAsked, 0, 0, 0, false, 0, 0, 0, 0,
         0, 1},
        {"21 is taken for 0: 101 away runs", 21, 101.0f, {}, 3, ACT_STAND},
        {"2: 19 starts the string", 2, 60.0f, {{19, 100}}, 16},
        {"2: 20 attacks", 2, 60.0f, {{20, 100}}, 13},
        {"2: 39 attacks", 2, 60.0f, {{39, 100}}, 13},
        {"2: 40 slides", 2, 60.0f, {{40, 100}}, 2, ACT_SLIDING},
        {"2: 59 slides", 2, 60.0f, {{59, 100}}, 2, ACT_SLIDING},
        {"2: 60 rolls", 2, 60.0f, {{60, 100}}, 2, ACT_ROLLING},
        {"2: 79 rolls", 2, 60.0f, {{79, 100}}, 2, ACT_ROLLING},
        {"2: 80 guard-jumps", 2, 60.0f, {{80, 100}}, 2, ACT_JUMP_GUARD},
        {"2: far, nothing close", 2, 150.0f, {}, 5},
        {"6: 40 guard frames hold", 6, 150.0f, {}, 6, kAsked, 0, 39, 5},
        {"6: a last frame to hold", 6, 150.0f, {}, 6, kAsked, 0, 0, 1},
        {"6: 41, 49 guard-jumps", 6, 150.0f, {{49, 100}}, 11, ACT_JUMP_GUARD, 0, 40, 5},
        {"6: 41, 50 then 49 steps back", 6, 150.0f, {{50, 100}, {49, 100}}, 0, ACT_RIE_BACKSTEP, 0, 40, 5},
        {"6: 41, 50 then 50 holds", 6, 150.0f, {{50, 100}, {50, 100}}, 6, kAsked, 0, 40, 5},
        {"6: over, 99 away, 39 slides", 6, 99.0f, {{39, 100}}, 0, ACT_SLIDING},
        {"6: over, 99 away, 40 then 49", 6, 99.0f, {{40, 100}, {49, 100}}, 0, ACT_RIE_ATTACK_UP},
        {"6: over, 99 away, 40 then 50", 6, 99.0f, {{40, 100}, {50, 100}}, 0, ACT_RIE_ATTACK1},
        {"6: over, 100 away", 6, 100.0f, {}, 0},
        {"8: 40 guard frames hold", 8, 150.0f, {}, 8, kAsked, 0, 39, 5},
        {"8: a last frame to hold", 8, 150.0f, {}, 8, kAsked, 0, 0, 1},
        {"8: 41, 29 guard-jumps", 8, 150.0f, {{29, 100}}, 11, ACT_JUMP_GUARD, 0, 40, 5},
        {"8: 41, 30 slides", 8, 150.0f, {{30, 100}}, 13, ACT_SLIDING, 0, 40, 5},
        {"8: 41, 59 slides", 8, 150.0f, {{59, 100}}, 13, ACT_SLIDING, 0, 40, 5},
        {"8: 41, 60 rolls", 8, 150.0f, {{60, 100}}, 13, ACT_ROLLING, 0, 40, 5},
        {"8: over", 8, 150.0f, {}, 0},
        {"4: run 120 goes on", 4, 250.0f, {{10, 100}}, 4, kAsked, 0, 0, 119, false, 0, ACT_RUN_LOOP},
        {"4: run 121 stops", 4, 250.0f, {}, 0, kAsked, 0, 0, 120, false, 0, ACT_RUN_LOOP},
        {"4: running away from a crouch shooter facing away, 79 then 49 jumps", 4, -250.0f, {{79, 100}, {49, 100}}, 0,
         ACT_VERTJUMP, 0, 0, 4, false, 0, ACT_RUN_LOOP, ACT_NAO_CROUCH_SHOT},
        // A player sliding at her from less than 300 is jumped over on a draw below 80; else one
        // below 80 lets it come, the run going on without its own checks.
        {"4: slid at from 250, 79 jumps over", 4, 250.0f, {{79, 100}}, 0, ACT_FRONTJUMP, 0, 0, 29, false, 0,
         ACT_RUN_LOOP, ACT_SLIDING, 0, 0, 0, 300.0f, -2.0f},
        {"4: slid at from 250, 80 then 79 lets it come", 4, 250.0f, {{80, 100}, {79, 100}}, 4, kAsked, 0, 0, 29,
         false, 0, ACT_RUN_LOOP, ACT_SLIDING, 0, 0, 0, 300.0f, -2.0f},
        {"4: slid at from 250, 80 then 80: 9 attacks", 4, 250.0f, {{80, 100}, {80, 100}, {9, 100}}, 13, kAsked, 0, 0,
         29, false, 0, ACT_RUN_LOOP, ACT_SLIDING, 0, 0, 0, 300.0f, -2.0f},
        {"4: slid at from 300, 79 lets it come", 4, 300.0f, {{79, 100}}, 4, kAsked, 0, 0, 29, false, 0, ACT_RUN_LOOP,
         ACT_SLIDING, 0, 0, 0, 300.0f, -2.0f},
        {"13: 9 starts the string", 13, 150.0f, {{9, 100}}, 16},
        {"13: 39 away, 69 leaves it", 13, 39.0f, {{10, 100}, {69, 100}}, 19},
        {"13: 39 away, 70 then 69 attacks", 13, 39.0f, {{10, 100}, {70, 100}, {69, 100}}, 14, ACT_RIE_ATTACK1},
        {"13: 40 away, 69 attacks", 13, 40.0f, {{10, 100}, {69, 100}}, 14, ACT_RIE_ATTACK1},
        {"13: 39 away, the player still 179 runs, 69 leaves it", 13, 39.0f, {{10, 100}, {69, 100}}, 19, kAsked, 0, 0,
         0, false, 0, 0, 0, 0, 0, 0, 300.0f, 0.0f, 0, 178},
        {"13: 39 away, the player still 180 runs, 69 attacks", 13, 39.0f, {{10, 100}, {69, 100}}, 14,
         ACT_RIE_ATTACK1, 0, 0, 0, false, 0, 0, 0, 0, 0, 0, 300.0f, 0.0f, 0, 179},
        {"13: 119 away, crouching, 69", 13, 119.0f, {{10, 100}, {69, 100}}, 9, kAsked, 0, 0, 0, true},
        {"13: 119 away, crouching, 70 then 69", 13, 119.0f, {{10, 100}, {70, 100}, {69, 100}}, 0, kAsked, 0, 0, 0,
         true},
        {"13: 120 away, crouching, 69", 13, 120.0f, {{10, 100}, {69, 100}}, 0, kAsked, 0, 0, 0, true},
        {"13: 199 away, 69 attacks", 13, 199.0f, {{10, 100}, {69, 100}}, 14, ACT_RIE_ATTACK1},
        {"13: 199 away, 70 then 79 throws", 13, 199.0f, {{10, 100}, {70, 100}, {79, 100}}, 0, ACT_RIE_ATTACK_THROW1},
        {"13: 199 away, 70 then 80 steps back", 13, 199.0f, {{10, 100}, {70, 100}, {80, 100}}, 0,
         ACT_RIE_BACKSTEP},
        {"13: 200 away, 79 throws", 13, 200.0f, {{10, 100}, {79, 100}}, 0, ACT_RIE_ATTACK_THROW1},
        {"13: 200 away, 80, 101 behind steps back", 13, 200.0f, {{10, 100}, {80, 100}}, 0, ACT_RIE_BACKSTEP, 0, 0, 0,
         false, 0, 0, 0, 0, 0, 0, 101.0f},
        {"13: 200 away, 80, no room behind", 13, 200.0f, {{10, 100}, {80, 100}}, 0, kAsked, 0, 0, 0, false, 0, 0, 0,
         0, 0, 0, 100.0f},
        // Crouching (her own action the crouch, or a slide): close, a draw below 70 and one below
        // 30 for the upper attack B, else a slide with room ahead; nearer than 120 a draw below
        // 70 and one below 15 per slash made for it, else another slash and a wait of a draw of
        // 15; after 40 frames she attacks close or draws her way out.
        {"10: waiting", 10, 39.0f, {}, 10, kAsked, 0, 0, 0, false, 1, ACT_CROUCH_LOOP, 0, 0, 0, 2},
        {"10: a last frame to wait", 10, 39.0f, {}, 10, kAsked, 0, 0, 0, false, 0, ACT_CROUCH_LOOP, 0, 0, 0, 1},
        {"10: 39 away, 69 then 30, no room ahead: slashes", 10, 39.0f,
         {{69, 100}, {30, 100}, {69, 100}, {0, 100}, {0, 15}}, 10, ACT_CROUCH_SLASH, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 0, 0, 0, 540.0f},
        {"10: 39 away, 69 then 30, 101 ahead slides", 10, 39.0f, {{69, 100}, {30, 100}}, 10, ACT_SLIDING, 0, 0, 0,
         false, 0, ACT_CROUCH_LOOP, 0, 0, 0, 0, 539.0f},
        {"10: 40 away slashes", 10, 40.0f, {{69, 100}, {0, 100}, {0, 15}}, 10, ACT_CROUCH_SLASH, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP},
        {"10: 39 away, 69 then 29 upper B", 10, 39.0f, {{69, 100}, {29, 100}}, 0, tslRieBoss_ActUpperB, 0, 0, 0,
         false, 0, ACT_CROUCH_LOOP},
        {"10: 39 away, 69 then 30 slides", 10, 39.0f, {{69, 100}, {30, 100}}, 10, ACT_SLIDING, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP},
        {"10: 39 away, 70 slashes", 10, 39.0f, {{70, 100}, {69, 100}, {0, 100}, {14, 15}}, 10, ACT_CROUCH_SLASH, 0, 0,
         0, false, 14, ACT_CROUCH_LOOP},
        {"10: 119 away, 69, no slash yet: slashes", 10, 119.0f, {{69, 100}, {0, 100}, {0, 15}}, 10, ACT_CROUCH_SLASH,
         0, 0, 0, false, 0, ACT_CROUCH_LOOP},
        {"10: 119 away, 70 lets it be", 10, 119.0f, {{70, 100}}, 10, kAsked, 0, 0, 5, false, 0, ACT_CROUCH_LOOP},
        {"10: one slash, 14 upper B", 10, 119.0f, {{69, 100}, {14, 100}}, 0, tslRieBoss_ActUpperB, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 0, 1},
        {"10: one slash, 15 slashes again", 10, 119.0f, {{69, 100}, {15, 100}, {0, 15}}, 10, ACT_CROUCH_SLASH, 0, 0,
         0, false, 0, ACT_CROUCH_LOOP, 0, 0, 1},
        {"10: 120 away, counted out", 10, 120.0f, {}, 0, kAsked, 0, 0, 0, false, 0, ACT_CROUCH_LOOP},
        // A standing shot at her keeps her down on a draw below 80, else she slides out with room
        // ahead; a crouch shooter facing away sends her into the crouch guard on one below 50; a
        // player jumping at her makes her slide (below 40) or roll (below 80) on one below 70.
        {"10: a standing shot at her, 79 keeps down", 10, 150.0f, {{79, 100}}, 10, kAsked, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_NAO_STAND_SHOT},
        {"10: a standing shot at her, 80 slides out", 10, 150.0f, {{80, 100}}, 10, ACT_SLIDING, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_NAO_STAND_SHOT},
        {"10: a crouch shooter facing away, 49 guards", 10, -150.0f, {{49, 100}}, 7, kAsked, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_NAO_CROUCH_SHOT},
        {"10: a crouch shooter facing away, 50 counted out", 10, -150.0f, {{50, 100}}, 0, kAsked, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_NAO_CROUCH_SHOT},
        {"10: jumped at, 69 then 39 slides", 10, 150.0f, {{69, 100}, {39, 100}}, 10, ACT_SLIDING, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_FRONTJUMP, 0, 0, 0, 300.0f, -2.0f},
        {"10: jumped at, 69 then 40 rolls", 10, 150.0f, {{69, 100}, {40, 100}}, 10, ACT_ROLLING, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_FRONTJUMP, 0, 0, 0, 300.0f, -2.0f},
        {"10: jumped at, 69 then 80 stays", 10, 150.0f, {{69, 100}, {80, 100}}, 10, kAsked, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, ACT_FRONTJUMP, 0, 0, 0, 300.0f, -2.0f},
        {"10: jumped at, 70 counted out", 10, 150.0f, {{70, 100}}, 0, kAsked, 0, 0, 0, false, 0, ACT_CROUCH_LOOP,
         ACT_FRONTJUMP, 0, 0, 0, 300.0f, -2.0f},
        {"10: 120 away, counting", 10, 120.0f, {}, 10, kAsked, 0, 0, 1, false, 0, ACT_CROUCH_LOOP},
        {"10: the player hurt: she gets up before her wait", 10, 150.0f, {}, 0, kAsked, 0, 0, 5, false, 2,
         ACT_CROUCH_LOOP, ACT_STAND_DAMAGE, 0, 0, 2},
        {"10: 40 frames, far: counted out", 10, 150.0f, {}, 0, kAsked, 0, 0, 0, false, 0, ACT_CROUCH_LOOP, 0, 39},
        {"10: 41 frames, 99 away: upper B", 10, 99.0f, {{70, 100}}, 0, tslRieBoss_ActUpperB, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 40},
        {"10: 41 frames, 100 away, 29 slides", 10, 100.0f, {{70, 100}, {29, 100}}, 10, ACT_SLIDING, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 40},
        {"10: 41 frames, far, 30 rolls", 10, 150.0f, {{30, 100}}, 10, ACT_ROLLING, 0, 0, 0, false, 0, ACT_CROUCH_LOOP,
         0, 40},
        {"10: 41 frames, far, 59 rolls", 10, 150.0f, {{59, 100}}, 10, ACT_ROLLING, 0, 0, 0, false, 0, ACT_CROUCH_LOOP,
         0, 40},
        {"10: 41 frames, far, 60 guard-jumps", 10, 150.0f, {{60, 100}}, 11, ACT_JUMP_GUARD, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 40},
        {"10: 41 frames, far, 89 guard-jumps", 10, 150.0f, {{89, 100}}, 11, ACT_JUMP_GUARD, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 40},
        {"10: 41 frames, far, 90 upper A", 10, 150.0f, {{90, 100}}, 0, tslRieBoss_ActUpperA, 0, 0, 0, false, 0,
         ACT_CROUCH_LOOP, 0, 40},
        // Sliding she slashes a player within 60 unless a draw below 80 lets one ahead, or one
        // within 20, be; in the slide's start she does nothing.
        {"10: sliding, 50 ahead, 79 lets it be", 10, 50.0f, {{79, 100}}, 10, kAsked, 0, 0, 0, false, 0,
         ACT_SLIDING_LOOP},
        {"10: sliding, 50 ahead, 80 slashes", 10, 50.0f, {{80, 100}}, 10, ACT_CROUCH_SLASH, 0, 0, 0, false, 0,
         ACT_SLIDING_LOOP},
        {"10: sliding, 61 ahead, 80 lets it be", 10, 61.0f, {{80, 100}}, 10, kAsked, 0, 0, 0, false, 0,
         ACT_SLIDING_LOOP},
        {"10: sliding, 60 behind slashes", 10, -60.0f, {}, 10, ACT_CROUCH_SLASH, 0, 0, 0, false, 0, ACT_SLIDING_LOOP},
        {"10: sliding, 20 behind slashes", 10, -20.0f, {}, 10, ACT_CROUCH_SLASH, 0, 0, 0, false, 0, ACT_SLIDING_LOOP},
        {"10: sliding, 19 behind, 79 lets it be", 10, -19.0f, {{79, 100}}, 10, kAsked, 0, 0, 0, false, 0,
         ACT_SLIDING_LOOP},
        {"10: sliding, 19 behind, 80 slashes", 10, -19.0f, {{80, 100}}, 10, ACT_CROUCH_SLASH, 0, 0, 0, false, 0,
         ACT_SLIDING_LOOP},
        {"10: the slide's start", 10, 50.0f, {}, 10, kAsked, 0, 0, 0, false, 0, ACT_SLIDING},
        // After attack 1: close, a draw below 70 leaves it be; within 120 a draw below 70 for the
        // attack 2 A, within 200 for the 2 B, a crouching player sending her back to the main state
        // or into a crouch; farther the second throw on a draw below 80, else a step back.
        {"14: 39 away, 69 leaves it", 14, 39.0f, {{69, 100}}, 19},
        {"14: 39 away, 70 then 69 attack 2 A", 14, 39.0f, {{70, 100}, {69, 100}}, 15, ACT_RIE_ATTACK2_A},
        {"14: 40 away, 69 attack 2 A", 14, 40.0f, {{69, 100}}, 15, ACT_RIE_ATTACK2_A},
        {"14: 119 away, crouching, 69", 14, 119.0f, {{69, 100}}, 0, kAsked, 0, 0, 0, true},
        {"14: 119 away, 70 then 69 attack 2 B", 14, 119.0f, {{70, 100}, {69, 100}}, 15, ACT_RIE_ATTACK2_B},
        {"14: 120 away, crouching, 69", 14, 120.0f, {{69, 100}}, 9, kAsked, 0, 0, 0, true},
        {"14: 199 away, 69 attack 2 B", 14, 199.0f, {{69, 100}}, 15, ACT_RIE_ATTACK2_B},
        {"14: 199 away, 70 then 79 throws", 14, 199.0f, {{70, 100}, {79, 100}}, 19, ACT_RIE_ATTACK_THROW2},
        {"14: 199 away, 70 then 80 steps back", 14, 199.0f, {{70, 100}, {80, 100}}, 19, ACT_RIE_BACKSTEP},
        {"14: 200 away, 79 throws", 14, 200.0f, {{79, 100}}, 19, ACT_RIE_ATTACK_THROW2},
        {"14: 200 away, 80, 101 behind steps back", 14, 200.0f, {{80, 100}}, 19, ACT_RIE_BACKSTEP, 0, 0, 0, false, 0,
         0, 0, 0, 0, 0, 101.0f},
        {"14: 200 away, 80, no room behind", 14, 200.0f, {{80, 100}}, 19, kAsked, 0, 0, 0, false, 0, 0, 0, 0, 0,
         0, 100.0f},
        // After attack 2: close, a draw below 80, then a step back on one below 70 with room behind,
        // else a roll or a guard jump by one below 50; within 200 the upper attack B on a draw below
        // 70 (within 120 two tries), farther the throw on one below 80.
        {"15: 39 away, 79 then 69 steps back", 15, 39.0f, {{79, 100}, {69, 100}}, 15, ACT_RIE_BACKSTEP},
        {"15: 39 away, 79, 70 then 49 rolls", 15, 39.0f, {{79, 100}, {70, 100}, {49, 100}}, 0, ACT_ROLLING},
        {"15: 39 away, 79, 70 then 50 guard-jumps", 15, 39.0f, {{79, 100}, {70, 100}, {50, 100}}, 11,
         ACT_JUMP_GUARD},
        {"15: 39 away, 80 then 69 upper B", 15, 39.0f, {{80, 100}, {69, 100}}, 13, tslRieBoss_ActUpperB},
        {"15: 40 away, 69 upper B", 15, 40.0f, {{69, 100}}, 13, tslRieBoss_ActUpperB},
        {"15: 119 away, 70 then 69 upper B", 15, 119.0f, {{70, 100}, {69, 100}}, 13, tslRieBoss_ActUpperB},
        {"15: 119 away, 70, 70 then 79 throws", 15, 119.0f, {{70, 100}, {70, 100}, {79, 100}}, 13,
         ACT_RIE_ATTACK_THROW1},
        {"15: 120 away, 70 then 69 throws", 15, 120.0f, {{70, 100}, {69, 100}}, 13, ACT_RIE_ATTACK_THROW1},
        {"15: 199 away, 69 upper B", 15, 199.0f, {{69, 100}}, 13, tslRieBoss_ActUpperB},
        {"15: 199 away, 70 then 80 lets it be", 15, 199.0f, {{70, 100}, {80, 100}}, 19},
        {"15: 200 away, 79 throws", 15, 200.0f, {{79, 100}}, 13, ACT_RIE_ATTACK_THROW1},
        {"15: the player hurt leaves it", 15, 39.0f, {}, 19, kAsked, 0, 0, 0, false, 0, 0, ACT_STAND_DAMAGE},
        {"20: 300 away, 79 stays free", 20, 300.0f, {{79, 100}}, 0},
        {"20: 300 away, 80 waits", 20, 300.0f, {{80, 100}}, 20},
        {"20: 301 away, 79 waits 30", 20, 301.0f, {{79, 100}}, 0, kAsked, 0, 0, 0, false, 30},
        {"20: 301 away, 80 then 79", 20, 301.0f, {{80, 100}, {79, 100}}, 0},
        // After an attack, the player not standing: hurt or down, she faces it and steps back with
        // more than 100 behind her, else rolls, and waits a draw of 15; a player walking faster
        // than 1 a frame turns her its way: walking off, she steps after it with more than 100
        // behind her; walking past her, she rolls or slides past with more than 150 ahead; still,
        // she faces it and rolls with less than 100 behind her, else steps back, and waits.
        {"20: the player hurt, 101 behind: steps back", 20, 150.0f, {{7, 15}}, 20, ACT_RIE_BACKSTEP, 0, 0, 0, false,
         7, 0, ACT_STAND_DAMAGE, 0, 0, 0, 101.0f, 0.0f, 1},
        {"20: the player hurt, 100 behind: rolls", 20, 150.0f, {{7, 15}}, 20, ACT_ROLLING, 0, 0, 0, false, 7, 0,
         ACT_STAND_DAMAGE, 0, 0, 0, 100.0f, 0.0f, 1},
        {"20: the player hurt on her left, 101 behind", 20, -150.0f, {{7, 15}}, 20, ACT_RIE_BACKSTEP, 0, 0, 0, false,
         7, 0, ACT_STAND_DAMAGE, 0, 0, 0, 539.0f, 0.0f, -1},
        {"20: walking right off her, 101 behind: steps after", 20, 150.0f, {}, 0, ACT_RIE_BACKSTEP, 0, 0, 0, false,
         15, 0, ACT_RUN_LOOP, 0, 0, 0, 101.0f, 2.0f, 1},
        {"20: walking right off her, 100 behind", 20, 150.0f, {}, 0, kAsked, 0, 0, 0, false, 15, 0, ACT_RUN_LOOP, 0,
         0, 0, 100.0f, 2.0f, 1},
        {"20: walking right from where she stands: steps after", 20, 0.0f, {}, 0, ACT_RIE_BACKSTEP, 0, 0, 0, false,
         15, 0, ACT_RUN_LOOP, 0, 0, 0, 101.0f, 2.0f, 1},
        {"20: walking right past her, 151 ahead, 49 rolls", 20, -100.0f, {{49, 100}}, 0, ACT_ROLLING, 0, 0, 0, false,
         15, 0, ACT_RUN_LOOP, 0, 0, 0, 151.0f, 2.0f, -1},
        {"20: walking right past her, 151 ahead, 50 slides", 20, -100.0f, {{50, 100}}, 9, ACT_SLIDING, 0, 0, 0,
         false, 0, 0, ACT_RUN_LOOP, 0, 0, 0, 151.0f, 2.0f, -1},
        {"20: walking right past her, 150 ahead", 20, -100.0f, {}, 0, kAsked, 0, 0, 0, false, 15, 0, ACT_RUN_LOOP, 0,
         0, 0, 150.0f, 2.0f, -1},
        {"20: walking left off her, 101 behind: steps after", 20, -100.0f, {}, 20, ACT_RIE_BACKSTEP, 0, 0, 0, false,
         0, 0, ACT_RUN_LOOP, 0, 0, 0, 539.0f, -2.0f, -1},
        {"20: walking left off her, 100 behind", 20, -100.0f, {}, 20, kAsked, 0, 0, 0, false, 0, 0, ACT_RUN_LOOP, 0,
         0, 0, 540.0f, -2.0f, -1},
        {"20: walking left from where she stands: steps after", 20, 0.0f, {}, 20, ACT_RIE_BACKSTEP, 0, 0, 0, false, 0,
         0, ACT_RUN_LOOP, 0, 0, 0, 539.0f, -2.0f, -1},
        {"20: walking left past her, 151 ahead, 49 rolls", 20, 100.0f, {{49, 100}}, 0, ACT_ROLLING, 0, 0, 0, false,
         15, 0, ACT_RUN_LOOP, 0, 0, 0, 489.0f, -2.0f, 1},
        {"20: walking left past her, 150 ahead", 20, 100.0f, {}, 20, kAsked, 0, 0, 0, false, 0, 0, ACT_RUN_LOOP, 0,
         0, 0, 490.0f, -2.0f, 1},
        {"20: still, 99 behind: rolls", 20, 150.0f, {{3, 15}}, 20, ACT_ROLLING, 0, 0, 0, false, 3, 0, ACT_RUN_LOOP,
         0, 0, 0, 99.0f, 0.0f, 1},
        {"20: still, 100 behind: steps back", 20, 150.0f, {{3, 15}}, 20, ACT_RIE_BACKSTEP, 0, 0, 0, false, 3, 0,
         ACT_RUN_LOOP, 0, 0, 0, 100.0f, 0.0f, 1},
        {"20: still, the player still 179 runs: steps back", 20, 150.0f, {{3, 15}}, 20, ACT_RIE_BACKSTEP, 0, 0, 0,
         false, 3, 0, ACT_RUN_LOOP, 0, 0, 0, 100.0f, 0.0f, 1, 178},
        {"20: still, the player still 180 runs: free", 20, 150.0f, {}, 0, kAsked, 0, 0, 0, false, 0, 0,
         ACT_RUN_LOOP, 0, 0, 0, 100.0f, 0.0f, 1, 179},
        {"20: walking right at 1 is still", 20, 150.0f, {{3, 15}}, 20, ACT_RIE_BACKSTEP, 0, 0, 0, false, 3, 0,
         ACT_RUN_LOOP, 0, 0, 0, 100.0f, 1.0f, 1},
        {"20: walking left at 1 is still", 20, -150.0f, {{3, 15}}, 20, ACT_ROLLING, 0, 0, 0, false, 3, 0,
         ACT_RUN_LOOP, 0, 0, 0, 541.0f, -1.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rie->m_pos.x = c.x;
        PlayerAt(c.dx);
        m_player->action = c.playerAction != 0 ? c.playerAction : c.playerCrouches ? ACT_CROUCH : ACT_STAND;
        Start(c.state);
        m_rie->action = c.rieAction != 0 ? c.rieAction
                        : c.state == 8   ? ACT_GUARD_CROUCH_KEEP
                        : c.state == 6   ? ACT_GUARD
                                         : ACT_STAND;
        m_rie->m_facing = 1;
        m_ai.m_closeness = c.closeness;
        m_ai.m_guardFrames = c.guardFrames;
        m_ai.m_counter = c.counter;
        m_ai.m_crouchFrames = c.crouchFrames;
        m_ai.m_crouchSlashes = c.crouchSlashes;
        m_ai.m_wait = c.waitBefore;
        m_ai.m_playerIdleCount = c.idleBefore;
        m_player->m_vel.x = c.playerVx;
        Script(c.draws);
        Run();
        EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(m_ai.m_state, c.endState);
        EXPECT_EQ(m_rie->asked.empty() ? kAsked : m_rie->asked.back(), c.action);
        EXPECT_EQ(m_ai.m_wait, c.wait);
        if (c.facing != 0) {
            EXPECT_EQ(m_rie->m_facing, c.facing);
        }
    }
    m_player->action = ACT_STAND;
    m_player->m_vel.x = 0.0f;
}

// She answers only a player who crouch-shoots with its back to her while she too faces away: on a
// draw below 80 she jumps over from beyond 300 or 200 on a draw below 50 each, else steps back
// when more than 100 lies behind her on a draw below 50, else crouches. Nothing else is drawn.
TEST_F(RieBossAITest, TheJumpOverAnswersOnlyACrouchShooterSheIsBehind)
{
    struct Case {
        const char* name;
        float dx;              // player x - hers
        int32_t playerFacing;  // the player's
        int32_t facing;        // hers
        int32_t playerAction;
        std::vector<Draw> draws;
        bool reacts;
        int32_t endState;
        int32_t action = kAsked;
        float x = 300.0f; // hers, in the view 0 to 640
    };
    const Case cases[] = {
        {"250 away, 79 then 49 jumps up", -250.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {49, 100}}, true, 0,
         ACT_VERTJUMP},
        {"on her right, 79 then 49 jumps up", 250.0f, 1, -1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {49, 100}}, true, 0,
         ACT_VERTJUMP},
        {"80 lets it be", -250.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{80, 100}}, false, 4},
        {"the player faces her", -250.0f, 1, 1, ACT_NAO_CROUCH_SHOT, {}, false, 4},
        {"she faces the player", -250.0f, -1, -1, ACT_NAO_CROUCH_SHOT, {}, false, 4},
        {"the player half a pixel on her right, facing her", 0.5f, -1, -1, ACT_NAO_CROUCH_SHOT, {}, false,
         4},
        {"the player crouches", -250.0f, -1, 1, ACT_CROUCH, {}, false, 4},
        {"the player shoots on, crouching", -250.0f, -1, 1, ACT_NAO_CROUCH_SHOT_LOOP, {}, false, 4},
        {"301 away, 49 jumps over", -301.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {49, 100}}, true, 0,
         ACT_FRONTJUMP},
        {"301 away, 50 then 49 jumps up", -301.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {50, 100}, {49, 100}},
         true, 0, ACT_VERTJUMP},
        {"300 away, 49 jumps up", -300.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {49, 100}}, true, 0, ACT_VERTJUMP},
        {"201 away, 50 then 49 steps back", -201.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {50, 100}, {49, 100}},
         true, 0, ACT_RIE_BACKSTEP},
        {"200 away, 49 steps back", -200.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {49, 100}}, true, 0,
         ACT_RIE_BACKSTEP},
        {"200 away, 50 crouches", -200.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {50, 100}}, true, 9},
        {"101 behind her, 49 steps back", -50.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}, {49, 100}}, true, 0,
         ACT_RIE_BACKSTEP, 101.0f},
        {"100 behind her crouches", -50.0f, -1, 1, ACT_NAO_CROUCH_SHOT, {{79, 100}}, true, 9, kAsked, 100.0f},
        {"facing left, 100 behind her crouches", 50.0f, 1, -1, ACT_NAO_CROUCH_SHOT, {{79, 100}}, true, 9, kAsked,
         540.0f},
    };
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            m_rie->m_pos.x = c.x;
            PlayerAt(c.dx);
            m_player->m_facing = c.playerFacing;
            m_player->action = c.playerAction;
            Start(4);
            m_rie->action = ACT_RUN_LOOP;
            m_rie->m_facing = c.facing;
            ScriptAt(c.draws, top);
            EXPECT_EQ(tslRieBossAI_TryJumpOver(&m_ai, m_rie.get()), c.reacts);
            EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
            EXPECT_EQ(m_ai.m_state, c.endState);
            EXPECT_EQ(m_rie->asked.empty() ? kAsked : m_rie->asked.back(), c.action);
            EXPECT_EQ(m_rie->m_facing, c.facing);
        }
    }
    m_player->action = ACT_STAND;
    m_player->m_facing = -1;
}

} // namespace rieboss_ai_test
