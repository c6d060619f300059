#include "game/player/amavi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/rand_test_support.h"
#include "game/hud/effects_test_support.h"
#include "game/player/homing.h"
#include "game/player/map_npcs.h"
#include "game/player/phase_test_support.h"

using phase_test::Actor;
using phase_test::PhaseWorld;

namespace {

constexpr uint32_t kAiOff = 0x4000000;

// One page per action of the motion slots; frame keys only where a test needs them.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="amavi">
  <action name="STAND"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="RUN"><frame vec="6,0"/><frame/><frame/><frame vec="0,0"/><frame/><frame/></action>
  <action name="JUMP"><frame floating="1"/><frame floating="1"/><frame floating="1"/><frame floating="1"/>
    <frame floating="1"/><frame vec="0,0"/></action>
  <action name="THROW"><frame vec="0,0"/><frame/><frame callonce0="CreateShot"/><frame/><frame/><frame/></action>
  <action name="ATTACK"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="GUARD"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="CROUCH"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DASH"><frame floating="1"/><frame floating="1"/><frame floating="1"/><frame/><frame/><frame/></action>
  <action name="JUMP_GUARD"><frame floating="1"/><frame floating="1"/><frame floating="1"/><frame floating="1"/>
    <frame floating="1"/><frame floating="1"/></action>
  <action name=""><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="JUMP_ON_TABLE"><frame floating="1"/><frame/><frame/><frame/><frame/><frame/></action>
</chara>
)";

// Six one-tick pages as every motion slot has: pages 1-2 the first loop section; the jump (slot
// 4) also holds page 4 as its second, the throw (slot 2) none. Costume 1 is drawn in another colour.
datakit::EdgeRawDoc motion_doc(int32_t a_slot, uint32_t a_rgb)
{
    datakit::EdgeRawDoc doc = effects_test::square_pages({1, 1, 1, 1, 1, 1}, 8, a_rgb);
    std::vector<int32_t> loops;
    if (a_slot != 2)
        loops = {1, 2};
    if (a_slot == 4)
        loops.push_back(4);
    for (int32_t page : loops)
        doc.pages[static_cast<size_t>(page)].label = QEDGE_LABEL_LOOP;
    return doc;
}

std::vector<int32_t> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

class Amavi : public core_test::DataTreeTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeTest::SetUp();
        std::vector<datakit::DataTreeFile> files{core_test::loose("amavi.xmlbin", kDoc)};
        auto shared = [&files](int32_t a_id, const datakit::EdgeRawDoc& a_doc) {
            files.push_back({std::string(tslEdgeRes_FileName(a_id)) + "ex", datakit::edge2_file(a_doc), false});
        };
        for (int32_t slot = 0; slot < tslAmavi_MotionSlots; ++slot) {
            shared(83 + slot, motion_doc(slot, 0xFF8040));
            shared(95 + slot, motion_doc(slot, 0x4080FF));
        }
        // The shots' and the sparks' animations.
        shared(3, effects_test::square_pages({1, 1, 1, 1, 1, 1, 1}, 8, 0x80FF80));
        shared(5, effects_test::square_pages({1, 1, 1, 1}, 8, 0xC080FF));
        // The landing dust's animation.
        shared(7, effects_test::square_pages({1, 1}, 8, 0xC0C0C0));
        write(files);
        // A floor, and a wall at x 700 right of the view.
        m_world = std::make_unique<PhaseWorld>(std::vector<QMapLine>{{-2000, 400, 4000, 400}, {700, 400, 700, 0}});
    }
    void TearDown() override
    {
        m_world.reset();
        tslEdgeRes_Clear();
        tslAmaviCostume = 0;
        core_test::DataTreeTest::TearDown();
    }

    // A companion standing at (x, 400), joined to the world.
    tslCAmavi* Spawn(float a_x, uint32_t a_extraFlags = 0)
    {
        auto* amavi = m_world->m_world.Join(static_cast<tslCAmavi*>(tslAmavi_Create()));
        amavi->m_pos = {a_x, 400.0f};
        amavi->m_flags |= a_extraFlags;
        return amavi;
    }
    // An enemy shot (type 5) whose attack box surrounds (x, y).
    Actor* AddShot(float a_x, float a_y, float a_vx = -4.0f)
    {
        Actor* shot = m_world->Add(a_x, a_y, 2);
        shot->m_type = 5;
        shot->m_vel.x = a_vx;
        shot->boxes[TSL_BOX_ATTACK].push_back({-8, -8, 8, 8});
        return shot;
    }
    // The characters queued to join since the last flush.
    std::vector<tslCChara*>& Pending() { return m_world->m_world.m_manager.m_pending; }

    std::unique_ptr<PhaseWorld> m_world;
};

TEST_F(Amavi, IsBuiltAsACompanionOfThePlayersSideStandingOnHerBaseAnimation)
{
    tslCAmavi* amavi = Spawn(300);
    EXPECT_EQ(amavi->m_type, 19);
    EXPECT_EQ(amavi->m_collGroup, 1);
    EXPECT_EQ(amavi->m_updateGroup, 1);
    EXPECT_EQ(amavi->m_drawLayer, 14);
    EXPECT_EQ(amavi->m_flags & 0x800016u, 0x800016u);
    EXPECT_EQ(amavi->GetAction(), ACT_STAND);
    EXPECT_EQ(amavi->GetParam(10), 1.0f);
    EXPECT_EQ(amavi->m_edgePlayer->m_edge, tslEdgeRes_Get(83));
    EXPECT_NE(amavi->m_watchers.find(1), amavi->m_watchers.end());
}

TEST_F(Amavi, TheCostumeChoosesTheSlotsAnimations)
{
    for (int32_t costume : {0, 1}) {
        SCOPED_TRACE(costume);
        tslAmaviCostume = costume;
        const int32_t base = costume == 1 ? 95 : 83;
        for (int32_t slot = 0; slot < tslAmavi_MotionSlots; ++slot)
            EXPECT_EQ(tslAmavi_GetMotionEdge(slot), tslEdgeRes_Get(base + slot)) << slot;
        EXPECT_EQ(tslAmavi_GetMotionEdge(11), nullptr);
        tslCAmavi* amavi = Spawn(300);
        amavi->SetAction(ACT_AMAVI_THROW);
        EXPECT_EQ(amavi->m_edgePlayer->m_edge, tslEdgeRes_Get(base + 2));
    }
}

