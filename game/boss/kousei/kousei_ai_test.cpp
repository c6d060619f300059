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
using boss_draws_test::Draw;

constexpr int32_t kAsked = -1; // no action asked for
constexpr int32_t kAny = -999; // a field the case does not look at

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

    // Kousei at x 100 facing right, the player running far ahead of him and facing away, no shot
    // anywhere; his watcher of being stuck.
    StuckWatcher* PlayerRunningFarAhead()
    {
        m_kousei->m_pos.x = 100.0f;
        m_kousei->m_facing = 1;
        m_player->m_pos.x = 600.0f;
        m_player->m_facing = 1;
        m_player->action = ACT_RUN;
        return Watch(m_kousei.get());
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
        StuckWatcher* stuck = PlayerRunningFarAhead();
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

// A run's start draws the run (below 70 of 100) and then its roll of 100: a roll below 30 lets
// the sub-mode's move come on the run's 15th frame (on a draw below 30 of 100; the first move
// waits 10 and ends the run), a roll of 30 or more never. Each roll is put at the bottom and the
// top of its share of the draw, so that a roll drawn of another range moves across 30.
TEST_F(KouseiAITest, TheRunsRollOfAHundredGatesTheSubModesMove)
{
    struct Case {
        const char* name;
        int32_t roll;
        int endsAt; // the frame the move ends the run on, 0 not within 30
    };
    const Case cases[] = {
        {"roll 29 moves", 29, 15},
        {"roll 30 runs on", 30, 0},
    };
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            PlayerRunningFarAhead();
            Start(4);
            m_kousei->action = ACT_STAND;
            // The draws after these give 0: the move's chance and its next sub-mode pass.
            ScriptAt({{69, 100}, {c.roll, 100}}, top);
            Run();
            ASSERT_EQ(m_ai.m_state, 5);
            ASSERT_EQ(m_kousei->asked, std::vector<int32_t>{ACT_RUN});
            int frame = 0;
            while (m_ai.m_state == 5 && frame < 30) {
                ++frame;
                Run();
            }
            EXPECT_EQ(m_ai.m_state == 5 ? 0 : frame, c.endsAt);
            EXPECT_EQ(m_ai.m_wait, c.endsAt != 0 ? 10 : 0);
            EXPECT_EQ(m_ai.m_subMode, c.endsAt != 0 ? 2 : 0);
        }
    }
}

