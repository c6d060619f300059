#include "game/player/companion_move.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/core/rand_test_support.h"
#include "game/player/phase_test_support.h"

using phase_test::Actor;
using phase_test::PhaseWorld;

namespace {

// A left-facing wall (met by a character running right) at x from the floor to the top.
QMapLine wall_at(int32_t a_x)
{
    return {a_x, 480, a_x, 0};
}

TEST(CompanionFollow, NearFarAndMarginBoundaries)
{
    PhaseWorld world;
    Actor* self = world.Add(300, 400);
    Actor* target = world.Add(300, 400);
    struct Case {
        float dx;
        bool retreatBlocked;
        int32_t state; // after one frame from state 0
        bool needsMove;
    };
    const Case cases[] = {
        {29.9f, false, 7, true},  {30.0f, false, 0, false},  {-29.9f, false, 7, true},
        {10.0f, true, 0, false},  {139.9f, false, 0, false}, {140.0f, false, 0, true},
        {169.9f, false, 0, true}, {170.0f, false, 1, true},  {-170.0f, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << (c.retreatBlocked ? " blocked" : ""));
        tslFollowState follow;
        follow.target = target;
        follow.retreatBlocked = c.retreatBlocked;
        target->m_pos.x = self->m_pos.x + c.dx;
        self->directions.clear();
        EXPECT_EQ(tslAction_FollowNeedsMove(&follow, self), c.needsMove);
        tslAction_StepFollow(self, &follow);
        EXPECT_EQ(follow.state, c.state);
        if (c.state == 1) {
            EXPECT_EQ(self->directions, std::vector<int32_t>{c.dx > 0 ? 1 : -1});
        }
    }
}

TEST(CompanionFollow, RunEndsOnlyBelowFarLessMargin)
{
    PhaseWorld world;
    Actor* self = world.Add(300, 400);
    Actor* target = world.Add(300, 400);
    struct Case {
        float farDist, margin, dx;
        bool ends;
    };
    // The nearest-enemy phase (far 32, margin 30) runs on until within 2.
    const Case cases[]
        = {{140, 30, 110.0f, false}, {140, 30, 109.9f, true}, {32, 30, 2.0f, false}, {32, 30, 1.9f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        tslFollowState follow;
        follow.target = target;
        follow.farDist = c.farDist;
        follow.margin = c.margin;
        follow.state = 2;
        follow.runFrames = 10;
        self->action = ACT_RUN_LOOP;
        target->m_pos.x = self->m_pos.x + c.dx;
        tslAction_StepFollow(self, &follow);
        EXPECT_EQ(follow.state, c.ends ? 0 : 2);
        EXPECT_EQ(self->action, c.ends ? ACT_RUN_END : ACT_RUN_LOOP);
    }
}

TEST(CompanionFollow, RunningIntoAnObstacleJumpsAfterFourUnmovedFrames)
{
    // Any horizontal speed counts as pushing, a slow one too.
    struct Case {
        float speed;
        bool moves;
    };
    for (const auto [speed, moves] : {Case{4.0f, false}, Case{4.0f, true}, Case{1.0f, false}, Case{1.0f, true}}) {
        SCOPED_TRACE(testing::Message() << (moves ? "moving at " : "stuck at ") << speed);
        PhaseWorld world;
        Actor* self = world.Add(300, 400);
        Actor* target = world.Add(800, 400);
        tslFollowState follow;
        follow.target = target;
        self->m_vel.x = speed; // pushing right
        std::vector<int32_t> states;
        for (int32_t frame = 0; frame < 8; ++frame) {
            tslAction_StepFollow(self, &follow);
            states.push_back(follow.state);
            if (moves)
                self->m_pos.x += speed;
        }
        if (moves) {
            EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 2, 2, 2, 2, 2, 2}));
        } else {
            // The run starts on the second frame; the fifth moving frame with x unchanged jumps.
            EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 2, 2, 2, 5, 5, 6}));
            EXPECT_EQ(self->LastAction(), ACT_FRONTJUMP);
            EXPECT_TRUE(follow.inJump);
        }
    }
}

