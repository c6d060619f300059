/*
 * Drives a single tslCKousei through actions, hits, boxes and frame steps on a small fixture world
 * and checks the state that comes out. Most tests run a table of cases: they spawn a fresh boss,
 * put him in an action, force a frame, a life or a flag, make one call and compare. SetAction
 * comes first in such a case, because it picks the motion, its start frame and the wrap flag and
 * ends most pushes under way. Where timing or contact between characters matters, whole world
 * frames are run instead. Spawned characters live in the shared world, so the tables mark each one
 * killed once its case is done.
 */
#include "game/boss/kousei/kousei.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/human_frame_test_support.h"
#include "game/core/game_flags.h"
#include "game/hud/effects.h"
#include "game/player/action_codes.h"

using human_frame_test::Hit;
using human_frame_test::HumanBossTest;

namespace {

// Six frames a motion as the fixture animations have; keys only where a test needs them. The
// jump floats from its first frame; the downs fall through loop section 0 until they touch the
// ground and lie in section 1.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="kousei">
  <action name="BASE"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="STAND"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="RUN"><frame vec="6,0"/><frame/><frame/><frame vec="0,0"/><frame/><frame/></action>
  <action name="ATTACK"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="ATTACK_JUMP"><frame floating="1"/><frame floating="1"/><frame floating="1"/></action>
  <action name="BACKSTEP"><frame floating="1"/><frame floating="1"/><frame/></action>
  <action name="JUMP_BACK"><frame floating="1"/><frame floating="1"/><frame/></action>
  <action name="JUMP_FRONT"><frame floating="1"/><frame floating="1" callonce0="JumpEffect"/><frame floating="1"/>
    <frame floating="1"/><frame floating="1"/><frame vec="0,0" acc="0,0"/></action>
  <action name="DASH"><frame floating="1"/><frame floating="1"/><frame/></action>
  <action name="WAKE1"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="WAKE2"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="EVENT01"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="WALK"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE_BACK"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE_FRONT"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DOWN_BACK"><frame floating="1"/><frame floating="1" call0="ExitLoopIfTouchGround"/>
    <frame floating="1" call0="ExitLoopIfTouchGround"/><frame vec="0,0" acc="0,0"/><frame/><frame/></action>
  <action name="DOWN_FRONT"><frame floating="1"/><frame floating="1" call0="ExitLoopIfTouchGround"/>
    <frame floating="1" call0="ExitLoopIfTouchGround"/><frame vec="0,0" acc="0,0"/><frame/><frame/></action>
  <action name="CROUCH"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="GUARD"><frame/><frame/><frame/><frame/><frame/><frame/></action>
</chara>
)";

// Puts the edges in the order left, top, right, bottom into a vector, so that one EXPECT_EQ
// compares a whole box and a failure prints all four numbers.
std::vector<int32_t> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

// The world is built once per test from kDoc and a loop table, and Spawn can then be called as
// often as a test likes. It hands out a plain pointer to a character that has joined the world, so
// a test flags him killed and does not delete him.
class Kousei : public HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        // As in the sample: the attacks, damages and get-ups play through, the stand, crouch,
        // guard and run hold one section.
        std::map<int32_t, std::vector<size_t>> loops;
        // An empty list means no loop section, so these motions can run from their first page to
        // their last.
        for (int32_t id : {128, 129, 133, 134, 144, 145})
            loops[id] = {};
        // Pages 1 and 2 form the one section here. The downs, 135 and 136, are in neither list and
        // so keep the default of two sections, which the tests of falling (section 0) and lying
        // (section 1) depend on.
        for (int32_t id : {131, 132, 137, 140})
            loops[id] = {1, 2};
        SetUpWorld({core_test::loose("kou.xmlbin", kDoc)}, 3, loops);
    }
    // A boss standing at (x, 400), AI off, facing right.
    tslCKousei* Spawn(float a_x = 300.0f, bool a_npc = false)
    {
        // The cast is unchecked, so both creators have to return a tslCKousei; the two forms share
        // the class and differ in how they are set up.
        auto* kousei = static_cast<tslCKousei*>(a_npc ? tslKousei_CreateNPC() : tslKousei_CreateBoss());
        m_world->Join(kousei);
        kousei->m_pos = {a_x, 400.0f};
        // Done after the position is set, so that the ground contact is started afresh at the
        // place where the test begins.
        kousei->ResetGroundContact();
        kousei->SetDirection(1);
        return kousei;
    }
};

