/*
 * Drives the boss Touya through a small world built from fixture animations and an action
 * document, and checks the state he is left in. The usual test spawns him with the AI off, sets an
 * action, life or flags by hand, makes a call such as SetAction, UpdateAction, OnDamaged,
 * OnAttackHit or GetBox, and compares fields. A few run whole frames through the world instead,
 * where the count of frames is itself the result. Several tests are tables that spawn a fresh boss
 * per row and flag him killed at the end, so setup order within a row matters more than order
 * between rows.
 */
#include "game/boss/touya/touya.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/script/lua_test_support.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/human_frame_test_support.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/player/action_codes.h"
#include "game/stage/map_objects.h"

using human_frame_test::Hit;
using human_frame_test::HumanBossTest;

namespace {

// A frame per page of the fixture animations; keys only where a test needs them. The jump floats
// from its first frame; the down falls through loop section 0 until it touches the ground and
// lies in section 1; the first frame of getting up is invulnerable.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="touya">
  <action name="BASE"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="START"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="TALK"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="RUN"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="RUN2"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="WAKE1"><frame vec="0,0" acc="0,0" muteki="1"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="WAKE2"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="JUMP"><frame floating="1"/><frame floating="1"/><frame floating="1"/></action>
  <action name="ATTACK1"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="ATTACK2"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="ATTACK3"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="ATTACK4"><frame/><frame/><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="SLASH1"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="SLASH2"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="BACKSTEP"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DASH"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DASH2"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DOWN"><frame floating="1"/><frame floating="1" call0="ExitLoopIfTouchGround"/>
    <frame floating="1" call0="ExitLoopIfTouchGround"/><frame vec="0,0" acc="0,0"/><frame/><frame/></action>
  <action name="GUARD"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="CROUCH"><frame/><frame/><frame/><frame/><frame/><frame/></action>
</chara>
)";

// Flattens a box to left, top, right, bottom so that one comparison covers four sides and a
// failure prints both lists. The boxes are relative to his position with y growing downwards:
// {-16, -140, 16, 0} is 32 wide and reaches 140 up from his feet.
std::vector<int32_t> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

class Touya : public HumanBossTest {
protected:
    void SetUp() override
    {
        // The test framework calls just this override, so the base fixture has to be set up by
        // hand, before the world is built on it.
        HumanBossTest::SetUp();
        // As in the sample: the attacks, slashes, damage, talks and get-ups play through; the
        // stand, start, crouch, guard and run hold one section; the jumps, dashes, backstep and
        // down have both. The fourth attack has eight pages.
        std::map<int32_t, std::vector<size_t>> loops;
        // The map lists the exceptions. An empty list takes both loop sections out of an
        // animation, so that it plays through to its end.
        for (int32_t id : {106, 107, 108, 110, 111, 115, 122, 123, 126, 127})
            loops[id] = {};
        // The pair gives the first and last page of the one section kept, pages 1 to 2. Animations
        // missing from the map, such as 116 for the down and 119 for the jump, keep both sections.
        for (int32_t id : {113, 114, 118, 120, 121})
            loops[id] = {1, 2};
        // Eight pages are needed because the fourth attack has its box on frame 6 and the box test
        // seeks frames 0 to 7; the other fixture animations end at page 5.
        datakit::EdgeRawDoc attack4 = effects_test::square_pages({1, 1, 1, 1, 1, 1, 1, 1}, 8, 0xFF80A0);
        SetUpWorld({core_test::loose("tou.xmlbin", kDoc),
                    {std::string(tslEdgeRes_FileName(109)) + "ex", datakit::edge2_file(attack4), false}},
                   3, loops);
    }
    // A boss standing at (x, 400), AI off, facing right.
    tslCTouya* Spawn(float a_x = 300.0f)
    {
        // The creator returns a more general pointer and this cast is unchecked, so it relies on
        // tslTouya_Create making a tslCTouya.
        auto* touya = static_cast<tslCTouya*>(tslTouya_Create());
        m_world->Join(touya);
        // The position is written straight into the field rather than reached by moving, so the
        // ground contact is reset after it and not before. The height of 400 is the ground of the
        // fixture world.
        touya->m_pos = {a_x, 400.0f};
        touya->ResetGroundContact();
        // Facing right is what the expected signs below count on: a push of -4 is backwards for
        // him, and a facing of -1 after a hit means that he turned.
        touya->SetDirection(1);
        return touya;
    }
};