TEST_F(Amavi, ActionsPlaceThePlaybackOfTheirSlot)
{
    // Ordinals: the run loops on 1-2 and plays on after it from 3; the jump's second section is
    // page 4; the crouch's end plays backwards from its section, leaving it.
    const struct {
        int32_t action;
        int32_t slot;
        int32_t ordinal;
        int32_t step;
        bool leaving;
    } cases[] = {
        {ACT_RUN, 1, 0, 1, false},         {ACT_RUN_LOOP, 1, 1, 1, false},      {ACT_RUN_END, 1, 3, 1, false},
        {ACT_JUMP_LANDING, 4, 5, 1, false}, {ACT_FALL, 4, 3, 1, false},         {ACT_TALK_LOOP, 9, 1, 1, false},
        {ACT_AMAVI_EVENT_A, 10, 0, 1, false}, {ACT_CROUCH_END, 3, 1, -1, true}, {ACT_CROUCH, 3, 0, 1, true},
    };
    tslCAmavi* amavi = Spawn(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        amavi->SetAction(c.action);
        QEdgePlayer& player = *amavi->m_edgePlayer;
        EXPECT_EQ(player.m_edge, tslEdgeRes_Get(83 + c.slot));
        EXPECT_EQ(amavi->GetParam(1), static_cast<float>(c.ordinal));
        EXPECT_EQ(player.m_step, c.step);
        EXPECT_EQ(player.m_leave_loop, c.leaving);
        EXPECT_EQ(amavi->m_actionFrames, 0);
    }
    // An unknown code only stores the action.
    amavi->SetAction(0x1234);
    EXPECT_EQ(amavi->GetAction(), 0x1234);
    EXPECT_EQ(amavi->m_edgePlayer->m_edge, tslEdgeRes_Get(83 + 3));
}

// Her talk and event actions stop her where she is; those and the starts of her moves also end a
// knockback she is in, while the continuing actions leave both alone.
TEST_F(Amavi, TalkAndEventActionsStopHerAndMoveStartsEndHerKnockback)
{
    const struct {
        int32_t action;
        bool stops, endsKnockback;
    } cases[] = {
        {ACT_TALK, true, true},       {ACT_TALK_LOOP, true, true}, {ACT_AMAVI_EVENT_A_END, true, true},
        {ACT_RUN, false, true},       {ACT_GUARD_END, false, true}, {ACT_RUN_LOOP, false, false},
        {ACT_AMAVI_THROW, false, false}, {ACT_STAND, false, false},
    };
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        amavi->m_vel = {3.0f, -2.0f};
        amavi->m_acc = {0.5f, 0.25f};
        amavi->m_knockXActive = 1;
        amavi->SetAction(c.action);
        EXPECT_EQ(amavi->m_vel.x, c.stops ? 0.0f : 3.0f);
        EXPECT_EQ(amavi->m_vel.y, c.stops ? 0.0f : -2.0f);
        EXPECT_EQ(amavi->m_acc.x, c.stops ? 0.0f : 0.5f);
        EXPECT_EQ(amavi->m_acc.y, c.stops ? 0.0f : 0.25f);
        EXPECT_EQ(amavi->m_knockXActive, c.endsKnockback ? 0 : 1);
    }
}

// What the AIs read of her stance: at rest while her action has the bit 0x100000 and in her talk
// and event loops; guarding in the guard and the jump guard.
TEST_F(Amavi, HerRestAndGuardParamsFollowHerAction)
{
    const struct {
        int32_t action;
        float rest, guard;
    } cases[] = {
        {ACT_STAND, 1.0f, 0.0f},         {ACT_TALK_LOOP, 1.0f, 0.0f}, {ACT_AMAVI_EVENT_A, 1.0f, 0.0f},
        {ACT_AMAVI_EVENT_A_END, 0.0f, 0.0f}, {ACT_RUN, 0.0f, 0.0f},   {ACT_GUARD, 1.0f, 1.0f},
        {ACT_JUMP_GUARD, 0.0f, 1.0f},
    };
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        amavi->SetAction(c.action);
        EXPECT_EQ(amavi->GetParam(15), c.rest);
        EXPECT_EQ(amavi->GetParam(16), c.guard);
    }
}

// The crouch and the end of her first event action, once their motion has ended, go on into the
// crouch loop and the talk loop; before that they stay.
TEST_F(Amavi, TheCrouchAndTheEventEndGoOnIntoTheirLoopsOnceEnded)
{
    const struct {
        int32_t action;
        bool ended;
        int32_t after;
    } cases[] = {
        {ACT_CROUCH, false, ACT_CROUCH},
        {ACT_CROUCH, true, ACT_CROUCH_LOOP},
        {ACT_AMAVI_EVENT_A_END, false, ACT_AMAVI_EVENT_A_END},
        {ACT_AMAVI_EVENT_A_END, true, ACT_TALK_LOOP},
    };
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << (c.ended ? " ended" : ""));
        amavi->SetAction(c.action);
        amavi->UpdateAction(c.ended);
        EXPECT_EQ(amavi->GetAction(), c.after);
    }
}

// The script's switches: follow-only is set by any value but 0, battle mode by a value whose
// integer part is not 0.
TEST_F(Amavi, TheScriptSwitchesFollowOnlyAndBattleMode)
{
    const struct {
        int32_t id;
        float value;
        int32_t followOnly, battleMode;
    } cases[] = {
        {301, 0.5f, 1, 0}, {301, 0.0f, 0, 0}, {302, 0.5f, 0, 0}, {302, -1.0f, 0, 1}, {302, 0.0f, 0, 0},
    };
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
        amavi->SetParam(c.id, c.value);
        EXPECT_EQ(amavi->m_followOnly, c.followOnly);
        EXPECT_EQ(amavi->m_battleMode, c.battleMode);
    }
}