TEST(CompanionFollow, AWallWithin150MakesItJump)
{
    struct Case {
        int32_t wallDistance;
        int32_t state;
    };
    for (const Case& c : {Case{150, 5}, Case{151, 1}}) {
        SCOPED_TRACE(c.wallDistance);
        PhaseWorld world({wall_at(300 + c.wallDistance)});
        Actor* self = world.Add(300, 400);
        Actor* target = world.Add(900, 400);
        tslFollowState follow;
        follow.target = target;
        tslAction_StepFollow(self, &follow);
        EXPECT_EQ(follow.state, c.state);
        EXPECT_EQ(follow.inJump, c.state == 5);
        // While running, the same wall turns the run into a jump.
        follow.state = 2;
        follow.runFrames = 10;
        self->action = ACT_RUN;
        tslAction_StepFollow(self, &follow);
        EXPECT_EQ(follow.state, c.state == 5 ? 5 : 2);
    }
}

TEST(CompanionFollow, ADashThatDoesNotMoveIsFollowedByAFrontJump)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "unmoved");
        PhaseWorld world;
        Actor* self = world.Add(300, 400);
        Actor* target = world.Add(900, 400);
        tslFollowState follow;
        follow.target = target;
        follow.state = 2;
        follow.runFrames = 0;
        self->action = ACT_RUN;
        tslAction_StepFollow(self, &follow); // run time over: dash next
        EXPECT_EQ(follow.state, 3);
        tslAction_StepFollow(self, &follow); // the run ends first
        tslAction_StepFollow(self, &follow);
        EXPECT_EQ(self->LastAction(), ACT_AMAVI_DASH);
        EXPECT_EQ(follow.state, 4);
        if (moved)
            self->m_pos.x += 40.0f;
        tslAction_StepFollow(self, &follow); // the dash ends
        tslAction_StepFollow(self, &follow);
        EXPECT_EQ(follow.state, moved ? 0 : 5);
    }
}

// A companion at 300 whose follow target stands 10 to its right, within the near distance (30).
struct RetreatFixture {
    RetreatFixture()
        : self(world.Add(300, 400))
        , target(world.Add(310, 400))
    {
        follow.target = target;
    }
    void Step() { tslAction_StepFollow(self, &follow); }

    PhaseWorld world;
    Actor* self;
    Actor* target;
    tslFollowState follow;
};

TEST(CompanionFollow, AnInterruptedRetreatIsNotRetriedUntilTheNextApproach)
{
    RetreatFixture fixture;
    Actor* self = fixture.self;
    Actor* target = fixture.target;
    tslFollowState& follow = fixture.follow;
    tslAction_StepFollow(self, &follow);
    tslAction_StepFollow(self, &follow);
    EXPECT_EQ(follow.state, 8);
    EXPECT_EQ(self->m_facing, -1); // away from the target
    EXPECT_EQ(self->LastAction(), ACT_RUN);
    self->action = ACT_STAND; // something stopped the run
    tslAction_StepFollow(self, &follow);
    EXPECT_EQ(follow.state, 0);
    EXPECT_TRUE(follow.retreatBlocked);
    tslAction_StepFollow(self, &follow);
    EXPECT_EQ(follow.state, 0); // no second retreat
    target->m_pos.x = 900;
    tslAction_StepFollow(self, &follow);
    tslAction_StepFollow(self, &follow);
    EXPECT_EQ(follow.state, 2);
    EXPECT_FALSE(follow.retreatBlocked);
}

// A retreat is given up once the companion is more than the near distance from its target: before
// the run starts, nothing is run; while running, the run ends.
TEST(CompanionFollow, ARetreatEndsBeyondTheNearDistance)
{
    for (const auto& [targetX, retreats] : {std::pair{330.0f, true}, std::pair{331.0f, false}}) {
        SCOPED_TRACE(targetX);
        RetreatFixture f;
        f.Step();
        ASSERT_EQ(f.follow.state, 7);
        f.target->m_pos.x = targetX;
        f.Step();
        EXPECT_EQ(f.follow.state, retreats ? 8 : 0);
        EXPECT_EQ(f.self->actions, retreats ? std::vector<int32_t>{ACT_RUN} : std::vector<int32_t>{});
    }
    RetreatFixture f;
    f.Step();
    f.Step();
    ASSERT_EQ(f.follow.state, 8);
    f.self->m_pos.x = 280; // 30 away: runs on
    f.Step();
    EXPECT_EQ(f.follow.state, 8);
    EXPECT_EQ(f.self->LastAction(), ACT_RUN);
    f.self->m_pos.x = 279;
    f.Step();
    EXPECT_EQ(f.follow.state, 0);
    EXPECT_EQ(f.self->LastAction(), ACT_RUN_END);
    EXPECT_FALSE(f.follow.retreatBlocked);
}