// Covers both ways he comes into being, from his own creator and from the name in a map, since the
// two could drift apart.
TEST_F(Touya, IsCreatedTalkingWithTheAiOff)
{
    tslCTouya* touya = Spawn();
    EXPECT_EQ(touya->m_type, 41);
    EXPECT_EQ(touya->m_collGroup, 2);
    EXPECT_EQ(touya->m_drawLayer, 14);
    // Masking first means that these bits must all be set, while other flags may be set or clear
    // without failing the test.
    EXPECT_EQ(touya->m_flags & 0x4C00216u, 0x4C00216u);
    EXPECT_EQ(touya->m_life, 200);
    EXPECT_EQ(touya->m_maxLife, 200);
    EXPECT_EQ(touya->GetParam(14), 30000.0f);
    EXPECT_EQ(touya->GetAction(), ACT_TALK);
    EXPECT_NE(touya->m_watchers.find(1), touya->m_watchers.end());
    // A run against a wall counts as stuck from its second blocked frame.
    EXPECT_EQ(BlockedUpdatesUntilStuck(touya), 2);
    // The map's name makes him too, on the ground below his point, facing the map's way.
    bool elsewhere = false;
    // The point is given at y 300 and he must end at 400, which shows the drop to the ground. The
    // cast is asserted before his fields are read, so a name that made nothing stops the test
    // instead of dereferencing null.
    tslCChara* placed = tslEnemy_CreateByName("TOUYA_BOSS", 500.0f, 300.0f, -1, 0, 0, 4, &elsewhere);
    ASSERT_NE(dynamic_cast<tslCTouya*>(placed), nullptr);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(placed->m_collGroup, 2);
    EXPECT_EQ(placed->m_kind, 4);
    EXPECT_EQ(placed->m_facing, -1);
    EXPECT_EQ(placed->m_pos.y, 400.0f);
    EXPECT_NE(placed->m_flags & tslHumanBoss_AiOff, 0u);
    placed->release();
}

// Touya is drawn in full white with no added colour, at rest and frozen by a hit, whatever colour
// the draw before him left set.
TEST_F(Touya, IsDrawnInWhiteWhateverColourThePreviousDrawLeft)
{
    // The two values take the two ways he is drawn: 0 shows the page of his motion and 4 the still
    // picture of a hit stop.
    for (const int32_t hitStop : {0, 4}) {
        SCOPED_TRACE(hitStop);
        std::vector<uint32_t> pictures[2];
        // Each pair is the colour and the added colour left by an earlier draw. The first is the
        // neutral state, the second a strong tint; if he did not set his own colours, the second
        // picture would carry that tint and differ.
        const uint32_t left[2][2] = {{0xFFFFFFFFu, 0}, {0x40FF2000u, 0x00406080u}};
        for (int i = 0; i < 2; ++i) {
            tslCTouya* touya = Spawn(320.0f);
            touya->SetAction(ACT_STAND_DAMAGE);
            touya->m_motion->step();
            touya->m_hitStop = hitStop;
            pictures[i] = PictureAfterColour(touya, left[i][0], left[i][1]);
            // He is removed and the world stepped before the next picture, so that the second one
            // does not show two bosses on top of each other.
            touya->Kill();
            m_world->Step();
        }
        // Two empty pictures would also be equal, so the comparison below means something only
        // once enough pixels are known to be drawn.
        EXPECT_GT(DrawnPixels(pictures[0]), 100u) << "he is drawn";
        EXPECT_TRUE(pictures[1] == pictures[0]);
    }
}

// Frozen by a hit in a damage motion he is one jittered still picture until the hit stop's last
// frame, and his motion's page again once it has run out.
TEST_F(Touya, AHitStopShowsTheDamageStillUntilItsLastFrame)
{
    // The count of random numbers taken tells the two drawings apart: the still picture uses one
    // per draw for its jitter, the motion's page none.
    std::vector<uint32_t> pictures[3];
    int32_t draws[3] = {};
    // The values are no hit stop, its last frame, and one well inside it. The middle one pins the
    // boundary: a stop of 1 still shows the still picture.
    const int32_t stops[3] = {0, 1, 4};
    for (int i = 0; i < 3; ++i) {
        tslCTouya* touya = Spawn(320.0f);
        touya->SetAction(ACT_STAND_DAMAGE);
        touya->m_motion->step();
        touya->m_hitStop = stops[i];
        qrand_init(&g_qrand, 7); // the same jitter for each frozen picture
        // The counter runs on across draws, so the difference from this reading is what the one
        // picture used.
        const int32_t before = g_qrand.m_draws;
        pictures[i] = PictureAfterColour(touya, 0xFFFFFFFFu, 0);
        draws[i] = g_qrand.m_draws - before;
        touya->Kill();
        m_world->Step();
    }
    EXPECT_EQ(draws[0], 0) << "no hit stop: the motion's page";
    EXPECT_EQ(draws[1], 1) << "the last frame of the hit stop";
    EXPECT_EQ(draws[2], 1);
    // With the same seed both stills jitter alike, so equal pictures show that the remaining
    // length of the hit stop has no effect on what is drawn.
    EXPECT_TRUE(pictures[1] == pictures[2]);
}