// Both forms must agree in all that is checked here but the collision group: 0 for the map
// character, 2 for the boss.
TEST_F(Kousei, IsCreatedTalkingWithTheAiOffInTheGroupOfItsForm)
{
    for (bool npc : {false, true}) {
        SCOPED_TRACE(npc);
        tslCKousei* kousei = Spawn(300.0f, npc);
        EXPECT_EQ(kousei->m_collGroup, npc ? 0 : 2);
        EXPECT_EQ(kousei->m_type, 38);
        EXPECT_EQ(kousei->m_drawLayer, 14);
        // Masking first means that each of these bits must be set while further bits are allowed,
        // so a new flag does not break the test but a lost one does.
        EXPECT_EQ(kousei->m_flags & 0x4C00216u, 0x4C00216u);
        EXPECT_EQ(kousei->m_life, 150);
        EXPECT_EQ(kousei->m_maxLife, 150);
        EXPECT_EQ(kousei->GetParam(14), 5000.0f);
        EXPECT_EQ(kousei->GetAction(), ACT_TALK);
        EXPECT_NE(kousei->m_watchers.find(1), kousei->m_watchers.end());
        // A run against a wall counts as stuck from its third blocked frame.
        EXPECT_EQ(BlockedUpdatesUntilStuck(kousei), 3);
        // On screen with the appear guides on, he gets no guide: his flags leave it out.
        tslGameFlags[29] = 1;
        // The flag is global, so it is switched on for this one call only and put back to 0 before
        // the next form or test can see it.
        kousei->StepAppearGuide();
        tslGameFlags[29] = 0;
        EXPECT_EQ(kousei->m_guideState, 0);
        kousei->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Kousei, EachActionPlaysItsMotionFromItsStartFrame)
{
    // The fixture animations hold loop section 0 in pages 1-2 and section 1 in page 4.
    const struct {
        // One row is one SetAction call and its expected result. Several codes share an animation
        // and differ in where they enter it: on 138 the front jump starts at page 0, the fall at
        // page 3 and the landing at page 5.
        int32_t code;
        int32_t before; // the action set first (the character starts in ACT_TALK)
        const char* motion;
        // The number of the animation resource and the page on which the motion must stand right
        // after SetAction, before any step.
        int32_t edge, ordinal;
        // In turn: m_wrap afterwards, whether the sideways speed is set to zero, and whether a
        // push already under way survives. Guarding is the one row that keeps the push; its speed
        // of 2 stays as well.
        bool wrap, stops, keepsKnockback;
    } rows[] = {
        // His own codes are given as the numbers a stage script sends.
        {ACT_STAND, 0, "STAND", 131, 0, true, true, false},
        {ACT_RUN, 0, "RUN", 140, 0, false, false, false},
        {ACT_RUN_LOOP, 0, "RUN", 140, 1, false, false, false},
        {ACT_RUN_END, 0, "RUN", 140, 3, false, false, false},
        {0x1046, 0, "ATTACK", 128, 0, false, false, false},
        {0x1047, 0, "ATTACK_JUMP", 129, 0, false, false, false},
        {0x104C, 0, "BACKSTEP", 139, 0, false, false, false},
        {ACT_JUMP_LANDING, 0, "JUMP_FRONT", 138, 5, false, false, false},
        {0x104B, 0, "JUMP_FRONT", 138, 5, false, false, false},
        {ACT_GETUP_BACK, 0, "WAKE1", 144, 0, false, false, false},
        {ACT_GETUP_FRONT, 0, "WAKE2", 145, 0, false, false, false},
        {ACT_TALK_LOOP, ACT_STAND, "EVENT01", 141, 4, false, true, false},
        {ACT_TALK_END, 0, "WALK", 141, 5, false, true, false}, // the talk's animation goes on
        {ACT_STAND_DAMAGE, 0, "DAMAGE_BACK", 133, 0, false, false, false},
        {ACT_STAND_DAMAGE_BEHIND, 0, "DAMAGE_FRONT", 134, 0, false, false, false},
        {ACT_DOWN_FRONT, 0, "DOWN_FRONT", 136, 0, false, false, false},
        {ACT_DEAD, 0, "DOWN_BACK", 135, 0, false, false, false},
        {0x80050, 0, "JUMP_BACK", 139, 0, false, false, false},
        {ACT_FALL, 0, "JUMP_FRONT", 138, 3, false, false, false},
        {ACT_FRONTJUMP, 0, "JUMP_FRONT", 138, 0, false, false, false},
        {ACT_JUMP_GUARD, 0, "JUMP_FRONT", 138, 0, false, false, false},
        {0x8104A, 0, "DASH", 138, 0, false, false, false},
        {ACT_CROUCH, 0, "CROUCH", 132, 0, false, true, false},
        {ACT_CROUCH_LOOP, 0, "CROUCH", 132, 1, false, false, false},
        {ACT_CROUCH_END, 0, "CROUCH", 132, 3, false, false, false},
        {ACT_GUARD, 0, "GUARD", 137, 0, false, false, true},
        {ACT_GUARD_END, ACT_STAND, "GUARD", 137, 3, true, false, false}, // the wrap flag stays
        {ACT_EVENT_RUN, 0, "WALK", 146, 0, false, false, false},
        {ACT_EVENT_RUN_LOOP, 0, "WALK", 146, 1, false, false, false},
        {ACT_EVENT_RUN_END, 0, "WALK", 146, 3, false, false, false},
        {ACT_EVENT_RUN, ACT_EVENT_RUN_END, "WALK", 146, 3, false, false, false}, // backwards, below
        {ACT_START, 0, "BASE", 131, 0, true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.code) + " after " + std::to_string(r.before));
        tslCKousei* kousei = Spawn();
        if (r.before)
            kousei->SetAction(r.before);
        // Speed and push are made nonzero before the call, since otherwise an action that clears
        // them would look the same as one that leaves them alone.
        kousei->m_vel = {2.0f, 2.0f};
        kousei->StartKnockbackX(3.0f, 10);
        kousei->SetAction(r.code);
        EXPECT_EQ(kousei->GetAction(), r.code);
        EXPECT_STREQ(kousei->m_action->getattr("name"), r.motion);
        EXPECT_EQ(kousei->m_motion->m_edge, tslEdgeRes_Get(r.edge));
        EXPECT_EQ(kousei->FrameOrdinal(), r.ordinal);
        EXPECT_EQ(kousei->m_motion->m_wrap, r.wrap);
        // Only the event run entered from its own end plays backwards: the end starts on page 3,
        // and the run goes on from that page with a step of -1 instead of jumping to page 0.
        EXPECT_EQ(kousei->m_motion->m_step, r.before == ACT_EVENT_RUN_END ? -1 : 1);
        EXPECT_EQ(kousei->m_vel.x == 0.0f, r.stops);
        EXPECT_EQ(kousei->IsKnockedBack(), r.keepsKnockback);
        kousei->m_flags |= TSL_CHARA_KILLED;
        // Rows that need a certain action first would lose their meaning after ACT_STAND, so the
        // second check is for the other rows only.
        if (r.before)
            continue;
        // From a standing Kousei, whose motion wraps, each action sets the wrap flag its own way
        // too (a hit taken while standing must not loop the hit's animation).
        tslCKousei* standing = Spawn();
        standing->SetAction(ACT_STAND);
        standing->SetAction(r.code);
        EXPECT_EQ(standing->m_motion->m_wrap, r.wrap) << "after ACT_STAND";
        standing->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Kousei, RollsSlidesAndHighJumpsAreFrontJumpsAndStandingAgainChangesNothing)
{
    tslCKousei* kousei = Spawn();
    // These three codes are redirected: GetAction reports ACT_FRONTJUMP afterwards, so code that
    // waits for the code it has sent would not find it.
    for (int32_t code : {ACT_ROLLING, ACT_SLIDING, ACT_VERTJUMP}) {
        kousei->SetAction(code);
        EXPECT_EQ(kousei->GetAction(), ACT_FRONTJUMP) << code;
    }
    kousei->SetAction(ACT_STAND);
    kousei->m_motion->step();
    kousei->m_motion->step();
    // Two steps have moved the motion from page 0 to page 2, and 9 is a marker. Setting ACT_STAND
    // again must keep both, because a restart would put the page back to 0 and make a stand that
    // is requested over and over freeze on its first page.
    kousei->m_actionFrames = 9;
    kousei->SetAction(ACT_STAND);
    EXPECT_EQ(kousei->FrameOrdinal(), 2);
    EXPECT_EQ(kousei->m_actionFrames, 9);
}

TEST_F(Kousei, EndsOfMotionsLeadOnAsTheActionSays)
{
    // The rows come in near pairs that pin each limit. Lying ends at 81 frames but not at 80, and
    // only in section 1. A push with one frame left still holds the damage motion. The start
    // leaves its loop at 31 frames, not at 30, but stays ACT_START until its motion ends. ACT_DEAD
    // serves both a fall on the back and the defeat: life 1 gets up, life 0 is still down after
    // 500 frames.
    const struct {
        const char* name;
        int32_t action;
        bool ended, inAir;
        int32_t knock; // frames left of a push under way, 0 none
        int32_t section, frames, life; // section: the loop section the frame is put in, -1 none
        int32_t after;
        bool leaving;
    } cases[] = {
        {"talk has no end", ACT_TALK, true, false, 0, -1, 0, 150, ACT_TALK, false},
        {"crouch holds", ACT_CROUCH, true, false, 0, -1, 0, 150, ACT_CROUCH_LOOP, false},
        {"crouching", ACT_CROUCH, false, false, 0, -1, 0, 150, ACT_CROUCH, false},
        {"run end", ACT_RUN_END, true, false, 0, -1, 0, 150, ACT_STAND, false},
        {"hurt while pushed", ACT_STAND_DAMAGE, false, false, 10, -1, 0, 150, ACT_STAND_DAMAGE, false},
        {"hurt, the push's last frame", ACT_STAND_DAMAGE, false, false, 1, -1, 0, 150, ACT_STAND_DAMAGE, false},
        {"hurt, push over", ACT_STAND_DAMAGE_BEHIND, false, false, 0, -1, 0, 150, ACT_STAND, false},
        {"jump attack lands", tslKousei_ActJumpAttack, false, false, 0, -1, 0, 150, ACT_FALL, false},
        {"jump attack ends", tslKousei_ActJumpAttack, true, true, 0, -1, 0, 150, ACT_FALL, false},
        {"jump attack flies", tslKousei_ActJumpAttack, false, true, 0, -1, 0, 150, tslKousei_ActJumpAttack, false},
        {"down, 81 frames", ACT_DOWN_FRONT, false, false, 0, 1, 81, 150, ACT_GETUP_FRONT, false},
        {"down, 80 frames", ACT_DOWN_FRONT, false, false, 0, 1, 80, 150, ACT_DOWN_FRONT, false},
        {"down, still falling", ACT_DOWN_FRONT, false, false, 0, 0, 81, 150, ACT_DOWN_FRONT, false},
        {"down back, 81 frames", ACT_DEAD, false, false, 0, 1, 81, 150, ACT_GETUP_BACK, false},
        {"down back at life 1, 81 frames", ACT_DEAD, false, false, 0, 1, 81, 1, ACT_GETUP_BACK, false},
        {"down at life 1, 81 frames", ACT_DOWN_FRONT, false, false, 0, 1, 81, 1, ACT_GETUP_FRONT, false},
        {"dead", ACT_DEAD, false, false, 0, 1, 500, 0, ACT_DEAD, false},
        {"start, 31 frames", ACT_START, false, false, 0, 0, 31, 150, ACT_START, true},
        {"start, 30 frames", ACT_START, false, false, 0, 0, 30, 150, ACT_START, false},
        {"start ends", ACT_START, true, false, 0, -1, 0, 150, ACT_STAND, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCKousei* kousei = Spawn();
        kousei->SetAction(c.action);
        // The floor is at 400 and y grows downwards, so 200 is well clear of it. The jump attack
        // goes on only while he is in the air and the motion has not ended; either one failing
        // leads to ACT_FALL.
        if (c.inAir)
            kousei->m_pos.y = 200.0f;
        // This has to follow SetAction, which ends a running push for the damage actions.
        if (c.knock > 0)
            kousei->StartKnockbackX(3.0f, c.knock);
        if (c.section >= 0)
            kousei->m_motion->setframe(kousei->m_motion->find_loop_start(1, c.section));
        kousei->m_actionFrames = c.frames;
        kousei->m_life = c.life;
        // The end of the motion is passed in as an argument, so a case can claim it without
        // playing the pages through.
        kousei->UpdateAction(c.ended);
        EXPECT_EQ(kousei->GetAction(), c.after);
        EXPECT_EQ(kousei->m_motion->m_leave_loop, c.leaving);
        kousei->m_flags |= TSL_CHARA_KILLED;
    }
    // Lying down back with nothing moving leaves the falling section at once.
    tslCKousei* kousei = Spawn();
    kousei->SetAction(ACT_DEAD);
    kousei->m_motion->setframe(kousei->m_motion->find_loop_start(1, 0));
    kousei->m_vel = {0.0f, 0.0f};
    kousei->m_acc = {0.0f, 0.0f};
    kousei->UpdateAction(false);
    // Page 3 is the first one after section 0, which covers pages 1 and 2.
    EXPECT_EQ(kousei->FrameOrdinal(), 3);
}

TEST_F(Kousei, TakesHitsByGuardFacingAndLife)
{
    // sounds: what the hit plays ("voice" the damage voice, "@shot_hitmap" the guard's sparks);
    // flashes: hit flashes queued (the guard's sparks or the hit's).
    const struct {
        // A guarded hit costs 1 point whatever its damage: 30 takes 150 to 149, and takes life 1
        // to 0, which is a defeat even in guard. Facing follows the push: -1 leaves him facing 1,
        // 2 turns him to -1, and 0.5 gives 0. The two refused hits must leave life, action and
        // facing as they were and make no sound or flash.
        const char* name;
        int32_t action, life;
        tslHitRecord hit;
        uint32_t flags;
        bool taken;
        int32_t lifeAfter, actionAfter, facingAfter, guards;
        const char* sounds;
        size_t flashes;
    } cases[] = {
        // A guarded hit leaves the AI's state alone; every other hit taken sets it to 3.
        {"guarded", ACT_GUARD, 150, Hit(30, -1.0f), 0, true, 149, ACT_GUARD, 1, 1, "@shot_hitmap", 1},
        {"guarded at life 1", ACT_GUARD_END, 1, Hit(30, -1.0f), 0, true, 0, ACT_DEAD, 1, 1, "@shot_hitmap @nao_dead",
         1},
        {"instant kill", ACT_STAND, 150, Hit(1, -1.0f, 0x1), 0, true, 0, ACT_DEAD, 1, 0, "@nao_dead", 0},
        {"damage to the last point", ACT_STAND, 10, Hit(10, -1.0f), 0, true, 0, ACT_DEAD, 1, 0, "@nao_dead", 0},
        {"from the front", ACT_STAND, 150, Hit(10, -1.0f), 0, true, 140, ACT_STAND_DAMAGE, 1, 0, "voice", 1},
        {"without sparks", ACT_STAND, 150, Hit(10, -1.0f, 0x10000), 0, true, 140, ACT_STAND_DAMAGE, 1, 0, "", 0},
        {"turned by the hit", ACT_STAND, 150, Hit(10, 2.0f), 0, true, 140, ACT_STAND_DAMAGE, -1, 0, "voice", 1},
        {"a weak push turns to 0", ACT_STAND, 150, Hit(10, 0.5f), 0, true, 140, ACT_STAND_DAMAGE_BEHIND, 0, 0, "voice",
         1},
        {"invincible", ACT_STAND, 150, Hit(10, -1.0f), TSL_CHARA_INVINCIBLE, false, 150, ACT_STAND, 1, 0, "", 0},
        {"unblockable bit", ACT_STAND, 150, Hit(10, -1.0f, 0x8000), 0, false, 150, ACT_STAND, 1, 0, "", 0},
        {"in the air, from the front", ACT_FRONTJUMP, 150, Hit(10, -1.0f), 0, true, 140, ACT_DEAD, 1, 0, "voice", 1},
    };
    sound_test::SoundRecorder sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCKousei* kousei = Spawn();
        kousei->SetAction(c.action);
        kousei->m_life = c.life;
        kousei->m_flags |= c.flags;
        // OnDamaged takes a pointer to a record it may write to, so each case works on its own
        // copy and the table stays constant.
        tslHitRecord hit = c.hit;
        // Flashes of earlier cases can still be queued, so the count is taken before the hit and
        // only the difference is compared.
        const size_t flashes = Queued<CHitEffect>().size();
        sounds.clear();
        EXPECT_EQ(kousei->OnDamaged(&hit), c.taken);
        EXPECT_EQ(kousei->m_life, c.lifeAfter);
        EXPECT_EQ(kousei->GetAction(), c.actionAfter);
        EXPECT_EQ(kousei->m_facing, c.facingAfter);
        EXPECT_EQ(kousei->GetParam(51), static_cast<float>(c.guards));
        // The state must stay 0 both for a refused hit and for a guarded one he survives. A guard
        // that ends in defeat counts as a hit taken and gives 3.
        EXPECT_EQ(kousei->m_ai.m_state, c.taken && c.actionAfter != ACT_GUARD ? 3 : 0);
        EXPECT_EQ(human_frame_test::sounds_of(sounds), c.sounds);
        EXPECT_EQ(Queued<CHitEffect>().size() - flashes, c.flashes);
        if (c.guards && c.actionAfter != ACT_DEAD) {
            // Pushed back against the way he faces, 4 a frame for 6 frames.
            EXPECT_EQ(kousei->m_knockX.m_current, -4.0f);
            EXPECT_EQ(kousei->m_knockX.m_frames_left, 6);
        }
        // This covers the hit in the air as well, where he has 140 life left: he is thrown back
        // and up just like a defeated boss.
        if (c.actionAfter == ACT_DEAD) {
            EXPECT_EQ(kousei->m_vel.x, -4.0f);
            EXPECT_EQ(kousei->m_vel.y, -8.0f);
            EXPECT_EQ(kousei->m_acc.y, 0.5f);
        }
        kousei->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Kousei, TheThirdQuickHitKnocksDownOnTheSideTheHitPushesTo)
{
    const struct {
        // The second row has no push in its vector, so the side can only come from the hit's
        // direction.
        float vectorX, directionX;
        int32_t down;
    } cases[] = {
        {-1.0f, -1.0f, ACT_DEAD}, {0.0f, 1.0f, ACT_DOWN_FRONT}, // pushed the way he faces
    };
    for (const auto& c : cases) {
        tslCKousei* kousei = Spawn();
        kousei->SetAction(ACT_STAND);
        for (int32_t i = 0; i < 3; ++i) {
            // The counter is set by hand to 100, 120 and 140, which puts the hits 20 frames apart,
            // near enough to add up. Each costs 5, so life ends at 135.
            kousei->m_frameCounter = 100 + 20 * i;
            tslHitRecord hit = Hit(5, c.vectorX);
            hit.direction = {c.directionX, 0.0f};
            EXPECT_TRUE(kousei->OnDamaged(&hit));
            EXPECT_EQ(kousei->GetAction(), i < 2 ? kousei->GetAction() : c.down);
        }
        EXPECT_EQ(kousei->GetAction(), c.down);
        EXPECT_EQ(kousei->m_life, 135);
        EXPECT_EQ(kousei->m_vel.y, -8.0f);
        kousei->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Kousei, AKnockedDownKouseiGetsUpAfterLyingEightyFramesButTheDeadStayDown)
{
    // 10 leaves him 140 life and 150 leaves none. Both hits bring the same action, ACT_DEAD, so
    // life alone decides whether he rises.
    for (int32_t damage : {10, 150}) {
        SCOPED_TRACE(damage);
        tslCKousei* kousei = Spawn();
        // A hit in this action knocks him down at once, with no need for three quick ones.
        kousei->SetAction(ACT_FRONTJUMP);
        tslHitRecord hit = Hit(damage, -1.0f);
        ASSERT_TRUE(kousei->OnDamaged(&hit));
        ASSERT_EQ(kousei->GetAction(), ACT_DEAD);
        int32_t lying = 0;
        int32_t frames = 0;
        // The limit of 300 ends the loop for the dead boss, who does not leave ACT_DEAD, and is
        // far beyond the 82 frames the living one needs.
        while (frames < 300 && kousei->GetAction() == ACT_DEAD) {
            Frames(1);
            ++frames;
            lying += kousei->LoopSection() == 1 ? 1 : 0;
        }
        EXPECT_EQ(kousei->m_pos.y, 400.0f);
        if (damage == 10) {
            // Frames in action count from the hit: the 82nd step sees 81 of them.
            EXPECT_EQ(kousei->GetAction(), ACT_GETUP_BACK);
            EXPECT_EQ(frames, 82);
            // A loose lower bound: rising at 8 a frame against 0.5 takes 16 frames and falling
            // about as many, so well over 20 of the 81 are left for lying.
            EXPECT_GT(lying, 20);
            // The get-up motion has six pages, so six frames play it out and bring him to the
            // stand.
            Frames(6);
            EXPECT_EQ(kousei->GetAction(), ACT_STAND);
            EXPECT_EQ(kousei->m_ai.m_state, 6);
        } else {
            EXPECT_EQ(kousei->GetAction(), ACT_DEAD);
        }
        kousei->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Kousei, AttackBoxesComeOnTheirFramesOnly)
{
    tslCKousei* kousei = Spawn();
    const struct {
        int32_t action, frame;
        // Edges are relative to his own point, with negative y upwards: he stands at x 300, yet
        // the ground attack reaches from -16 to 160.
        std::vector<int32_t> box; // empty: none
    } cases[] = {
        {tslKousei_ActGroundAttack, 2, {}}, {tslKousei_ActGroundAttack, 3, {-16, -100, 160, -40}},
        {tslKousei_ActGroundAttack, 4, {}}, {tslKousei_ActJumpAttack, 2, {-16, -80, 140, 0}},
        {tslKousei_ActJumpAttack, 3, {}},   {ACT_STAND, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " frame " + std::to_string(c.frame));
        kousei->SetAction(c.action);
        // SetAction puts the motion on its start page, so the page under test has to be chosen
        // after it.
        kousei->m_motion->setframe_ordinal(c.frame);
        QRect box;
        ASSERT_EQ(kousei->GetBox(&box, TSL_BOX_ATTACK, 0) != 0, !c.box.empty());
        if (!c.box.empty()) {
            EXPECT_EQ(edges(box), c.box);
        }
        EXPECT_EQ(kousei->GetBox(&box, TSL_BOX_ATTACK, 1), 0);
    }
    kousei->m_life = 0;
    EXPECT_EQ(kousei->GetBox(nullptr, TSL_BOX_ATTACK, 0), 0);
}

TEST_F(Kousei, DamageAndBodyBoxesFollowPostureLifeAndTheKilledFlag)
{
    tslCKousei* kousei = Spawn();
    // Comes back as the bottom edge of the body box, 6, while the damage boxes still end at 0.
    kousei->m_shadowOffsetY = 6;
    QRect box;
    kousei->SetAction(ACT_STAND);
    ASSERT_NE(kousei->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -140, 16, 0}));
    kousei->SetAction(ACT_CROUCH_LOOP);
    ASSERT_NE(kousei->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -80, 16, 0}));
    ASSERT_NE(kousei->GetBox(&box, TSL_BOX_BODY, 0), 0);
    // Taken in the crouch, where the damage box has shrunk from 140 to 80 high; the body box still
    // reaches up to 144.
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-24, -144, 24, 6}));
    // A null rectangle is allowed and asks only whether there is such a box.
    EXPECT_NE(kousei->GetBox(nullptr, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(kousei->GetBox(&box, TSL_BOX_SENSOR, 0), 0);
    kousei->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_EQ(kousei->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    // Cleared again so that the next check depends on life alone. Without life he loses the damage
    // box but keeps the body box until the killed flag is set.
    kousei->m_flags &= ~TSL_CHARA_INVINCIBLE;
    kousei->m_life = 0;
    EXPECT_EQ(kousei->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_NE(kousei->GetBox(&box, TSL_BOX_BODY, 0), 0);
    kousei->m_flags |= TSL_CHARA_KILLED;
    EXPECT_EQ(kousei->GetBox(&box, TSL_BOX_BODY, 0), 0);
}

TEST_F(Kousei, HisAttacksHitForFourAndFreezeAllButThePlayableAndHumanVictims)
{
    tslCKousei* kousei = Spawn();
    const struct {
        // victimStop is the freeze the victim already has. For type 5 both sides go from 0 to 6.
        // For type 10 the victim's 9 is longer than 6 and must not be shortened, while the
        // attacker still gets his 6.
        int32_t type, victimStop, victimAfter, ownAfter;
    } cases[] = {
        {1, 0, 0, 0}, {2, 0, 0, 0}, {19, 0, 0, 0}, {38, 0, 0, 0}, {41, 0, 0, 0}, {5, 0, 6, 6}, {10, 9, 9, 6},
    };
    TestChara victim;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        victim.m_type = c.type;
        victim.m_hitStop = c.victimStop;
        // Reset because he is reused: the 6 frames from one row would otherwise still be there in
        // the next.
        kousei->m_hitStop = 0;
        kousei->SetAction(tslKousei_ActGroundAttack);
        tslHitRecord hit = Hit(9, 1.0f);
        hit.victim = &victim;
        kousei->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 4);
        EXPECT_EQ(victim.m_hitStop, c.victimAfter);
        EXPECT_EQ(kousei->m_hitStop, c.ownAfter);
    }
    // Outside his attacks the record passes through unchanged, so the 9 must still be there.
    kousei->SetAction(ACT_STAND);
    tslHitRecord hit = Hit(9, 1.0f);
    hit.victim = &victim;
    kousei->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 9);
}