TEST(RieFollow, TurnsIntoTheViewBeforeAnythingElse)
{
    struct Case {
        float x, targetX;
        int32_t facing;
    };
    // The view spans 0-640: within 30 of an edge the partner turns inward even with its target outside.
    for (const Case& c : {Case{29.0f, -500.0f, 1}, Case{611.0f, 1200.0f, -1}}) {
        SCOPED_TRACE(c.x);
        PhaseWorld world;
        Actor* self = world.Add(c.x, 400);
        tslRieFollowState follow;
        follow.targetX = c.targetX;
        // |dx| is beyond the dash distance: a draw decides between the dash and the run.
        const int32_t next = world.Peek(100) < 50 ? 3 : 1;
        tslRieAction_StepFollow(self, &follow);
        EXPECT_EQ(self->directions, std::vector<int32_t>{c.facing});
        EXPECT_EQ(follow.state, next);
        EXPECT_EQ(world.m_rand.m_draws, 1);
    }
    // Short of the dash distance nothing is drawn.
    PhaseWorld world;
    Actor* self = world.Add(300, 400);
    tslRieFollowState follow;
    follow.targetX = 500;
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(follow.state, 1);
    EXPECT_EQ(world.m_rand.m_draws, 0);
}

TEST(RieFollow, CloseToItsTargetItWatchesTheStellarClocks)
{
    PhaseWorld world;
    Actor* self = world.Add(300, 400);
    Actor* clocks = world.Add(100, 400, 2);
    clocks->points[0] = {-40, -100}; // point 0 at x 60
    tslRieFollowState follow;
    follow.targetX = 350;
    tslRieAction_StepFollow(self, &follow);
    EXPECT_TRUE(self->directions.empty());
    tslStellarClocksRef = clocks->m_id;
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(self->directions, std::vector<int32_t>{-240});
    EXPECT_EQ(follow.state, 0);
}

TEST(RieFollow, DashesWithTheGuardJumpAndSlashesInTheAir)
{
    PhaseWorld world;
    Actor* self = world.Add(300, 400);
    tslRieFollowState follow;
    follow.targetX = 900;
    follow.state = 3;
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(self->LastAction(), ACT_JUMP_GUARD);
    tslRieAction_StepFollow(self, &follow); // the dash ends where it began
    tslRieAction_StepFollow(self, &follow);
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(self->LastAction(), ACT_FRONTJUMP);
    EXPECT_EQ(follow.state, 6);
    // In the air, an opponent 10 behind to 160 ahead and 150 to 90 above is slashed.
    self->params[17] = 1.0f;
    world.AddEnemy(300 + 150, 400 - 100, {-2, -2, 2, 2});
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(self->actions.back(), ACT_RIE_JUMP_SLASH);
    EXPECT_EQ(follow.state, 6); // the slash is still to end
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(self->actions.back(), ACT_RIE_JUMP_SLASH);
    self->params[17] = 0.0f;
    tslRieAction_StepFollow(self, &follow);
    EXPECT_EQ(follow.state, 0);
}