// For each code, checks which action is really taken, the page and animation it starts on, and
// what it does to speed and knock-back. Several codes are aliases: ACT_VERTJUMP and ACT_JUMP_GUARD
// both end up as ACT_FRONTJUMP.
TEST_F(Touya, EachActionPlaysItsMotionFromItsStartFrame)
{
    // The fixture animations hold loop section 0 in pages 1-2 and section 1 in page 4.
    const struct {
        // Ordinals follow from the sections: 1 is the start of section 0, 3 the first page after
        // it, and 5 the first page after section 1. So a landing starts at 5, and an end of run at
        // 3.
        int32_t code, before; // before: the action set first (the character starts in ACT_TALK)
        int32_t action;       // the action taken
        const char* motion;   // nullptr: no action page
        int32_t edge, ordinal;
        bool wrap, backwards, stops, keepsKnockback;
    } rows[] = {
        // Her own codes are given as the numbers a stage script sends.
        {ACT_STAND, 0, ACT_STAND, "BASE", 113, 0, true, false, false, false},
        {ACT_START, 0, ACT_START, "START", 121, 0, false, false, false, false},
        {0x1058, ACT_START, tslTouya_ActStartEnd, "START", 121, 3, false, false, false, false},
        {ACT_TALK, ACT_STAND, ACT_TALK, "TALK", 122, 0, false, false, true, false},
        {ACT_TALK_LOOP, 0, ACT_TALK_LOOP, "TALK", 113, 1, false, false, true, false},
        {ACT_TALK_END, 0, ACT_TALK_END, "TALK", 113, 3, false, false, true, false},
        {0x1041, 0, tslTouya_ActTalkNpc, nullptr, 123, 0, false, false, true, false},
        {ACT_RUN, 0, ACT_RUN, "RUN", 120, 0, false, false, false, false},
        {ACT_RUN, ACT_RUN_END, ACT_RUN, "RUN", 120, 5, false, false, false, false}, // plays on
        {ACT_RUN_LOOP, 0, ACT_RUN_LOOP, "RUN", 120, 1, false, false, false, false},
        {ACT_RUN_END, 0, ACT_RUN_END, "RUN", 120, 3, false, false, false, false},
        {0x1056, 0, tslTouya_ActRunStop, "RUN", 120, 3, false, false, false, false},
        {0x1054, 0, tslTouya_ActRun2, "RUN2", 120, 0, false, false, false, false},
        {0x1055, 0, tslTouya_ActRun2Loop, "RUN2", 120, 1, false, false, false, false},
        {ACT_GETUP_BACK, 0, ACT_GETUP_BACK, "WAKE1", 126, 0, false, false, false, false},
        {ACT_GETUP_FRONT, 0, ACT_GETUP_FRONT, "WAKE2", 127, 0, false, false, false, false},
        {ACT_FRONTJUMP, 0, ACT_FRONTJUMP, "JUMP", 119, 0, false, false, false, false},
        {ACT_JUMP_GUARD, 0, ACT_FRONTJUMP, "JUMP", 119, 0, false, false, false, false},
        {ACT_VERTJUMP, 0, ACT_FRONTJUMP, "JUMP", 119, 0, false, false, false, false},
        {ACT_JUMP_LANDING, 0, ACT_JUMP_LANDING, "JUMP", 119, 5, false, false, false, false},
        {ACT_FALL, 0, ACT_FALL, "JUMP", 119, 3, false, false, false, true},
        {0x1046, 0, tslTouya_ActAttack1, "ATTACK1", 106, 0, false, false, false, false},
        {ACT_CROUCH_SLASH, 0, tslTouya_ActAttack1, "ATTACK1", 106, 0, false, false, false, false},
        {0x1047, 0, tslTouya_ActAttack2, "ATTACK2", 107, 0, false, false, false, false},
        {0x1048, 0, tslTouya_ActAttack3, "ATTACK3", 108, 0, false, false, false, false},
        {0x1049, 0, tslTouya_ActAttack4, "ATTACK4", 109, 0, false, false, false, false},
        {0x104E, 0, tslTouya_ActSlash1, "SLASH1", 110, 0, false, false, false, false},
        {0x104F, 0, tslTouya_ActSlash2, "SLASH2", 111, 0, false, false, false, false},
        {0x104C, 0, tslTouya_ActBackstep, "BACKSTEP", 112, 0, false, false, false, false},
        {0x104B, 0, tslTouya_ActDashEnd, "DASH", 117, 3, false, false, false, false},
        {0x8104A, 0, tslTouya_ActDash, "DASH", 117, 0, false, false, false, false},
        {0x1053, 0, tslTouya_ActDash2, "DASH2", 117, 0, false, false, false, false},
        {ACT_STAND_DAMAGE, 0, ACT_STAND_DAMAGE, nullptr, 115, 0, false, false, false, true},
        {ACT_DEAD, 0, ACT_DEAD, "DOWN", 116, 0, false, false, false, true},
        {ACT_DEAD, ACT_DEAD, ACT_DEAD, "DOWN", 116, 0, false, false, false, true}, // restarted
        {ACT_GUARD, 0, ACT_GUARD, "GUARD", 118, 0, false, false, false, true},
        {ACT_GUARD_END, 0, ACT_GUARD_END, "GUARD", 118, 0, false, true, false, false},
        {ACT_CROUCH, 0, ACT_CROUCH, "CROUCH", 114, 0, false, false, false, false},
        {ACT_GUARD_TOCROUCH, 0, ACT_CROUCH, "CROUCH", 114, 0, false, false, false, false},
        {ACT_CROUCH_LOOP, 0, ACT_CROUCH_LOOP, "CROUCH", 114, 1, false, false, false, false},
        {ACT_CROUCH_END, 0, ACT_CROUCH_END, "CROUCH", 114, 0, false, true, false, false},
        {ACT_TALK_TURN, 0, ACT_TALK_TURN, "BASE", 113, 0, true, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.code) + " after " + std::to_string(r.before));
        tslCTouya* touya = Spawn();
        // A zero here means that no action is set first. For the run after ACT_RUN_END, the motion
        // starts at page 3 and three steps take it to the last page, 5; ACT_RUN then keeps that
        // page instead of going back to 0.
        if (r.before) {
            touya->SetAction(r.before);
            // Into the loop section the motion holds, or further.
            for (int32_t i = 0; i < 3; ++i)
                touya->m_motion->step();
        }
        // He is given speed and a knock-back before the action is set, so that the checks can tell
        // an action that clears them from one that leaves them alone. Both must come after the
        // earlier action, which could clear them itself.
        touya->m_vel = {2.0f, 2.0f};
        touya->StartKnockbackX(3.0f, 10);
        touya->SetAction(r.code);
        EXPECT_EQ(touya->GetAction(), r.action);
        if (r.motion)
            EXPECT_STREQ(touya->m_action ? touya->m_action->getattr("name") : "(none)", r.motion);
        else
            EXPECT_EQ(touya->m_action, nullptr);
        EXPECT_EQ(touya->m_motion->m_edge, tslEdgeRes_Get(r.edge));
        EXPECT_EQ(touya->FrameOrdinal(), r.ordinal);
        EXPECT_EQ(touya->m_motion->m_wrap, r.wrap);
        EXPECT_EQ(touya->m_motion->m_step, r.backwards ? -1 : 1);
        // Compares two truths, not speeds: a row with stops must have zeroed the sideways speed of
        // 2, and the others must have left it something other than zero.
        EXPECT_EQ(touya->m_vel.x == 0.0f, r.stops);
        EXPECT_EQ(touya->IsKnockedBack(), r.keepsKnockback);
        EXPECT_EQ(touya->m_actionFrames, 0);
        // The next row spawns another boss on the same spot. The flag takes this one out of the
        // way, as a killed character no longer has a body box.
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

// Setting the stand while already standing must not restart it, unlike ACT_DEAD, which starts
// again from its first page.
TEST_F(Touya, StandingAgainChangesNothing)
{
    tslCTouya* touya = Spawn();
    touya->SetAction(ACT_STAND);
    touya->m_motion->step();
    touya->m_motion->step();
    // An arbitrary mark. A restart would put the count back to 0 and the page back to 0, so
    // keeping 9 and page 2 shows that the call did nothing.
    touya->m_actionFrames = 9;
    touya->SetAction(ACT_STAND);
    EXPECT_EQ(touya->FrameOrdinal(), 2);
    EXPECT_EQ(touya->m_actionFrames, 9);
}

TEST_F(Touya, TheStartHoldsSixHundredFramesThenPlaysOutToStanding)
{
    tslCTouya* touya = Spawn();
    touya->SetAction(ACT_START);
    // Brackets the moment of release: after 601 steps he still circles in section 0, and the next
    // step asks the motion to leave the loop. A change of one frame either way in the wait fails
    // one of the two checks.
    Frames(601);
    EXPECT_EQ(touya->GetAction(), ACT_START);
    EXPECT_EQ(touya->LoopSection(), 0);
    EXPECT_FALSE(touya->m_motion->m_leave_loop);
    Frames(1);
    EXPECT_TRUE(touya->m_motion->m_leave_loop);
    // Leaving the loop is only a request; the remaining pages still have to play before he stands.
    Frames(8);
    EXPECT_EQ(touya->GetAction(), ACT_STAND);
    EXPECT_EQ(touya->m_ai.m_state, 0);
}

// Hands UpdateAction the end of the motion as an argument, so that each transition can be tried
// without playing the frames that lead to it.
TEST_F(Touya, EndsOfMotionsLeadOnAsTheActionSays)
{
    // The rows on the down isolate its conditions. Lying in section 1 he gets up at 81 frames but
    // not at 80; in section 0, still falling, 81 is not enough; at life 0 even 500 frames and an
    // ended motion leave him down. Being hurt ends with the push, not with the motion.
    const struct {
        const char* name;
        int32_t action;
        bool ended, knockback;
        int32_t section, frames, life; // section: the loop section the frame is put in, -1 none
        int32_t after, state;
    } cases[] = {
        {"talk has no end", ACT_TALK, true, false, -1, 0, 200, ACT_TALK, 0},
        {"crouch holds", ACT_CROUCH, true, false, -1, 0, 200, ACT_CROUCH_LOOP, 0},
        {"jump slash falls", tslTouya_ActSlash1, true, false, -1, 0, 200, ACT_FALL, 0},
        {"slash playing", tslTouya_ActSlash1, false, false, -1, 0, 200, tslTouya_ActSlash1, 0},
        {"attack ends", tslTouya_ActAttack4, true, false, -1, 0, 200, ACT_STAND, 0},
        {"hurt while pushed", ACT_STAND_DAMAGE, false, true, -1, 0, 200, ACT_STAND_DAMAGE, 0},
        {"hurt, push over", ACT_STAND_DAMAGE, false, false, -1, 0, 200, ACT_STAND, 3},
        {"down, 81 frames", ACT_DEAD, false, false, 1, 81, 200, ACT_GETUP_BACK, 0},
        {"down at life 1, 81 frames", ACT_DEAD, false, false, 1, 81, 1, ACT_GETUP_BACK, 0},
        {"down, 80 frames", ACT_DEAD, false, false, 1, 80, 200, ACT_DEAD, 0},
        {"down, still falling", ACT_DEAD, false, false, 0, 81, 200, ACT_DEAD, 0},
        {"dead", ACT_DEAD, true, false, 1, 500, 0, ACT_DEAD, 0},
        {"up", ACT_GETUP_BACK, true, false, -1, 0, 200, ACT_STAND, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCTouya* touya = Spawn();
        touya->SetAction(c.action);
        if (c.knockback)
            touya->StartKnockbackX(3.0f, 10);
        // Section 0 of the down is the fall and section 1 the lying, so choosing the section
        // places him in the air or on the ground without running any physics.
        if (c.section >= 0)
            touya->m_motion->setframe(touya->m_motion->find_loop_start(1, c.section));
        // Written after SetAction, which starts the count again from 0 and would wipe the value.
        touya->m_actionFrames = c.frames;
        touya->m_life = c.life;
        touya->UpdateAction(c.ended);
        EXPECT_EQ(touya->GetAction(), c.after);
        EXPECT_EQ(touya->m_ai.m_state, c.state);
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

// Shows which rule wins when a hit arrives. A return of true does not mean that life was lost: an
// invincible flag or a muteki frame takes the hit for no damage, while attribute 0x8000 makes it
// return false. A guard turns 30 damage into 1 point, from 200 to 199, but that point can still
// kill him at life 1.
TEST_F(Touya, TakesHitsByGuardInvulnerabilityAndLife)
{
    const struct {
        const char* name;
        int32_t action, life;
        tslHitRecord hit;
        uint32_t flags;
        bool taken;
        int32_t lifeAfter, actionAfter, facingAfter, guards, state;
        // What the hit plays ("voice" the damage voice, "@shot_hitmap" the guard's sparks) and
        // the hit flashes it queues (the guard's sparks or the hit's).
        const char* sounds;
        size_t flashes;
    } cases[] = {
        {"invincible flag", ACT_STAND, 200, Hit(10, -1.0f), TSL_CHARA_INVINCIBLE, true, 200, ACT_STAND, 1, 0, 0, "", 0},
        {"muteki frame", ACT_GETUP_BACK, 200, Hit(10, -1.0f), 0, true, 200, ACT_GETUP_BACK, 1, 0, 0, "", 0},
        {"unblockable bit", ACT_STAND, 200, Hit(10, -1.0f, 0x8000), 0, false, 200, ACT_STAND, 1, 0, 0, "", 0},
        {"guarded", ACT_GUARD, 200, Hit(30, -1.0f), 0, true, 199, ACT_GUARD, 1, 1, 0, "@shot_hitmap", 1},
        {"guarded, turned", ACT_GUARD_END, 200, Hit(30, 1.0f), 0, true, 199, ACT_GUARD_END, -1, 1, 0, "@shot_hitmap",
         1},
        {"guarded crouching", ACT_GUARD_CROUCH_KEEP, 200, Hit(30, 1.0f), 0, true, 199, ACT_GUARD_CROUCH_KEEP, -1, 1, 0,
         "@shot_hitmap", 1},
        {"guarded at life 1", ACT_GUARD, 1, Hit(30, -1.0f), 0, true, 0, ACT_DEAD, 1, 1, 3, "@shot_hitmap @boss_dead",
         1},
        {"instant kill", ACT_STAND, 200, Hit(1, -1.0f, 0x1), 0, true, 0, ACT_DEAD, 1, 0, 3, "@boss_dead", 0},
        {"damage to the last point", ACT_STAND, 10, Hit(10, -1.0f), 0, true, 0, ACT_DEAD, 1, 0, 3, "@boss_dead", 0},
        {"hurt", ACT_STAND, 200, Hit(10, -1.0f), 0, true, 190, ACT_STAND_DAMAGE, 1, 0, 3, "voice", 1},
        {"hurt without sparks", ACT_STAND, 200, Hit(10, -1.0f, 0x10000), 0, true, 190, ACT_STAND_DAMAGE, 1, 0, 3, "",
         0},
        {"hurt from behind, not turned", ACT_STAND, 200, Hit(10, 2.0f), 0, true, 190, ACT_STAND_DAMAGE, 1, 0, 3,
         "voice", 1},
        {"floating: knocked down", ACT_FRONTJUMP, 200, Hit(10, -1.0f), 0, true, 190, ACT_DEAD, 1, 0, 3, "voice", 1},
    };
    sound_test::SoundRecorder sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCTouya* touya = Spawn();
        touya->SetAction(c.action);
        touya->m_life = c.life;
        touya->m_flags |= c.flags;
        // The row is constant and OnDamaged takes a pointer it may write through, so each row hits
        // with its own copy.
        tslHitRecord hit = c.hit;
        // Flashes queued by earlier rows may still be there, so the size before the hit is kept
        // and the growth is compared.
        const size_t flashes = Queued<CHitEffect>().size();
        // Cleared after the action is set, so that a sound made by the setup is not counted as one
        // made by the hit.
        sounds.clear();
        EXPECT_EQ(touya->OnDamaged(&hit), c.taken);
        EXPECT_EQ(human_frame_test::sounds_of(sounds), c.sounds);
        EXPECT_EQ(Queued<CHitEffect>().size() - flashes, c.flashes);
        EXPECT_EQ(touya->m_life, c.lifeAfter);
        EXPECT_EQ(touya->GetAction(), c.actionAfter);
        EXPECT_EQ(touya->m_facing, c.facingAfter);
        // Parameter 51 counts the guarded hits. A guard that costs the last point of life still
        // adds one, though he ends in ACT_DEAD.
        EXPECT_EQ(touya->GetParam(51), static_cast<float>(c.guards));
        EXPECT_EQ(touya->m_ai.m_state, c.state);
        if (c.guards && c.actionAfter != ACT_DEAD) {
            // Pushed back against the facing it had when hit.
            EXPECT_EQ(touya->m_knockX.m_current, -4.0f);
            EXPECT_EQ(touya->m_knockX.m_frames_left, 6);
        }
        // A knock-down and a death share one launch. Starting at -8 and gaining 0.5 a frame, he
        // rises for 16 frames before he begins to fall.
        if (c.actionAfter == ACT_DEAD) {
            EXPECT_EQ(touya->m_vel.x, -4.0f);
            EXPECT_EQ(touya->m_vel.y, -8.0f);
            EXPECT_EQ(touya->m_acc.y, 0.5f);
            // The launch is carried by his velocity alone; a knock-back still running would add to
            // the sideways speed.
            EXPECT_FALSE(touya->IsKnockedBack());
        }
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

// The sideways push comes from the hit's vector and its direction together. Here -1 and 1 add up
// to 0, a case with no side to choose, and the result must be exactly 0 with the usual upward -8.
TEST_F(Touya, AHitWhoseVectorAndDirectionCancelLaunchesStraightUp)
{
    // From a life of 200, 10 leaves him at 190 and knocked down because he is in the air, while
    // 500 kills him, so both ways into the launch are covered.
    for (int32_t damage : {10, 500}) {
        SCOPED_TRACE(damage);
        tslCTouya* touya = Spawn();
        touya->SetAction(ACT_FRONTJUMP);
        tslHitRecord hit = Hit(damage, -1.0f);
        hit.direction = {1.0f, 0.0f};
        ASSERT_TRUE(touya->OnDamaged(&hit));
        EXPECT_EQ(touya->GetAction(), ACT_DEAD);
        EXPECT_EQ(touya->m_vel.x, 0.0f);
        EXPECT_EQ(touya->m_vel.y, -8.0f);
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

// Hurt against the edge of the view, so that his knock-back has no room, Touya pushes whoever
// struck him back, the harder the closer they stand: the player or any other attacker, such as
// the companion. With room behind him, or already being knocked back, he pushes no one.
TEST_F(Touya, AHitWithNoRoomBehindHimPushesTheAttackerBack)
{
    // Nothing below reads this by name; it is a local of the test so that it lasts through all the
    // rows.
    const human_frame_test::PushBackSettings settings;
    // The push falls with distance: 49 apart gives 20, 99 apart gives 16, and 100 apart gives 8.
    // The first and last rows differ only in the earlier knock-back, which is enough to stop the
    // push.
    const struct {
        const char* name;
        int32_t attackerType;
        float touyaX, attackerX;
        bool knockedBack; // already, before the hit
        float push;       // the attacker's knock-back speed, 0 for none
    } cases[] = {
        {"companion, close, at the left edge", 19, 34.0f, 83.0f, false, 20.0f},
        {"companion, near", 19, 34.0f, 133.0f, false, 16.0f},
        {"player, far", 1, 34.0f, 134.0f, false, 8.0f},
        {"room to give way", 19, 300.0f, 340.0f, false, 0.0f},
        {"knocked back already", 19, 34.0f, 83.0f, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCTouya* touya = Spawn(c.touyaX);
        touya->SetAction(ACT_STAND);
        // Started before the hit, so that OnDamaged finds a knock-back already under way.
        if (c.knockedBack)
            touya->StartKnockbackX(-4.0f, 20);
        Held<TestChara> attacker;
        attacker->m_type = c.attackerType;
        attacker->m_pos = {c.attackerX, 400.0f};
        // A hit towards the left drives him at the edge he stands beside, at x 34; from x 300 the
        // same hit has room to move him.
        tslHitRecord hit = Hit(10, -1.0f);
        hit.attacker = attacker.p;
        ASSERT_TRUE(touya->OnDamaged(&hit));
        EXPECT_EQ(touya->GetAction(), ACT_STAND_DAMAGE);
        // Rows without a push check that the attacker's knock-back was never started, not merely
        // that its speed is zero.
        EXPECT_EQ(attacker->m_knockXActive != 0, c.push != 0.0f);
        if (c.push != 0.0f) {
            EXPECT_EQ(attacker->m_knockX.m_current, c.push);
            EXPECT_EQ(attacker->m_knockX.m_frames_left, 10);
        }
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

// Hits are counted in a window that opens with the first. Frames 100, 130 and 160 make three, so
// the third knocks him down and closes the window. Frame 170 opens another; 231 is 61 frames later
// and too late to be its third hit, so he is only hurt.
TEST_F(Touya, TheThirdHitOfAWindowKnocksDownAndTheNextStartsAnother)
{
    tslCTouya* touya = Spawn();
    touya->SetAction(ACT_STAND);
    const struct {
        int32_t frame, action;
    } hits[] = {
        {100, ACT_STAND_DAMAGE}, {130, ACT_STAND_DAMAGE}, {160, ACT_DEAD},
        {170, ACT_STAND_DAMAGE}, {200, ACT_STAND_DAMAGE}, {231, ACT_STAND_DAMAGE}, // 61 frames after the window opened
    };
    int32_t life = 200;
    for (const auto& h : hits) {
        SCOPED_TRACE(h.frame);
        // The window is measured on this counter, so setting it stands in for running the frames
        // between hits.
        touya->m_frameCounter = h.frame;
        // Clears the push of the hit before, so that each hit meets him in the same condition.
        touya->ResetKnockback();
        tslHitRecord hit = Hit(5, -1.0f);
        EXPECT_TRUE(touya->OnDamaged(&hit));
        life -= 5;
        EXPECT_EQ(touya->GetAction(), h.action);
        EXPECT_EQ(touya->m_life, life);
        // Puts him back on his feet. A hit taken in another action, such as a jump, can knock him
        // down whatever the count says.
        touya->SetAction(ACT_STAND);
    }
}

TEST_F(Touya, AKnockedDownTouyaGetsUpAfterLyingEightyFramesButTheDeadStayDown)
{
    // Out of 200 life, 10 leaves him alive and 200 takes exactly all of it.
    for (int32_t damage : {10, 200}) {
        SCOPED_TRACE(damage);
        tslCTouya* touya = Spawn();
        touya->SetAction(ACT_FRONTJUMP);
        tslHitRecord hit = Hit(damage, -1.0f);
        ASSERT_TRUE(touya->OnDamaged(&hit));
        ASSERT_EQ(touya->GetAction(), ACT_DEAD);
        // The hit left its own state behind. Zeroing it shows that the 19 seen later was set by
        // getting up, and that a dead boss sets nothing.
        touya->m_ai.m_state = 0;
        int32_t frames = 0;
        // The limit of 300 ends the loop for the dead boss, who never leaves ACT_DEAD, and is far
        // beyond the 82 steps that the living one needs.
        while (frames < 300 && touya->GetAction() == ACT_DEAD) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(touya->m_pos.y, 400.0f);
        if (damage == 10) {
            // Frames in action count from the hit: the 82nd step sees 81 of them.
            EXPECT_EQ(touya->GetAction(), ACT_GETUP_BACK);
            EXPECT_EQ(frames, 82);
            // Getting up has six pages, so six steps play it out to the stand.
            Frames(6);
            EXPECT_EQ(touya->GetAction(), ACT_STAND);
            EXPECT_EQ(touya->m_ai.m_state, 19);
        } else {
            EXPECT_EQ(touya->GetAction(), ACT_DEAD);
            EXPECT_EQ(touya->m_ai.m_state, 0);
        }
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

// Seeks every page of each action and asks for the attack box, so that a box that comes early,
// stays late or has the wrong size is caught.
TEST_F(Touya, AttackBoxesComeOnTheirFramesOnly)
{
    tslCTouya* touya = Spawn();
    // Both shapes reach forward from 20 behind him. The low one comes down to his feet, 180 wide
    // and 120 high; the high one spans 150 to 80 above them and leaves the space below open.
    const std::vector<int32_t> low{-20, -120, 160, 0};
    const std::vector<int32_t> high{-20, -150, 120, -80};
    const struct {
        int32_t action;
        std::vector<std::vector<int32_t>> byFrame; // frames 0-7; empty: no box
    } cases[] = {
        {tslTouya_ActAttack1, {{}, low, low, {}, {}, {}}},
        {tslTouya_ActAttack2, {{}, high, high, {}, {}, {}}},
        {tslTouya_ActAttack3, {{}, low, low, {}, {}, {}}},
        {tslTouya_ActAttack4, {{}, {}, {}, {}, {}, {}, high, {}}},
        {tslTouya_ActSlash1, {{}, {0, -210, 140, 0}, {}, {}, {}, {}}},
        {tslTouya_ActSlash2, {{}, {0, -180, 160, 0}, {}, {}, {}, {}}},
        {ACT_STAND, {{}, {}, {}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        touya->SetAction(c.action);
        for (size_t frame = 0; frame < c.byFrame.size(); ++frame) {
            SCOPED_TRACE(std::to_string(c.action) + " frame " + std::to_string(frame));
            touya->m_motion->setframe_ordinal(static_cast<int32_t>(frame));
            // Makes sure that the seek landed on the page asked for; otherwise a missing box could
            // be put down to the wrong frame.
            ASSERT_EQ(touya->FrameOrdinal(), static_cast<int32_t>(frame));
            QRect box;
            ASSERT_EQ(touya->GetBox(&box, TSL_BOX_ATTACK, 0) != 0, !c.byFrame[frame].empty());
            if (!c.byFrame[frame].empty()) {
                EXPECT_EQ(edges(box), c.byFrame[frame]);
            }
            // Index 1 must give nothing even on the frames where index 0 has a box: he has a
            // single attack box at a time.
            EXPECT_EQ(touya->GetBox(&box, TSL_BOX_ATTACK, 1), 0);
        }
    }
    touya->SetAction(tslTouya_ActSlash2);
    touya->m_motion->setframe_ordinal(1);
    // Frame 1 of this slash has a box while he lives, so the missing box can only come from his
    // life of 0. Just the answer is wanted here, hence the null rectangle.
    touya->m_life = 0;
    EXPECT_EQ(touya->GetBox(nullptr, TSL_BOX_ATTACK, 0), 0);
}

TEST_F(Touya, DamageAndBodyBoxesFollowPostureLifeAndTheKilledFlag)
{
    tslCTouya* touya = Spawn();
    // The offset shows up as the bottom edge of the body box, 6 below his feet, while the damage
    // box still ends at 0.
    touya->m_shadowOffsetY = 6;
    QRect box;
    touya->SetAction(ACT_STAND);
    ASSERT_NE(touya->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -140, 16, 0}));
    // Crouching lowers the top of the damage box from 140 to 80 above his feet and keeps its
    // width.
    touya->SetAction(ACT_CROUCH_LOOP);
    ASSERT_NE(touya->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -80, 16, 0}));
    ASSERT_NE(touya->GetBox(&box, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-24, -144, 24, 6}));
    EXPECT_EQ(touya->GetBox(&box, TSL_BOX_SENSOR, 0), 0);
    touya->SetAction(ACT_GETUP_BACK); // its first frame is "muteki"
    EXPECT_EQ(touya->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    // Back to the stand first, as the muteki frame would hide the damage box by itself and the
    // check on life would prove nothing.
    touya->SetAction(ACT_STAND);
    touya->m_life = 0;
    EXPECT_EQ(touya->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    // Life and the killed flag are separate conditions: at life 0 he can no longer be hurt but
    // still has a body, and the flag takes that away too.
    EXPECT_NE(touya->GetBox(&box, TSL_BOX_BODY, 0), 0);
    touya->m_flags |= TSL_CHARA_KILLED;
    EXPECT_EQ(touya->GetBox(&box, TSL_BOX_BODY, 0), 0);
}

// The attack writes its damage and attributes into the hit record for all the victim types tried,
// but gives a hit stop to neither side when the victim is of type 1, 2, 19, 38 or 41. Type 5
// stands for the victims that do freeze.
TEST_F(Touya, AttacksSetDamageAttributesAndHitStopsButNotOnThePlayableAndHumanVictims)
{
    tslCTouya* touya = Spawn();
    const struct {
        int32_t action, damage, attributes, victimStop, ownStop;
    } attacks[] = {
        {tslTouya_ActAttack1, 8, 0x800, 8, 4},
        {tslTouya_ActAttack2, 8, 0x800, 8, 4},
        {tslTouya_ActAttack3, 5, 0x800, 6, 6},
        {tslTouya_ActAttack4, 15, 0xC00, 10, 10},
        {tslTouya_ActSlash1, 15, 0xC00, 10, 10},
        {tslTouya_ActSlash2, 15, 0xC00, 10, 10},
        {ACT_STAND, 9, 0x20, 0, 0}, // the hit record unchanged
    };
    // One victim serves all the rows, so its type and hit stop are set again before each hit.
    TestChara victim;
    for (const auto& a : attacks) {
        for (int32_t type : {1, 2, 19, 38, 41, 5}) {
            SCOPED_TRACE(std::to_string(a.action) + " on type " + std::to_string(type));
            victim.m_type = type;
            // The 7 lies between the stops of the attacks. The third attack asks for 6 and must
            // leave the 7 alone, while the first asks for 8 and must raise it, which shows that
            // the longer stop wins.
            victim.m_hitStop = 7;
            touya->m_hitStop = 0;
            touya->SetAction(a.action);
            // The starting damage of 9 and attributes of 0x20 match no attack, so a record that
            // was not rewritten is noticed; the stand must return them as they were.
            tslHitRecord hit = Hit(9, 1.0f, 0x20);
            hit.victim = &victim;
            touya->OnAttackHit(&hit);
            EXPECT_EQ(hit.damage, a.damage);
            EXPECT_EQ(hit.attributes, a.attributes);
            const bool stops = type == 5;
            EXPECT_EQ(victim.m_hitStop, stops ? std::max(7, a.victimStop) : 7);
            EXPECT_EQ(touya->m_hitStop, stops ? a.ownStop : 0);
        }
    }
}

// What a hit leaves behind, and that the defeat calls "@boss_dead".
TEST_F(Touya, HitsAndTheDefeatMakeTheirSoundsAndEffects)
{
    // The rows come from shared support and are shaped by three values: his full life of 200, the
    // sound of his defeat and the action in which he guards.
    for (const auto& c : human_frame_test::guarding_hit_rows(200, "@boss_dead", ACT_GUARD)) {
        SCOPED_TRACE(c.name);
        tslCTouya* touya = Spawn();
        touya->SetAction(c.action);
        touya->m_life = c.life;
        touya->m_flags |= c.flags;
        tslHitRecord hit = c.hit;
        // The action, life and flags are set before this call, so that only the hit itself runs
        // inside the recorded step.
        EXPECT_EQ(AftermathOf(hit.hitPoint, [&] { touya->OnDamaged(&hit); }), c.after);
        touya->m_flags |= TSL_CHARA_KILLED;
    }
}

} // namespace