// The sub-mode's moves take turns: the wait of 10 passes to the front jump below 40 of 100, else to
// the guard; the guard to the front jump below 40, else to the wait; the front jump to the wait
// below 50, else to the guard. Each move is tried just below and at its threshold, and the move
// that follows is the one the player meets next. A move comes on a draw below 30 of 100.
TEST_F(KouseiAITest, TheSubModesMovesTakeTurnsOnTheirDraws)
{
    struct Move {
        int32_t action;
        int32_t state;
    };
    const Move wait{kAsked, 0};
    const Move guard{ACT_GUARD, 6};
    const Move jump{ACT_FRONTJUMP, 0};
    struct Case {
        int32_t subMode;
        int32_t draw;
        Move first;
        Move next;
    };
    const Case cases[] = {
        {0, 39, wait, jump},  {0, 40, wait, guard}, {1, 39, guard, jump},
        {1, 40, guard, wait}, {2, 49, jump, wait},  {2, 50, jump, guard},
    };
    PlayerRunningFarAhead();
    // The 15th frame of a run with a roll below 30, its move's chance drawn a_chance.
    auto move = [&](int32_t a_subMode, int32_t a_draw, int32_t a_chance = 29) {
        Start(5);
        m_ai.m_subMode = a_subMode;
        m_ai.m_roll = 0;
        m_ai.m_runFrames = 14;
        m_kousei->action = ACT_RUN;
        Script({{a_chance, 100}, {a_draw, 100}});
        Run();
        EXPECT_EQ(m_rand.m_draws, a_chance < 30 ? 2 : 1);
        EXPECT_EQ(m_ai.m_wait, a_chance < 30 && m_kousei->asked.empty() ? 10 : 0);
        return Move{m_kousei->LastAsked(), m_ai.m_state};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << c.subMode << ", draw " << c.draw);
        const Move first = move(c.subMode, c.draw);
        EXPECT_EQ(first.action, c.first.action);
        EXPECT_EQ(first.state, c.first.state);
        const Move next = move(m_ai.m_subMode, 0);
        EXPECT_EQ(next.action, c.next.action);
        EXPECT_EQ(next.state, c.next.state);
    }
    for (int32_t subMode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << subMode << ", chance 30");
        const Move none = move(subMode, 0, 30);
        EXPECT_EQ(none.action, kAsked);
        EXPECT_EQ(none.state, 5);
        EXPECT_EQ(m_ai.m_subMode, subMode);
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
        {"right, coming closer, 150 of room", 100, 2, 150, ACT_RUN, false, 0, kAsked, 15, -1},
        {"right, coming closer, 151 of room", 101, 2, 151, ACT_RUN, true, 0, 0, 0, -1},
        {"right, going away", 400, 2, 200, ACT_RUN, false, 0, tslKousei_ActBackstep, 15, 1},
        {"right, going away by the edge", 380, 2, 90, ACT_RUN, false, 0, kAsked, 15, 1},
        {"left, coming closer", 400, -2, 200, ACT_RUN, true, 0, 0, 0, 1},
        {"left, coming closer by the edge", 600, -2, 560, ACT_RUN, false, 15, kAsked, 0, 1},
        {"left, coming closer, 150 of room", 540, -2, 490, ACT_RUN, false, 15, kAsked, 0, 1},
        {"left, coming closer, 151 of room", 539, -2, 489, ACT_RUN, true, 0, 0, 0, 1},
        {"left, going away", 200, -2, 400, ACT_RUN, false, 15, tslKousei_ActBackstep, 0, -1},
        {"hurt", 400, 0, 200, ACT_STAND_DAMAGE, false, 15, tslKousei_ActBackJump, -1, 1},
    };
    // The roll forward comes below 50 of 100: each case is tried on 49 and on 50.
    for (const Case& c : cases) {
        for (const int32_t draw : {49, 50}) {
            SCOPED_TRACE(testing::Message() << c.name << ", draw " << draw);
            m_player->m_pos.x = c.px;
            m_player->m_vel.x = c.pvx;
            m_player->action = c.playerAction;
            m_kousei->m_pos.x = c.kx;
            m_kousei->action = ACT_STAND;
            m_kousei->m_facing = -c.facing;
            Start(15);
            Script({{draw, 100}});
            const int32_t draws = m_rand.m_draws;
            const bool roll = draw < 50;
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

// Each decision of the machine with its draws put just below and just at the threshold, and its
// distances and frame counts either side of the limit: the state it leaves, the last move it asks
// for, the wait it sets and the number of draws it makes (the draws of a case are all it may
// make). Kousei stands at x 300 (or runs) facing right unless told otherwise; the player, at rest
// and facing right, stands dx from him. A shot, when there is one, flies left along the ground.
// Every case runs twice: its draws made by the smallest and then by the largest output that gives
// them, so that a draw made of a narrower or a wider range than meant shows.
TEST_F(KouseiAITest, EachDecisionSplitsAtItsThreshold)
{
    struct Case {
        const char* name;
        int32_t state;
        float dx;
        std::vector<Draw> draws;
        int32_t endState;
        int32_t action = kAsked;
        int32_t wait = kAny;
        float kouseiX = 300.0f;
        int32_t facing = 1;
        float shotX = 0.0f;       // 0: no shot
        int32_t frames = 0;       // crouch frames (state 9) or guard frames (state 7) before the run
        int32_t guardCount = 0;   // guarded hits taken (state 7)
        int32_t kouseiAction = 0; // 0: running in state 5, guarding in 7, else standing
        bool longAction = false;  // the player high in a jump
        int32_t playerAction = 0; // 0: standing, or in a jump with `longAction`
        int32_t playerFacing = 1;
        int32_t endFacing = 0; // 0: not looked at
        int32_t hold = 5;       // the guard's hold (state 7) before the run
        int32_t waitBefore = 0; // the AI's wait before the run
    };
    const Case cases[] = {
        {"0: 200 away runs", 0, 200.0f, {}, 4, kAsked, 0},
        {"0: 201 away, 79 waits", 0, 201.0f, {{79, 100}}, 0, kAsked, 10},
        {"0: 201 away, 80 runs", 0, 201.0f, {{80, 100}}, 4, kAsked, 0},
        {"4: 69 runs", 4, 100.0f, {{69, 100}, {5, 100}}, 5, ACT_RUN},
        {"4: 70 jumps", 4, 100.0f, {{70, 100}, {5, 100}}, 5, ACT_FRONTJUMP},
        // Right on the player with less than 200 of room ahead he turns about first.
        {.name = "4: 29 away, 199 of room, turns about", .state = 4, .dx = 29.0f, .draws = {{69, 100}, {5, 100}},
         .endState = 5, .action = ACT_RUN, .kouseiX = 441.0f, .endFacing = -1},
        {.name = "4: 29 away, 200 of room", .state = 4, .dx = 29.0f, .draws = {{69, 100}, {5, 100}}, .endState = 5,
         .action = ACT_RUN, .kouseiX = 440.0f, .endFacing = 1},
        {.name = "4: 30 away, 199 of room", .state = 4, .dx = 30.0f, .draws = {{69, 100}, {5, 100}}, .endState = 5,
         .action = ACT_RUN, .kouseiX = 441.0f, .endFacing = 1},
        {"5: a shot ahead, 59 ducks", 5, 500.0f, {{59, 100}}, 8, ACT_CROUCH, kAny, 100.0f, 1, 400.0f},
        {"5: a shot ahead, 60 runs on", 5, 500.0f, {{60, 100}}, 5, kAsked, kAny, 100.0f, 1, 400.0f},
        {"5: the shot behind", 5, 500.0f, {}, 5, kAsked, kAny, 100.0f, -1, 400.0f},
        // Its reach: 600 ahead (the shot's box 4 either side of it).
        {"5: a shot 600 ahead, 59 ducks", 5, 500.0f, {{59, 100}}, 8, ACT_CROUCH, kAny, 20.0f, 1, 623.0f},
        {"5: a shot past 600 ahead", 5, 500.0f, {}, 5, kAsked, kAny, 20.0f, 1, 624.0f},
        {"7: 90 guard frames hold", 7, 100.0f, {}, 7, kAsked, kAny, 300.0f, 1, 0.0f, 89},
        {"7: 91, 179 away strikes", 7, 179.0f, {}, 11, tslKousei_ActGroundAttack, kAny, 300.0f, 1, 0.0f, 90},
        {"7: 91, 180 away dashes", 7, 180.0f, {{99, 100}}, 11, tslKousei_ActDash, kAny, 300.0f, 1, 0.0f, 90},
        {"7: first hit, 9 counters", 7, 100.0f, {{9, 100}}, 11, tslKousei_ActGroundAttack, kAny, 300.0f, 1, 0.0f, 0,
         1},
        {"7: first hit, 10 holds", 7, 100.0f, {{10, 100}}, 7, kAsked, kAny, 300.0f, 1, 0.0f, 0, 1},
        {"7: third hit, 29 counters", 7, 100.0f, {{29, 100}}, 11, tslKousei_ActGroundAttack, kAny, 300.0f, 1, 0.0f,
         0, 3},
        {"7: third hit, 30 holds", 7, 100.0f, {{30, 100}}, 7, kAsked, kAny, 300.0f, 1, 0.0f, 0, 3},
        {"9: 40 crouch frames stay", 9, 100.0f, {}, 9, kAsked, kAny, 300.0f, 1, 0.0f, 39},
        {"9: 41, 29 dashes", 9, 100.0f, {{29, 100}}, 0, tslKousei_ActDash, kAny, 300.0f, 1, 0.0f, 40},
        {"9: 41, 30 stands", 9, 100.0f, {{30, 100}}, 0, kAsked, kAny, 300.0f, 1, 0.0f, 40},
        {"9: 41, 59 stands", 9, 100.0f, {{59, 100}}, 0, kAsked, kAny, 300.0f, 1, 0.0f, 40},
        {"9: 41, 60 guards", 9, 100.0f, {{60, 100}}, 6, kAsked, kAny, 300.0f, 1, 0.0f, 40},
        {"9: 41, 89 guards", 9, 100.0f, {{89, 100}}, 6, kAsked, kAny, 300.0f, 1, 0.0f, 40},
        {"9: 41, 90 strikes", 9, 100.0f, {{90, 100}}, 0, tslKousei_ActGroundAttack, kAny, 300.0f, 1, 0.0f, 40},
        {"9: 39 away, 69 and 29 strike", 9, 39.0f, {{69, 100}, {29, 100}}, 0, tslKousei_ActGroundAttack},
        {"9: 39 away, 69 and 30 stay", 9, 39.0f, {{69, 100}, {30, 100}}, 9},
        {"9: 39 away, 70 stays", 9, 39.0f, {{70, 100}}, 9},
        {"9: 40 away stays", 9, 40.0f, {}, 9},
        {"1: back to idle", 1, 100.0f, {}, 0},
        {"12: back to idle", 12, 100.0f, {}, 0},
        {"3: at rest, guards", 3, -100.0f, {}, 6, kAsked, 0, 300.0f, 1, 0.0f, 0, 0, 0, false, 0, 1, -1},
        {"3: not at rest, waits", 3, -100.0f, {}, 3, kAsked, kAny, 300.0f, 1, 0.0f, 0, 0, ACT_RUN, false, 0, 1, 1},
        {"6: guards", 6, -100.0f, {}, 7, ACT_GUARD, kAny, 300.0f, 1, 0.0f, 0, 0, 0, false, 0, 1, -1},
        {"6: running, ends the run first", 6, 100.0f, {}, 6, ACT_RUN_END, kAny, 300.0f, 1, 0.0f, 0, 0, ACT_RUN},
        // The guard's hold (state 7): a shot from above or ahead keeps it, else it ends.
        {.name = "7: shot at from above, holds", .state = 7, .dx = 100.0f, .draws = {}, .endState = 7,
         .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1, .hold = 0},
        {.name = "7: a shot ahead, holds", .state = 7, .dx = 100.0f, .draws = {}, .endState = 7, .shotX = 500.0f,
         .hold = 0},
        {.name = "7: the hold runs out", .state = 7, .dx = 100.0f, .draws = {}, .endState = 0, .hold = 0},
        // The counter far away: a dash with room ahead, else a back step.
        {.name = "7: 91, 101 from the edge ahead, dashes", .state = 7, .dx = 200.0f, .draws = {{99, 100}},
         .endState = 11, .action = tslKousei_ActDash, .kouseiX = 539.0f, .frames = 90},
        {.name = "7: 91, 100 from the edge ahead, steps back", .state = 7, .dx = 200.0f, .draws = {{99, 100}},
         .endState = 11, .action = tslKousei_ActBackstep, .kouseiX = 540.0f, .frames = 90},
        {.name = "7: 91, facing left, 100 from the edge ahead, steps back", .state = 7, .dx = -200.0f,
         .draws = {{99, 100}}, .endState = 11, .action = tslKousei_ActBackstep, .kouseiX = 100.0f, .frames = 90},
        {"8: standing, crouches", 8, 100.0f, {}, 9, ACT_CROUCH, 0},
        {"8: crouching already", 8, 100.0f, {}, 9, kAsked, 0, 300.0f, 1, 0.0f, 0, 0, ACT_CROUCH},
        {"8: running, ends the run first", 8, 100.0f, {}, 8, ACT_RUN_END, kAny, 300.0f, 1, 0.0f, 0, 0, ACT_RUN},
        {.name = "9: waiting, close, draws nothing", .state = 9, .dx = 39.0f, .draws = {}, .endState = 9, .wait = 0,
         .frames = 40, .waitBefore = 1},
        {.name = "10: pausing", .state = 10, .dx = 100.0f, .draws = {}, .endState = 10, .wait = 0, .waitBefore = 1},
        {"10: paused, follows up", 10, 100.0f, {}, 11},
        {"10: running, ends the run first", 10, 100.0f, {}, 10, ACT_RUN_END, kAny, 300.0f, 1, 0.0f, 0, 0, ACT_RUN},
        {.name = "14: then repositions", .state = 14, .dx = 100.0f, .draws = {}, .endState = 15, .wait = 0,
         .waitBefore = 7},
        {"13: 29 guards", 13, 100.0f, {{29, 100}}, 6, kAsked, 0},
        {"13: 30 then 79 dashes", 13, 100.0f, {{30, 100}, {79, 100}}, 11, tslKousei_ActDash, 0},
        {"13: 30 then 80 strikes", 13, 100.0f, {{30, 100}, {80, 100}}, 11, tslKousei_ActGroundAttack, 0},
        {"15: 300 away, 49 steps back", 15, 300.0f, {{49, 100}, {7, 15}}, 0, tslKousei_ActBackstep, 7},
        {"15: 300 away, 50 runs", 15, 300.0f, {{50, 100}, {14, 15}}, 4, kAsked, 14},
        {"15: 301 away, 79 waits", 15, 301.0f, {{79, 100}}, 0, kAsked, 30},
        {"15: 301 away, 80 steps back", 15, 301.0f, {{80, 100}, {49, 100}, {0, 15}}, 0, tslKousei_ActBackstep, 0},
        // Close to a player at rest with the view's edge under 100 behind: a dash, and the idle
        // decisions again on the next run.
        {"15: 99 from the edge behind dashes", 15, 200.0f, {{9, 15}}, 0, tslKousei_ActDash, 9, 99.0f},
        {"15: 100 from the edge behind, 49 steps back", 15, 200.0f, {{49, 100}, {3, 15}}, 0, tslKousei_ActBackstep,
         3, 100.0f},
        {"15: facing left, 99 from the edge behind dashes", 15, -200.0f, {{9, 15}}, 0, tslKousei_ActDash, 9, 541.0f,
         -1},
        // Running (state 5), Kousei facing away from a player who crouch-shoots away from him.
        {.name = "5: crouched at, 301 away, 79 and 49 jump", .state = 5, .dx = 301.0f, .draws = {{79, 100}, {49, 100}},
         .endState = 0, .action = ACT_FRONTJUMP, .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 301 away, 80 runs on", .state = 5, .dx = 301.0f, .draws = {{80, 100}}, .endState = 5,
         .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 301 away, 79, 50, 49 hop", .state = 5, .dx = 301.0f,
         .draws = {{79, 100}, {50, 100}, {49, 100}}, .endState = 0, .action = ACT_VERTJUMP, .facing = -1,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 300 away, 79 and 49 hop", .state = 5, .dx = 300.0f, .draws = {{79, 100}, {49, 100}},
         .endState = 0, .action = ACT_VERTJUMP, .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 201 away, 79, 50, 49 jump back", .state = 5, .dx = 201.0f,
         .draws = {{79, 100}, {50, 100}, {49, 100}}, .endState = 0, .action = tslKousei_ActBackJump, .facing = -1,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 200 away, 79 and 49 jump back", .state = 5, .dx = 200.0f,
         .draws = {{79, 100}, {49, 100}}, .endState = 0, .action = tslKousei_ActBackJump, .facing = -1,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 200 away, 79 and 50 duck", .state = 5, .dx = 200.0f, .draws = {{79, 100}, {50, 100}},
         .endState = 8, .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 101 from the edge behind, jumps back", .state = 5, .dx = 50.0f,
         .draws = {{79, 100}, {49, 100}}, .endState = 0, .action = tslKousei_ActBackJump, .kouseiX = 539.0f,
         .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 100 from the edge behind, ducks", .state = 5, .dx = 50.0f, .draws = {{79, 100}},
         .endState = 8, .kouseiX = 540.0f, .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouch shot at Kousei, no jump", .state = 5, .dx = 301.0f, .draws = {}, .endState = 5,
         .facing = -1, .playerAction = ACT_NAO_CROUCH_SHOT, .playerFacing = -1},
        {.name = "5: crouch shot, Kousei facing it, no jump", .state = 5, .dx = 301.0f, .draws = {}, .endState = 5,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        // Running at a player who shoots standing, facing Kousei: a shot from above.
        {.name = "5: shot at from above, 49 guards", .state = 5, .dx = 200.0f, .draws = {{49, 100}}, .endState = 6,
         .action = ACT_GUARD, .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1},
        {.name = "5: shot at from above, 50 ducks", .state = 5, .dx = 200.0f, .draws = {{50, 100}}, .endState = 8,
         .action = ACT_CROUCH, .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1},
        {.name = "5: shooting the other way", .state = 5, .dx = 200.0f, .draws = {}, .endState = 5,
         .playerAction = ACT_NAO_STAND_SHOT},
        // Running with nothing to react to: a pause by the player at the view's edge, a pause
        // just behind the player, a jump just in front, else on past the player and back.
        {.name = "5: by the left edge, 39 away, pauses", .state = 5, .dx = -39.0f, .draws = {}, .endState = 10,
         .wait = 10, .kouseiX = 158.0f},
        {.name = "5: 120 from the left edge runs on", .state = 5, .dx = -39.0f, .draws = {}, .endState = 5,
         .kouseiX = 159.0f},
        {.name = "5: by the left edge, 40 away, runs on", .state = 5, .dx = -40.0f, .draws = {}, .endState = 5,
         .kouseiX = 159.0f},
        {.name = "5: 139 behind pauses", .state = 5, .dx = 139.0f, .draws = {}, .endState = 10, .wait = 10,
         .kouseiX = 261.0f},
        {.name = "5: 140 behind runs on", .state = 5, .dx = 140.0f, .draws = {}, .endState = 5, .kouseiX = 260.0f},
        {.name = "5: 101 behind pauses", .state = 5, .dx = 101.0f, .draws = {}, .endState = 10, .wait = 10,
         .kouseiX = 299.0f},
        {.name = "5: 100 behind runs on", .state = 5, .dx = 100.0f, .draws = {}, .endState = 5, .kouseiX = 300.0f},
        {.name = "5: 201 ahead, 19 jumps", .state = 5, .dx = -201.0f, .draws = {{19, 100}}, .endState = 11,
         .action = ACT_FRONTJUMP, .kouseiX = 301.0f, .endFacing = -1},
        {.name = "5: 201 ahead, 20 turns back", .state = 5, .dx = -201.0f, .draws = {{20, 100}}, .endState = 5,
         .kouseiX = 301.0f, .endFacing = -1},
        {.name = "5: 200 ahead runs on", .state = 5, .dx = -200.0f, .draws = {}, .endState = 5, .kouseiX = 300.0f,
         .endFacing = 1},
        {.name = "5: 219 ahead, 19 jumps", .state = 5, .dx = -219.0f, .draws = {{19, 100}}, .endState = 11,
         .action = ACT_FRONTJUMP, .kouseiX = 319.0f, .endFacing = -1},
        {.name = "5: 220 ahead turns back", .state = 5, .dx = -220.0f, .draws = {}, .endState = 5, .kouseiX = 320.0f,
         .endFacing = -1},
        {.name = "5: facing left, by the right edge, 39 away, pauses", .state = 5, .dx = 39.0f, .draws = {},
         .endState = 10, .wait = 10, .kouseiX = 482.0f, .playerFacing = -1},
        {.name = "5: facing left, 120 from the right edge runs on", .state = 5, .dx = 39.0f, .draws = {},
         .endState = 5, .kouseiX = 481.0f, .playerFacing = -1},
        {.name = "5: facing left, 139 behind pauses", .state = 5, .dx = -139.0f, .draws = {}, .endState = 10,
         .wait = 10, .kouseiX = 539.0f, .playerFacing = -1, .endFacing = -1},
        {.name = "5: facing left, 140 behind runs on", .state = 5, .dx = -140.0f, .draws = {}, .endState = 5,
         .kouseiX = 540.0f, .playerFacing = -1},
        {.name = "5: facing left, 201 ahead, 19 jumps", .state = 5, .dx = 201.0f, .draws = {{19, 100}},
         .endState = 11, .action = ACT_FRONTJUMP, .kouseiX = 299.0f, .playerFacing = -1},
        {.name = "5: facing left, 200 ahead runs on", .state = 5, .dx = 200.0f, .draws = {}, .endState = 5,
         .kouseiX = 300.0f, .playerFacing = -1},
        // The follow-up: a strike on 80 of 100, a jump at a player high in a jump.
        {.name = "11: 79 strikes", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 14,
         .action = tslKousei_ActGroundAttack},
        {.name = "11: 80 holds", .state = 11, .dx = 100.0f, .draws = {{80, 100}}, .endState = 14},
        {.name = "11: jumped over, 179 away, 80 jumps up", .state = 11, .dx = 179.0f, .draws = {{80, 100}},
         .endState = 14, .action = ACT_VERTJUMP, .longAction = true},
        {.name = "11: jumped over, 180 away, 80 jumps on", .state = 11, .dx = 180.0f, .draws = {{80, 100}},
         .endState = 14, .action = ACT_FRONTJUMP, .longAction = true},
        {.name = "11: jumped over, 180 away, 79 jumps up", .state = 11, .dx = 180.0f, .draws = {{79, 100}},
         .endState = 14, .action = ACT_VERTJUMP, .longAction = true},
        {.name = "11: out of a slide", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 14,
         .action = tslKousei_ActGroundAttack, .kouseiAction = ACT_SLIDING_END},
        {.name = "11: out of a run", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 14,
         .action = tslKousei_ActGroundAttack, .kouseiAction = ACT_RUN_END},
        {.name = "11: out of a landing", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 14,
         .action = tslKousei_ActGroundAttack, .kouseiAction = ACT_JUMP_LANDING},
        {.name = "11: out of a guard", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 14,
         .action = tslKousei_ActGroundAttack, .kouseiAction = ACT_GUARD_END},
        {.name = "11: out of a crouch", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 14,
         .action = tslKousei_ActGroundAttack, .kouseiAction = ACT_CROUCH_END},
        {.name = "11: running, ends the run first", .state = 11, .dx = 100.0f, .draws = {}, .endState = 11,
         .action = ACT_RUN_END, .kouseiAction = ACT_RUN},
        {.name = "11: in another motion, waits", .state = 11, .dx = 100.0f, .draws = {}, .endState = 11,
         .kouseiAction = 0x1056},
    };
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            Start(c.state);
            m_ai.m_crouchFrames = c.frames;
            m_ai.m_guardFrames = c.frames;
            m_ai.m_roll = 99;
            m_ai.m_runFrames = c.state == 7 ? c.hold : 0; // the guard's hold
            m_ai.m_wait = c.waitBefore;
            m_kousei->action = c.kouseiAction != 0 ? c.kouseiAction
                               : c.state == 5     ? ACT_RUN
                               : c.state == 7     ? ACT_GUARD
                                                  : ACT_STAND;
            m_kousei->guardCount = c.guardCount;
            m_kousei->m_pos.x = c.kouseiX;
            m_kousei->m_facing = c.facing;
            PlacePlayer(c.kouseiX + c.dx, c.playerFacing, c.playerAction, c.longAction);
            BoxChara* shot = c.shotX != 0.0f ? Shot(c.shotX, 380.0f) : nullptr;
            ScriptAt(c.draws, top);
            Run();
            EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
            EXPECT_EQ(m_ai.m_state, c.endState);
            EXPECT_EQ(m_kousei->LastAsked(), c.action);
            if (c.wait != kAny) {
                EXPECT_EQ(m_ai.m_wait, c.wait);
            }
            if (c.endFacing != 0) {
                EXPECT_EQ(m_kousei->m_facing, c.endFacing);
            }
            if (shot) {
                shot->Kill();
                m_world->Step();
            }
        }
    }
}

} // namespace kousei_ai_test