// Following only, she runs the follow-player phase and nothing else, her AI off or not: no mode
// is counted or drawn and a shot in reach starts no guard. Within the follow distances the phase
// lets go and her running ends.
TEST_F(Amavi, FollowingOnlySheFollowsThePlayerAndDoesNothingElse)
{
    PhaseWorld& w = *m_world;
    for (uint32_t flags : {0u, kAiOff}) {
        SCOPED_TRACE(flags);
        tslCAmavi* amavi = Spawn(300, flags);
        amavi->SetParam(301, 1.0f);
        amavi->m_mode = 1;
        amavi->m_modeTimer = 50;
        Actor* shot = AddShot(310, 340);
        w.m_player->m_pos.x = 700.0f;
        const int32_t draws = w.m_rand.m_draws;
        amavi->UpdateAction(false);
        EXPECT_TRUE(amavi->m_followPlayer->m_active);
        EXPECT_EQ(amavi->m_followPlayer->m_follow.state, 1); // turned toward the player
        EXPECT_EQ(amavi->m_facing, 1);
        EXPECT_EQ(amavi->GetAction(), ACT_STAND);
        EXPECT_EQ(amavi->m_modeTimer, 50);
        EXPECT_EQ(w.m_rand.m_draws, draws);

        w.m_player->m_pos.x = 400.0f;
        amavi->SetAction(ACT_RUN_LOOP);
        amavi->UpdateAction(false);
        EXPECT_FALSE(amavi->m_followPlayer->m_active);
        EXPECT_EQ(amavi->GetAction(), ACT_RUN_END);
        EXPECT_EQ(amavi->m_modeTimer, 50);
        shot->boxes[TSL_BOX_ATTACK].clear();
        amavi->m_flags |= TSL_CHARA_KILLED;
        w.m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
        w.m_world.m_manager.DeleteRemoved();
    }
    w.m_player->m_pos.x = 320.0f;
}

// Her not-moved watcher reports her blocked from the third frame she keeps running in place, and
// no longer once she moves or stops.
TEST_F(Amavi, HerNotMovedWatcherReportsFromTheThirdFrameRunningInPlace)
{
    tslCAmavi* amavi = Spawn(300, kAiOff);
    amavi->m_vel.x = 3.0f;
    EXPECT_EQ(tslTest_WatcherResults(amavi, 1, 4), (std::vector<int32_t>{0, 0, 1, 1}));
    amavi->m_pos.x += 3.0f;
    amavi->UpdateWatchers();
    EXPECT_EQ(amavi->GetWatcherResult(1), 0);
    amavi->m_vel.x = 0.0f;
    amavi->UpdateWatchers();
    EXPECT_EQ(amavi->GetWatcherResult(1), 0);
}

TEST_F(Amavi, TheCrouchEndPlaysBackToTheStartAndEndsInStanding)
{
    tslCAmavi* amavi = Spawn(300, kAiOff);
    amavi->SetAction(ACT_CROUCH_END);
    std::vector<float> ordinals;
    for (int i = 0; i < 4 && amavi->GetAction() == ACT_CROUCH_END; ++i) {
        amavi->Step();
        ordinals.push_back(amavi->GetParam(1));
    }
    EXPECT_EQ(amavi->GetAction(), ACT_STAND);
    EXPECT_EQ(ordinals, (std::vector<float>{0.0f, 0.0f})); // frame 0, then standing's first
}

TEST_F(Amavi, TakesNoDamageAndHasADamageBoxOnlyWhileABossLives)
{
    tslCAmavi* amavi = Spawn(300);
    amavi->m_shadowOffsetY = 12; // the drop measured by the map
    tslHitRecord hit{};
    EXPECT_FALSE(amavi->OnDamaged(&hit));
    Actor* boss = m_world->AddEnemy(500, 400);
    const struct {
        const char* name;
        int32_t bossId;
        int32_t life;
        bool box;
    } cases[] = {{"no boss", 0, 1, false}, {"living boss", boss->m_id, 1, true}, {"dead boss", boss->m_id, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_stageBossId = c.bossId;
        boss->m_life = c.life;
        QRect box{};
        EXPECT_EQ(amavi->GetBox(&box, TSL_BOX_DAMAGE, 0), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -108, 16, 12}));
        }
        EXPECT_FALSE(amavi->OnDamaged(&hit));
    }
    QRect body{};
    EXPECT_EQ(amavi->GetBox(&body, TSL_BOX_BODY, 0), 1);
    EXPECT_EQ(edges(body), (std::vector<int32_t>{-24, -138, 24, 12}));
    EXPECT_EQ(amavi->GetBox(&body, TSL_BOX_BODY, 1), 0);
    amavi->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 10);
}

TEST_F(Amavi, TheAttackBoxExistsOnlyOnFramesThreeToFiveOfTheAttack)
{
    tslCAmavi* amavi = Spawn(300);
    for (int32_t action : {ACT_AMAVI_ATTACK, ACT_AMAVI_THROW}) {
        amavi->SetAction(action);
        for (int32_t ordinal = 0; ordinal < 6; ++ordinal) {
            amavi->m_edgePlayer->setframe_ordinal(ordinal);
            QRect box{};
            const bool expected = action == ACT_AMAVI_ATTACK && ordinal >= 3;
            EXPECT_EQ(amavi->GetBox(&box, TSL_BOX_ATTACK, 0), expected ? 1 : 0) << action << " " << ordinal;
            if (expected) {
                EXPECT_EQ(edges(box), (std::vector<int32_t>{-120, -150, 120, -80}));
            }
        }
    }
}