// The air slash reaches opponents whose box meets x - 10 to x + 160 and y - 150 to y - 90 (the
// right and bottom edges left out): a box a pixel beyond any edge is not slashed, one a pixel
// within it is.
TEST(RieFollow, TheAirSlashReachesItsBoxAndNoFurther)
{
    struct Case {
        float x, y; // the centre of a 4 x 4 damage box
        bool slashed;
    };
    const Case cases[] = {
        {289, 300, true}, {288, 300, false}, // left edge 290
        {461, 300, true}, {462, 300, false}, // right edge 460
        {450, 249, true}, {450, 248, false}, // top edge 250
        {450, 311, true}, {450, 312, false}, // bottom edge 310
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        PhaseWorld world;
        Actor* self = world.Add(300, 400);
        self->params[17] = 1.0f;
        world.AddEnemy(c.x, c.y, {-2, -2, 2, 2});
        tslRieFollowState follow;
        follow.targetX = 900;
        follow.state = 6;
        tslRieAction_StepFollow(self, &follow);
        EXPECT_EQ(self->LastAction() == ACT_RIE_JUMP_SLASH, c.slashed);
    }
}

// The waiting phase of either family, run against the standing test player.
template <class Waiting>
void check_waiting_ends_when_the_player_moves()
{
    PhaseWorld world;
    Actor* self = world.Add(200, 400);
    Waiting waiting;
    world.m_player->action = ACT_RUN;
    waiting.Execute(self);
    EXPECT_FALSE(waiting.m_active) << "the player must stand";
    world.m_player->action = ACT_STAND;
    waiting.Execute(self);
    EXPECT_TRUE(waiting.m_active);
    EXPECT_FALSE(waiting.m_exclusive);
    EXPECT_EQ(waiting.m_state, 5);
    EXPECT_FLOAT_EQ(waiting.m_playerX, 320.0f);
    waiting.Execute(self);
    EXPECT_EQ(waiting.m_state, 10);
    EXPECT_EQ(waiting.m_cycles, 1);
    EXPECT_EQ(self->m_facing, 1);
    // Moving is fine while the player stays within 8 of where it stood.
    world.m_player->action = ACT_RUN;
    world.m_player->m_pos.x = 327.9f;
    waiting.Execute(self);
    EXPECT_EQ(waiting.m_state, 10);
    world.m_player->m_pos.x = 312.0f;
    waiting.Execute(self);
    EXPECT_EQ(waiting.m_state, 0);
    EXPECT_FALSE(waiting.m_active);
    EXPECT_EQ(waiting.m_cycles, 0);
}

TEST(Waiting, EndsWhenThePlayerMovesEight)
{
    check_waiting_ends_when_the_player_moves<CActionWaiting>();
    check_waiting_ends_when_the_player_moves<CRieActionWaiting>();
}

TEST(Waiting, AResetByTheCommanderKeepsItsFlags)
{
    PhaseWorld world;
    Actor* self = world.Add(200, 400);
    CRieActionWaiting waiting;
    waiting.Execute(self);
    ASSERT_TRUE(waiting.m_active);
    waiting.Reset();
    EXPECT_EQ(waiting.m_state, 0);
    world.m_player->action = ACT_RUN;
    waiting.Execute(self);
    EXPECT_TRUE(waiting.m_active);
}

TEST(Waiting, TheRoutineRunsBesideThePlayerTalksAndCrouches)
{
    PhaseWorld world;
    Actor* self = world.Add(100, 400);
    world.m_player->m_facing = -1;
    CActionWaiting waiting;
    std::vector<int32_t> states;
    for (int32_t frame = 0; frame < 3000 && waiting.m_state != 100; ++frame) {
        waiting.Execute(self);
        if (states.empty() || states.back() != waiting.m_state)
            states.push_back(waiting.m_state);
        if (waiting.m_state == 20)
            self->m_pos.x += 4.0f; // running right, to 120 ahead of the player's facing
    }
    EXPECT_EQ(states, (std::vector<int32_t>{5, 10, 20, 30, 35, 36, 37, 40, 50, 100}));
    EXPECT_FLOAT_EQ(waiting.m_targetX, 200.0f);
    EXPECT_TRUE(waiting.m_active);
    EXPECT_TRUE(waiting.m_exclusive);
    const std::vector<int32_t> acts{ACT_RUN, ACT_TALK, ACT_CROUCH};
    std::vector<int32_t> seen;
    for (int32_t a : self->actions)
        if (seen.empty() || seen.back() != a)
            seen.push_back(a);
    EXPECT_EQ(seen, acts);
}

