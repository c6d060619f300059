#include "game/player/rie_npc_com.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "game/core/rand_test_support.h"
#include "game/player/phase_test_support.h"

using phase_test::Actor;
using phase_test::PhaseWorld;

namespace {

// A commander whose partner (group 1) stands at (300, 400) in the view (0, 0)-(640, 480).
struct ComFixture {
    ComFixture()
        : owner(world.Add(300, 400))
    {
    }
    void Step(bool a_runRight = false, bool a_chase = false) { com.Step(owner, a_runRight, a_chase); }
    // The StellarClocks boss, threatening through its parameter 701.
    Actor* AddStellarClocks()
    {
        Actor* clocks = world.Add(560, 400, 2);
        clocks->m_type = 30;
        clocks->params[701] = 1.0f;
        clocks->points[0] = {0, -200};
        return clocks;
    }

    PhaseWorld world;
    Actor* owner;
    tslCRieNPCCom com;
};

TEST(RieCommander, PhasesAreDeletedThroughTheirBase)
{
    struct Counted : CRieActionGuard {
        explicit Counted(int32_t* a_alive) : alive(a_alive) { ++*alive; }
        ~Counted() { --*alive; }
        int32_t* alive;
    };
    int32_t alive = 0;
    std::unique_ptr<tslCPhase> phase(new Counted(&alive));
    EXPECT_EQ(alive, 1);
    phase.reset();
    EXPECT_EQ(alive, 0);
}

TEST(RieCommander, ModeZeroDrawsTheNextModeAndRunsNothing)
{
    ComFixture f;
    const bool four = f.world.Peek(100) < 20;
    f.Step();
    EXPECT_EQ(f.com.m_mode, four ? 4 : 3);
    EXPECT_EQ(f.com.m_modeTimer, four ? 90 : 40);
    EXPECT_EQ(f.com.m_lastTried, nullptr);
    EXPECT_EQ(f.world.m_rand.m_draws, 1);
    // The mode lasts its timer, the frame that draws the next one included.
    const int32_t length = f.com.m_modeTimer;
    for (int32_t frame = 1; frame < length; ++frame) {
        f.Step();
        ASSERT_EQ(f.com.m_mode, four ? 4 : 3) << frame;
        ASSERT_NE(f.com.m_lastTried, nullptr) << frame;
    }
    f.com.m_lastTried = nullptr;
    const int32_t draws = f.world.m_rand.m_draws;
    f.Step();
    EXPECT_EQ(f.com.m_lastTried, nullptr);
    EXPECT_EQ(f.world.m_rand.m_draws, draws + 1);
    // Mode 4 on a draw below 20, mode 3 from 20.
    for (const auto& [draw, mode] : {std::pair{19, 4}, std::pair{20, 3}}) {
        ComFixture g;
        rand_test::queue_ints(&g.world.m_rand, {{draw, 100}});
        g.Step();
        EXPECT_EQ(g.com.m_mode, mode) << draw;
    }
}

TEST(RieCommander, ChaseHoldsModeFiveAndStaysOffScreen)
{
    for (const bool chase : {false, true}) {
        SCOPED_TRACE(chase ? "chase" : "no chase");
        ComFixture f;
        f.Step(false, chase);
        f.owner->m_pos.x = 700; // beyond 30 outside the view
        f.Step(false, chase);
        if (chase) {
            EXPECT_EQ(f.com.m_mode, 5);
            EXPECT_NE(f.com.m_lastTried, f.com.m_enterInCamera.get());
        } else {
            EXPECT_EQ(f.com.m_lastTried, f.com.m_enterInCamera.get());
            EXPECT_TRUE(f.com.m_enterInCamera->m_active);
        }
    }
}

TEST(RieCommander, ALockedPhaseIgnoresTheViewAndTheModeTimer)
{
    ComFixture f;
    f.com.m_mode = 3;
    f.com.m_modeTimer = 1;
    f.com.m_jumpAttack->m_state = 1;
    f.com.m_jumpAttack->m_direction = -1;
    f.com.m_locked = f.com.m_jumpAttack.get();
    f.owner->m_pos.x = 900;
    f.Step();
    EXPECT_EQ(f.com.m_modeTimer, 0);
    EXPECT_EQ(f.com.m_mode, 3);
    EXPECT_EQ(f.com.m_lastTried, f.com.m_jumpAttack.get());
    EXPECT_EQ(f.com.m_locked, f.com.m_jumpAttack.get());
    EXPECT_EQ(f.owner->LastAction(), ACT_VERTJUMP);
    EXPECT_EQ(f.owner->m_facing, -1);
    EXPECT_EQ(f.world.m_rand.m_draws, 0);
}

// In modes 4 and 5, with both attacks declined, an opponent more than 32 away takes the partner
// after it, and the frame ends there.
TEST(RieCommander, InModesFourAndFiveTheNearestEnemyIsFollowed)
{
    for (const int32_t mode : {4, 5}) {
        SCOPED_TRACE(mode);
        ComFixture f;
        Actor* enemy = f.world.AddEnemy(500, 400);
        f.com.m_mode = mode;
        f.com.m_modeTimer = 100;
        rand_test::queue_ints(&f.world.m_rand, {{70, 100}, {70, 100}});
        f.Step(false, mode == 5);
        EXPECT_EQ(f.com.m_lastTried, f.com.m_followEnemy.get());
        EXPECT_TRUE(f.com.m_followEnemy->m_active);
        EXPECT_EQ(f.com.m_followEnemy->m_targetId, enemy->m_id);
        EXPECT_EQ(f.com.m_mode, mode);
    }
}

// The jump attack is tried only on a draw below 70 (after the short attack's draw, declined).
TEST(RieCommander, TheJumpAttackIsTriedOnADrawBelowSeventy)
{
    for (const auto& [draw, tried] : {std::pair{69, true}, std::pair{70, false}}) {
        SCOPED_TRACE(draw);
        ComFixture f;
        f.world.AddEnemy(350, 200, {-4, -4, 4, 4}); // in the near box above her
        f.com.m_mode = 3;
        f.com.m_modeTimer = 100;
        rand_test::queue_ints(&f.world.m_rand, {{70, 100}, {draw, 100}});
        f.Step();
        EXPECT_EQ(f.com.m_lastTried == f.com.m_jumpAttack.get(), tried);
        EXPECT_EQ(f.com.m_jumpAttack->m_active != 0, tried);
    }
}

TEST(RieCommander, ProtectComesFirstWhileTheStellarClocksIsThere)
{
    ComFixture f;
    Actor* clocks = f.AddStellarClocks();
    // A shot at the partner's feet: the guard would hold without the boss.
    Actor* shot = f.world.Add(300, 390, 2);
    shot->m_type = 5;
    shot->boxes[TSL_BOX_ATTACK].push_back({-4, -4, 4, 4});
    f.Step();
    EXPECT_EQ(tslStellarClocksRef, clocks->m_id);
    EXPECT_EQ(f.com.m_lastTried, f.com.m_protect.get());
    EXPECT_EQ(f.com.m_locked, f.com.m_protect.get());
    EXPECT_EQ(f.world.m_rand.m_draws, 0); // before the mode-0 draw
    EXPECT_FALSE(f.com.m_guard->Scan(f.owner));
    EXPECT_TRUE(f.owner->actions.empty()); // the first frame only takes the phase

    // The protect run, from the next frame: to the player's side away from the boss (player 320 <
    // boss 560).
    f.Step();
    EXPECT_EQ(f.owner->LastAction(), ACT_RUN);
    EXPECT_FLOAT_EQ(f.com.m_protect->m_targetX, 480.0f);
    EXPECT_EQ(f.owner->m_facing, 1);
    f.owner->m_pos.x = 480;
    f.Step();
    EXPECT_EQ(f.com.m_protect->m_state, 3);
    f.Step(); // the run ends
    f.Step();
    EXPECT_EQ(f.owner->LastAction(), ACT_GUARD);
    EXPECT_EQ(f.owner->m_facing, 1); // toward the boss's point 0

    // Without a threat the phase lets go, and once the boss is gone the guard works again.
    clocks->params[701] = 0.0f;
    f.Step();
    EXPECT_FALSE(f.com.m_protect->m_active);
    clocks->Kill();
    f.world.m_world.m_manager.FlushPending();
    f.world.m_world.Step();
    f.Step();
    EXPECT_EQ(tslStellarClocksRef, 0);
    shot->m_pos.x = f.owner->m_pos.x;
    EXPECT_TRUE(f.com.m_guard->Scan(f.owner));
}

TEST(RieCommander, RunRightRunsToTheViewsRightEdgeAndNothingElse)
{
    struct Case {
        const char* what;
        float x;
        int32_t action;
        bool damaged;
        int32_t started; // 0 none
    };
    const Case cases[] = {
        {"standing far from the edge", 300, ACT_STAND, false, ACT_RUN},
        {"running far from the edge", 300, ACT_RUN_LOOP, false, 0},
        {"running at 140 from the edge", 500, ACT_RUN, false, ACT_RUN_END},
        {"standing at the edge", 500, ACT_STAND, false, 0},
        {"in a damage action", 300, ACT_STAND, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComFixture f;
        f.owner->m_pos.x = c.x;
        f.owner->action = c.action;
        f.owner->m_facing = -1;
        if (c.damaged)
            f.owner->params[54] = 1.0f;
        f.Step(true);
        EXPECT_EQ(f.owner->LastAction(), c.started);
        if (c.started) {
            EXPECT_EQ(f.owner->m_facing, 1);
        }
        EXPECT_EQ(f.com.m_lastTried, nullptr);
    }
}

TEST(RiePhases, GuardFacesTheFirstShotAndJumpsAfterALongGuard)
{
    ComFixture f;
    Actor* shot = f.world.Add(320, 390, 2);
    shot->m_type = 5;
    shot->m_vel.x = 3.0f; // flying right: the partner faces left, against it
    shot->boxes[TSL_BOX_ATTACK].push_back({-4, -4, 4, 4});
    CRieActionGuard& guard = *f.com.m_guard;
    guard.Execute(f.owner);
    EXPECT_EQ(guard.m_state, 1);
    EXPECT_TRUE(guard.m_active && guard.m_exclusive);
    guard.Execute(f.owner);
    EXPECT_EQ(f.owner->LastAction(), ACT_GUARD);
    guard.Execute(f.owner);
    EXPECT_EQ(f.owner->m_facing, -1);
    EXPECT_EQ(guard.m_turnCooldown, 30);
    shot->m_vel.x = 0.0f; // hanging still to the right: no turn while cooling down
    guard.Execute(f.owner);
    EXPECT_EQ(f.owner->m_facing, -1);
    // The guard holds for 60 frames from its start; the 61st gives it up for the guard jump.
    int32_t guarded = 2; // the two guarded frames above
    for (; guard.m_state == 2 && guarded < 100; ++guarded) {
        EXPECT_EQ(f.owner->LastAction(), ACT_GUARD) << guarded;
        guard.Execute(f.owner);
    }
    EXPECT_EQ(guarded, 61);
    EXPECT_EQ(guard.m_state, 3);
    EXPECT_EQ(guard.m_guardFrames, 61);
    guard.Execute(f.owner);
    EXPECT_EQ(f.owner->LastAction(), ACT_JUMP_GUARD);
    // The phase keeps the partner while the guard jump runs and lets go once she stands.
    guard.Execute(f.owner);
    EXPECT_EQ(guard.m_state, 4);
    EXPECT_TRUE(guard.m_active && guard.m_exclusive);
    guard.Execute(f.owner);
    EXPECT_EQ(guard.m_state, 0);
    EXPECT_FALSE(guard.m_active || guard.m_exclusive);
    // Airborne, the guard goes straight to the guard jump.
    guard.Reset();
    f.owner->action = ACT_FALL;
    f.owner->params[17] = 1.0f;
    guard.Execute(f.owner);
    EXPECT_EQ(guard.m_state, 3);
}

// Once the shots have gone the guard holds 30 more frames before she stands; knocked out of it
// (a hit, say) she stands at once.
TEST(RiePhases, GuardOutlivesTheShotsByThirtyFramesUnlessBroken)
{
    struct Case {
        const char* what;
        bool shotLeaves; // else the partner is thrown out of the guard
        int32_t held;    // frames still guarding
    };
    const Case cases[] = {{"the shot goes", true, 30}, {"thrown out of the guard", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComFixture f;
        Actor* shot = f.world.Add(320, 390, 2);
        shot->m_type = 5;
        shot->boxes[TSL_BOX_ATTACK].push_back({-4, -4, 4, 4});
        CRieActionGuard& guard = *f.com.m_guard;
        for (int32_t i = 0; i < 3; ++i) // takes the phase, guards, faces the shot
            guard.Execute(f.owner);
        ASSERT_EQ(guard.m_state, 2);
        if (c.shotLeaves)
            shot->m_pos.x = 400; // beyond 42 of her
        else
            f.owner->action = ACT_DAMAGE_THREW;
        const size_t started = f.owner->actions.size();
        int32_t held = 0;
        for (; held < 100; ++held) {
            guard.Execute(f.owner);
            if (guard.m_state != 2)
                break;
        }
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(f.owner->actions.size(), started + 1);
        EXPECT_EQ(f.owner->LastAction(), ACT_STAND);
        EXPECT_EQ(guard.m_state, 0);
        EXPECT_FALSE(guard.m_active || guard.m_exclusive);
    }
}

// Protecting the player from the StellarClocks boss: the run to her guard place, started again
// whenever it stops (a neutral stance); there a guard toward the boss that ends in a jump on the
// boss's 703 or a stand when she is thrown out of it.
TEST(RiePhases, ProtectGuardsTowardTheBossUntilItsJumpOrABreak)
{
    struct Case {
        const char* what;
        bool jump; // else thrown out of the guard
        int32_t started;
    };
    const Case cases[] = {{"the boss's jump signal", true, ACT_VERTJUMP}, {"thrown out of the guard", false, ACT_STAND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComFixture f;
        Actor* clocks = f.AddStellarClocks();
        tslStellarClocksRef = clocks->m_id;
        CRieActionProtectdPlayerFromStellarClocks& protect = *f.com.m_protect;
        protect.Execute(f.owner);
        protect.Execute(f.owner); // the run toward 480
        ASSERT_EQ(protect.m_state, 2);
        f.owner->params[15] = 1.0f; // the run stopped short
        protect.Execute(f.owner);
        f.owner->params[15] = 0.0f;
        protect.Execute(f.owner);
        EXPECT_EQ(f.owner->actions, (std::vector<int32_t>{ACT_RUN, ACT_RUN}));
        EXPECT_EQ(protect.m_state, 2);
        f.owner->m_pos.x = 480;
        protect.Execute(f.owner); // arrived
        protect.Execute(f.owner); // the run ends
        protect.Execute(f.owner);
        EXPECT_EQ(f.owner->LastAction(), ACT_GUARD);
        ASSERT_EQ(protect.m_state, 4);
        // The guard follows the boss's point 0 as it moves, frame by frame.
        clocks->m_pos.x = 100;
        for (int32_t frame = 0; frame < 5; ++frame)
            protect.Execute(f.owner);
        EXPECT_EQ(protect.m_guardFrames, 5);
        EXPECT_EQ(f.owner->m_facing, -1);
        EXPECT_EQ(f.owner->LastAction(), ACT_GUARD);
        EXPECT_EQ(protect.m_state, 4);
        if (c.jump)
            clocks->params[703] = 1.0f;
        else
            f.owner->action = ACT_DAMAGE_THREW;
        protect.Execute(f.owner);
        EXPECT_EQ(f.owner->LastAction(), c.started);
        EXPECT_EQ(protect.m_state, 0);
        EXPECT_FALSE(protect.m_active || protect.m_exclusive);
    }
}

// The protect run goes on until she reaches her place, 160 from the player on the side away from
// the boss, whichever way she runs.
TEST(RiePhases, ProtectRunsUntilItReachesItsPlace)
{
    struct Case {
        float selfX, bossX;
        int32_t facing;
        float targetX;
    };
    const Case cases[] = {{300, 560, 1, 480}, {600, 100, -1, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        ComFixture f;
        f.owner->m_pos.x = c.selfX;
        Actor* clocks = f.AddStellarClocks();
        clocks->m_pos.x = c.bossX;
        tslStellarClocksRef = clocks->m_id;
        CRieActionProtectdPlayerFromStellarClocks& protect = *f.com.m_protect;
        protect.Execute(f.owner);
        protect.Execute(f.owner);
        EXPECT_EQ(f.owner->m_facing, c.facing);
        EXPECT_FLOAT_EQ(protect.m_targetX, c.targetX);
        f.owner->m_pos.x = c.targetX - static_cast<float>(c.facing); // one short
        protect.Execute(f.owner);
        EXPECT_EQ(protect.m_state, 2);
        f.owner->m_pos.x = c.targetX;
        protect.Execute(f.owner);
        EXPECT_EQ(protect.m_state, 3);
    }
}

// On the boss's 704, or its 705 beside another threat, she crouches at her place instead of
// guarding; crouched she stays so until another phase takes over, or the phase lets go when she
// stands up before crouching.
TEST(RiePhases, ProtectCrouchesOnTheBossesLowSignals)
{
    struct Case {
        const char* what;
        std::vector<int32_t> signals;
        bool crouched; // else she stands up
    };
    const Case cases[] = {
        {"704", {704}, true},
        {"705 with 701", {701, 705}, true},
        {"704, standing up", {704}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComFixture f;
        Actor* clocks = f.AddStellarClocks();
        clocks->params[701] = 0.0f;
        for (int32_t id : c.signals)
            clocks->params[id] = 1.0f;
        tslStellarClocksRef = clocks->m_id;
        CRieActionProtectdPlayerFromStellarClocks& protect = *f.com.m_protect;
        protect.Execute(f.owner);
        protect.Execute(f.owner);
        f.owner->m_pos.x = 480;
        clocks->m_pos.x = 400; // behind her now
        protect.Execute(f.owner); // arrived
        EXPECT_EQ(protect.m_state, 7);
        protect.Execute(f.owner); // the run ends
        EXPECT_EQ(protect.m_state, 7);
        protect.Execute(f.owner);
        EXPECT_EQ(f.owner->LastAction(), ACT_CROUCH);
        EXPECT_EQ(f.owner->m_facing, -1); // toward the boss's point 0
        EXPECT_EQ(protect.m_state, 8);
        protect.Execute(f.owner); // going down
        EXPECT_EQ(protect.m_state, 8);
        if (c.crouched) {
            f.owner->params[19] = 1.0f;
            protect.Execute(f.owner);
            f.owner->action = ACT_STAND;
            for (int32_t frame = 0; frame < 3; ++frame)
                protect.Execute(f.owner);
            EXPECT_EQ(protect.m_state, 9);
            EXPECT_TRUE(protect.m_active && protect.m_exclusive);
        } else {
            f.owner->action = ACT_STAND;
            protect.Execute(f.owner);
            EXPECT_EQ(protect.m_state, 0);
            EXPECT_FALSE(protect.m_active || protect.m_exclusive);
        }
        EXPECT_EQ(f.owner->LastAction(), ACT_CROUCH);
    }
}

TEST(RiePhases, ShortAttackHoldsNearTheBossWithItsLastVariant)
{
    ComFixture f;
    CRieActoinShortAttack& attack = *f.com.m_shortAttack;
    EXPECT_FALSE(attack.Scan(f.owner));
    Actor* above = f.world.AddEnemy(300, 300, {-8, -8, 8, 8}); // 108-92 above the feet
    EXPECT_TRUE(attack.Scan(f.owner));
    EXPECT_EQ(attack.m_variant, 1);
    above->m_pos = {350, 400}; // in front
    EXPECT_TRUE(attack.Scan(f.owner));
    EXPECT_EQ(attack.m_variant, 0);
    above->m_pos = {250, 400}; // behind
    EXPECT_FALSE(attack.Scan(f.owner));
    Actor* boss = f.world.Add(419, -1000, 2);
    g_stageBossId = boss->m_id;
    attack.m_variant = 1;
    EXPECT_TRUE(attack.Scan(f.owner));
    EXPECT_EQ(attack.m_variant, 1);
    const int32_t expected = f.world.Peek(100) < 80 ? ACT_RIE_ATTACK_UP : ACT_RIE_ATTACK_UPPER;
    attack.Execute(f.owner);
    EXPECT_EQ(f.owner->LastAction(), expected);
    boss->m_pos.x = 420;
    EXPECT_FALSE(attack.Scan(f.owner));
    boss->m_pos.x = 419;
    boss->m_life = 0; // a dead boss does not count
    EXPECT_FALSE(attack.Scan(f.owner));
}

// Which slash the short attack starts: for an opponent in front the plain slash on a draw below
// 60, for one above the upward slash below 80, the upper cut otherwise.
TEST(RiePhases, ShortAttackChoosesItsSlashByTheDraw)
{
    struct Case {
        float enemyY; // 300: above her; 400: in front
        int32_t draw;
        int32_t action;
    };
    const Case cases[] = {
        {400, 59, ACT_RIE_ATTACK1}, {400, 60, ACT_RIE_ATTACK_UPPER},
        {300, 79, ACT_RIE_ATTACK_UP}, {300, 80, ACT_RIE_ATTACK_UPPER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enemyY << " " << c.draw);
        ComFixture f;
        f.owner->m_facing = 1;
        f.world.AddEnemy(c.enemyY == 400 ? 350 : 300, c.enemyY, {-8, -8, 8, 8});
        rand_test::queue_ints(&f.world.m_rand, {{c.draw, 100}});
        f.com.m_shortAttack->Execute(f.owner);
        EXPECT_EQ(f.owner->actions, std::vector<int32_t>{c.action});
    }
}

// The guard turns to the shot again once its 30 frames of cooldown have passed: on the 31st
// frame after a turn.
TEST(RiePhases, GuardTurnsAgainAfterThirtyFrames)
{
    ComFixture f;
    Actor* shot = f.world.Add(320, 390, 2);
    shot->m_type = 5;
    shot->m_vel.x = 3.0f;
    shot->boxes[TSL_BOX_ATTACK].push_back({-4, -4, 4, 4});
    CRieActionGuard& guard = *f.com.m_guard;
    for (int32_t i = 0; i < 3; ++i) // takes the phase, guards, turns against the shot
        guard.Execute(f.owner);
    ASSERT_EQ(f.owner->m_facing, -1);
    shot->m_vel.x = -3.0f; // now flying left
    int32_t frames = 0;
    while (f.owner->m_facing == -1 && frames < 60) {
        guard.Execute(f.owner);
        ++frames;
    }
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(f.owner->m_facing, 1);
}

// The sign of a distance as a facing: 0 for none.
TEST(RiePhases, FaceSignTakesTheSignOfTheDistance)
{
    ComFixture f;
    for (const auto& [d, facing] : {std::pair{-0.5f, -1}, std::pair{0.0f, 0}, std::pair{0.5f, 1}}) {
        tslRieAction_FaceSign(f.owner, d);
        EXPECT_EQ(f.owner->directions.back(), facing) << d;
    }
}

TEST(RiePhases, LongAttackTargetsTheFirstInTheBandBeyond120)
{
    ComFixture f;
    CRieActoinLongAttack& attack = *f.com.m_longAttack;
    Actor* near = f.world.AddEnemy(410, 280, {-4, -4, 4, 4});
    EXPECT_EQ(tslRieAction_FindLongAttackTarget(f.owner), nullptr); // the first is within 120
    near->m_pos.x = 421;
    EXPECT_EQ(tslRieAction_FindLongAttackTarget(f.owner), near);
    near->m_pos.y = 200; // out of the band: the boss beyond 120 instead
    Actor* boss = f.world.Add(100, 400, 2);
    g_stageBossId = boss->m_id;
    EXPECT_EQ(tslRieAction_FindLongAttackTarget(f.owner), boss);
    for (const auto& [bossX, found] : {std::pair{180.0f, false}, std::pair{179.0f, true}}) {
        boss->m_pos.x = bossX; // 120 and 121 away
        EXPECT_EQ(tslRieAction_FindLongAttackTarget(f.owner) == boss, found) << bossX;
    }
    boss->m_pos.x = 100;
    boss->points[0] = {0, -50};
    // The throw happens on a draw of 30 or more, facing the target's point 0.
    for (int32_t tries = 0; tries < 20 && attack.m_state == 0; ++tries) {
        const bool throws = f.world.Peek(100) >= 30;
        attack.Execute(f.owner);
        EXPECT_EQ(attack.m_state, throws ? 1 : 0);
    }
    EXPECT_EQ(f.owner->LastAction(), ACT_RIE_ATTACK_THROW1);
    EXPECT_EQ(f.owner->m_facing, -1);
    // The phase keeps the partner while the throw runs and lets go once she stands.
    attack.Execute(f.owner);
    EXPECT_EQ(attack.m_state, 1);
    EXPECT_TRUE(attack.m_active);
    attack.Execute(f.owner);
    EXPECT_EQ(attack.m_state, 0);
    EXPECT_FALSE(attack.m_active || attack.m_exclusive);
    // At the threshold itself: 29 holds back, 30 throws.
    for (const auto& [draw, throws] : {std::pair{29, false}, std::pair{30, true}}) {
        attack.m_state = 0;
        rand_test::queue_ints(&f.world.m_rand, {{draw, 100}});
        attack.Execute(f.owner);
        EXPECT_EQ(attack.m_state, throws ? 1 : 0) << draw;
    }
}

TEST(RiePhases, JumpAttackLooksNearThenFarOnTheFacingSideFirst)
{
    struct Case {
        int32_t facing;
        std::vector<float> enemyDx; // opponents 200 above the feet
        int32_t direction;
        bool frontJump;
    };
    const std::vector<Case> cases = {
        {1, {-50, 200}, 1, true},   {1, {-50, -200}, -1, false}, {1, {-200}, -1, true},
        {-1, {50, -200}, -1, true}, {-1, {50, 200}, 1, false},   {1, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.enemyDx.size());
        ComFixture f;
        f.owner->m_facing = c.facing;
        for (float dx : c.enemyDx)
            f.world.AddEnemy(300 + dx, 200, {-4, -4, 4, 4});
        int32_t direction = 7;
        uint8_t frontJump = 7;
        EXPECT_EQ(tslRieAction_ScanJumpAttack(f.owner, &direction, &frontJump), !c.enemyDx.empty());
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(frontJump != 0, c.frontJump);
    }
}

// The jump attack turns toward the opponent it found and jumps (forward for a far one); rising
// with an opponent in reach she slashes once, and the phase lets go when she stands again.
TEST(RiePhases, JumpAttackJumpsTowardTheOpponentAndSlashesInReach)
{
    struct Case {
        int32_t facing;
        float enemyDx; // 200 above the feet
        int32_t direction;
        int32_t jump;
        bool inReach;
    };
    const Case cases[] = {
        {1, 200, 1, ACT_FRONTJUMP, true},
        {-1, 200, 1, ACT_FRONTJUMP, false},
        {1, -50, -1, ACT_VERTJUMP, true},
        {-1, -50, -1, ACT_VERTJUMP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.enemyDx << " " << c.inReach);
        ComFixture f;
        f.owner->m_facing = c.facing;
        Actor* enemy = f.world.AddEnemy(300 + c.enemyDx, 200, {-4, -4, 4, 4});
        CRieActionJumpAttack& attack = *f.com.m_jumpAttack;
        attack.Execute(f.owner);
        EXPECT_TRUE(attack.m_active && attack.m_exclusive);
        EXPECT_TRUE(f.owner->actions.empty());
        attack.Execute(f.owner);
        EXPECT_EQ(f.owner->m_facing, c.direction);
        EXPECT_EQ(f.owner->LastAction(), c.jump);
        if (c.inReach) {
            f.owner->m_vel.y = -1.0f; // rising
            enemy->m_pos = {300.0f + 100.0f * static_cast<float>(c.direction), 300.0f};
        }
        std::vector<int32_t> expected{c.jump};
        if (c.inReach)
            expected.push_back(ACT_RIE_JUMP_SLASH);
        // The slash starts and runs a frame, or the jump runs a frame; then she stands.
        for (int32_t frame = 0; frame < (c.inReach ? 2 : 1); ++frame) {
            attack.Execute(f.owner);
            EXPECT_TRUE(attack.m_active) << frame;
        }
        attack.Execute(f.owner);
        EXPECT_EQ(f.owner->actions, expected);
        EXPECT_EQ(attack.m_state, 0);
        EXPECT_FALSE(attack.m_active || attack.m_exclusive);
    }
}

TEST(RiePhases, FollowNearestEnemyPrefersSetsuThenTheNearest)
{
    ComFixture f;
    CRieActionFollowNearestEnemy& follow = *f.com.m_followEnemy;
    EXPECT_FALSE(follow.Scan(f.owner));
    Actor* far = f.world.AddEnemy(100, 400);
    Actor* nearLeft = f.world.AddEnemy(250, 400);
    Actor* nearRight = f.world.AddEnemy(350, 400); // as near on the other side: the first found wins
    EXPECT_TRUE(follow.Scan(f.owner));
    EXPECT_EQ(follow.m_targetId, nearLeft->m_id);
    Actor* boss = f.world.Add(2000, 400, 2);
    g_stageBossId = boss->m_id;
    EXPECT_TRUE(follow.Scan(f.owner));
    EXPECT_EQ(follow.m_targetId, nearLeft->m_id);
    boss->m_type = 42;
    EXPECT_TRUE(follow.Scan(f.owner));
    EXPECT_EQ(follow.m_targetId, boss->m_id);
    // Running after a target more than 32 away.
    boss->m_type = 0;
    nearLeft->m_pos.x = 2000;
    nearRight->m_pos.x = 2000;
    follow.Execute(f.owner);
    EXPECT_TRUE(follow.m_active);
    EXPECT_EQ(follow.m_targetId, far->m_id);
    EXPECT_EQ(f.owner->m_facing, -1);
}

TEST(RiePhases, EnterInCameraHeadsForTheCentreItLastSaw)
{
    ComFixture f;
    CRieActionEnterInCamera& enter = *f.com.m_enterInCamera;
    f.owner->m_pos.x = -100;
    enter.Execute(f.owner);
    EXPECT_TRUE(enter.m_active);
    EXPECT_FLOAT_EQ(enter.m_follow.targetX, 320.0f);
    EXPECT_EQ(f.owner->m_facing, 1);
    // The view moves on, the partner is inside it now: the old centre stays the goal.
    f.world.m_world.m_stage.SetCamera(-100, 240);
    enter.Execute(f.owner);
    EXPECT_FLOAT_EQ(enter.m_follow.targetX, 320.0f);
    EXPECT_TRUE(enter.m_active);
    f.owner->m_pos.x = 190; // within 140 of the old centre
    enter.Execute(f.owner);
    EXPECT_FALSE(enter.m_active);
}

// When another phase has taken over (the commander resets the rest), a follow phase that takes
// the partner again starts from the beginning: a run, a dash or a jump an earlier follow left half
// done is not carried on. Left of the view and facing away, the partner first turns into the view
// and starts nothing; the next state is the run or the dash the draw gives.
TEST(RiePhases, AFollowStartsAfreshAfterAnotherPhaseTookOver)
{
    struct Stale {
        const char* what;
        int32_t state;
        int32_t action; // what the partner is doing
    };
    const Stale stales[] = {
        {"running, the run spent", 2, ACT_RUN}, // would dash at once
        {"the dash to start", 3, ACT_STAND},    // would guard-jump at once
        {"the front jump to start", 5, ACT_STAND},
    };
    const char* const names[] = {"follow nearest enemy", "follow player", "enter in camera"};
    for (int32_t which = 0; which < 3; ++which) {
        for (const Stale& s : stales) {
            SCOPED_TRACE(testing::Message() << names[which] << ", " << s.what);
            ComFixture f;
            f.world.AddEnemy(320, 400); // where the player stands and the view's centre
            tslCPhase* phase = nullptr;
            tslRieFollowState* follow = nullptr;
            switch (which) {
            case 0: phase = f.com.m_followEnemy.get(), follow = &f.com.m_followEnemy->m_follow; break;
            case 1: phase = f.com.m_followPlayer.get(), follow = &f.com.m_followPlayer->m_follow; break;
            default: phase = f.com.m_enterInCamera.get(), follow = &f.com.m_enterInCamera->m_follow; break;
            }
            follow->state = s.state;
            follow->inJump = s.state >= 3 ? 1 : 0;
            f.owner->m_pos.x = -100;
            f.owner->m_facing = -1;
            f.owner->action = s.action;
            phase->Reset();
            // 420 from the target, beyond the dash distance: a draw decides between dash and run.
            const bool dash = f.world.Peek(100) < 50;
            phase->Execute(f.owner);
            EXPECT_TRUE(phase->m_active);
            EXPECT_EQ(f.owner->directions, std::vector<int32_t>{1});
            EXPECT_TRUE(f.owner->actions.empty());
            EXPECT_EQ(follow->state, dash ? 3 : 1);
            EXPECT_EQ(phase->m_exclusive != 0, dash);
        }
    }
}

} // namespace

namespace {

// In a boss fight, on the frames where neither an attack nor the follow takes her (the boss
// close by, without a damage box), the partner in a neutral stance (its parameter 15) now and
// then backsteps or rolls; out of that stance, or with the boss dead, she never does.
TEST(RieCommander, InABossFightTheNeutralPartnerSometimesBackstepsOrRolls)
{
    struct Case {
        const char* what;
        float stance;
        bool bossAlive;
        bool moves;
    };
    const Case cases[] = {
        {"neutral, boss alive", 1.0f, true, true},
        {"not neutral", 0.0f, true, false},
        {"boss dead", 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComFixture f;
        Actor* boss = f.world.Add(310, 400, 2);
        g_stageBossId = boss->m_id;
        if (!c.bossAlive)
            boss->m_life = 0;
        f.owner->params[15] = c.stance;
        int32_t backsteps = 0;
        int32_t rolls = 0;
        for (int32_t frame = 0; frame < 1000; ++frame) {
            f.com.m_mode = 4;
            f.com.m_modeTimer = 100;
            f.owner->actions.clear();
            f.owner->action = ACT_STAND;
            f.Step();
            for (int32_t action : f.owner->actions) {
                backsteps += action == ACT_RIE_BACKSTEP;
                rolls += action == ACT_ROLLING;
            }
        }
        if (c.moves) {
            // One in ten of the frames that reach the choice, a few in a hundred of all.
            EXPECT_GE(backsteps, 5);
            EXPECT_GE(rolls, 5);
            EXPECT_LE(backsteps, 60);
            EXPECT_LE(rolls, 60);
        } else {
            EXPECT_EQ(backsteps, 0);
            EXPECT_EQ(rolls, 0);
        }
    }
    // Each on a draw below 10 of 100: past the two attacks' draws (70, each declined), the
    // frame's draws at 9 give both, at 10 neither.
    for (const auto& [draw, moves] : {std::pair{9, true}, std::pair{10, false}}) {
        SCOPED_TRACE(draw);
        ComFixture f;
        Actor* boss = f.world.Add(310, 400, 2);
        g_stageBossId = boss->m_id;
        f.owner->params[15] = 1.0f;
        f.com.m_mode = 4;
        f.com.m_modeTimer = 100;
        f.owner->action = ACT_STAND;
        std::vector<rand_test::IntDraw> draws(40, {draw, 100});
        draws[0] = draws[1] = {70, 100};
        rand_test::queue_ints(&f.world.m_rand, draws);
        f.Step();
        const auto& asked = f.owner->actions;
        EXPECT_EQ(std::count(asked.begin(), asked.end(), ACT_RIE_BACKSTEP), moves ? 1 : 0);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), ACT_ROLLING), moves ? 1 : 0);
    }
}

} // namespace
