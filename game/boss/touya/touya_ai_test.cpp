// Touya's fight AI, run over a Touya double (his action codes, rest, floating, crouch and guard
// count, standing when told so) against a player double, with a seeded play generator in a
// headless world whose view spans x 0 to 640. Where the outcome hangs on a draw, a copy of the
// generator tells what the draw will be.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/common/boss_ai_test_support.h"
#include "game/boss/common/human_frame.h"
#include "game/boss/touya/touya.h"
#include "game/boss/touya/touya_ai.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace touya_ai_test {

using boss_ai_test::StuckWatcher;
using boss_draws_test::Draw;

constexpr int32_t kAsked = -1; // no action asked for
constexpr int32_t kAny = -999; // a field the case does not look at

// Touya as the AI sees him, on the bosses' frame so that the frame's driver runs his AI: the
// vertical jump plays as the front jump; at rest with bit 0x100000; crouching in ACT_CROUCH;
// the guard count as parameter 51. Every code asked for is kept; `alwaysStanding` makes every
// action count as standing. The runs the driver makes are counted.
class TouyaDouble : public tslCHumanBoss {
public:
    TouyaDouble()
    {
        m_collGroup = 2;
        m_pos = {300.0f, 400.0f};
    }
    int32_t GetAction() override { return action; }
    void SetAction(int32_t a_action) override
    {
        asked.push_back(a_action);
        action = a_action == ACT_VERTJUMP ? ACT_FRONTJUMP : a_action;
    }
    float GetParam(int32_t a_id) override
    {
        switch (a_id) {
        case 15: return (action & 0x100000) ? 1.0f : 0.0f;
        case 17: return 0.0f;
        case 19: return action == ACT_CROUCH ? 1.0f : 0.0f;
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
    bool EndAction() override { return alwaysStanding ? false : tslCChara::EndAction(); }
    void UpdateAction(bool) override {}
    int32_t LastAsked() const { return asked.empty() ? kAsked : asked.back(); }

    tslTouyaAI ai;
    int32_t action = ACT_STAND;
    int32_t guardCount = 0;
    bool alwaysStanding = false;
    int runs = 0;
    std::vector<int32_t> asked;

protected:
    void BeginAI() override { ai.m_chara = this; }
    int32_t AIState() override { return ai.m_state; }
    void RunAI() override
    {
        ++runs;
        ai.Run();
    }
    void EndAI() override { ai.m_chara = nullptr; }
};

class TouyaAITest : public boss_ai_test::BossAITest {
protected:
    void SetUp() override
    {
        SetUpWorld(58, 600.0f);
        m_touya = std::make_unique<TouyaDouble>();
    }
    void TearDown() override
    {
        m_touya.reset();
        BossAITest::TearDown();
    }

    // A fresh AI record in the state, over the double.
    tslTouyaAI& Start(int32_t a_state)
    {
        m_touya->ai = tslTouyaAI{};
        m_touya->ai.m_state = a_state;
        m_touya->asked.clear();
        return m_touya->ai;
    }
    // One run of the machine, as the driver makes it.
    void Run()
    {
        m_touya->ai.m_chara = m_touya.get();
        m_touya->ai.Run();
        m_touya->ai.m_chara = nullptr;
    }
    tslTouyaAI& ai() { return m_touya->ai; }
    // Touya at x 300 standing, put into his guard by a still shot 60 ahead of him at height a_y,
    // with the player at x 700 facing right; the shot.
    BoxChara* GuardAgainstAShot(float a_y)
    {
        m_touya->m_pos.x = 300.0f;
        m_player->m_pos.x = 700.0f;
        m_player->m_facing = 1;
        BoxChara* shot = Shot(360.0f, a_y);
        Seed(3);
        Start(6);
        m_touya->action = ACT_STAND;
        Run();
        return shot;
    }

    std::unique_ptr<TouyaDouble> m_touya;
};

// State 1: a player at rest beyond 200 gets a wait of 10 on 80 of 100 draws, then the wait is
// counted down without drawing; a moving player or one within 200 sends Touya running (within
// 200 nothing is drawn). A Touya not standing first ends his motion.
TEST_F(TouyaAITest, TheWaitHoldsTenFramesAtATimeBeyondTwoHundred)
{
    struct Case {
        const char* name;
        float dx;
        int32_t playerAction;
        bool draws;
    };
    const Case cases[] = {
        {"at rest 250 away", -250.0f, ACT_STAND, true},
        {"running 250 away", 250.0f, ACT_RUN, true},
        {"at rest 150 away", 150.0f, ACT_STAND, false},
    };
    constexpr int kDecisions = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->action = c.playerAction;
        m_player->m_pos.x = m_touya->m_pos.x + c.dx;
        int waits = 0;
        for (int i = 0; i < kDecisions; ++i) {
            Start(1);
            m_touya->action = ACT_STAND;
            const int32_t draws = Draws();
            const bool wait = c.draws && Peek() < 80 && c.playerAction == ACT_STAND;
            Run();
            ASSERT_EQ(Draws() - draws, c.draws ? 1 : 0);
            ASSERT_EQ(ai().m_wait, wait ? 10 : 0);
            ASSERT_EQ(ai().m_state, wait ? 1 : 4);
            ASSERT_EQ(m_touya->m_facing, c.dx >= 0.0f ? 1 : -1);
            waits += wait ? 1 : 0;
            if (wait) {
                const int32_t before = Draws();
                Run();
                ASSERT_EQ(ai().m_wait, 9);
                ASSERT_EQ(Draws(), before);
            }
        }
        if (c.playerAction == ACT_STAND && c.draws) {
            EXPECT_GT(waits, kDecisions * 7 / 10);
            EXPECT_LT(waits, kDecisions * 9 / 10);
        } else {
            EXPECT_EQ(waits, 0);
        }
    }
    Start(1);
    m_touya->action = ACT_RUN;
    Run();
    EXPECT_EQ(m_touya->asked, std::vector<int32_t>{ACT_RUN_END});
    EXPECT_EQ(ai().m_state, 1);
}

// A run that meets nothing ends on its 121st frame; the not-moved watcher or a stand ends it at
// once. Nothing is drawn on the way.
TEST_F(TouyaAITest, ARunEndsAfter120FramesOrWhenBlocked)
{
    struct Case {
        const char* name;
        int stuckAt; // the frame the watcher reports, 0 never
        int restAt;  // the frame Touya comes to rest, 0 never
        int endsAt;
    };
    const Case cases[] = {
        {"never stopped", 0, 0, 121},
        {"blocked", 7, 0, 7},
        {"at rest", 0, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player far ahead, facing away; no shot anywhere; the run's target out of reach.
        m_touya->m_pos.x = 100.0f;
        m_touya->m_facing = 1;
        m_player->m_pos.x = 600.0f;
        m_player->m_facing = 1;
        m_player->action = ACT_RUN;
        StuckWatcher* stuck = Watch(m_touya.get());
        Start(5).m_runDraw = 99;
        ai().m_runTargetX = 600;
        m_touya->action = ACT_RUN;
        int frame = 0;
        while (ai().m_state == 5 && frame < 200) {
            ++frame;
            stuck->m_result = frame == c.stuckAt ? 1 : 0;
            if (frame == c.restAt)
                m_touya->action = ACT_STAND;
            Run();
        }
        EXPECT_EQ(frame, c.endsAt);
        EXPECT_EQ(ai().m_state, 1);
        EXPECT_TRUE(m_touya->asked.empty());
        EXPECT_EQ(Draws(), 0);
    }
}

// Each new guarded hit g counters with a chance of 8 g in 100, one draw per new hit, none while
// nothing is taken; the thirteenth hit always counters. Close by, the counter is the second slash.
TEST_F(TouyaAITest, GuardedHitsCounterEightPercentPerHit)
{
    m_player->m_pos.x = m_touya->m_pos.x + 100.0f;
    m_player->m_facing = 1; // facing away: no close-in attack every tenth frame
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Seed(seed);
        Start(6);
        m_touya->action = ACT_STAND;
        m_touya->guardCount = 5;
        Run();
        ASSERT_EQ(m_touya->asked, std::vector<int32_t>{ACT_GUARD});
        ASSERT_EQ(ai().m_state, 7);
        ASSERT_EQ(ai().m_counter, 45);
        ASSERT_EQ(m_touya->guardCount, 0);
        Run();
        ASSERT_EQ(Draws(), 0);
        int countered = 0;
        for (int32_t n = 1; n <= 13 && countered == 0; ++n) {
            m_touya->guardCount = n;
            const bool counter = Peek() < 8 * n;
            Run();
            ASSERT_EQ(Draws(), n);
            if (counter) {
                countered = n;
                EXPECT_EQ(m_touya->LastAsked(), tslTouya_ActSlash2);
                EXPECT_EQ(ai().m_state, 13);
            } else {
                ASSERT_EQ(ai().m_state, 7);
                ASSERT_EQ(m_touya->LastAsked(), ACT_GUARD);
            }
        }
        EXPECT_GE(countered, 1);
    }
}

// Without a threat the guard is held 45 frames; under fire Touya counters after 90 frames of
// guarding, close by with the second slash and without a draw, far away by a draw of 100.
TEST_F(TouyaAITest, AGuardHeldUnderFireCountersAfter90Frames)
{
    struct Case {
        const char* name;
        bool underFire;
        float playerX;
        int endsAt;
        int32_t draws;
    };
    const Case cases[] = {
        {"quiet", false, 700.0f, 46, 0},
        {"under fire, far", true, 700.0f, 91, 1},
        {"under fire, close", true, 420.0f, 91, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_touya->m_pos.x = 300.0f;
        m_player->m_pos.x = c.playerX;
        m_player->m_facing = 1;
        BoxChara* shot = c.underFire ? Shot(360.0f, 350.0f) : nullptr;
        Seed(3);
        Start(6);
        m_touya->action = ACT_STAND;
        Run();
        const int32_t r = Peek();
        int frame = 0;
        while (ai().m_state == 7 && frame < 200) {
            ++frame;
            Run();
        }
        EXPECT_EQ(frame, c.endsAt);
        EXPECT_EQ(Draws(), c.draws);
        if (!c.underFire) {
            EXPECT_EQ(ai().m_state, 1);
            EXPECT_EQ(m_touya->LastAsked(), ACT_GUARD);
        } else if (c.draws == 0) {
            EXPECT_EQ(ai().m_state, 13);
            EXPECT_EQ(m_touya->LastAsked(), tslTouya_ActSlash2);
        } else {
            const int32_t state = r < 45 ? 12 : r < 90 ? 16 : 1;
            const int32_t action = r < 45 ? tslTouya_ActDash2 : r < 90 ? tslTouya_ActBackstep : tslTouya_ActAttack4;
            EXPECT_EQ(ai().m_state, state);
            EXPECT_EQ(m_touya->LastAsked(), action);
        }
        if (shot)
            shot->Kill();
        m_world->Step();
    }
}

// The counter after 90 guard frames turns Touya to the player first, also when the player has
// gone round to his back meanwhile.
TEST_F(TouyaAITest, TheGuardsCounterFacesThePlayerWhereItIsThen)
{
    BoxChara* shot = GuardAgainstAShot(350.0f);
    ASSERT_EQ(m_touya->m_facing, 1);
    m_player->m_pos.x = 200.0f; // behind him, facing away
    m_player->m_facing = -1;
    int frame = 0;
    while (ai().m_state == 7 && frame < 200) {
        ++frame;
        Run();
    }
    EXPECT_EQ(frame, 91);
    EXPECT_EQ(m_touya->LastAsked(), tslTouya_ActSlash2);
    EXPECT_EQ(m_touya->m_facing, -1);
    shot->Kill();
    m_world->Step();
}

// Each frame a threat comes holds the guard for 10 frames counted from that one: on the 10th
// frame without one Touya goes back to the choice.
TEST_F(TouyaAITest, AGuardOutlastsItsThreatByTenFrames)
{
    const struct {
        const char* name;
        float y; // the shot's, 60 ahead of him
    } cases[] = {{"a shot ahead", 350.0f}, {"a shot above", m_touya->m_pos.y - 130.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxChara* shot = GuardAgainstAShot(c.y);
        for (int frame = 0; frame < 30; ++frame)
            Run();
        ASSERT_EQ(ai().m_state, 7);
        shot->Kill();
        m_world->Step();
        int frame = 0;
        while (ai().m_state == 7 && frame < 100) {
            ++frame;
            Run();
        }
        EXPECT_EQ(frame, 10);
        EXPECT_EQ(ai().m_state, 1);
        EXPECT_EQ(Draws(), 0);
    }
}

// State 3, after a hit, waits for rest without drawing, then one draw of 100 picks the guard, a
// dash (the jumping one close by) or the fourth attack.
TEST_F(TouyaAITest, AfterAHitTouyaResumesOnlyAtRest)
{
    m_player->m_pos.x = m_touya->m_pos.x - 150.0f;
    Start(3);
    m_touya->action = ACT_FRONTJUMP;
    Run();
    EXPECT_EQ(ai().m_state, 3);
    EXPECT_TRUE(m_touya->asked.empty());
    EXPECT_EQ(Draws(), 0);

    bool seen[3] = {};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Seed(seed);
        Start(3).m_wait = 7;
        m_touya->action = ACT_STAND;
        const int32_t r = Peek();
        Run();
        ASSERT_EQ(Draws(), 1);
        ASSERT_EQ(ai().m_wait, 0);
        ASSERT_EQ(m_touya->m_facing, -1);
        const int branch = r < 50 ? 0 : r < 80 ? 1 : 2;
        seen[branch] = true;
        const int32_t states[] = {6, 13, 1};
        const int32_t actions[] = {kAsked, tslTouya_ActDash, tslTouya_ActAttack4};
        ASSERT_EQ(ai().m_state, states[branch]);
        ASSERT_EQ(m_touya->LastAsked(), actions[branch]);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// The attack choice waits for the stand, except straight out of the listed ending motions, where
// it attacks in the same run.
TEST_F(TouyaAITest, TheAttackChoiceGoesOnOutOfAnEndingMotion)
{
    struct Case {
        const char* name;
        int32_t action;
        bool chooses;
    };
    const Case cases[] = {
        {"end of a run", ACT_RUN_END, true},
        {"end of a guard", ACT_GUARD_END, true},
        {"stop of the second run", tslTouya_ActRunStop, true},
        {"standing", ACT_STAND, true},
        {"running", ACT_RUN, false},
        {"attacking", tslTouya_ActAttack1, false},
    };
    m_player->m_pos.x = m_touya->m_pos.x + 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(11);
        Start(13);
        m_touya->action = c.action;
        Run();
        if (c.chooses) {
            EXPECT_GE(Draws(), 1);
        } else {
            EXPECT_EQ(Draws(), 0);
            EXPECT_EQ(ai().m_state, 13);
        }
    }
}

// While every run changes the state (a blocked run that starts over at once) one Step runs the
// machine six times and no more, drawing nothing.
TEST_F(TouyaAITest, OneStepRunsTheMachineAtMostSixTimes)
{
    m_player->m_pos.x = m_touya->m_pos.x + 10.0f;
    m_touya->alwaysStanding = true;
    Watch(m_touya.get())->m_result = 1;
    Start(1);
    m_touya->StepAI();
    EXPECT_EQ(m_touya->runs, 6);
    // 1 → 4 → 22 → 23 → 1 → 4 → 22
    EXPECT_EQ(ai().m_state, 22);
    EXPECT_EQ(ai().m_chara, nullptr);
    EXPECT_EQ(Draws(), 0);
}

// The view's edges measured from Touya, by the way he faces, and the dash: the jumping dash
// within 380 of the player, the long dash from 380 on, either side.
TEST_F(TouyaAITest, EdgesAndDashGoByFacingAndDistance)
{
    struct Case {
        int32_t facing;
        float x;
        float behind;
        float ahead;
    };
    // A facing of 0 (a map's xdir 0, until he first turns) measures as facing right.
    const Case edges[] = {{1, 100.0f, 100.0f, 540.0f},
                          {-1, 100.0f, 540.0f, 100.0f},
                          {1, 700.0f, 700.0f, 60.0f},
                          {0, 100.0f, 100.0f, 540.0f}};
    for (const Case& c : edges) {
        SCOPED_TRACE(c.x * static_cast<float>(c.facing));
        m_touya->m_facing = c.facing;
        m_touya->m_pos.x = c.x;
        ai().m_chara = m_touya.get();
        EXPECT_EQ(tslTouyaAI_EdgeBehindDistance(&ai()), c.behind);
        EXPECT_EQ(tslTouyaAI_EdgeAheadDistance(&ai()), c.ahead);
    }
    struct Dash {
        float dx;
        int32_t action;
    };
    const Dash dashes[] = {{379.0f, tslTouya_ActDash},
                           {-379.0f, tslTouya_ActDash},
                           {380.0f, tslTouya_ActDash2},
                           {-600.0f, tslTouya_ActDash2}};
    m_touya->m_pos.x = 300.0f;
    for (const Dash& d : dashes) {
        SCOPED_TRACE(d.dx);
        m_player->m_pos.x = 300.0f + d.dx;
        ai().m_chara = m_touya.get();
        tslTouyaAI_Dash(&ai());
        EXPECT_EQ(m_touya->LastAsked(), d.action);
    }
    ai().m_chara = nullptr;
    EXPECT_EQ(Draws(), 0);
}

// The run interrupt, on a fifth run frame past the tenth, for a run whose draw was below 30 and a
// Touya facing the player: a draw below 30 makes the kind's move, and a second draw picks the
// next kind; otherwise the run goes on after that one draw.
TEST_F(TouyaAITest, TheRunInterruptRotatesItsKinds)
{
    struct Case {
        int32_t kind;
        int32_t state;
        int32_t action;
        int32_t wait;
        int32_t below; // the second draw below this picks `low`, else `high`
        int32_t low;
        int32_t high;
    };
    const Case cases[] = {
        {0, 1, kAsked, 10, 40, 2, 1},
        {1, 6, ACT_GUARD, 0, 40, 2, 0},
        {2, 1, ACT_FRONTJUMP, 0, 50, 0, 1},
    };
    m_touya->m_pos.x = 100.0f;
    m_touya->m_facing = 1;
    m_player->m_pos.x = 600.0f;
    m_player->m_facing = 1;
    m_player->action = ACT_RUN;
    Watch(m_touya.get());
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " seed " << seed);
            Seed(seed);
            Start(5).m_counter = 14;
            ai().m_interruptKind = c.kind;
            ai().m_runTargetX = 600;
            m_touya->action = ACT_RUN;
            const bool fires = Peek() < 30;
            const int32_t next = Peek(100, 1) < c.below ? c.low : c.high;
            Run();
            if (!fires) {
                ASSERT_EQ(Draws(), 1);
                ASSERT_EQ(ai().m_state, 5);
                ASSERT_EQ(ai().m_interruptKind, c.kind);
                continue;
            }
            ASSERT_EQ(Draws(), 2);
            ASSERT_EQ(ai().m_state, c.state);
            ASSERT_EQ(m_touya->LastAsked(), c.action);
            ASSERT_EQ(ai().m_wait, c.wait);
            ASSERT_EQ(ai().m_interruptKind, next);
        }
    }
    // Off the fifth frame nothing is drawn.
    Seed(1);
    Start(5).m_counter = 15;
    ai().m_runTargetX = 600;
    Run();
    EXPECT_EQ(ai().m_state, 5);
    EXPECT_EQ(Draws(), 0);
}