// Each step of the waiting routine with its draws at both ends of their ranges, its countdowns
// just before and at their end, its runs and where they aim, and the edges that end the last
// walk. The player stands at x 320 facing right, where the routine began; every case runs for
// the companion and the partner, with its draws made by the smallest and by the largest output.
TEST(Waiting, EachStepWaitsDrawsAndRunsAtItsNumbers)
{
    constexpr float kKept = -1.0f; // the target is not looked at
    struct Case {
        const char* name;
        int32_t state, timer;
        std::vector<rand_test::IntDraw> draws;
        int32_t endState, endTimer;
        float endTargetX = kKept;
        float x = 100.0f; // the companion's
        int32_t facing = 1;
        float targetX = 0.0f;
        int32_t cycles = 0;
    };
    const Case cases[] = {
        {"5: shortest wait", 5, 0, {{0, 241}}, 10, 240},
        {"5: longest wait", 5, 0, {{240, 241}}, 10, 480},
        {"10: waiting", 10, 1, {}, 10, 0},
        {"10: runs to 120 ahead of the player", 10, 0, {}, 20, 0, 440.0f},
        {"10: already 120 ahead", 10, 0, {}, 30, 0, 440.0f, 420.0f},
        {"10: 21 short runs", 10, 0, {}, 20, 0, 440.0f, 419.0f},
        {"30: shortest wait", 30, 0, {{0, 241}}, 35, 240},
        {"30: longest wait", 30, 0, {{240, 241}}, 35, 480},
        {"35: waiting", 35, 1, {}, 35, 0},
        {"35: waited", 35, 0, {}, 36, 0},
        {"36: shortest talk", 36, 0, {{0, 241}}, 37, 480},
        {"36: longest talk", 36, 0, {{240, 241}}, 37, 720},
        {"37: talking", 37, 1, {}, 37, 0},
        {"37: talked", 37, 0, {}, 40, 0},
        {"40: shortest crouch", 40, 0, {{0, 241}}, 50, 360},
        {"40: longest crouch", 40, 0, {{240, 241}}, 50, 600},
        {"50: crouching", 50, 1, {}, 50, 0},
        {"50: crouched", 50, 0, {}, 100, 0},
        {"100: runs to 120 behind the player", 100, 0, {}, 110, 0, 200.0f, 500.0f},
        {"120: shortest talk", 120, 0, {{0, 241}}, 130, 360},
        {"120: longest talk", 120, 0, {{240, 241}}, 130, 600},
        {"130: talking", 130, 1, {}, 130, 0},
        {"130: talked", 130, 0, {}, 200, 0},
        {"200: runs 120 along the map", 200, 0, {}, 210, 0, 440.0f},
        {"210: right, at 80 past the view runs on", 210, 0, {}, 210, 0, kKept, 560.0f, 1, 900.0f},
        {"210: right, past 80 before the edge stops", 210, 0, {}, 1000, 0, kKept, 561.0f, 1, 900.0f},
        {"210: left, 80 beyond the edge runs on", 210, 0, {}, 210, 0, kKept, -80.0f, -1, -900.0f},
        {"210: left, past 80 beyond the edge stops", 210, 0, {}, 1000, 0, kKept, -81.0f, -1, -900.0f},
        {"210: past its target", 210, 0, {}, 220, 0, kKept, 300.0f, 1, 299.0f},
        {"220: shortest talk", 220, 0, {{0, 301}}, 230, 300},
        {"220: longest talk", 220, 0, {{300, 301}}, 230, 600},
        {"230: talking", 230, 1, {}, 230, 0},
        {"230: shortest walk on", 230, 0, {{0, 41}}, 210, 0, 360.0f, 100.0f, 1, 300.0f},
        {"230: longest walk on", 230, 0, {{40, 41}}, 210, 0, 400.0f, 100.0f, 1, 300.0f},
        {"1000: two cycles done", 1000, 0, {}, 5, 0, kKept, 100.0f, 1, 0.0f, 2},
        {"1000: three cycles done", 1000, 0, {}, 1010, 0, kKept, 100.0f, 1, 0.0f, 3},
    };
    for (const bool partner : {false, true}) {
        for (const Case& c : cases) {
            for (const bool top : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (partner ? "partner, " : "companion, ") << c.name << (top ? ", top draws" : ""));
                PhaseWorld world;
                Actor* self = world.Add(c.x, 400);
                self->m_facing = c.facing;
                rand_test::queue_ints(&world.m_rand, c.draws, top);
                const int32_t draws = world.m_rand.m_draws;
                CActionWaiting a;
                CRieActionWaiting b;
                a.m_state = b.m_state = c.state;
                a.m_timer = b.m_timer = c.timer;
                a.m_targetX = b.m_targetX = c.targetX;
                a.m_cycles = b.m_cycles = c.cycles;
                a.m_playerX = b.m_playerX = 320.0f;
                partner ? b.Execute(self) : a.Execute(self);
                EXPECT_EQ(partner ? b.m_state : a.m_state, c.endState);
                EXPECT_EQ(partner ? b.m_timer : a.m_timer, c.endTimer);
                if (c.endTargetX != kKept) {
                    EXPECT_FLOAT_EQ(partner ? b.m_targetX : a.m_targetX, c.endTargetX);
                }
                EXPECT_EQ(world.m_rand.m_draws - draws, static_cast<int32_t>(c.draws.size()));
            }
        }
    }
}