TEST_F(Amavi, TheGuideIsMadeOnceDeletedOnlyWhenThereAndTriedFirstWithForce)
{
    tslCAmavi* amavi = Spawn(300);
    // Without a guide, deleting changes nothing, not even another phase's lock.
    amavi->m_locked = amavi->m_guard.get();
    amavi->SetParam(300, 0.0f);
    EXPECT_EQ(amavi->m_guide, nullptr);
    EXPECT_EQ(amavi->m_locked, amavi->m_guard.get());
    amavi->SetParam(300, 1.0f);
    CActionGuide* guide = amavi->m_guide.get();
    ASSERT_NE(guide, nullptr);
    amavi->SetParam(300, 2.0f);
    EXPECT_EQ(amavi->m_guide.get(), guide);

    // Tried first, through the other phase's lock, without a draw; from then on it holds the lock.
    amavi->m_mode = 1;
    amavi->m_modeTimer = 50;
    for (int frame = 0; frame < 3; ++frame) {
        amavi->SelectPhase();
        EXPECT_EQ(amavi->m_locked, guide) << frame;
        EXPECT_TRUE(guide->m_active && guide->m_exclusive) << frame;
    }
    EXPECT_EQ(m_world->m_rand.m_draws, 0);
    EXPECT_EQ(guide->m_state, 2); // ran toward 80 short of the view's right edge
    EXPECT_EQ(amavi->GetAction(), ACT_RUN);
    EXPECT_EQ(guide->m_targetX, 560.0f);

    // Deleted, the lock goes with it and the next frame selects by mode again.
    amavi->SetParam(300, 0.0f);
    EXPECT_EQ(amavi->m_guide, nullptr);
    EXPECT_EQ(amavi->m_locked, nullptr);
    amavi->SelectPhase();
    EXPECT_GT(m_world->m_rand.m_draws, 0);
}

TEST_F(Amavi, ModeZeroRunsNoPhaseAndTheDrawnModeLastsItsTimer)
{
    const struct {
        const char* name;
        float playerX;
        bool battle;
    } cases[] = {{"near", 400.0f, false},
                 {"just near", 499.0f, false},
                 {"just far", 500.0f, false},
                 {"far", 700.0f, false},
                 {"battle", 400.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseWorld& w = *m_world;
        w.m_player->m_pos.x = c.playerX;
        w.m_player->action = ACT_RUN; // not standing: no idle routine
        tslCAmavi* amavi = Spawn(300);
        amavi->m_battleMode = c.battle ? 1 : 0;
        Actor* shot = AddShot(310, 340); // a guard would start at once in any other mode
        const bool four = c.battle || w.Peek(100) < 20;
        const int32_t expected_mode = four ? 4 : c.playerX - 300.0f >= 200.0f ? 3 : (w.Peek(100, 1) < 30 ? 2 : 1);
        amavi->SelectPhase();
        EXPECT_EQ(amavi->m_mode, expected_mode);
        const int32_t length = four ? 120 : 60;
        EXPECT_EQ(amavi->m_modeTimer, length);
        EXPECT_EQ(amavi->GetAction(), ACT_STAND);
        // Then the guard runs; the mode is redrawn exactly when its timer runs out.
        shot->boxes[TSL_BOX_ATTACK].clear();
        w.m_player->m_pos.x = 400.0f; // within the follow distances from here on
        amavi->m_guard->Reset();
        for (int32_t frame = 1; frame < length; ++frame)
            amavi->SelectPhase();
        EXPECT_EQ(amavi->m_modeTimer, 1);
        EXPECT_EQ(amavi->m_mode, expected_mode);
        amavi->SelectPhase();
        EXPECT_TRUE(amavi->m_modeTimer == 60 || amavi->m_modeTimer == 120);
        amavi->m_flags |= TSL_CHARA_KILLED;
        w.m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
        w.m_world.m_manager.DeleteRemoved();
    }
}

TEST_F(Amavi, TheModeAndTheShortAttacksChanceSplitAtTheirDraws)
{
    // Out of battle a draw under 20 gives the fighting mode for 120 frames, else a mode of 60: near
    // the player a second draw under 30 gives mode 2, else 1; far from him mode 3. In the next
    // frame modes 1, 3 and 4 try the short attack on a draw under 70; mode 2 tries it undrawn.
    enum Taken { kShort, kLong, kFollowEnemy, kFollowPlayer };
    const struct {
        const char* name;
        float playerX;
        std::vector<rand_test::IntDraw> draws;
        int32_t mode, timer;
        Taken taken;
        int32_t drawn; // of the draws, those the two frames make
    } cases[] = {
        {"19 fights, then 69 strikes", 400.0f, {{19, 100}, {69, 100}}, 4, 120, kShort, 2},
        {"19 fights, then 70 runs at the enemy", 400.0f, {{19, 100}, {70, 100}}, 4, 120, kFollowEnemy, 2},
        {"20 near, 29: mode 2 strikes undrawn", 400.0f, {{20, 100}, {29, 100}, {70, 100}}, 2, 60, kShort, 2},
        {"20 near, 30: mode 1, then 69 strikes", 400.0f, {{20, 100}, {30, 100}, {69, 100}}, 1, 60, kShort, 3},
        {"20 near, 30: mode 1, then 70 throws", 400.0f, {{20, 100}, {30, 100}, {70, 100}}, 1, 60, kLong, 3},
        {"20 far: mode 3, then 69 strikes", 700.0f, {{20, 100}, {69, 100}}, 3, 60, kShort, 2},
        {"20 far: mode 3, then 70 follows the player", 700.0f, {{20, 100}, {70, 100}}, 3, 60, kFollowPlayer, 2},
    };
    for (const auto& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            PhaseWorld& w = *m_world;
            w.m_player->m_pos.x = c.playerX;
            w.m_player->action = ACT_RUN; // not standing: no idle routine
            tslCAmavi* amavi = Spawn(300);
            // An opponent 60 to her right, its damage box in the short attack's band.
            Actor* enemy = w.AddEnemy(360, 400, {-16, -120, 16, 0});
            rand_test::queue_ints(&w.m_rand, c.draws, top);
            const int32_t draws = w.m_rand.m_draws;
            amavi->SelectPhase();
            EXPECT_EQ(amavi->m_mode, c.mode);
            EXPECT_EQ(amavi->m_modeTimer, c.timer);
            EXPECT_EQ(amavi->GetAction(), ACT_STAND);
            amavi->SelectPhase();
            EXPECT_EQ(w.m_rand.m_draws - draws, c.drawn);
            EXPECT_EQ(amavi->m_mode, c.mode);
            EXPECT_EQ(amavi->m_modeTimer, c.timer - 1);
            EXPECT_EQ(amavi->m_shortAttack->m_active != 0, c.taken == kShort);
            EXPECT_EQ(amavi->m_longAttack->m_active != 0, c.taken == kLong);
            EXPECT_EQ(amavi->m_followEnemy->m_active != 0, c.taken == kFollowEnemy);
            EXPECT_EQ(amavi->m_followPlayer->m_active != 0, c.taken == kFollowPlayer);
            if (c.taken == kShort || c.taken == kLong) {
                EXPECT_EQ(amavi->GetAction(), c.taken == kShort ? ACT_AMAVI_ATTACK : ACT_AMAVI_THROW);
            }
            for (tslCChara* gone : {static_cast<tslCChara*>(amavi), static_cast<tslCChara*>(enemy)})
                gone->m_flags |= TSL_CHARA_KILLED;
            w.m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
            w.m_world.m_manager.DeleteRemoved();
        }
    }
}

