#include "game/boss/matsurika/matsurika.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/human_frame_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/player/action_codes.h"
#include "game/player/ribbon.h"
#include "game/stage/fade_screen.h"
#include "game/stage/map_objects.h"
#include "tools/datakit/anim_writer.h"

using human_frame_test::Hit;
using human_frame_test::HumanBossTest;

namespace {

// A frame per page of the fixture animations (six pages, loop sections in pages 1-2 and page 4);
// keys only where a test needs them. The knock-down floats through section 0 until it touches
// the ground and lies in section 1; the flight floats; getting up is invulnerable at first.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="matsurika">
  <action name="BASE"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="EVENT"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="SHOT"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="FLY"><frame floating="1"/><frame floating="1"/><frame floating="1"/><frame floating="1"/>
    <frame floating="1"/><frame floating="1"/></action>
  <action name="DAMAGE1"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE3"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE2"><frame floating="1"/><frame floating="1" call0="ExitLoopIfTouchGround"/>
    <frame floating="1" call0="ExitLoopIfTouchGround"/><frame vec="0,0" acc="0,0"/><frame/><frame/></action>
  <action name="WAKE"><frame muteki="1"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="CROUCH"><frame/><frame/><frame/><frame/><frame/><frame/></action>
</chara>
)";

// A hit whose vector and direction add up to nothing.
tslHitRecord Cancelling(int32_t a_damage)
{
    tslHitRecord hit = Hit(a_damage, -1.0f);
    hit.direction = {1.0f, 0.0f};
    return hit;
}

std::vector<int32_t> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

class Matsurika : public HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        // As in the sample: the hurt motions, the cast and getting up play through; the crouch
        // and the flight hold section 0 only; the rest have both sections.
        std::map<int32_t, std::vector<size_t>> loops;
        for (int32_t id : {163, 165, 168, 169})
            loops[id] = {};
        for (int32_t id : {162, 167})
            loops[id] = {1, 2};
        SetUpWorld({core_test::loose("matsuri.xmlbin", kDoc)}, 3, loops);
    }
    // A boss at (x, 400) with the AI off, facing right, open to hits (the AI record starts her
    // invincible).
    tslCMatsurika* Spawn(float a_x = 300.0f)
    {
        auto* boss = static_cast<tslCMatsurika*>(tslMatsurika_Create());
        m_world->Join(boss);
        boss->m_pos = {a_x, 400.0f};
        boss->ResetGroundContact();
        boss->SetDirection(1);
        boss->m_ai.m_invincible = false;
        return boss;
    }
};

// Matsurika is drawn in full white with no added colour whatever colour the draw before her left
// set.
TEST_F(Matsurika, IsDrawnInWhiteWhateverColourThePreviousDrawLeft)
{
    std::vector<uint32_t> pictures[2];
    const uint32_t left[2][2] = {{0xFFFFFFFFu, 0}, {0x40FF2000u, 0x00406080u}};
    for (int i = 0; i < 2; ++i) {
        tslCMatsurika* boss = Spawn(320.0f);
        pictures[i] = PictureAfterColour(boss, left[i][0], left[i][1]);
        boss->Kill();
        m_world->Step();
    }
    EXPECT_GT(DrawnPixels(pictures[0]), 100u) << "she is drawn";
    EXPECT_TRUE(pictures[1] == pictures[0]);
}

TEST_F(Matsurika, IsCreatedTalkingWithTheAiOff)
{
    auto* made = static_cast<tslCMatsurika*>(tslMatsurika_Create());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_type, 46);
    EXPECT_EQ(made->m_collGroup, 2);
    EXPECT_EQ(made->m_updateGroup, 1);
    EXPECT_EQ(made->m_drawLayer, 14);
    EXPECT_EQ(made->m_flags & 0x4C00216u, 0x4C00216u);
    EXPECT_EQ(made->m_facing, -1);
    EXPECT_EQ(made->m_life, 2000);
    EXPECT_EQ(made->m_maxLife, 2000);
    EXPECT_EQ(made->GetParam(14), 50000.0f);
    EXPECT_EQ(made->GetParam(10), 1.0f);
    EXPECT_EQ(made->GetAction(), ACT_TALK);
    EXPECT_EQ(made->m_pose.m_current, 3);
    EXPECT_EQ(made->m_upper.m_current, 0);
    EXPECT_NE(made->m_ribbon, nullptr);
    EXPECT_NE(made->m_watchers.find(1), made->m_watchers.end());
    // Pushing against a wall counts as stuck from the second blocked frame.
    EXPECT_EQ(BlockedUpdatesUntilStuck(made), 2);
    // The AI record holds her invincible until her fight opens.
    EXPECT_EQ(made->GetParam(11), 1.0f);
    // Standing and crouching are not the rest and crouch the other bosses report, and the guard
    // count is only read.
    made->SetAction(ACT_STAND);
    EXPECT_EQ(made->GetParam(15), 0.0f);
    made->SetAction(ACT_CROUCH_LOOP);
    EXPECT_EQ(made->GetParam(19), 0.0f);
    made->SetParam(51, 4.0f);
    EXPECT_EQ(made->GetParam(51), 0.0f);
    made->release();

    bool elsewhere = false;
    tslCChara* placed = tslEnemy_CreateByName("MATSU_BOSS", 500.0f, 300.0f, 1, 0, 0, 4, &elsewhere);
    ASSERT_NE(dynamic_cast<tslCMatsurika*>(placed), nullptr);
    EXPECT_EQ(placed->m_collGroup, 2);
    EXPECT_EQ(placed->m_kind, 4);
    EXPECT_EQ(placed->m_facing, 1);
    EXPECT_EQ(placed->m_pos.y, 400.0f);
    placed->release();
}

