/*
 * Tests the commander's try-and-lock rule with scripted phases, then the scans, the position tests
 * and the crouch phases with actors placed in a small world. Every test after the first builds its
 * own PhaseWorld and moves its actors, boxes and velocities between checks. Within a test these
 * changes carry over, so the order of its steps matters. Many values sit exactly on a limit or one
 * unit beside it, to pin down which side the limit belongs to.
 */
#include "game/player/action_phase.h"

#include <gtest/gtest.h>

#include <string>

#include "game/player/phase_test_support.h"

using phase_test::Actor;
using phase_test::PhaseWorld;

namespace {

// A phase whose Execute reports what the test sets, and which logs its calls.
class ScriptedPhase : public tslCPhase {
public:
    // The log is borrowed, not owned, and must outlive the phase. Several phases write to the same
    // one, which is what makes the order of their calls visible.
    ScriptedPhase(char a_name, std::string* a_log)
        : m_name(a_name)
        , m_log(a_log)
    {
    }
    // Only logs; the flags are left as they are, so a reset shows up in the log and nowhere else.
    void Reset() override { *m_log += std::string("R") + m_name; }
    bool Scan(tslCChara*) override { return true; }
    // Does not touch the character, which lets the test pass null for it.
    void Execute(tslCChara*) override
    {
        *m_log += std::string("X") + m_name;
        SetFlags(next_active, next_exclusive);
    }