TEST_F(Amavi, OffScreenOnlyTheFollowPlayerPhaseRunsUnlessInBattleMode)
{
    for (bool battle : {false, true}) {
        SCOPED_TRACE(battle);
        tslCAmavi* amavi = Spawn(-100); // 30 beyond the view's left edge and more
        amavi->m_battleMode = battle ? 1 : 0;
        amavi->m_mode = 4;
        amavi->m_modeTimer = 50;
        m_world->AddEnemy(-60, 400); // in reach of a short attack
        const int32_t draws = m_world->m_rand.m_draws;
        amavi->SelectPhase();
        if (!battle) {
            EXPECT_EQ(m_world->m_rand.m_draws, draws);
            EXPECT_EQ(amavi->m_followPlayer->m_follow.state, 1); // turned toward the player
            EXPECT_EQ(amavi->m_facing, 1);
            EXPECT_EQ(amavi->m_mode, 4);
        } else {
            EXPECT_GT(m_world->m_rand.m_draws, draws);
            EXPECT_EQ(amavi->m_followPlayer->m_follow.state, 0);
        }
        EXPECT_EQ(amavi->m_modeTimer, 49);
    }
}

TEST_F(Amavi, GuardSparksComeOnCountsZeroAndThreeOfEachTen)
{
    tslCAmavi* amavi = Spawn(300, kAiOff);
    amavi->SetAction(ACT_GUARD);
    std::vector<int32_t> spark_frames;
    for (int32_t frame = 0; frame < 24; ++frame) {
        const size_t before = Pending().size();
        amavi->Step();
        if (Pending().size() > before)
            spark_frames.push_back(frame);
    }
    EXPECT_EQ(spark_frames, (std::vector<int32_t>{0, 3, 10, 13, 20, 23}));
    tslCChara* spark = Pending().front();
    EXPECT_EQ(spark->m_pos.x, 340.0f);
    EXPECT_EQ(spark->m_pos.y, 280.0f);
    amavi->SetAction(ACT_STAND);
    amavi->Step();
    EXPECT_EQ(amavi->m_guardEffectCount, -1);
}

// Her guard lasts 30 frames past the last frame a shot was in reach, whether the shot left at
// once or stayed a while; on the next frame she stands and the phase lets go.
TEST_F(Amavi, TheGuardHoldsThirtyFramesAfterTheLastShotInReach)
{
    for (int32_t stays : {0, 1, 5}) {
        SCOPED_TRACE(stays);
        Actor* self = m_world->Add(320, 400);
        Actor* shot = AddShot(300, 340);
        CActionGuard guard;
        guard.Reset();
        guard.Execute(self);
        ASSERT_EQ(self->LastAction(), ACT_GUARD);
        for (int32_t frame = 0; frame < stays; ++frame)
            guard.Execute(self);
        shot->boxes[TSL_BOX_ATTACK].clear();
        for (int32_t frame = 0; frame < 30; ++frame) {
            guard.Execute(self);
            ASSERT_TRUE(guard.m_active) << frame;
            ASSERT_EQ(self->LastAction(), ACT_GUARD) << frame;
        }
        guard.Execute(self);
        EXPECT_FALSE(guard.m_active);
        EXPECT_EQ(self->LastAction(), ACT_STAND);
        EXPECT_EQ(guard.m_state, 0);
    }
}

// While she guards against a shot that stays in reach, she turns to face it at once and then
// again each time 30 frames of not turning have passed.
TEST_F(Amavi, TheGuardTurnsToTheShotOnceEveryThirtyOneFrames)
{
    Actor* self = m_world->Add(320, 400);
    AddShot(300, 340, -4.0f);
    CActionGuard guard;
    guard.Reset();
    guard.Execute(self);
    ASSERT_EQ(self->LastAction(), ACT_GUARD);
    std::vector<int32_t> turns;
    for (int32_t frame = 0; frame < 70; ++frame) {
        const size_t before = self->directions.size();
        guard.Execute(self);
        if (self->directions.size() > before)
            turns.push_back(frame);
    }
    EXPECT_EQ(turns, (std::vector<int32_t>{0, 31, 62}));
    EXPECT_EQ(self->directions.back(), 1); // facing where the shot flies from
    EXPECT_EQ(self->LastAction(), ACT_GUARD);
}