// After an attack, within 300 of a walking player: Touya turns the way the player walks; with the
// player walking away he steps back (on a draw, given room behind) or dashes after him, with the
// player walking at him he steps back or runs, or dashes past him. `low` is the outcome of a
// draw below 50, `high` of the others; without a draw both are the same.
TEST_F(TouyaAITest, AfterAnAttackTouyaGoesByThePlayersWalk)
{
    struct Outcome {
        int32_t action;
        int32_t state;
        int32_t wait;
    };
    struct Case {
        const char* name;
        float touyaX;
        float playerX;
        float playerVx;
        int32_t facing;
        int32_t draws;
        Outcome low;
        Outcome high;
    };
    const Case cases[] = {
        {"walking away right, no room behind", 100.0f, 300.0f, 2.0f, 1, 0, {kAsked, 1, 15}, {kAsked, 1, 15}},
        {"walking right, at Touya", 300.0f, 100.0f, 2.0f, -1, 0, {tslTouya_ActDash, 1, 15}, {tslTouya_ActDash, 1, 15}},
        {"walking away left", 300.0f, 100.0f, -2.0f, -1, 1, {tslTouya_ActBackstep, 21, 0}, {kAsked, 22, 0}},
        {"walking left, at Touya", 100.0f, 300.0f, -2.0f, 1, 1, {tslTouya_ActDash, 1, 15}, {tslTouya_ActDash, 1, 0}},
        // The dash past the player wants more than 150 of room ahead.
        {"walking right, at Touya, 150 ahead", 150.0f, -50.0f, 2.0f, -1, 0, {kAsked, 1, 15}, {kAsked, 1, 15}},
        {"walking right, at Touya, 151 ahead", 151.0f, -49.0f, 2.0f, -1, 0, {tslTouya_ActDash, 1, 15},
         {tslTouya_ActDash, 1, 15}},
        {"walking left, at Touya, 150 ahead", 490.0f, 690.0f, -2.0f, 1, 0, {kAsked, 21, 0}, {kAsked, 21, 0}},
        {"walking left, at Touya, 151 ahead", 489.0f, 689.0f, -2.0f, 1, 1, {tslTouya_ActDash, 1, 15},
         {tslTouya_ActDash, 1, 0}},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            Seed(seed);
            Start(21);
            m_touya->action = ACT_STAND;
            m_touya->m_pos.x = c.touyaX;
            m_player->m_pos.x = c.playerX;
            m_player->m_vel.x = c.playerVx;
            const Outcome& o = Peek() < 50 ? c.low : c.high;
            Run();
            ASSERT_EQ(Draws(), c.draws);
            ASSERT_EQ(m_touya->m_facing, c.facing);
            ASSERT_EQ(m_touya->LastAsked(), o.action);
            ASSERT_EQ(ai().m_state, o.state);
            ASSERT_EQ(ai().m_wait, o.wait);
        }
    }
}