    // The outcome of the next Execute, to be set before the phase is tried.
    bool next_active = false;
    bool next_exclusive = false;

private:
    char m_name;
    std::string* m_log;
};

// Each row gives the lock before, the phase tried and the outcome it reports, then the result,
// lock and calls expected. In the log X stands for Execute and R for Reset, followed by the
// phase's letter. "XbRaRc" thus means that b ran first, then a and c were reset in set order, and
// b itself was not reset.
TEST(ActionPhase, TryPhaseRunsResetsAndLocks)
{
    struct Case {
        const char* what;
        int32_t locked;  // index of the locked phase before, -1 none
        int32_t tried;   // index of the phase tried
        bool active, exclusive, force;
        bool result;
        int32_t lockedAfter;
        const char* log;
    };
    // In the forced row a holds the lock and b still runs; as b is active but not exclusive, a
    // loses the lock and nobody takes it. The last row reports exclusive without active, and the
    // exclusive flag is then ignored.
    const Case cases[] = {
        {"another phase locked: nothing runs", 0, 1, true, true, false, false, 0, ""},
        {"forced past the lock", 0, 1, true, false, true, true, -1, "XbRaRc"},
        {"active and exclusive locks", -1, 1, true, true, false, true, 1, "XbRaRc"},
        {"active but not exclusive clears the lock", 1, 1, true, false, false, true, -1, "XbRaRc"},
        {"inactive clears its own lock", 1, 1, false, false, false, false, -1, "Xb"},
        {"inactive resets nothing", -1, 2, false, true, false, false, -1, "Xc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Log and phases are built anew for each row, so no flags or calls leak from one into the
        // next.
        std::string log;
        ScriptedPhase a('a', &log), b('b', &log), cc('c', &log);
        tslCPhase* set[] = {&a, &b, &cc};
        tslCPhase* locked = c.locked < 0 ? nullptr : set[c.locked];
        // The cast holds because the set was filled with ScriptedPhase objects just above.
        ScriptedPhase* tried = static_cast<ScriptedPhase*>(set[c.tried]);
        tried->next_active = c.active;
        tried->next_exclusive = c.exclusive;
        // The template argument is spelled out because tried is a ScriptedPhase pointer while the
        // set holds tslCPhase pointers, and deduction would find two different types.
        EXPECT_EQ(tslPhase_Try<tslCPhase>(tried, set, 3, &locked, nullptr, c.force), c.result);
        EXPECT_EQ(locked, c.lockedAfter < 0 ? nullptr : set[c.lockedAfter]);
        EXPECT_EQ(log, c.log);
    }
    tslCPhase* set[] = {nullptr};
    tslCPhase* locked = nullptr;
    // A null phase returns false before the set or the lock is looked at.
    EXPECT_FALSE(tslPhase_Try<tslCPhase>(nullptr, set, 1, &locked, nullptr));
}

// The enemies differ in one respect each: one is a shot, one has parameter 56 set, one stands
// outside the view. The flag combinations can then be told apart by who is missing from the
// result.
TEST(ActionPhase, ScanTargetsExSelectsByFlags)
{
    PhaseWorld world;
    Actor* plain = world.AddEnemy(100, 300);
    Actor* shot = world.AddEnemy(200, 300);
    shot->m_type = 5;
    shot->boxes[TSL_BOX_ATTACK].push_back({-4, -4, 4, 4});
    Actor* marked = world.AddEnemy(300, 300);
    marked->params[56] = 1.0f;
    marked->boxes[TSL_BOX_ATTACK].push_back({-8, -8, 8, 8});
    world.AddEnemy(900, 300); // outside the view
    Actor* ally = world.Add(150, 300, 1);
    ally->boxes[TSL_BOX_DAMAGE].push_back({-16, -64, 16, 0});

    struct Case {
        int32_t flags;
        const QRect* rect;
        std::vector<tslCChara*> found;
    };
    const QRect left{0, 0, 150, 480};
    // The plain enemy has no attack box, so it drops out wherever that box is asked for. That
    // includes the last row, where the shot and the marked enemy pass both box lookups but stand
    // to the right of the rectangle, which ends at 150.
    const Case cases[] = {
        {TSL_SCAN_DAMAGE_BOX, nullptr, {plain, shot, marked}},
        {TSL_SCAN_NO_SHOTS | TSL_SCAN_DAMAGE_BOX, nullptr, {plain, marked}},
        {TSL_SCAN_SHOTS | TSL_SCAN_ATTACK_BOX, nullptr, {shot}},
        {TSL_SCAN_PARAM56_CLEAR | TSL_SCAN_ATTACK_BOX, nullptr, {shot}},
        {TSL_SCAN_NO_SHOTS | TSL_SCAN_DAMAGE_BOX, &left, {plain}},
        // Both boxes asked: the damage box is the one placed.
        {TSL_SCAN_ATTACK_BOX | TSL_SCAN_DAMAGE_BOX, &left, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<tslCChara*> out;
        EXPECT_EQ(tslAction_ScanTargetsEx(&out, 2, c.flags, c.rect), !c.found.empty());
        // Comparing whole vectors also checks the order, which is that of the group.
        EXPECT_EQ(out, c.found);
        // Without a vector the scan stops at the first match, but the yes or no must be the same.
        EXPECT_EQ(tslAction_ScanTargetsEx(nullptr, 2, c.flags, c.rect), !c.found.empty());
    }
    // Entries already in the vector count: nothing new found is still true.
    std::vector<tslCChara*> stale{ally};
    // No shot lies in the rectangle, so the result is true only because of the entry put in
    // beforehand, and the size stays 1.
    EXPECT_TRUE(tslAction_ScanTargetsEx(&stale, 2, TSL_SCAN_SHOTS | TSL_SCAN_DAMAGE_BOX, &left));
    EXPECT_EQ(stale.size(), 1u);
    // Opponents of side 2 are group 1, of any other side group 2.
    std::vector<tslCChara*> out;
    EXPECT_TRUE(tslAction_ScanOpponents(&out, 2, nullptr));
    EXPECT_EQ(out, std::vector<tslCChara*>{ally});
}

TEST(ActionPhase, PositionTestsExcludeTheBoundary)
{
    PhaseWorld world;
    Actor* self = world.Add(100, 300);
    struct Case {
        int32_t facing;
        float x;
        bool passed;
        int32_t left, right;
        bool beyond;
    };
    // The character stands at 100. Facing right, a point or right bound of 99 is behind it, while
    // 100 and 101 are not; facing left mirrors this with 101. The bound on the side it does not
    // face is 0 and must have no effect. The last row shows that a facing of 0 acts like facing
    // right.
    const Case cases[] = {
        {1, 99.0f, true, 0, 99, true},    {1, 100.0f, false, 0, 100, false}, {1, 101.0f, false, 0, 101, false},
        {-1, 101.0f, true, 101, 0, true}, {-1, 100.0f, false, 100, 0, false}, {0, 99.0f, true, 0, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.x);
        self->m_facing = c.facing;
        EXPECT_EQ(tslAction_HasPassed(self, c.x), c.passed);
        EXPECT_EQ(tslAction_IsBeyondBounds(self, c.left, c.right), c.beyond);
    }
    EXPECT_TRUE(tslAction_IsRunningAction(ACT_RUN_LOOP));
    EXPECT_TRUE(tslAction_IsRunningAction(ACT_AMAVI_DASH));
    EXPECT_FALSE(tslAction_IsRunningAction(ACT_STAND));
}

TEST(ActionPhase, WallAheadIsMeasuredFromPointOneAlongTheFacing)
{
    PhaseWorld world({{300, 480, 300, 0}}); // a wall met from the left
    Actor* self = world.Add(100, 300);
    self->points[1] = {50, 0}; // point 1 at x 150: the wall lies 150 ahead
    self->m_facing = 1;
    // Measured from the character's own x of 100 instead of point 1, the result would be 200.
    EXPECT_FLOAT_EQ(tslAction_WallDistanceAhead(self), 150.0f);
    // The limit is inclusive: a wall at exactly 150 counts, and with a limit of 149 it does not.
    EXPECT_TRUE(tslAction_IsWallAhead(self, 150.0f));
    EXPECT_FALSE(tslAction_IsWallAhead(self, 149.0f));
    self->m_facing = -1; // nothing behind: distance 0 is no wall at any limit
    EXPECT_EQ(tslAction_WallDistanceAhead(self), 0.0f);
    EXPECT_FALSE(tslAction_IsWallAhead(self, 100000.0f));
}

// Traces the timer: the first call sets it to 60, 30 calls without the enemy bring it to 30, and
// the enemy's return sets it to 60 again. The following 59 calls leave 1 with the phase still
// active, and one more ends it. Had the return not restarted the hold, the phase would end halfway
// through the second loop.
TEST(ActionPhase, CrouchHoldsSixtyFramesAfterTheThreatLeaves)
{
    PhaseWorld world;
    Actor* self = world.Add(320, 400);
    Actor* enemy = world.AddEnemy(500, 400);
    CRieActionCrouch crouch;
    crouch.Execute(self);
    EXPECT_TRUE(crouch.m_active);
    EXPECT_FALSE(crouch.m_exclusive);
    EXPECT_EQ(self->LastAction(), ACT_CROUCH);
    // A threat back within the hold starts its 60 frames again.
    enemy->m_pos.x = 2000; // out of the view
    for (int32_t frame = 0; frame < 30; ++frame)
        crouch.Execute(self);
    enemy->m_pos.x = 500;
    crouch.Execute(self);
    enemy->m_pos.x = 2000;
    // Starts at 1 to make 59 calls, leaving the sixtieth for the checks after the loop.
    for (int32_t frame = 1; frame < 60; ++frame) {
        crouch.Execute(self);
        ASSERT_TRUE(crouch.m_active) << frame;
    }
    EXPECT_EQ(self->LastAction(), ACT_CROUCH);
    crouch.Execute(self);
    EXPECT_FALSE(crouch.m_active);
    EXPECT_EQ(self->LastAction(), ACT_CROUCH_END);
    // Back in state 0, the phase can start a new crouch at the next sighting.
    EXPECT_EQ(crouch.m_state, 0);
}

TEST(ActionPhase, CrouchBandStartsSixtyAboveTheFeetWithinTheView)
{
    PhaseWorld world;
    Actor* self = world.Add(320, 400);
    // Opponents whose damage box ends just above or just inside the band's top (340).
    Actor* above = world.AddEnemy(100, 340, {-16, -64, 16, 0});
    CActionCrouch companion;
    CRieActionCrouch partner;
    // The damage box spans 276 to 340 and the band starts at 340, so they only touch. Moving the
    // enemy down by 1 makes them overlap by a single row.
    EXPECT_FALSE(partner.Scan(self));
    above->m_pos.y = 341;
    EXPECT_TRUE(partner.Scan(self));
    // The companion watches attack boxes instead.
    EXPECT_FALSE(companion.Scan(self));
    above->boxes[TSL_BOX_ATTACK].push_back({-16, -64, 16, 0});
    EXPECT_TRUE(companion.Scan(self));
    // The parameter hides the enemy from the companion's scan even though its attack box is still
    // in the band.
    above->params[56] = 1.0f;
    EXPECT_FALSE(companion.Scan(self));

    QRect band;
    self->m_pos.y = 30; // far up: the band starts at the view's top
    EXPECT_TRUE(tslAction_CrouchBand(self, &band));
    // 30 - 60 would be -30, so the view's top at 0 takes over.
    EXPECT_EQ(band.top, 0);
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, 640);
    EXPECT_EQ(band.bottom, 480);
    self->m_pos.y = 540; // the band would start at the view's bottom: nothing is seen
    EXPECT_FALSE(tslAction_CrouchBand(self, &band));
    EXPECT_FALSE(partner.Scan(self));
}

// Facing a shot: against its flight, or toward a still one, to the right when it hangs level
// with the character.
TEST(ActionPhase, FaceShotTurnsAgainstItsFlightOrTowardAStillOne)
{
    PhaseWorld world;
    Actor* self = world.Add(300, 400);
    Actor* shot = world.Add(300, 390, 2);
    struct Case {
        float shotX, vx;
        int32_t facing;
    };
    // The first two rows have a shot flying away from the character, which must still turn against
    // its flight and not toward its position. The other three have a still shot just right of the
    // character, level with it and just left of it.
    const Case cases[] = {{350, 3, -1}, {250, -3, 1}, {301, 0, -1}, {300, 0, 1}, {299, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shotX << " " << c.vx);
        shot->m_pos.x = c.shotX;
        shot->m_vel.x = c.vx;
        // Starts from the opposite direction, so a call that leaves the facing alone fails.
        self->m_facing = -c.facing;
        tslAction_FaceShot(self, shot);
        EXPECT_EQ(self->m_facing, c.facing);
    }
}

TEST(ActionPhase, JumpReachLooksAheadAboveTheFeet)
{
    PhaseWorld world;
    Actor* self = world.Add(100, 300);
    Actor* enemy = world.AddEnemy(250, 200, {-4, -4, 4, 4}); // 150 ahead, 96-104 above the feet
    const QMapLine ground{0, 500, 640, 500};
    struct Case {
        const char* what;
        int32_t facing;
        float vy;
        bool ground; // else nothing below: the ground's y reads 0
        float enemyY;
        bool reach;
    };
    // With the feet at 300 the narrow box spans y 190 to 200 and the tall one 134 to 236. The
    // enemy's box is 196 to 204 at y 200, which meets both, and 166 to 174 at y 170, which meets
    // only the tall one. A speed of exactly 2 already selects the narrow box.
    const Case cases[] = {
        {"falling slowly, ahead", 1, 0.5f, true, 200.0f, true},
        {"falling fast, in the narrow box", 1, 3.0f, true, 200.0f, true},
        {"falling fast, above the narrow box", 1, 3.0f, true, 170.0f, false},
        {"falling at 2, above the narrow box", 1, 2.0f, true, 170.0f, false},
        {"falling slowly, in the tall box", 1, 0.0f, true, 170.0f, true},
        {"facing away", -1, 0.5f, true, 200.0f, false},
        {"falling with no ground below", 1, 0.5f, false, 200.0f, false},
        {"rising with no ground below", 1, -0.5f, false, 200.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A line count of 0 leaves the world without ground, even though a line is passed.
        world.m_world.m_stage.world()->set(&ground, c.ground ? 1 : 0, {-1024, -1024, 3072, 2048});
        enemy->m_pos.y = c.enemyY;
        self->m_facing = c.facing;
        self->m_vel.y = c.vy;
        EXPECT_EQ(tslRieAction_IsTargetInJumpReach(self), c.reach);
    }
    // Not rising, ground whose y is 20 or less counts as none below (the view raised to see it).
    world.m_world.m_stage.SetCamera(320, 0);
    // The character has to stand above y 20 for lines at 20 and 21 to lie below it. The enemy
    // moves along to y -90, inside the tall box of -156 to -54, so only the ground's y decides the
    // result.
    self->m_pos.y = 10;
    enemy->m_pos.y = -90;
    self->m_facing = 1;
    self->m_vel.y = 0.5f;
    for (const auto& [groundY, reach] : {std::pair{20, false}, std::pair{21, true}}) {
        const QMapLine line{0, groundY, 640, groundY};
        world.m_world.m_stage.world()->set(&line, 1, {-1024, -1024, 3072, 2048});
        EXPECT_EQ(tslRieAction_IsTargetInJumpReach(self), reach) << groundY;
    }
}

} // namespace