// In the air a shot in reach brings the jump guard, which the phase holds until her action has
// ended; on the ground, an action that takes over from the guard (a hit) ends the phase at once,
// standing, though the shot is still there.
TEST_F(Amavi, TheJumpGuardHoldsUntilItEndsAndALostGuardStands)
{
    Actor* self = m_world->Add(320, 400);
    AddShot(300, 340);
    CActionGuard guard;
    guard.Reset();
    self->params[17] = 1.0f; // floating
    guard.Execute(self);
    EXPECT_EQ(self->LastAction(), ACT_JUMP_GUARD);
    EXPECT_EQ(guard.m_state, 2);
    EXPECT_TRUE(guard.m_active && guard.m_exclusive);
    guard.Execute(self); // her action ends (the double ends any action at once)
    EXPECT_EQ(guard.m_state, 2);
    EXPECT_TRUE(guard.m_active);
    guard.Execute(self); // standing
    EXPECT_EQ(guard.m_state, 0);
    EXPECT_FALSE(guard.m_active);
    EXPECT_EQ(self->LastAction(), ACT_JUMP_GUARD);

    self->params[17] = 0.0f;
    guard.Execute(self);
    ASSERT_EQ(self->LastAction(), ACT_GUARD);
    ASSERT_EQ(guard.m_state, 1);
    self->action = ACT_STAND_DAMAGE;
    guard.Execute(self);
    EXPECT_EQ(self->LastAction(), ACT_STAND);
    EXPECT_EQ(guard.m_state, 0);
    EXPECT_FALSE(guard.m_active);
}

// "DeleteEnemyShot" ends the opponents' shots whose attack box meets the band 42 either side of
// her and 150 up, as on terrain and each with its vanishing effect where it was, on screen or
// off; shots beyond the band fly on.
TEST_F(Amavi, DeletingEnemyShotsEndsThoseInHerBandOnly)
{
    struct TerrainShot : Actor {
        TerrainShot()
            : Actor(2)
        {
        }
        void OnTerrainCollision(const QMapLine*, int32_t a_count) override
        {
            ++hits;
            lines = a_count;
        }
        int32_t hits = 0;
        int32_t lines = -1;
    };
    const struct {
        const char* name;
        float amaviY;
        float shotX, shotY;
        bool deleted;
    } cases[] = {
        {"at her side", 400.0f, 330.0f, 340.0f, true},
        {"reaching into her side by 1", 400.0f, 349.0f, 340.0f, true},
        {"touching her side", 400.0f, 350.0f, 340.0f, false},
        {"reaching into her head by 1", 400.0f, 270.0f, 243.0f, true},
        {"touching her head", 400.0f, 300.0f, 242.0f, false},
        {"she off screen, below the view", 570.0f, 310.0f, 470.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCAmavi* amavi = Spawn(300, kAiOff);
        amavi->m_pos.y = c.amaviY;
        auto* shot = m_world->m_world.Join(new TerrainShot());
        shot->m_type = 5;
        shot->m_pos = {c.shotX, c.shotY};
        shot->boxes[TSL_BOX_ATTACK].push_back({-8, -8, 8, 8});
        Pending().clear();
        amavi->OnCommand("DeleteEnemyShot");
        EXPECT_EQ(shot->hits, c.deleted ? 1 : 0);
        bool effect = false;
        for (tslCChara* chara : Pending())
            effect = effect || (dynamic_cast<CHitEffect*>(chara) && chara->m_pos.x == c.shotX && chara->m_pos.y == c.shotY);
        EXPECT_EQ(effect, c.deleted);
        if (c.deleted) {
            EXPECT_EQ(shot->lines, 0);
        }
        for (tslCChara* chara : Pending())
            chara->release();
        Pending().clear();
        shot->boxes[TSL_BOX_ATTACK].clear();
        amavi->m_flags |= TSL_CHARA_KILLED;
        shot->m_flags |= TSL_CHARA_KILLED;
        m_world->m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
        m_world->m_world.m_manager.DeleteRemoved();
    }
}

// Her landing and loop-leaving frame commands: "LandingCheck" lands her when she falls onto the
// ground, "ExitLoopIfTouchGround" leaves the motion's loop then too (here the run's loop on
// frames 1-2, for frame 3), "ExitLoopIfFall" whenever she falls. Rising, standing, or falling in
// the air, the ground ones do nothing.
TEST_F(Amavi, TheLandingCommandsActOnlyWhenSheFalls)
{
    const struct {
        const char* command;
        float y, vy;
        bool lands, leaves;
    } cases[] = {
        {"LandingCheck", 400.0f, 2.0f, true, false},
        {"LandingCheck", 400.0f, -2.0f, false, false},
        {"LandingCheck", 400.0f, 0.0f, false, false},
        {"LandingCheck", 300.0f, 2.0f, false, false},
        {"ExitLoopIfTouchGround", 400.0f, 2.0f, false, true},
        {"ExitLoopIfTouchGround", 300.0f, 2.0f, false, false},
        {"ExitLoopIfTouchGround", 400.0f, -2.0f, false, false},
        {"ExitLoopIfTouchGround", 400.0f, 0.0f, false, false},
        {"ExitLoopIfFall", 300.0f, 2.0f, false, true},
        {"ExitLoopIfFall", 300.0f, -2.0f, false, false},
    };
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " at y " << c.y << " moving " << c.vy);
        amavi->SetAction(ACT_RUN_LOOP);
        ASSERT_EQ(amavi->GetParam(1), 1.0f);
        amavi->m_pos.y = c.y;
        amavi->m_vel.y = c.vy;
        amavi->OnCommand(c.command);
        EXPECT_EQ(amavi->GetAction(), c.lands ? ACT_JUMP_LANDING : ACT_RUN_LOOP);
        if (!c.lands) {
            EXPECT_EQ(amavi->GetParam(1), c.leaves ? 3.0f : 1.0f);
        }
    }
}

// Her landing dust lies up to 24 pixels either side of her feet, and where is one of her own
// random draws: the stage's play generator's, not the engine's.
TEST_F(Amavi, TouchDownDustSpreadIsAStageDraw)
{
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (int round = 0; round < 6; ++round) {
        QRandom predicted = m_world->m_rand;
        const int32_t globalDraws = g_qrand.m_draws;
        Pending().clear();
        amavi->OnCommand("TouchDownDust");
        ASSERT_EQ(Pending().size(), 1u);
        tslCChara* dust = Pending().front();
        EXPECT_EQ(dust->m_pos.x, 300.0f + static_cast<float>(qrand_int(&predicted, 49) - 24));
        EXPECT_EQ(dust->m_pos.y, 400.0f);
        EXPECT_EQ(m_world->m_rand.m_draws, predicted.m_draws);
        EXPECT_EQ(g_qrand.m_draws, globalDraws);
        dust->release();
        Pending().clear();
    }
}