// Rising in an up-jump (straight or forward) within his jump reach of a player who faces the
// other way, Touya goes back to the wait from any state; out of reach, facing the same way, or
// past the rise, the state goes on (here 21, waiting for him to stand).
TEST_F(TouyaAITest, RisingInAJumpInReachOfThePlayerTouyaGoesBackToTheWait)
{
    struct Case {
        const char* name;
        int32_t action; // his, as the run begins
        float playerY;
        int32_t playerFacing;
        bool back;
        int32_t facing = 1; // his
    };
    const Case cases[] = {
        {"straight up, in reach", ACT_VERTJUMP_UP, 300.0f, -1, true},
        {"forward up, in reach", ACT_FRONTJUMP_UP, 300.0f, -1, true},
        {"in reach, facing the same way", ACT_FRONTJUMP_UP, 300.0f, 1, false},
        {"in reach, he not turned yet (facing 0)", ACT_FRONTJUMP_UP, 300.0f, -1, false, 0},
        {"below his reach", ACT_FRONTJUMP_UP, 400.0f, -1, false},
        {"the jump's start", ACT_FRONTJUMP, 300.0f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(21);
        m_touya->action = c.action;
        m_touya->m_pos.x = 300.0f;
        m_touya->m_facing = c.facing;
        m_touya->m_vel.y = -1.0f;
        m_player->m_pos = {400.0f, c.playerY};
        m_player->m_facing = c.playerFacing;
        Run();
        EXPECT_EQ(ai().m_state, c.back ? 1 : 21);
        EXPECT_TRUE(m_touya->asked.empty());
        EXPECT_EQ(Draws(), 0);
    }
    m_player->m_pos.y = 400.0f;
}

// Waiting in his guard (state 9), a player whose attack box is out makes Touya dash at once, with
// the guard's count still running.
TEST_F(TouyaAITest, AnAttackingPlayerEndsTheGuardWait)
{
    class AttackingPlayer : public boss_ai_test::PlayerDouble {
    public:
        int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
        {
            if (a_kind == TSL_BOX_ATTACK && a_index == 0 && attacking) {
                *a_rect = {0, -40, 40, -20};
                return 1;
            }
            return PlayerDouble::GetBox(a_rect, a_kind, a_index);
        }
        bool attacking = false;
    };
    AttackingPlayer player;
    player.m_collGroup = 1;
    player.action = ACT_STAND;
    player.m_pos = {500.0f, 400.0f};
    player.m_facing = 1;
    g_player = &player;
    for (const bool attacking : {false, true}) {
        SCOPED_TRACE(attacking ? "attacking" : "standing");
        player.attacking = attacking;
        Start(9).m_counter = 5;
        m_touya->action = ACT_GUARD;
        m_touya->m_pos.x = 300.0f;
        m_touya->m_facing = 1;
        Run();
        EXPECT_EQ(ai().m_state, attacking ? 12 : 9);
        EXPECT_EQ(m_touya->LastAsked(), attacking ? tslTouya_ActDash : kAsked);
        EXPECT_EQ(ai().m_counter, 4);
        EXPECT_EQ(Draws(), 0);
    }
    g_player = m_player;
}

// Each decision of the machine with its draws put just below and just at the threshold, and its
// distances either side of the limit: the state it leaves, the move it asks for, the wait or
// counter it sets and the number of draws it makes (the draws of a case are all it may make).
// Touya stands at x 300 facing right; the player, at rest and facing right, stands dx from him,
// unless a case says otherwise. A running Touya's run is aimed where the player stands. Every case
// runs twice: its draws made by the smallest and then by the largest output that gives them, so
// that a draw made of a narrower or a wider range than meant shows.
TEST_F(TouyaAITest, EachDecisionSplitsAtItsThreshold)
{
    struct Case {
        const char* name;
        int32_t state;
        float dx;
        std::vector<Draw> draws;
        int32_t endState;
        int32_t action = kAsked;
        int32_t wait = kAny;
        int32_t counter = kAny;
        int32_t facing = 1;       // Touya's facing before the run
        bool longAction = false;  // the player high in a jump
        int32_t crouchFrames = 0; // before the run
        int32_t guardFrames = 0;  // before the run
        int32_t touyaAction = ACT_STAND;
        float touyaX = 300.0f;
        int32_t playerAction = 0; // 0: standing, or in a jump with `longAction`
        int32_t playerFacing = 1;
        float shotX = 0.0f; // 0: no shot; else a player shot flying at Touya from (shotX, shotY)
        float shotY = 380.0f;
        int32_t counterBefore = 0; // the AI's counter before the run
        int32_t interruptKind = 0; // the run interrupt's kind before the run
        int32_t nextKind = kAny;   // the run interrupt's kind after it
        int32_t guardCount = 0;    // the guarded hits taken, as the guard count says
        float playerVx = 0.0f;
        int32_t runDraw = 0;     // drawn as the run started
        int32_t waitBefore = 0;  // the AI's wait before the run
        int32_t facingAfter = 0; // Touya's facing after the run; 0: not looked at
    };
    const Case cases[] = {
        {"1: 200 away, no wait", 1, 200.0f, {}, 4, kAsked, 0},
        {"1: 201 away, draw 79 waits", 1, 201.0f, {{79, 100}}, 1, kAsked, 10},
        {"1: 201 away, draw 80 runs", 1, 201.0f, {{80, 100}}, 4, kAsked, 0},
        {"3: draw 49 guards", 3, 100.0f, {{49, 100}}, 6, kAsked, 0},
        {"3: draw 50 dashes", 3, 100.0f, {{50, 100}}, 13, tslTouya_ActDash, 0},
        {"3: draw 79 dashes", 3, 100.0f, {{79, 100}}, 13, tslTouya_ActDash, 0},
        {"3: draw 80 attacks", 3, 100.0f, {{80, 100}}, 1, tslTouya_ActAttack4, 0},
        {"4: 30 away runs", 4, 30.0f, {{42, 100}}, 5, ACT_RUN, kAny, 0},
        {"4: 29 away goes round", 4, 29.0f, {}, 22},
        // Too close to run, he turns round first when less than 200 lies ahead of him.
        {.name = "4: 29 away, 199 ahead, turns round", .state = 4, .dx = 29.0f, .draws = {}, .endState = 22,
         .touyaX = 441.0f, .facingAfter = -1},
        {.name = "4: 29 away, 200 ahead, goes round as he faces", .state = 4, .dx = 29.0f, .draws = {}, .endState = 22,
         .touyaX = 440.0f, .facingAfter = 1},
        {"24 goes back to the wait", 24, 100.0f, {}, 1},
        {"2 is left as it is", 2, 100.0f, {}, 2},
        // In the guard (state 7) too, a player close by and facing Touya on a tenth guard frame
        // is attacked, while the guard's count runs.
        {.name = "7: 139 away on a tenth frame, facing Touya", .state = 7, .dx = 139.0f, .draws = {}, .endState = 13,
         .counter = 4, .guardFrames = 9, .touyaAction = ACT_GUARD, .playerFacing = -1, .counterBefore = 5},
        {.name = "7: 140 away on a tenth frame", .state = 7, .dx = 140.0f, .draws = {}, .endState = 7,
         .counter = 4, .guardFrames = 9, .touyaAction = ACT_GUARD, .playerFacing = -1, .counterBefore = 5},
        {.name = "7: 139 away on an eleventh frame", .state = 7, .dx = 139.0f, .draws = {}, .endState = 7,
         .counter = 4, .guardFrames = 10, .touyaAction = ACT_GUARD, .playerFacing = -1, .counterBefore = 5},
        {.name = "7: 139 away, player facing away", .state = 7, .dx = 139.0f, .draws = {}, .endState = 7,
         .counter = 4, .guardFrames = 9, .touyaAction = ACT_GUARD, .counterBefore = 5},
        {"7: 90 guard frames hold", 7, 100.0f, {}, 1, kAsked, kAny, 0, 1, false, 0, 89},
        {"7: 91 guard frames, 179 away", 7, 179.0f, {}, 13, tslTouya_ActSlash2, kAny, kAny, 1, false, 0, 90},
        {"7: 180 away, draw 44", 7, 180.0f, {{44, 100}}, 12, tslTouya_ActDash, kAny, kAny, 1, false, 0, 90},
        {"7: 180 away, draw 45", 7, 180.0f, {{45, 100}}, 16, tslTouya_ActBackstep, kAny, kAny, 1, false, 0, 90},
        {"7: 180 away, draw 89", 7, 180.0f, {{89, 100}}, 16, tslTouya_ActBackstep, kAny, kAny, 1, false, 0, 90},
        {"7: 180 away, draw 90", 7, 180.0f, {{90, 100}}, 1, tslTouya_ActAttack4, kAny, kAny, 1, false, 0, 90},
        {"8: shortest guard", 8, 100.0f, {{0, 91}}, 9, ACT_GUARD, kAny, 60},
        {"8: longest guard", 8, 100.0f, {{90, 91}}, 9, ACT_GUARD, kAny, 150},
        {"11: 40 crouch frames stay", 11, 100.0f, {}, 11, kAsked, kAny, kAny, 1, false, 39},
        {"11: 41, draw 29 dashes", 11, 100.0f, {{29, 100}}, 1, tslTouya_ActDash, kAny, kAny, 1, false, 40},
        {"11: 41, draw 30 waits", 11, 100.0f, {{30, 100}}, 1, kAsked, kAny, kAny, 1, false, 40},
        {"11: 41, draw 59 waits", 11, 100.0f, {{59, 100}}, 1, kAsked, kAny, kAny, 1, false, 40},
        {"11: 41, draw 60 guards", 11, 100.0f, {{60, 100}}, 6, kAsked, kAny, kAny, 1, false, 40},
        {"11: 41, draw 89 guards", 11, 100.0f, {{89, 100}}, 6, kAsked, kAny, kAny, 1, false, 40},
        {"11: 41, draw 90 attacks", 11, 100.0f, {{90, 100}}, 1, tslTouya_ActAttack1, kAny, kAny, 1, false, 40},
        {"11: 39 away, 69 and 29 attack", 11, 39.0f, {{69, 100}, {29, 100}}, 1, tslTouya_ActAttack1},
        {"11: 39 away, 69 and 30 stay", 11, 39.0f, {{69, 100}, {30, 100}}, 11},
        {"11: 39 away, 70 stays", 11, 39.0f, {{70, 100}}, 11},
        {"11: 40 away stays", 11, 40.0f, {}, 11},
        // Crouching under a shot from above: a draw below 80 keeps the crouch before anything else.
        {.name = "11: shot at from above, 79 stays", .state = 11, .dx = 100.0f, .draws = {{79, 100}}, .endState = 11,
         .crouchFrames = 40, .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1},
        {.name = "11: shot at from above, 80 goes on", .state = 11, .dx = 100.0f, .draws = {{80, 100}, {29, 100}},
         .endState = 1, .action = tslTouya_ActDash, .crouchFrames = 40, .playerAction = ACT_NAO_STAND_SHOT,
         .playerFacing = -1},
        {.name = "11: shot at from above, close, 80 then 69 and 29 attack", .state = 11, .dx = 39.0f,
         .draws = {{80, 100}, {69, 100}, {29, 100}}, .endState = 1, .action = tslTouya_ActAttack1,
         .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1},
        {"0: steps back", 0, 100.0f, {}, 1, tslTouya_ActBackstep},
        {"0: running, ends the run first", 0, 100.0f, {}, 0, ACT_RUN_END, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"6: guards", 6, 100.0f, {}, 7, ACT_GUARD, kAny, 45},
        // Waiting in the guard (state 9): every threat, the player's attack and the end of the
        // count dash out; a player close by and facing Touya on a tenth guard frame is attacked.
        {.name = "9: counting down", .state = 9, .dx = 200.0f, .draws = {}, .endState = 9, .counter = 4,
         .touyaAction = ACT_GUARD, .counterBefore = 5},
        {.name = "9: counted out, dashes", .state = 9, .dx = 200.0f, .draws = {}, .endState = 12,
         .action = tslTouya_ActDash, .touyaAction = ACT_GUARD},
        {.name = "9: shot at from above, dashes", .state = 9, .dx = 200.0f, .draws = {}, .endState = 12,
         .action = tslTouya_ActDash, .counter = 4, .touyaAction = ACT_GUARD, .playerAction = ACT_NAO_STAND_SHOT,
         .playerFacing = -1, .counterBefore = 5},
        {.name = "9: a shot ahead, dashes", .state = 9, .dx = 300.0f, .draws = {}, .endState = 12,
         .action = tslTouya_ActDash, .counter = 4, .touyaAction = ACT_GUARD, .shotX = 500.0f, .counterBefore = 5},
        {.name = "9: 139 away on a tenth frame, facing Touya", .state = 9, .dx = 139.0f, .draws = {}, .endState = 13,
         .counter = 4, .guardFrames = 10, .touyaAction = ACT_GUARD, .playerFacing = -1, .counterBefore = 5},
        {.name = "9: 140 away on a tenth frame", .state = 9, .dx = 140.0f, .draws = {}, .endState = 9, .counter = 4,
         .guardFrames = 10, .touyaAction = ACT_GUARD, .playerFacing = -1, .counterBefore = 5},
        {.name = "9: 139 away on an eleventh frame", .state = 9, .dx = 139.0f, .draws = {}, .endState = 9,
         .counter = 4, .guardFrames = 11, .touyaAction = ACT_GUARD, .playerFacing = -1, .counterBefore = 5},
        {.name = "9: 139 away, player facing away", .state = 9, .dx = 139.0f, .draws = {}, .endState = 9,
         .counter = 4, .guardFrames = 10, .touyaAction = ACT_GUARD, .counterBefore = 5},
        {"10: standing, crouches", 10, 100.0f, {}, 11, ACT_CROUCH, 0, 30},
        {"10: crouching already", 10, 100.0f, {}, 11, kAsked, 0, 30, 1, false, 0, 0, ACT_CROUCH},
        {"10: running, ends the run first", 10, 100.0f, {}, 10, ACT_RUN_END, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"16: runs again", 16, -100.0f, {}, 17, tslTouya_ActRun2},
        // The second run (state 17) slashes once its target is within 120.
        {"17: 121 from the target runs on", 17, 121.0f, {}, 17, kAsked, kAny, kAny, 1, false, 0, 0,
         tslTouya_ActRun2},
        {"17: 120 from the target, 29 slashes", 17, 120.0f, {{29, 100}}, 20, tslTouya_ActSlash1, kAny, kAny, 1, false,
         0, 0, tslTouya_ActRun2},
        {"17: 120 from the target, 30 attacks", 17, 120.0f, {{30, 100}}, 20, tslTouya_ActAttack1, kAny, kAny, 1,
         false, 0, 0, tslTouya_ActRun2},
        {"17: standing, back to the wait", 17, 100.0f, {}, 1},
        {.name = "17: 121 run frames, back to the wait", .state = 17, .dx = 200.0f, .draws = {}, .endState = 1,
         .touyaAction = tslTouya_ActRun2, .counterBefore = 121},
        {.name = "17: 120 run frames run on", .state = 17, .dx = 200.0f, .draws = {}, .endState = 17,
         .touyaAction = tslTouya_ActRun2, .counterBefore = 120},
        {.name = "18: pausing", .state = 18, .dx = 100.0f, .draws = {}, .endState = 18, .counter = 0,
         .counterBefore = 1},
        {"18: paused, attacks again", 18, 100.0f, {}, 20},
        {"18: running, ends the run first", 18, 100.0f, {}, 18, ACT_RUN_END, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"20: then decides", 20, 100.0f, {}, 21},
        {"22: runs at the player", 22, 100.0f, {}, 23, ACT_RUN},
        // Running at the player's spot (state 23): beyond 120 of it, the attack choice.
        {"23: 120 from the target runs on", 23, 120.0f, {}, 23, kAsked, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"23: 121 from the target chooses", 23, 121.0f, {}, 13, kAsked, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"23: target behind runs on", 23, 200.0f, {}, 23, kAsked, kAny, kAny, -1, false, 0, 0, ACT_RUN},
        {"23: player jumping, target ahead chooses", 23, 50.0f, {}, 13, kAsked, kAny, kAny, 1, true, 0, 0, ACT_RUN},
        {"23: player jumping, target behind runs on", 23, 50.0f, {}, 23, kAsked, kAny, kAny, -1, true, 0, 0, ACT_RUN},
        {"23: standing, back to the wait", 23, 100.0f, {}, 1},
        // The run's approach (state 5): within 120 of its target, the attack choice.
        {"5: 119 from the target chooses", 5, 119.0f, {}, 13, kAsked, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"5: 120 from the target runs on", 5, 120.0f, {}, 5, kAsked, kAny, kAny, 1, false, 0, 0, ACT_RUN},
        {"5: the player on his spot, target reached, chooses", 5, 0.0f, {}, 13, kAsked, kAny, kAny, 1, false, 0, 0,
         ACT_RUN},
        {"5: player jumping, target ahead chooses", 5, 200.0f, {}, 13, kAsked, kAny, kAny, 1, true, 0, 0, ACT_RUN},
        {"5: player jumping, target behind runs on", 5, 200.0f, {}, 5, kAsked, kAny, kAny, -1, true, 0, 0, ACT_RUN},
        {"12: 200 away, no dash", 12, 200.0f, {}, 13},
        {"12: 201 away, dash", 12, 201.0f, {}, 13, tslTouya_ActDash},
        {"12: 201 away, facing away", 12, 201.0f, {}, 13, kAsked, kAny, kAny, -1},
        {"13: 19 then 29 jumps", 13, 100.0f, {{19, 100}, {29, 100}}, 13, ACT_FRONTJUMP},
        {"13: 19 then 30 guards", 13, 100.0f, {{19, 100}, {30, 100}}, 6},
        {"13: 19 then 69 guards", 13, 100.0f, {{19, 100}, {69, 100}}, 6},
        {"13: 19 then 70 waits guarding", 13, 100.0f, {{19, 100}, {70, 100}}, 8},
        {"13: 20 then 9 slashes", 13, 100.0f, {{20, 100}, {9, 100}}, 20, tslTouya_ActSlash1, 20},
        {"13: 20, 10, 49 guards", 13, 100.0f, {{20, 100}, {10, 100}, {49, 100}}, 6},
        {"13: 20, 10, 50, 19 attacks and ends", 13, 100.0f, {{20, 100}, {10, 100}, {50, 100}, {19, 100}}, 20,
         tslTouya_ActAttack3},
        {"13: 20, 10, 50, 20 attacks and follows", 13, 100.0f, {{20, 100}, {10, 100}, {50, 100}, {20, 100}}, 14,
         tslTouya_ActAttack3, 0},
        {"13: player jumping, 19 ends", 13, 100.0f, {{20, 100}, {10, 100}, {19, 100}}, 20, tslTouya_ActAttack2,
         kAny, kAny, 1, true},
        {"13: player jumping, 20 follows", 13, 100.0f, {{20, 100}, {10, 100}, {20, 100}}, 14, tslTouya_ActAttack2, 0,
         kAny, 1, true},
        {"14: 200 away, 9 slashes", 14, 200.0f, {{9, 100}}, 18, tslTouya_ActSlash1, kAny, 20},
        {"14: 10 attacks, one more draw", 14, 100.0f, {{10, 100}, {0, 50}}, 18, tslTouya_ActAttack1, kAny, 20},
        {"14: 59 attacks, one more draw", 14, 100.0f, {{59, 100}, {49, 50}}, 18, tslTouya_ActAttack1, kAny, 20},
        {"14: 60 guards", 14, 100.0f, {{60, 100}}, 6},
        {"14: 79 guards", 14, 100.0f, {{79, 100}}, 6},
        {"14: 80 pauses", 14, 100.0f, {{80, 100}}, 18, kAsked, kAny, 20},
        {"14: 201 away, 89 dashes", 14, 201.0f, {{89, 100}}, 13, tslTouya_ActDash},
        {"14: 201 away, 90 then 80", 14, 201.0f, {{90, 100}, {80, 100}}, 18, kAsked, kAny, 20},
        {"14: 201 away facing away", 14, 201.0f, {{80, 100}}, 18, kAsked, kAny, 20, -1},
        {"14: player jumping, 49 attacks", 14, 100.0f, {{49, 100}, {7, 50}}, 18, tslTouya_ActAttack2, kAny, 20, 1,
         true},
        {"14: player jumping, 50 slashes", 14, 100.0f, {{50, 100}}, 18, tslTouya_ActSlash1, kAny, 20, 1, true},
        {"14: player jumping, 59 slashes", 14, 100.0f, {{59, 100}}, 18, tslTouya_ActSlash1, kAny, 20, 1, true},
        {"14: player jumping, 60 guards", 14, 100.0f, {{60, 100}}, 6, kAsked, kAny, kAny, 1, true},
        {"14: player jumping, 80 pauses", 14, 100.0f, {{80, 100}}, 18, kAsked, kAny, 20, 1, true},
        {"19: 29 guards", 19, 100.0f, {{29, 100}}, 6, kAsked, 0},
        {"19: 30 then 79 dashes", 19, 100.0f, {{30, 100}, {79, 100}}, 13, tslTouya_ActDash, 0},
        {"19: 30 then 80 attacks", 19, 100.0f, {{30, 100}, {80, 100}}, 13, tslTouya_ActAttack4, 0},
        {"21: 300 away, 49 steps back", 21, 300.0f, {{49, 100}, {7, 15}}, 21, tslTouya_ActBackstep, 7},
        {"21: 300 away, 50 runs", 21, 300.0f, {{50, 100}, {14, 15}}, 22, kAsked, 14},
        {"21: 301 away, 79 waits", 21, 301.0f, {{79, 100}}, 1, kAsked, 30},
        {.name = "21: a last frame to wait", .state = 21, .dx = 301.0f, .draws = {}, .endState = 21, .wait = 0,
         .waitBefore = 1},
        // After an attack on a player who is down or hurt: with more than 100 behind him a back
        // step on a draw below 50, else a run at the player; with no more than 100 a dash; then a
        // wait of a draw of 15.
        {.name = "21: the player hurt, 49 steps back", .state = 21, .dx = 100.0f, .draws = {{49, 100}, {7, 15}},
         .endState = 21, .action = tslTouya_ActBackstep, .wait = 7, .touyaX = 101.0f,
         .playerAction = ACT_STAND_DAMAGE},
        {.name = "21: the player hurt, 50 runs", .state = 21, .dx = 100.0f, .draws = {{50, 100}, {7, 15}},
         .endState = 22, .wait = 7, .touyaX = 101.0f, .playerAction = ACT_STAND_DAMAGE},
        {.name = "21: the player hurt, 100 behind, dashes", .state = 21, .dx = 100.0f, .draws = {{7, 15}},
         .endState = 21, .action = tslTouya_ActDash, .wait = 7, .touyaX = 100.0f, .playerAction = ACT_STAND_DAMAGE},
        {.name = "21: the player hurt on his left, faces it", .state = 21, .dx = -100.0f, .draws = {{7, 15}},
         .endState = 21, .action = tslTouya_ActDash, .wait = 7, .touyaX = 540.0f, .playerAction = ACT_STAND_DAMAGE,
         .facingAfter = -1},
        {"21: 301 away, 80 steps back", 21, 301.0f, {{80, 100}, {49, 100}, {0, 15}}, 21, tslTouya_ActBackstep, 0},
        // After an attack, the player walking away to the right with room behind Touya: a back
        // step on a draw below 50; walking left away from him, a dash after him either way, with a
        // wait of 15 on a draw below 50.
        {.name = "21: walked away right, 49 steps back", .state = 21, .dx = 100.0f, .draws = {{49, 100}}, .endState = 1,
         .action = tslTouya_ActBackstep, .wait = 15, .playerVx = 2.0f},
        {.name = "21: walked away right, 50 stays", .state = 21, .dx = 100.0f, .draws = {{50, 100}}, .endState = 1,
         .wait = 15, .playerVx = 2.0f},
        {.name = "21: walked away left, 49 dashes and waits", .state = 21, .dx = 100.0f, .draws = {{49, 100}},
         .endState = 1, .action = tslTouya_ActDash, .wait = 15, .playerVx = -2.0f},
        {.name = "21: walked away left, 50 dashes on", .state = 21, .dx = 100.0f, .draws = {{50, 100}}, .endState = 1,
         .action = tslTouya_ActDash, .wait = 0, .playerVx = -2.0f},
        // The guard (state 7) counters a new guarded hit g on a draw below 8 g.
        {.name = "7: second hit, 15 counters", .state = 7, .dx = 100.0f, .draws = {{15, 100}}, .endState = 13,
         .action = tslTouya_ActSlash2, .touyaAction = ACT_GUARD, .counterBefore = 5, .guardCount = 2},
        {.name = "7: second hit, 16 holds", .state = 7, .dx = 100.0f, .draws = {{16, 100}}, .endState = 7,
         .counter = 4, .touyaAction = ACT_GUARD, .counterBefore = 5, .guardCount = 2},
        // Running at the player (state 5), on the 15th run frame of a run drawn below 30: a draw
        // below 30 makes the move of the interrupt's kind, and a second draw picks the next kind.
        {.name = "5: run drawn 29, 29 interrupts", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {40, 100}},
         .endState = 1, .wait = 10, .touyaAction = ACT_RUN, .counterBefore = 14, .nextKind = 1, .runDraw = 29},
        {.name = "5: run drawn 30, no interrupt", .state = 5, .dx = 200.0f, .draws = {}, .endState = 5,
         .touyaAction = ACT_RUN, .counterBefore = 14, .nextKind = 0, .runDraw = 30},
        {.name = "5: interrupt, 30 runs on", .state = 5, .dx = 200.0f, .draws = {{30, 100}}, .endState = 5,
         .touyaAction = ACT_RUN, .counterBefore = 14, .nextKind = 0},
        {.name = "5: interrupt 0, 29 waits, 39 picks 2", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {39, 100}},
         .endState = 1, .wait = 10, .touyaAction = ACT_RUN, .counterBefore = 14, .nextKind = 2},
        {.name = "5: interrupt 0, 29 waits, 40 picks 1", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {40, 100}},
         .endState = 1, .wait = 10, .touyaAction = ACT_RUN, .counterBefore = 14, .nextKind = 1},
        {.name = "5: interrupt 1, 29 guards, 39 picks 2", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {39, 100}},
         .endState = 6, .action = ACT_GUARD, .touyaAction = ACT_RUN, .counterBefore = 14, .interruptKind = 1,
         .nextKind = 2},
        {.name = "5: interrupt 1, 29 guards, 40 picks 0", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {40, 100}},
         .endState = 6, .action = ACT_GUARD, .touyaAction = ACT_RUN, .counterBefore = 14, .interruptKind = 1,
         .nextKind = 0},
        {.name = "5: interrupt 2, 29 jumps, 49 picks 0", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {49, 100}},
         .endState = 1, .action = ACT_FRONTJUMP, .touyaAction = ACT_RUN, .counterBefore = 14, .interruptKind = 2,
         .nextKind = 0},
        {.name = "5: interrupt 2, 29 jumps, 50 picks 1", .state = 5, .dx = 200.0f, .draws = {{29, 100}, {50, 100}},
         .endState = 1, .action = ACT_FRONTJUMP, .touyaAction = ACT_RUN, .counterBefore = 14, .interruptKind = 2,
         .nextKind = 1},
        // Running (state 5), Touya facing away from a player who crouch-shoots away from him.
        {.name = "5: crouched at, 301 away, 79 and 29 jump", .state = 5, .dx = 301.0f, .draws = {{79, 100}, {29, 100}},
         .endState = 13, .action = ACT_FRONTJUMP, .facing = -1, .touyaAction = ACT_RUN,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 301 away, 80 runs on", .state = 5, .dx = 301.0f, .draws = {{80, 100}}, .endState = 5,
         .facing = -1, .touyaAction = ACT_RUN, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 301 away, 79, 30, 29 hop", .state = 5, .dx = 301.0f,
         .draws = {{79, 100}, {30, 100}, {29, 100}}, .endState = 13, .action = ACT_VERTJUMP, .facing = -1,
         .touyaAction = ACT_RUN, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 300 away, 79 and 29 hop", .state = 5, .dx = 300.0f, .draws = {{79, 100}, {29, 100}},
         .endState = 13, .action = ACT_VERTJUMP, .facing = -1, .touyaAction = ACT_RUN,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 201 away, 79, 30, 29 step back", .state = 5, .dx = 201.0f,
         .draws = {{79, 100}, {30, 100}, {29, 100}}, .endState = 13, .action = tslTouya_ActBackstep, .facing = -1,
         .touyaAction = ACT_RUN, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 200 away, 79 and 29 step back", .state = 5, .dx = 200.0f,
         .draws = {{79, 100}, {29, 100}}, .endState = 13, .action = tslTouya_ActBackstep, .facing = -1,
         .touyaAction = ACT_RUN, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 200 away, 79 and 30 crouch", .state = 5, .dx = 200.0f,
         .draws = {{79, 100}, {30, 100}}, .endState = 10, .facing = -1, .touyaAction = ACT_RUN,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 101 from the edge behind, steps back", .state = 5, .dx = 50.0f,
         .draws = {{79, 100}, {29, 100}}, .endState = 13, .action = tslTouya_ActBackstep, .facing = -1,
         .touyaAction = ACT_RUN, .touyaX = 539.0f, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouched at, 100 from the edge behind, crouches", .state = 5, .dx = 50.0f, .draws = {{79, 100}},
         .endState = 10, .facing = -1, .touyaAction = ACT_RUN, .touyaX = 540.0f,
         .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: crouch shot at Touya, no jump", .state = 5, .dx = 301.0f, .draws = {}, .endState = 5,
         .facing = -1, .touyaAction = ACT_RUN, .playerAction = ACT_NAO_CROUCH_SHOT, .playerFacing = -1},
        {.name = "5: crouch shot, Touya facing it, no jump", .state = 5, .dx = 301.0f, .draws = {}, .endState = 5,
         .touyaAction = ACT_RUN, .playerAction = ACT_NAO_CROUCH_SHOT},
        {.name = "5: player standing behind, no jump", .state = 5, .dx = 301.0f, .draws = {}, .endState = 5,
         .facing = -1, .touyaAction = ACT_RUN},
        // Running at a shot that comes along the ground: 600 ahead, from the feet to 100 above.
        {.name = "5: shot 600 ahead, 59 dashes", .state = 5, .dx = 500.0f, .draws = {{59, 100}}, .endState = 13,
         .action = tslTouya_ActDash2, .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 623.0f},
        {.name = "5: shot 600 ahead, 60 runs on", .state = 5, .dx = 500.0f, .draws = {{60, 100}}, .endState = 5,
         .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 623.0f},
        {.name = "5: shot past 600 ahead", .state = 5, .dx = 500.0f, .draws = {}, .endState = 5,
         .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 624.0f},
        {.name = "5: shot 100 up, 59 dashes", .state = 5, .dx = 500.0f, .draws = {{59, 100}}, .endState = 13,
         .action = tslTouya_ActDash2, .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 300.0f, .shotY = 297.0f},
        {.name = "5: shot above 100 up", .state = 5, .dx = 500.0f, .draws = {}, .endState = 5,
         .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 300.0f, .shotY = 296.0f},
        {.name = "5: shot at the feet, 59 dashes", .state = 5, .dx = 500.0f, .draws = {{59, 100}}, .endState = 13,
         .action = tslTouya_ActDash2, .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 300.0f, .shotY = 403.0f},
        {.name = "5: shot below the feet", .state = 5, .dx = 500.0f, .draws = {}, .endState = 5,
         .touyaAction = ACT_RUN, .touyaX = 20.0f, .shotX = 300.0f, .shotY = 404.0f},
        {.name = "5: facing left, shot 600 ahead, 59 dashes", .state = 5, .dx = 10.0f, .draws = {{59, 100}},
         .endState = 13, .action = tslTouya_ActDash, .facing = -1, .touyaAction = ACT_RUN, .touyaX = 620.0f,
         .shotX = 17.0f},
        {.name = "5: facing left, shot past 600 ahead", .state = 5, .dx = 10.0f, .draws = {}, .endState = 5,
         .facing = -1, .touyaAction = ACT_RUN, .touyaX = 620.0f, .shotX = 16.0f},
        // Running at a player who shoots standing, facing Touya: a shot from above.
        {.name = "5: shot at from above, 49 guards", .state = 5, .dx = 200.0f, .draws = {{49, 100}}, .endState = 6,
         .action = ACT_GUARD, .touyaAction = ACT_RUN, .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1},
        {.name = "5: shot at from above, 50 crouches", .state = 5, .dx = 200.0f, .draws = {{50, 100}}, .endState = 10,
         .action = ACT_CROUCH, .touyaAction = ACT_RUN, .playerAction = ACT_NAO_STAND_SHOT, .playerFacing = -1},
        {.name = "5: shooting the other way", .state = 5, .dx = 200.0f, .draws = {}, .endState = 5,
         .touyaAction = ACT_RUN, .playerAction = ACT_NAO_STAND_SHOT},
    };
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            Start(c.state);
            ai().m_crouchFrames = c.crouchFrames;
            ai().m_guardFrames = c.guardFrames;
            ai().m_counter = c.counterBefore;
            ai().m_interruptKind = c.interruptKind;
            ai().m_runDraw = c.runDraw;
            ai().m_wait = c.waitBefore;
            m_touya->guardCount = c.guardCount;
            m_touya->action = c.touyaAction;
            m_touya->m_pos.x = c.touyaX;
            m_touya->m_facing = c.facing;
            PlacePlayer(c.touyaX + c.dx, c.playerFacing, c.playerAction, c.longAction);
            m_player->m_vel.x = c.playerVx;
            ai().m_runTargetX = tslTrunc(m_player->m_pos.x); // a run's target where the player stands
            BoxChara* shot = c.shotX != 0.0f ? Shot(c.shotX, c.shotY) : nullptr;
            if (shot)
                shot->m_vel.x = c.shotX < c.touyaX ? 4.0f : -4.0f; // flying at Touya
            ScriptAt(c.draws, top);
            Run();
            EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
            EXPECT_EQ(ai().m_state, c.endState);
            EXPECT_EQ(m_touya->LastAsked(), c.action);
            if (c.wait != kAny) {
                EXPECT_EQ(ai().m_wait, c.wait);
            }
            if (c.counter != kAny) {
                EXPECT_EQ(ai().m_counter, c.counter);
            }
            if (c.nextKind != kAny) {
                EXPECT_EQ(ai().m_interruptKind, c.nextKind);
            }
            if (c.facingAfter != 0) {
                EXPECT_EQ(m_touya->m_facing, c.facingAfter);
            }
            if (shot) {
                shot->Kill();
                m_world->Step();
            }
        }
    }
}

} // namespace touya_ai_test