// A routine in a_phase's running state a_running, one frame halted and then trying to move
// (its speed set) against something that holds it: the frames until it reaches a_stopped, or -1.
template <class Phase>
int32_t frames_until_blocked(Phase a_phase, float a_x, int32_t a_running, int32_t a_stopped)
{
    PhaseWorld world;
    Actor* self = world.Add(a_x, 400);
    self->action = ACT_RUN;
    a_phase.m_state = a_running;
    self->m_vel.x = 0.0f; // a halt
    a_phase.Execute(self);
    self->m_vel.x = 4.0f;
    int32_t frames = 0;
    while (a_phase.m_state == a_running && frames < 20) {
        a_phase.Execute(self);
        ++frames;
    }
    return a_phase.m_state == a_stopped ? frames : -1;
}

// A walk that has its speed but goes nowhere is blocked once it has moved for more than four
// frames; a frame standing still starts that count again from 0.
TEST(Waiting, AStuckWalkStopsAfterFiveFramesOfTryingCountedFromItsLastHalt)
{
    const auto walking = [](auto a_waiting) {
        a_waiting.m_targetX = 900.0f;
        a_waiting.m_playerX = 320.0f;
        return frames_until_blocked(a_waiting, 100.0f, 210, 1000);
    };
    EXPECT_EQ(walking(CActionWaiting{}), 6);
    EXPECT_EQ(walking(CRieActionWaiting{}), 6);
}

// The player steps away while the idle routine has handed over to the wanderer mid-run; when
// the routine gets that far again, the wanderer starts over: it ends the old run, then pauses.
TEST(Wandering, AfterThePlayerMovesTheNextWanderingStartsAfresh)
{
    const auto wander_again = [](auto a_waiting) {
        PhaseWorld world;
        Actor* self = world.Add(300, 400);
        self->action = ACT_RUN;
        a_waiting.m_state = 1010;
        a_waiting.m_playerX = 320.0f;
        a_waiting.m_random.m_state = 5;
        a_waiting.m_random.m_timer = 40;
        a_waiting.Execute(self);
        EXPECT_EQ(a_waiting.m_random.m_state, 5);
        world.m_player->m_pos.x = 340.0f;
        a_waiting.Execute(self);
        EXPECT_EQ(a_waiting.m_state, 0);
        // Three cycles later, with the player standing at its new place.
        a_waiting.m_state = 1010;
        a_waiting.m_playerX = 340.0f;
        std::vector<int32_t> states;
        for (int32_t frame = 0; frame < 3; ++frame) {
            a_waiting.Execute(self);
            states.push_back(a_waiting.m_random.m_state);
        }
        EXPECT_EQ(states, (std::vector<int32_t>{0, 2, 3}));
        EXPECT_EQ(self->action, ACT_STAND);
        EXPECT_TRUE(a_waiting.m_random.m_active);
    };
    wander_again(CActionWaiting{});
    wander_again(CRieActionWaiting{});
}