TEST_F(Amavi, ThrowsHomingShotsAtTheTargetOrInTheEventAtTheTwoBosses)
{
    Actor* touya = m_world->AddEnemy(500, 400, {-16, -64, 16, 0}, 41);
    Actor* kousei = m_world->AddEnemy(560, 400, {-16, -64, 16, 0}, 38);
    Actor* enemy = m_world->AddEnemy(450, 400);
    const struct {
        const char* name;
        int32_t action;
        int32_t target; // the throw target's id
        float x;
        std::vector<int32_t> targets;
        bool finisher;
    } cases[] = {
        {"event throw", ACT_AMAVI_EVENT_THROW, 0, 300, {touya->m_id, kousei->m_id}, true},
        {"throw", ACT_AMAVI_THROW, enemy->m_id, 300, {enemy->m_id, enemy->m_id, enemy->m_id}, false},
        {"target gone", ACT_AMAVI_THROW, 99999, 300, {0, 0, 0}, false},
        {"off screen", ACT_AMAVI_THROW, enemy->m_id, -200, {}, false},
    };
    tslCAmavi* amavi = Spawn(300, kAiOff);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        amavi->m_pos.x = c.x;
        amavi->SetAction(c.action);
        amavi->SetParam(18, static_cast<float>(c.target));
        Pending().clear();
        amavi->OnCommand("createshot");
        std::vector<int32_t> targets;
        for (tslCChara* chara : Pending()) {
            auto* shot = dynamic_cast<CHomingShot*>(chara);
            ASSERT_NE(shot, nullptr);
            targets.push_back(shot->m_targetId);
            EXPECT_EQ(shot->m_finisher, c.finisher ? 1 : 0);
            EXPECT_EQ(shot->m_pos.y, 300.0f);
            EXPECT_EQ((shot->m_flags & TSL_CHARA_TERRAIN) == 0, c.finisher);
            shot->release();
        }
        Pending().clear();
        EXPECT_EQ(targets, c.targets);
    }
}

TEST_F(Amavi, AChainOfActionChangesStopsAtTheFrameEventBoundWithAReport)
{
    // A frame command that starts another action every time it runs.
    struct Restless : tslCAmavi {
        void OnCommand(const char* a_command) override
        {
            if (std::string(a_command) == "Next" && runs < 100000)
                SetAction(0x7000 + ++runs);
            else
                tslCAmavi::OnCommand(a_command);
        }
        int32_t runs = 0;
    };
    const char* doc = R"(<?xml version="1.0"?>
<chara><action name="STAND"><frame call0="Next"/><frame call0="Next"/>
      <frame call0="Next"/><frame call0="Next"/><frame call0="Next"/><frame call0="Next"/></action></chara>)";
    write({core_test::loose("amavi.xmlbin", doc)});
    tslData_ClearXmlCache();
    auto* amavi = m_world->m_world.Join(new Restless());
    amavi->m_pos = {300.0f, 400.0f};
    amavi->m_flags |= kAiOff;
    amavi->SetAction(ACT_STAND);
    core_test::ReportWatch reports;
    amavi->Step();
    // Each pass of the frame events reruns at most the bound, and so do the passes themselves.
    EXPECT_LE(amavi->runs, (tslChara_MaxFrameEventRuns + 1) * tslChara_MaxFrameEventRuns);
    EXPECT_GT(amavi->runs, tslChara_MaxFrameEventRuns);
    EXPECT_GT(reports.count(), 0);
    EXPECT_NE(reports.last().find("kept changing"), std::string::npos);
}

// Guided, she runs for the guide's point (20 short of x 560) from half a pixel either side of it;
// standing right on it she does not run: she turns to the player and waits there.
TEST_F(Amavi, GuidedSheRunsUnlessSheStandsOnTheGuidesPoint)
{
    const struct {
        float x;
        int32_t state;  // the guide's after its second frame
        int32_t facing; // hers then
    } cases[] = {{539.5f, 2, 1}, {540.0f, 3, 1}, {540.5f, 2, -1}};
    m_world->m_player->m_pos.x = 320.0f; // on her left
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        tslCAmavi* amavi = Spawn(c.x);
        amavi->SetDirection(1);
        amavi->SetParam(300, 1.0f);
        CActionGuide* guide = amavi->m_guide.get();
        amavi->SelectPhase();
        amavi->SelectPhase();
        EXPECT_EQ(guide->m_state, c.state);
        EXPECT_EQ(guide->m_targetX, 560.0f);
        EXPECT_EQ(amavi->GetAction(), c.state == 2 ? ACT_RUN : ACT_STAND);
        EXPECT_EQ(amavi->m_facing, c.facing);
        if (c.state == 3) {
            amavi->SelectPhase();
            amavi->SelectPhase();
            EXPECT_EQ(guide->m_state, 5);
            EXPECT_EQ(amavi->m_pos.x, c.x);
            EXPECT_EQ(amavi->m_facing, -1);
            EXPECT_EQ(guide->m_timer, 60);
        }
        amavi->m_flags |= TSL_CHARA_KILLED;
        m_world->m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
        m_world->m_world.m_manager.DeleteRemoved();
    }
}

// Guided from past the guide's point (80 short of the view's right edge, x 560), she turns back,
// runs left until she has passed it and then turns to the player.
TEST_F(Amavi, TheGuideTurnsHerBackWhenSheStandsPastItsPoint)
{
    PhaseWorld& w = *m_world;
    tslCAmavi* amavi = Spawn(640);
    w.m_player->m_pos.x = 680.0f; // on her right: her last turn faces right again
    amavi->SetParam(300, 1.0f);
    std::vector<int32_t> facings;
    for (int32_t frame = 0; frame < 200 && amavi->m_guide->m_state != 5; ++frame) {
        w.m_world.Step();
        if (amavi->GetAction() == ACT_RUN)
            facings.push_back(amavi->m_facing);
    }
    ASSERT_EQ(amavi->m_guide->m_state, 5);
    ASSERT_FALSE(facings.empty());
    EXPECT_EQ(std::count(facings.begin(), facings.end(), -1), static_cast<std::ptrdiff_t>(facings.size()));
    EXPECT_LT(amavi->m_pos.x, 560.0f);
    EXPECT_GT(amavi->m_pos.x, 530.0f);
    EXPECT_EQ(amavi->m_facing, 1);
}