TEST_F(Kousei, TheMapCharacterNeitherHitsNorIsHitButPlaysItsMotions)
{
    for (bool npc : {false, true}) {
        SCOPED_TRACE(npc);
        tslCKousei* kousei = Spawn(300.0f, npc);
        // A player-side character in reach of his attack, then one whose attack reaches him.
        auto* victim = m_world->Join(new BoxChara(1, 1));
        // With him at 300, the attack covers x 284 to 460 and the victim's box 364 to 396, so they
        // overlap and only the form can prevent the hit.
        victim->m_pos = {380.0f, 400.0f};
        victim->m_flags |= TSL_CHARA_DAMAGEABLE;
        victim->boxes[TSL_BOX_DAMAGE].push_back({-16, -140, 16, 0});
        kousei->SetAction(tslKousei_ActGroundAttack);
        // Page 3 is the only page of the ground attack with a box, so it has to be current while
        // the world looks for hits.
        kousei->m_motion->setframe_ordinal(3);
        kousei->m_motion->m_wait = 1; // held over the step
        Frames(1);
        EXPECT_EQ(victim->damaged_by.empty(), npc);
        // Taken away so that the next frame tests the other direction alone. The victim's attack
        // then covers x 260 to 380 and reaches Kousei's damage box at 284 to 316.
        victim->boxes[TSL_BOX_DAMAGE].clear();
        victim->boxes[TSL_BOX_ATTACK].push_back({-120, -140, 0, 0});
        kousei->SetAction(ACT_STAND);
        Frames(1);
        EXPECT_EQ(kousei->m_life < 150, !npc);
        // Entering the jump's second frame still sends its command.
        kousei->SetAction(ACT_FRONTJUMP);
        const size_t before = Queued<tslCEff2>().size();
        // Steps him alone, without the world. The step goes from page 0 to page 1, whose callonce0
        // in kDoc names JumpEffect, and so exactly one more effect is queued.
        kousei->Step();
        EXPECT_EQ(Queued<tslCEff2>().size(), before + 1);
        victim->m_flags |= TSL_CHARA_KILLED;
        kousei->m_flags |= TSL_CHARA_KILLED;
        // Runs a frame with both flagged as killed, so that neither takes part when the next form
        // is tried on the same spot.
        Frames(1);
    }
}

// What a hit leaves behind, and that the defeat calls "@nao_dead".
TEST_F(Kousei, HitsAndTheDefeatMakeTheirSoundsAndEffects)
{
    // The rows are shared with other tests; what is his own goes in as arguments: his full life,
    // the sound of his defeat and his guard action.
    for (const auto& c : human_frame_test::guarding_hit_rows(150, "@nao_dead", ACT_GUARD_END)) {
        SCOPED_TRACE(c.name);
        tslCKousei* kousei = Spawn();
        kousei->SetAction(c.action);
        kousei->m_life = c.life;
        kousei->m_flags |= c.flags;
        tslHitRecord hit = c.hit;
        // The call is wrapped in a lambda so that the helper can compare what exists before and
        // after it. The hit is captured by reference, so OnDamaged works on this case's copy.
        EXPECT_EQ(AftermathOf(hit.hitPoint, [&] { kousei->OnDamaged(&hit); }), c.after);
        kousei->m_flags |= TSL_CHARA_KILLED;
    }
}

} // namespace