TEST_F(Matsurika, EachActionPlaysItsMotionFromItsStartFrame)
{
    // Fixture loop section 0 is pages 1-2, section 1 page 4.
    const struct {
        int32_t code, before; // before: the action set first, played into its loop
        int32_t action;
        const char* motion;
        int32_t edge, ordinal;
        bool wrap, backwards, stops, keepsKnockback;
    } rows[] = {
        // Her own codes are given as the numbers a stage script sends.
        {ACT_STAND, 0, ACT_STAND, "BASE", 161, 0, true, false, false, false},
        {ACT_START, 0, ACT_STAND, "BASE", 161, 0, true, false, false, false},
        {ACT_TALK_END, 0, ACT_STAND, "BASE", 161, 0, true, false, false, false},
        {0x800001, 0, tslMatsurika_ActHover, "BASE", 161, 0, true, false, false, false},
        {0x800001, ACT_STAND, tslMatsurika_ActHover, "BASE", 161, 1, true, false, false,
         false}, // plays on
        {0x800010, 0, 0x800010, "BASE", 161, 0, true, false, false, false},
        {ACT_GETUP_BACK, 0, ACT_GETUP_BACK, "WAKE", 169, 0, false, false, true, false},
        {0x45C, 0, tslMatsurika_ActLying, "DAMAGE2", 164, 4, false, false, false, true},
        {ACT_TALK, 0, ACT_TALK, "EVENT", 166, 0, false, false, true, false},
        {ACT_TALK, ACT_TALK, ACT_TALK, "EVENT", 166, 0, false, false, true, false}, // restarted
        {ACT_TALK_LOOP, 0, ACT_TALK_LOOP, "EVENT", 166, 0, false, false, true, false},
        {ACT_TALK_TURN, ACT_TALK, ACT_TALK_TURN, "EVENT", 166, 3, false, false, true, true},
        {0x1046, 0, tslMatsurika_ActCast, "SHOT", 168, 0, false, false, false, false},
        {0x1059, 0, tslMatsurika_ActFly, "FLY", 167, 0, false, false, false, false},
        {0x105A, 0, tslMatsurika_ActFlyTurn, "FLY", 167, 3, false, false, false, false},
        {ACT_STAND_DAMAGE, 0, ACT_STAND_DAMAGE, "DAMAGE1", 163, 0, false, false, false, true},
        {ACT_STAND_DAMAGE_BEHIND, 0, ACT_STAND_DAMAGE_BEHIND, "DAMAGE3", 165, 0, false, false, false, true},
        {ACT_DEAD, 0, ACT_DEAD, "DAMAGE2", 164, 0, false, false, false, true},
        {ACT_DEAD, ACT_DEAD, ACT_DEAD, "DAMAGE2", 164, 0, false, false, false, true}, // restarted
        {0x8045B, 0, tslMatsurika_ActKnockdown, "DAMAGE2", 164, 0, false, false, false, true},
        {ACT_CROUCH, 0, ACT_CROUCH, "CROUCH", 162, 0, false, false, false, false},
        {ACT_CROUCH, ACT_CROUCH_LOOP, ACT_CROUCH, "CROUCH", 162, 0, false, false, false, false},
        {ACT_CROUCH_LOOP, 0, ACT_CROUCH_LOOP, "CROUCH", 162, 1, false, false, false, false},
        // Backwards from the end of section 0 out of it: the crouch played back up.
        {ACT_CROUCH_END, 0, ACT_CROUCH_END, "CROUCH", 162, 0, false, true, false, false},
        {ACT_CROUCH_END, ACT_CROUCH_LOOP, ACT_CROUCH_END, "CROUCH", 162, 0, false, true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.code) + " after " + std::to_string(r.before));
        tslCMatsurika* boss = Spawn();
        if (r.before) {
            boss->SetAction(r.before);
            for (int32_t i = 0; i < 3; ++i)
                boss->m_motion->step();
        }
        boss->m_vel = {2.0f, 2.0f};
        boss->StartKnockbackX(3.0f, 10);
        boss->SetAction(r.code);
        EXPECT_EQ(boss->GetAction(), r.action);
        EXPECT_STREQ(boss->m_action ? boss->m_action->getattr("name") : "(none)", r.motion);
        EXPECT_EQ(boss->m_motion->m_edge, tslEdgeRes_Get(r.edge));
        EXPECT_EQ(boss->FrameOrdinal(), r.ordinal);
        EXPECT_EQ(boss->m_motion->m_wrap, r.wrap);
        EXPECT_EQ(boss->m_motion->m_step, r.backwards ? -1 : 1);
        EXPECT_EQ(boss->m_vel.x == 0.0f, r.stops);
        EXPECT_EQ(boss->IsKnockedBack(), r.keepsKnockback);
        EXPECT_EQ(boss->m_actionFrames, 0);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Matsurika, StandingAgainChangesNothing)
{
    tslCMatsurika* boss = Spawn();
    boss->SetAction(ACT_STAND);
    boss->m_motion->step();
    boss->m_motion->step();
    boss->m_actionFrames = 9;
    for (int32_t code : {ACT_STAND, ACT_START, ACT_TALK_END}) {
        boss->SetAction(code);
        EXPECT_EQ(boss->FrameOrdinal(), 2);
        EXPECT_EQ(boss->m_actionFrames, 9);
    }
}