// Waiting at the guide's point with an opponent in view, she throws at it once her sixty frames
// of waiting are up, and the throw's shots home on it.
TEST_F(Amavi, TheGuideThrowsAtTheOpponentInViewAfterItsWait)
{
    PhaseWorld& w = *m_world;
    tslCAmavi* amavi = Spawn(640);
    w.m_player->m_pos.x = 680.0f;
    amavi->SetParam(300, 1.0f);
    for (int32_t frame = 0; frame < 200 && amavi->m_guide->m_state != 5; ++frame)
        w.m_world.Step();
    ASSERT_EQ(amavi->m_guide->m_state, 5);
    Actor* enemy = w.AddEnemy(620, 400);
    int32_t waited = 0;
    while (waited < 120 && amavi->GetAction() != ACT_AMAVI_THROW) {
        w.m_world.Step();
        ++waited;
    }
    ASSERT_EQ(amavi->GetAction(), ACT_AMAVI_THROW);
    EXPECT_EQ(waited, 60);
    EXPECT_EQ(amavi->GetParam(18), static_cast<float>(enemy->m_id));
    std::vector<int32_t> targets;
    for (int32_t frame = 0; frame < 10 && targets.empty(); ++frame) {
        w.m_world.Step();
        for (tslCChara* c : w.m_world.m_manager.m_active)
            if (auto* shot = dynamic_cast<CHomingShot*>(c))
                targets.push_back(shot->m_targetId);
    }
    EXPECT_EQ(targets, (std::vector<int32_t>{enemy->m_id, enemy->m_id, enemy->m_id}));
}

TEST_F(Amavi, AScriptedRunFollowsFightsGuardsIdlesAndGuides)
{
    PhaseWorld& w = *m_world;
    Held<TestChara>& player = w.m_player;
    tslCAmavi* amavi = Spawn(40);
    std::vector<int32_t> seen;
    auto step_until = [&](int32_t a_frames, auto a_done) {
        for (int32_t i = 0; i < a_frames; ++i) {
            w.m_world.Step();
            seen.push_back(amavi->GetAction());
            if (a_done())
                return true;
        }
        return false;
    };
    auto saw = [&seen](int32_t a_action) { return std::find(seen.begin(), seen.end(), a_action) != seen.end(); };

    // Follows the running player from far behind, up to the follow distance.
    player->m_pos.x = 420.0f;
    player->action = ACT_RUN;
    EXPECT_TRUE(step_until(400, [&] { return std::fabs(amavi->m_pos.x - 420.0f) < 140.0f; }));
    EXPECT_TRUE(saw(ACT_RUN));

    // Too near: runs away until 80 or more lie between them.
    player->m_pos.x = amavi->m_pos.x + 10.0f;
    seen.clear();
    EXPECT_TRUE(step_until(300, [&] { return std::fabs(amavi->m_pos.x - player->m_pos.x) > 80.0f; }));

    // An enemy in view: she throws, and the throw releases homing shots at it.
    player->m_pos.x = amavi->m_pos.x + 100.0f;
    Actor* enemy = w.AddEnemy(600, 400);
    auto shots_at = [&](int32_t a_id) {
        int32_t n = 0;
        for (tslCChara* c : w.m_world.m_manager.m_active)
            if (auto* shot = dynamic_cast<CHomingShot*>(c); shot && shot->m_targetId == a_id)
                ++n;
        return n;
    };
    EXPECT_TRUE(step_until(400, [&] { return shots_at(enemy->m_id) >= 3; }));
    EXPECT_TRUE(saw(ACT_AMAVI_THROW));
    enemy->boxes[TSL_BOX_DAMAGE].clear();

    // A shot coming close: she guards.
    AddShot(amavi->m_pos.x - 20.0f, 340.0f, 2.0f);
    seen.clear();
    EXPECT_TRUE(step_until(200, [&] { return amavi->GetAction() == ACT_GUARD || amavi->GetAction() == ACT_JUMP_GUARD; }));
    for (tslCChara* c : w.m_world.m_manager.m_active)
        if (c->m_type == 5)
            static_cast<Actor*>(c)->boxes[TSL_BOX_ATTACK].clear();

    // The player stands near the view's right edge (so that the routine's walk ahead ends within
    // the follow distance): she idles through the waiting routine three times, then wanders.
    player->action = ACT_STAND;
    player->m_pos.x = 470.0f;
    int32_t cycles = 0;
    EXPECT_TRUE(step_until(20000, [&] {
        cycles = std::max(cycles, amavi->m_waiting->m_cycles);
        return amavi->m_waiting->m_state == 1010;
    }));
    EXPECT_EQ(cycles, 3);
    EXPECT_TRUE(saw(ACT_TALK) && saw(ACT_CROUCH));

    // Guided: she runs to 80 short of the view's right edge and turns to the player.
    player->action = ACT_RUN;
    amavi->SetParam(300, 1.0f);
    EXPECT_TRUE(step_until(400, [&] { return amavi->m_guide->m_state == 5; }));
    EXPECT_NEAR(amavi->m_pos.x, 560.0f, 30.0f);
    EXPECT_EQ(amavi->m_facing, -1);
    // With the view moved on past a wall, she runs into it and holds there until released.
    w.m_world.m_stage.SetCamera(1100.0f, 240.0f);
    EXPECT_TRUE(step_until(400, [&] { return amavi->m_guide->m_state == 6; }));
    const float held_x = amavi->m_pos.x;
    EXPECT_LT(held_x, 700.0f);
    step_until(60, [] { return false; });
    EXPECT_EQ(amavi->m_guide->m_state, 6);
    amavi->SetParam(300, 0.0f);
    EXPECT_EQ(amavi->m_guide, nullptr);
}

} // namespace