TEST(Wandering, RunsAtThePlayerAndJumpsAWall)
{
    for (const bool partner : {false, true}) {
        SCOPED_TRACE(partner ? "partner" : "companion");
        PhaseWorld world({wall_at(400)});
        Actor* self = world.Add(300, 400);
        CActionRandom companion;
        CRieActionRandom rie;
        auto step = [&] { partner ? rie.Execute(self) : companion.Execute(self); };
        auto state = [&] { return partner ? rie.m_state : companion.m_state; };
        auto active = [&] { return partner ? rie.m_active : companion.m_active; };
        step();
        EXPECT_EQ(state(), 2);
        EXPECT_TRUE(active());
        step();
        EXPECT_EQ(state(), 3);
        const int32_t pause = partner ? rie.m_timer : companion.m_timer;
        EXPECT_GE(pause, 30);
        EXPECT_LE(pause, 90);
        for (int32_t i = 0; i < pause; ++i)
            step();
        EXPECT_EQ(state(), 3);
        const int32_t next = world.Peek(100) < 70 ? 4 : 7;
        step();
        EXPECT_EQ(state(), next);
        step();
        if (next == 4) {
            EXPECT_EQ(self->LastAction(), ACT_RUN);
            step(); // the wall lies 100 ahead
            EXPECT_EQ(state(), 6);
            step(); // the run ends
            step();
        }
        EXPECT_EQ(self->LastAction(), ACT_FRONTJUMP);
        EXPECT_EQ(state(), 8);
        EXPECT_TRUE(active());
    }
}

// The following run's length at both ends of its draw, and the partner's dash at 320 away on a
// draw below 50; each case with its draws made by the smallest and by the largest output.
TEST(CompanionFollow, TheRunAndTheDashDrawAtTheirNumbers)
{
    struct Case {
        const char* name;
        bool partner;
        int32_t state;
        float dx;
        std::vector<rand_test::IntDraw> draws;
        int32_t endState, runFrames;
    };
    const Case cases[] = {
        {"companion, shortest run", false, 1, 200.0f, {{0, 61}}, 2, 60},
        {"companion, longest run", false, 1, 200.0f, {{60, 61}}, 2, 120},
        {"partner, shortest run", true, 1, 200.0f, {{0, 61}}, 2, 60},
        {"partner, longest run", true, 1, 200.0f, {{60, 61}}, 2, 120},
        {"partner, 320 away, 49 dashes", true, 0, 320.0f, {{49, 100}}, 3, 0},
        {"partner, 320 away, 50 runs", true, 0, -320.0f, {{50, 100}}, 1, 0},
        {"partner, 319 away runs", true, 0, 319.0f, {}, 1, 0},
    };
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            PhaseWorld world;
            Actor* self = world.Add(300, 400);
            Actor* target = world.Add(300.0f + c.dx, 400);
            rand_test::queue_ints(&world.m_rand, c.draws, top);
            const int32_t draws = world.m_rand.m_draws;
            int32_t state = 0;
            int32_t runFrames = 0;
            if (c.partner) {
                tslRieFollowState follow;
                follow.targetX = target->m_pos.x;
                follow.state = c.state;
                tslRieAction_StepFollow(self, &follow);
                state = follow.state;
                runFrames = follow.runFrames;
            } else {
                tslFollowState follow;
                follow.target = target;
                follow.state = c.state;
                tslAction_StepFollow(self, &follow);
                state = follow.state;
                runFrames = follow.runFrames;
            }
            EXPECT_EQ(state, c.endState);
            EXPECT_EQ(runFrames, c.runFrames);
            EXPECT_EQ(world.m_rand.m_draws - draws, static_cast<int32_t>(c.draws.size()));
        }
    }
}

// The wandering routine's waits and chances, each draw just below and at its threshold and at both
// ends of its range. Every case runs twice: its draws made by the smallest and then by the largest
// output that gives them, so that a draw made of a narrower or a wider range than meant shows.
// As in the waiting routine: a run that has its speed but goes nowhere is blocked once it has
// moved for more than four frames, counted from its last halt, and the wanderer stops to jump.
TEST(Wandering, AStuckRunStopsAfterFiveFramesOfTryingCountedFromItsLastHalt)
{
    const auto running = [](auto a_random) {
        a_random.m_timer = 100;
        return frames_until_blocked(a_random, 300.0f, 5, 6);
    };
    EXPECT_EQ(running(CActionRandom{}), 6);
    EXPECT_EQ(running(CRieActionRandom{}), 6);
}