// Her own step reruns the transitions after every change of action, up to the frame events'
// bound: one change short of it settles without a report; one more is stopped there with one.
TEST_F(Matsurika, TwoActionsThatKeepReplacingEachOtherStopAtTheBoundWithAReport)
{
    class Flipping : public tslCMatsurika {
    public:
        void UpdateAction(bool) override
        {
            ++calls;
            if (flips > 0) {
                --flips;
                m_actionCode = m_actionCode == ACT_STAND ? ACT_CROUCH : ACT_STAND;
            }
        }
        int32_t calls = 0;
        int32_t flips = 0;
    };
    for (const int32_t flips : {tslChara_MaxFrameEventRuns, tslChara_MaxFrameEventRuns + 1}) {
        SCOPED_TRACE(flips);
        auto* boss = m_world->Join(new Flipping);
        boss->m_pos = {300.0f, 400.0f};
        boss->ResetGroundContact();
        boss->m_flags |= tslHumanBoss_AiOff;
        boss->flips = flips;
        core_test::ReportWatch reports;
        boss->Step();
        EXPECT_EQ(boss->calls, 1 + tslChara_MaxFrameEventRuns);
        EXPECT_EQ(reports.count(), flips > tslChara_MaxFrameEventRuns ? 1 : 0);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Matsurika, EndsOfMotionsLeadOnAsTheActionSays)
{
    const struct {
        const char* name;
        int32_t action;
        bool ended;
        int32_t section, frames; // section: the loop section the frame is put in, -1 none
        int32_t after, facing, state;
        float x;
    } cases[] = {
        {"flight turn ends: about", tslMatsurika_ActFlyTurn, true, -1, 0, tslMatsurika_ActHover, -1, 0, 300.0f},
        {"flight turn playing", tslMatsurika_ActFlyTurn, false, -1, 0, tslMatsurika_ActFlyTurn, 1, 0, 300.0f},
        {"talk turn reaches section 1", ACT_TALK_TURN, false, 1, 0, ACT_TALK, -1, 0, 304.0f},
        {"talk turn before section 1", ACT_TALK_TURN, false, 0, 0, ACT_TALK_TURN, 1, 0, 300.0f},
        {"lying 40 frames", tslMatsurika_ActLying, false, 1, 40, ACT_GETUP_BACK, 1, 0, 300.0f},
        {"lying 39 frames", tslMatsurika_ActLying, false, 1, 39, tslMatsurika_ActLying, 1, 0, 300.0f},
        {"up: crouching, state 33", ACT_GETUP_BACK, true, -1, 0, ACT_CROUCH_LOOP, 1, 33, 300.0f},
        {"flight ends: hovering", tslMatsurika_ActFly, true, -1, 0, tslMatsurika_ActHover, 1, 0, 300.0f},
        {"hurt 20 frames", ACT_STAND_DAMAGE, false, -1, 20, tslMatsurika_ActHover, 1, 0, 300.0f},
        {"hurt 19 frames", ACT_STAND_DAMAGE_BEHIND, false, -1, 19, ACT_STAND_DAMAGE_BEHIND, 1, 0, 300.0f},
        {"hurt behind 20 frames", ACT_STAND_DAMAGE_BEHIND, false, -1, 20, tslMatsurika_ActHover, 1, 0, 300.0f},
        {"knocked down lands", tslMatsurika_ActKnockdown, false, 1, 0, tslMatsurika_ActLying, 1, 0, 300.0f},
        {"knocked down in the air", tslMatsurika_ActKnockdown, false, 0, 0, tslMatsurika_ActKnockdown, 1, 0, 300.0f},
        {"talk ends", ACT_TALK, true, -1, 0, ACT_STAND, 1, 0, 300.0f},
        {"cast ends", tslMatsurika_ActCast, true, -1, 0, ACT_STAND, 1, 0, 300.0f},
        {"cast playing", tslMatsurika_ActCast, false, -1, 0, tslMatsurika_ActCast, 1, 0, 300.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCMatsurika* boss = Spawn();
        boss->SetAction(c.action);
        if (c.section >= 0)
            boss->m_motion->setframe(boss->m_motion->find_loop_start(1, c.section));
        boss->m_actionFrames = c.frames;
        boss->UpdateAction(c.ended);
        EXPECT_EQ(boss->GetAction(), c.after);
        EXPECT_EQ(boss->m_facing, c.facing);
        EXPECT_EQ(boss->m_ai.m_state, c.state);
        EXPECT_EQ(boss->m_pos.x, c.x);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Matsurika, PoseCommandsStepTheArmThroughEveryLayerAndLeaveTheAction)
{
    tslCMatsurika* boss = Spawn();
    boss->SetAction(tslMatsurika_ActHover);
    const struct {
        int32_t command;
        std::vector<int32_t> poses, uppers; // the distinct values passed, in order
    } commands[] = {
        // Given as the numbers an action command carries (a stage script's too).
        {0x800003, {3, 2, 1, 0}, {0, 1}}, // attack
        {0x800002, {0, 1, 2, 3}, {1, 0}}, // rest
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        boss->SetAction(c.command);
        EXPECT_EQ(boss->GetAction(), tslMatsurika_ActHover);
        std::vector<int32_t> poses{boss->m_pose.m_current};
        std::vector<int32_t> uppers{boss->m_upper.m_current};
        for (int32_t i = 0; i < 30; ++i) {
            Frames(1);
            if (boss->m_pose.m_current != poses.back())
                poses.push_back(boss->m_pose.m_current);
            if (boss->m_upper.m_current != uppers.back())
                uppers.push_back(boss->m_upper.m_current);
        }
        EXPECT_EQ(poses, c.poses);
        EXPECT_EQ(uppers, c.uppers);
        EXPECT_EQ(boss->m_pose.m_frames_left, -1);
    }
}

TEST_F(Matsurika, TheHandExistsOnlyWhileHoveringOrFlying)
{
    const struct {
        int32_t action, pose, facing, ordinal;
        bool exists;
        float x, y; // local, before the hover offset (2, 3)
    } rows[] = {
        {tslMatsurika_ActHover, 0, 1, 0, true, 120.0f, -200.0f},
        {tslMatsurika_ActHover, 1, 1, 0, true, 120.0f, -180.0f},
        {tslMatsurika_ActHover, 2, -1, 0, true, -120.0f, -40.0f},
        {tslMatsurika_ActHover, 3, -1, 0, true, -120.0f, -10.0f},
        {tslMatsurika_ActFly, 3, 1, 0, true, 25.0f, 10.0f},
        {tslMatsurika_ActFly, 3, -1, 0, true, -25.0f, 10.0f},
        {tslMatsurika_ActFlyTurn, 3, 1, 3, true, -30.0f, -20.0f},
        {tslMatsurika_ActFlyTurn, 3, 1, 4, true, -70.0f, -20.0f},
        {tslMatsurika_ActFlyTurn, 3, -1, 5, true, 120.0f, -25.0f},
        {tslMatsurika_ActFlyTurn, 3, 1, 1, true, 0.0f, 0.0f},
        {ACT_STAND, 3, 1, 0, false, 0.0f, 0.0f},
        {tslMatsurika_ActCast, 0, 1, 0, false, 0.0f, 0.0f},
        {ACT_STAND_DAMAGE, 0, 1, 0, false, 0.0f, 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.action) + " pose " + std::to_string(r.pose) + " frame "
                     + std::to_string(r.ordinal));
        tslCMatsurika* boss = Spawn();
        boss->SetDirection(r.facing);
        boss->SetAction(r.action);
        boss->m_pose.m_current = r.pose;
        boss->m_motion->setframe_ordinal(r.ordinal);
        boss->m_hoverX = 2.0f;
        boss->m_hoverY = 3.0f;
        QVec2 hand{-1.0f, -1.0f};
        EXPECT_EQ(boss->GetPoint(&hand, tslMatsurika_PointHand, TSL_SPACE_WORLD), r.exists);
        if (r.exists) {
            EXPECT_EQ(hand.x, 300.0f + 2.0f + r.x);
            EXPECT_EQ(hand.y, 400.0f + 3.0f + r.y);
        }
        QVec2 centre{};
        ASSERT_TRUE(boss->GetPoint(&centre, 3, TSL_SPACE_WORLD));
        EXPECT_EQ(centre.y, 320.0f);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Matsurika, TheRibbonHangsFromTheHandAndKeepsItsHeadWithoutOne)
{
    tslCMatsurika* boss = Spawn();
    ASSERT_NE(boss->m_ribbon, nullptr);
    boss->SetAction(tslMatsurika_ActHover);
    Frames(1);
    QVec2 hand{};
    ASSERT_TRUE(boss->GetPoint(&hand, tslMatsurika_PointHand, TSL_SPACE_WORLD));
    const tslCRibbon2::Point head = boss->m_ribbon->m_points[0];
    EXPECT_FALSE(boss->m_ribbon->m_unplaced);
    EXPECT_EQ(head.x, hand.x);
    EXPECT_EQ(head.y, hand.y);
    // Hanging back from her facing, and streaming forward in her wind (AI state 17).
    EXPECT_LT(boss->m_ribbon->m_driftX, 0.0f);
    boss->m_ai.m_state = 17;
    Frames(1);
    EXPECT_GT(boss->m_ribbon->m_driftX, 0.0f);

    boss->SetAction(tslMatsurika_ActCast);
    boss->m_ai.m_state = 0;
    const float drift = boss->m_ribbon->m_driftX;
    const tslCRibbon2::Point kept = boss->m_ribbon->m_points[0];
    boss->m_pos.x += 50.0f;
    Frames(3);
    EXPECT_EQ(boss->m_ribbon->m_driftX, drift);
    EXPECT_EQ(boss->m_ribbon->m_points[0].x, kept.x);
    EXPECT_EQ(boss->m_ribbon->m_points[0].y, kept.y);
}

TEST_F(Matsurika, BehindTheBarrierHitsOnlyCountAndTheFifteenthBreaksIt)
{
    tslCMatsurika* boss = Spawn();
    boss->SetAction(tslMatsurika_ActHover);
    int32_t life = 2000;
    // Fourteen hits spread over 180 frames, then one more a frame too late: a new window.
    for (int32_t i = 0; i < 15; ++i) {
        boss->m_frameCounter = 1000 + (i < 14 ? 13 * i : 1181);
        tslHitRecord hit = Hit(7, -1.0f);
        ASSERT_TRUE(boss->OnDamaged(&hit));
        life -= 7;
        EXPECT_EQ(boss->m_life, life);
        EXPECT_EQ(boss->GetAction(), tslMatsurika_ActHover);
        EXPECT_FALSE(boss->IsKnockedBack());
        EXPECT_EQ(boss->m_ai.m_phase, 0);
    }
    EXPECT_EQ(boss->m_shieldWindow.hits, 1);
    // Fourteen more within 180 frames of that one: the fifteenth breaks the barrier.
    for (int32_t i = 0; i < 14; ++i) {
        boss->m_frameCounter = 2181 + 12 * i;
        tslHitRecord hit = Hit(7, -1.0f);
        ASSERT_TRUE(boss->OnDamaged(&hit));
        EXPECT_EQ(boss->m_ai.m_phase, i == 13 ? 1 : 0);
    }
    EXPECT_EQ(boss->GetAction(), tslMatsurika_ActHover);
    EXPECT_EQ(boss->m_damageTimer, 0);
}

TEST_F(Matsurika, ExposedHitsTakeTurnsAndTheThirdKnocksHerDownUntilSheCrouches)
{
    tslCMatsurika* boss = Spawn();
    boss->SetAction(tslMatsurika_ActHover);
    boss->m_ai.m_phase = 1;
    // The first ordinary hit picks the motion by where it comes from; from then on they alternate
    // whatever the side.
    const struct {
        int32_t frame;
        float vx;
        int32_t action;
    } hits[] = {
        {100, 1.0f, ACT_STAND_DAMAGE_BEHIND},  {120, 1.0f, ACT_STAND_DAMAGE},
        {341, -1.0f, ACT_STAND_DAMAGE_BEHIND}, {361, 1.0f, ACT_STAND_DAMAGE},
        {600, -1.0f, ACT_STAND_DAMAGE_BEHIND},
    };
    for (const auto& h : hits) {
        SCOPED_TRACE(h.frame);
        boss->m_frameCounter = h.frame;
        boss->m_ai.m_invincible = false;
        boss->m_ai.m_phase = 1;
        boss->SetAction(tslMatsurika_ActHover);
        tslHitRecord hit = Hit(5, h.vx);
        ASSERT_TRUE(boss->OnDamaged(&hit));
        EXPECT_EQ(boss->GetAction(), h.action);
        EXPECT_EQ(boss->m_damageTimer, 20);
    }
    // A fresh boss hit from her front first.
    tslCMatsurika* other = Spawn(600.0f);
    other->m_ai.m_phase = 1;
    tslHitRecord front = Hit(5, -1.0f);
    other->OnDamaged(&front);
    EXPECT_EQ(other->GetAction(), ACT_STAND_DAMAGE);
    EXPECT_EQ(other->m_damageSide, 1);
    other->m_flags |= TSL_CHARA_KILLED;

    // Third hit within 240 frames of the window's first (600): knocked down.
    for (int32_t frame : {640, 839}) {
        boss->m_frameCounter = frame;
        boss->m_ai.m_invincible = false;
        boss->m_ai.m_phase = 1;
        tslHitRecord hit = Hit(5, -1.0f);
        ASSERT_TRUE(boss->OnDamaged(&hit));
    }
    ASSERT_EQ(boss->GetAction(), tslMatsurika_ActKnockdown);
    EXPECT_EQ(boss->m_vel.x, -4.0f);
    EXPECT_EQ(boss->m_vel.y, -8.0f);
    EXPECT_EQ(boss->m_acc.y, 0.5f);
    EXPECT_FALSE(boss->IsKnockedBack());

    // Down through the air, lying 40 frames, getting up, then crouching with the AI in state 33.
    std::vector<int32_t> actions{boss->GetAction()};
    int32_t lying = 0;
    for (int32_t i = 0; i < 200 && boss->GetAction() != ACT_CROUCH_LOOP; ++i) {
        Frames(1);
        if (boss->GetAction() != actions.back())
            actions.push_back(boss->GetAction());
        lying += boss->GetAction() == tslMatsurika_ActLying ? 1 : 0;
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{tslMatsurika_ActKnockdown, tslMatsurika_ActLying, ACT_GETUP_BACK,
                                             ACT_CROUCH_LOOP}));
    EXPECT_EQ(lying, 40);
    EXPECT_EQ(boss->m_pos.y, 400.0f);
    EXPECT_EQ(boss->m_ai.m_state, 33);
    EXPECT_FALSE(boss->m_ai.m_hold);
}

TEST_F(Matsurika, DamageKillsOnlyWhenItReachesTheLife)
{
    const struct {
        const char* name;
        int32_t life;
        tslHitRecord hit;
        bool invincible;
        bool taken;
        int32_t lifeAfter, actionAfter;
        float vx; // the launch of a death
    } cases[] = {
        {"one short", 11, Hit(10, -1.0f), false, true, 1, tslMatsurika_ActHover, 0.0f},
        {"exactly", 10, Hit(10, -1.0f), false, true, 0, ACT_DEAD, -4.0f},
        {"more", 3, Hit(10, 1.0f), false, true, 0, ACT_DEAD, 4.0f},
        {"vector and direction cancel", 3, Cancelling(10), false, true, 0, ACT_DEAD, 0.0f},
        {"instant kill", 2000, Hit(1, -1.0f, 0x1), false, true, 0, ACT_DEAD, -4.0f},
        {"invincible: spent, no harm", 10, Hit(10, -1.0f), true, true, 10, tslMatsurika_ActHover, 0.0f},
        {"refused", 10, Hit(10, -1.0f, 0x8000), false, false, 10, tslMatsurika_ActHover, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCMatsurika* boss = Spawn();
        boss->SetAction(tslMatsurika_ActHover);
        boss->m_life = c.life;
        boss->m_ai.m_invincible = c.invincible;
        tslHitRecord hit = c.hit;
        EXPECT_EQ(boss->OnDamaged(&hit), c.taken);
        EXPECT_EQ(boss->m_life, c.lifeAfter);
        EXPECT_EQ(boss->GetAction(), c.actionAfter);
        if (c.actionAfter == ACT_DEAD) {
            EXPECT_EQ(boss->m_vel.x, c.vx);
            EXPECT_EQ(boss->m_vel.y, -8.0f);
            EXPECT_EQ(boss->m_acc.y, 0.5f);
            // No AI run after death: the driver stops at life 0.
            boss->m_flags &= ~tslHumanBoss_AiOff;
            boss->m_ai.m_state = 99;
            Frames(1);
            EXPECT_EQ(boss->m_ai.m_state, 99);
        }
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Matsurika, BoxesAndTheTouchOfHerBody)
{
    const struct {
        const char* name;
        int32_t life, aiState;
        bool invincible, killed;
        bool damage;
        int32_t attribute;
    } cases[] = {
        {"open", 100, 3, false, false, true, 2},   {"invincible", 100, 3, true, false, false, 2},
        {"no life", 0, 3, false, false, false, 2}, {"in flight", 100, 19, false, false, true, 0x400},
        {"killed", 100, 3, false, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCMatsurika* boss = Spawn();
        boss->m_shadowOffsetY = 6;
        boss->m_life = c.life;
        boss->m_ai.m_state = c.aiState;
        boss->m_ai.m_invincible = c.invincible;
        if (c.killed)
            boss->m_flags |= TSL_CHARA_KILLED;
        QRect box;
        EXPECT_EQ(boss->GetBox(&box, TSL_BOX_DAMAGE, 0), c.damage ? 1 : 0);
        if (c.damage) {
            EXPECT_EQ(edges(box), (std::vector<int32_t>{-30, -150, 30, 0}));
        }
        EXPECT_EQ(boss->GetBox(&box, TSL_BOX_ATTACK, 0), c.killed ? 0 : 1);
        if (!c.killed) {
            EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -114, 16, 6}));
        }
        EXPECT_EQ(boss->GetBox(&box, TSL_BOX_BODY, 0), c.killed ? 0 : 1);
        if (!c.killed) {
            EXPECT_EQ(edges(box), (std::vector<int32_t>{-24, -144, 24, 6}));
        }
        EXPECT_EQ(boss->GetBox(&box, TSL_BOX_BODY, 1), 0);
        tslHitRecord hit = Hit(1, 1.0f, 0x10);
        boss->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 10);
        EXPECT_EQ(hit.attributes, 0x10 | c.attribute);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Matsurika, HoversInAFigureOfEightThatSettlesOnTheGround)
{
    tslCMatsurika* boss = Spawn();
    boss->m_pos.y = 200.0f;
    boss->SetAction(tslMatsurika_ActHover);
    boss->m_frameCounter = 40;
    Frames(1);
    EXPECT_FLOAT_EQ(boss->m_hoverX, 6.0f * std::sin(0.8f));
    EXPECT_FLOAT_EQ(boss->m_hoverY, 6.0f * std::sin(1.6f));
    EXPECT_EQ(boss->m_pos.y, 200.0f); // hovering: no fall, no snap
    EXPECT_EQ(boss->GetParam(17), 1.0f);
    const float x = boss->m_hoverX;
    boss->SetAction(ACT_STAND);
    Frames(2);
    EXPECT_FLOAT_EQ(boss->m_hoverX, x * 0.81f);
    EXPECT_EQ(boss->m_pos.y, 200.0f); // she never falls
    EXPECT_EQ(boss->GetAction(), ACT_STAND);
}

TEST_F(Matsurika, WithTheAiOnSheRisesBehindHerBarrierAndDarkensOnlyWhileAlive)
{
    tslCMatsurika* boss = Spawn();
    boss->m_flags &= ~tslHumanBoss_AiOff;
    g_secondBlackAlpha = 0;
    Frames(61);
    // The opening: invincible, the barrier raised at its 30th frame, hovering from its 60th.
    EXPECT_EQ(boss->m_ai.m_state, 2);
    EXPECT_NE(boss->m_ai.m_barrier, nullptr);
    EXPECT_EQ(boss->GetAction(), tslMatsurika_ActHover);
    EXPECT_EQ(boss->GetParam(11), 1.0f);
    EXPECT_LT(boss->m_pos.y, 400.0f);
    EXPECT_EQ(boss->m_ai.m_chara, nullptr); // bound only while the machine runs
    QRect box;
    EXPECT_EQ(boss->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);

    // The darkening steps with the driver, and not once she has no life left.
    boss->m_ai.m_darkening.start(80, 8);
    Frames(1);
    EXPECT_EQ(g_secondBlackAlpha, 10);
    boss->m_life = 0;
    Frames(1);
    EXPECT_EQ(g_secondBlackAlpha, 10);
    g_secondBlackAlpha = 0;
}

// What a hit leaves behind: behind the barrier "@shot_hitmap", exposed one of the player's damage
// voices; either way a hit flash and a damage effect at the hit point, unless the hit is marked
// 0x10000. The defeat only calls "@boss_dead"; a refused hit or one on her while invincible leaves
// nothing.
TEST_F(Matsurika, HitsAndTheDefeatMakeTheirSoundsAndEffects)
{
    const struct {
        const char* name;
        int32_t phase; // 0 behind the barrier, 1 exposed
        int32_t life;
        int32_t attributes;
        bool invincible;
        const char* sound; // the one sound called, by the start of its name; none when empty
        size_t effects;    // hit flashes and damage effects at the hit point, of each
        int32_t lifeAfter;
    } cases[] = {
        {"behind the barrier", 0, 100, 0, false, "@shot_hitmap", 1, 90},
        {"exposed", 1, 100, 0, false, "@nao_damage", 1, 90},
        {"quiet behind the barrier", 0, 100, 0x10000, false, "", 0, 90},
        {"quiet exposed", 1, 100, 0x10000, false, "", 0, 90},
        {"defeat", 1, 10, 0, false, "@boss_dead", 0, 0},
        {"quiet defeat behind the barrier", 0, 10, 0x10000, false, "@boss_dead", 0, 0},
        {"invincible", 1, 100, 0, true, "", 0, 100},
        {"refused", 1, 100, 0x8000, false, "", 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCMatsurika* boss = Spawn();
        boss->SetAction(tslMatsurika_ActHover);
        boss->m_ai.m_phase = c.phase;
        boss->m_ai.m_invincible = c.invincible;
        boss->m_life = c.life;
        const size_t flashes = Queued<CHitEffect>().size();
        const size_t damages = Queued<tslCDamageEffect>().size();
        sound_test::SoundRecorder played;
        tslHitRecord hit = Hit(10, -1.0f, c.attributes);
        hit.hitPoint = {310.75f, 335.5f};
        boss->OnDamaged(&hit);
        const std::vector<sound_test::PlayedSound> sounds = played.take();
        if (*c.sound) {
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0].kind, 1);
            EXPECT_EQ(sounds[0].name.rfind(c.sound, 0), 0u) << sounds[0].name;
        } else {
            EXPECT_TRUE(sounds.empty());
        }
        const std::vector<CHitEffect*> flash = Queued<CHitEffect>();
        const std::vector<tslCDamageEffect*> damage = Queued<tslCDamageEffect>();
        ASSERT_EQ(flash.size() - flashes, c.effects);
        ASSERT_EQ(damage.size() - damages, c.effects);
        if (c.effects) {
            EXPECT_EQ(flash.back()->m_pos.x, 310.75f);
            EXPECT_EQ(flash.back()->m_pos.y, 335.5f);
            EXPECT_EQ(damage.back()->m_pos.x, 310.75f);
            EXPECT_EQ(damage.back()->m_pos.y, 335.5f);
        }
        EXPECT_EQ(boss->m_life, c.lifeAfter);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

// Seven layers a page, layer k filling only the k-th four-pixel band across a 28 x 8 page in a
// colour of its own, so that a frame shows which layers were drawn and in which order across.
constexpr int32_t kBands = 7;

uint32_t band_colour(int32_t a_k)
{
    return 0xFF000000u | static_cast<uint32_t>(0x20 + 0x20 * a_k) << 16 | 0x00C000u
           | static_cast<uint32_t>(0xF0 - 0x20 * a_k);
}

datakit::EdgeRawDoc banded_pages()
{
    datakit::EdgeRawDoc doc = human_frame_test::motion_pages(0);
    for (int32_t k = 0; k < kBands; ++k)
        doc.palettes[0][static_cast<size_t>(k + 1)] = band_colour(k) & 0xFFFFFFu;
    for (datakit::EdgeRawPage& page : doc.pages) {
        page.width = 4 * kBands;
        page.height = 8;
        const datakit::EdgeRawLayer model = page.layers[0];
        page.layers.clear();
        for (int32_t k = 0; k < kBands; ++k) {
            datakit::EdgeRawLayer layer = model;
            layer.name = "band" + std::to_string(k);
            layer.pixels.assign(size_t{page.width} * page.height, 0);
            for (uint32_t y = 0; y < page.height; ++y)
                for (int32_t x = 4 * k; x < 4 * k + 4; ++x)
                    layer.pixels[y * page.width + static_cast<uint32_t>(x)] = static_cast<uint8_t>(k + 1);
            page.layers.push_back(layer);
        }
    }
    return doc;
}

class MatsurikaDrawing : public HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        // The idle motion, the talk and the first hurt motion in bands.
        std::vector<datakit::DataTreeFile> files{core_test::loose("matsuri.xmlbin", kDoc)};
        for (int32_t id : {161, 166, 163})
            files.push_back({std::string(tslEdgeRes_FileName(id)) + "ex", datakit::edge2_file(banded_pages()), false});
        SetUpWorld(files);
        qvideo_set_screen(640, 480);
    }
    static constexpr QVec2 kDrawnAt{320.0f, 300.0f};
    // Draws her at her position; the bands seen from left to right, and the draws it took.
    std::pair<std::vector<int32_t>, uint64_t> Drawn(tslCMatsurika* a_boss)
    {
        fill(0xFF000000);
        const uint64_t before = qvideo_draw_calls();
        g_world_stack->push();
        qvideo_translate(a_boss->m_pos.x, a_boss->m_pos.y, 0.0f);
        a_boss->Draw();
        qvideo_pop_world();
        const uint64_t draws = qvideo_draw_calls() - before;
        std::vector<int32_t> bands;
        // Around kDrawnAt.
        for (int x = 200; x < 440; ++x)
            for (int y = 200; y < 400; ++y)
                for (int32_t k = 0; k < kBands; ++k)
                    if (pixel(x, y) == band_colour(k) && (bands.empty() || bands.back() != k))
                        bands.push_back(k);
        return {bands, draws};
    }
};

// The idle motions (ACT_STAND and hovering) are put together from three layers of the page: the
// pose's (3 + pose), layer 2 and the upper body's (0 or 1); every other action draws its whole
// page. The artwork faces left: she is drawn mirrored when facing right, except in the talk,
// which mirrors the other way. Hovering, the ribbon is drawn from her hand as well.
TEST_F(MatsurikaDrawing, EachActionDrawsItsLayersFacingItsWay)
{
    const std::vector<int32_t> whole{0, 1, 2, 3, 4, 5, 6};
    const std::vector<int32_t> mirrored{6, 5, 4, 3, 2, 1, 0};
    const struct {
        const char* name;
        int32_t action;
        int32_t facing;
        int32_t pose, upper;
        std::vector<int32_t> bands;
        bool ribbon;
    } cases[] = {
        {"standing at rest", ACT_STAND, -1, 3, 0, {0, 2, 6}, false},
        {"standing at rest facing right", ACT_STAND, 1, 3, 0, {6, 2, 0}, false},
        {"standing, arm half raised", ACT_STAND, -1, 1, 1, {1, 2, 4}, false},
        {"hovering, arm raised", tslMatsurika_ActHover, -1, 0, 1, {1, 2, 3}, true},
        {"hovering facing right", tslMatsurika_ActHover, 1, 2, 0, {5, 2, 0}, true},
        {"talking", ACT_TALK, -1, 3, 0, mirrored, false},
        {"talking facing right", ACT_TALK, 1, 3, 0, whole, false},
        {"turning in the talk", ACT_TALK_TURN, -1, 3, 0, mirrored, false},
        {"hurt", ACT_STAND_DAMAGE, -1, 0, 1, whole, false},
        {"hurt facing right", ACT_STAND_DAMAGE, 1, 3, 0, mirrored, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* boss = static_cast<tslCMatsurika*>(tslMatsurika_Create());
        m_world->Join(boss);
        boss->m_pos = kDrawnAt;
        boss->SetDirection(c.facing);
        boss->SetAction(c.action);
        Frames(3);
        boss->SetDirection(c.facing);
        boss->SetAction(c.action);
        boss->m_pose.m_current = c.pose;
        boss->m_upper.m_current = c.upper;
        boss->m_hoverX = boss->m_hoverY = 0.0f;
        const auto [bands, draws] = Drawn(boss);
        EXPECT_EQ(bands, c.bands);
        // One draw a layer; the ribbon adds its own.
        if (c.ribbon) {
            EXPECT_GT(draws, c.bands.size());
        } else {
            EXPECT_EQ(draws, c.bands.size());
        }
        boss->m_flags |= TSL_CHARA_KILLED;
        Frames(1);
    }
}

} // namespace