TEST(Wandering, EachDecisionSplitsAtItsNumbers)
{
    struct Case {
        const char* name;
        int32_t state, timer;
        int32_t action; // the wanderer's action before the step
        std::vector<rand_test::IntDraw> draws;
        int32_t endState, endTimer;
        float x = 300.0f; // in the view, 0 to 640
        int32_t facing = 1;
    };
    const Case cases[] = {
        {"2: shortest pause", 2, 0, ACT_STAND, {{0, 61}}, 3, 30},
        {"2: longest pause", 2, 0, ACT_STAND, {{60, 61}}, 3, 90},
        {"3: pausing", 3, 1, ACT_STAND, {}, 3, 0},
        {"3: paused, 69 runs", 3, 0, ACT_STAND, {{69, 100}}, 4, 0},
        {"3: paused, 70 jumps", 3, 0, ACT_STAND, {{70, 100}}, 7, 0},
        {"4: shortest run", 4, 0, ACT_STAND, {{0, 31}}, 5, 30},
        {"4: longest run", 4, 0, ACT_STAND, {{30, 31}}, 5, 60},
        {"5: running", 5, 1, ACT_RUN, {}, 5, 0},
        {"5: run over, 49 jumps", 5, 0, ACT_RUN, {{49, 100}}, 7, 0},
        {"5: run over, 50 then 49 runs again", 5, 0, ACT_RUN, {{50, 100}, {49, 100}}, 4, 0},
        {"5: run over, 50 then 50 rests", 5, 0, ACT_RUN, {{50, 100}, {50, 100}}, 9, 60},
        // A run stops 80 inside the edge of the view it heads for.
        {"5: running right, at 560 runs on", 5, 1, ACT_RUN, {}, 5, 0, 560.0f, 1},
        {"5: running right, past 560 stops", 5, 1, ACT_RUN, {}, 0, 1, 561.0f, 1},
        {"5: running left, at 80 runs on", 5, 1, ACT_RUN, {}, 5, 0, 80.0f, -1},
        {"5: running left, past 80 stops", 5, 1, ACT_RUN, {}, 0, 1, 79.0f, -1},
        {"5: running left, past 560 runs on", 5, 1, ACT_RUN, {}, 5, 0, 600.0f, -1},
        {"5: the run stopped", 5, 1, ACT_STAND, {}, 0, 1},
        {"8: jumping", 8, 0, ACT_FRONTJUMP, {}, 8, 0},
        {"8: landed, rests 60", 8, 0, ACT_STAND, {}, 9, 60},
        {"9: resting", 9, 2, ACT_STAND, {}, 9, 1},
        {"9: the rest's last frame", 9, 1, ACT_STAND, {}, 9, 0},
        {"9: rested", 9, 0, ACT_STAND, {}, 0, 0},
        {"9: busy, the rest waits", 9, 2, ACT_RUN, {}, 9, 2},
    };
    for (const bool partner : {false, true}) {
        for (const Case& c : cases) {
            for (const bool top : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (partner ? "partner, " : "companion, ") << c.name << (top ? ", top draws" : ""));
                PhaseWorld world;
                Actor* self = world.Add(c.x, 400);
                self->m_facing = c.facing;
                self->action = c.action;
                rand_test::queue_ints(&world.m_rand, c.draws, top);
                const int32_t draws = world.m_rand.m_draws;
                CActionRandom companion;
                CRieActionRandom rie;
                companion.m_state = rie.m_state = c.state;
                companion.m_timer = rie.m_timer = c.timer;
                partner ? rie.Execute(self) : companion.Execute(self);
                EXPECT_EQ(partner ? rie.m_state : companion.m_state, c.endState);
                EXPECT_EQ(partner ? rie.m_timer : companion.m_timer, c.endTimer);
                EXPECT_EQ(world.m_rand.m_draws - draws, static_cast<int32_t>(c.draws.size()));
            }
        }
    }
}

} // namespace
