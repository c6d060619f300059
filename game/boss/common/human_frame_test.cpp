/*
 * Drives the shared boss frame through a minimal concrete boss whose transitions and AI are
 * callbacks supplied by each test. The fixture writes a small character document beside the shared
 * animations, and a boss is placed in a world whose floor lies at y 400. Most checks step the boss
 * by hand and compare its action, position, queued effects or a text log in which transitions, AI
 * runs and frame commands appear in the order they happened. Parameterised fixtures change the
 * loop pages or the after-image interval before the world is built. The hit window is tested
 * alone, without a world.
 */
#include "game/boss/common/human_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/edge_player.h"
#include "game/boss/common/human_frame_test_support.h"
#include "game/core/data.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/player/action_codes.h"

using human_frame_test::HumanBossTest;

namespace {

// These codes exist only for the tests; TestBoss::SetAction maps each to a node of kDoc.
constexpr int32_t kLoop = 0x900001;  // plays from loop section 0
constexpr int32_t kFloat = 0x900002; // one floating frame for every frame of the motion
constexpr int32_t kCommand = 0x900003;
constexpr int32_t kAfter = 0x900004;
constexpr int32_t kEmpty = 0x900005;

// STAND opens with a zero vec and COMMAND with 3,0, so the speed left after a step tells which
// node's keys were applied last. LOOP and STAND call no commands, which keeps the log free of
// "cmd" entries when a test only switches between them.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="boss_t">
  <action name="STAND"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="LOOP"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="FLOAT"><frame floating="1"/></action>
  <action name="COMMAND"><frame vec="3,0" callonce0="GoStand"/><frame/></action>
  <action name="AFTER"><frame call0="AfterImage"/></action>
  <action name="EMPTY"></action>
</chara>
)";

// A boss of the frame whose transitions and AI are the test's.
class TestBoss : public tslCHumanBoss {
public:
    TestBoss()
    {
        // Loaded before SetAction, because the motion rows refer to nodes of this document by
        // name.
        m_actionDoc = tslData_LoadXmlbin("boss_t.jml");
        m_flags |= TSL_CHARA_TERRAIN | TSL_CHARA_LANDS;
        m_collGroup = 2;
        SetAction(ACT_STAND);
    }
    void Step() override { StepFrame(); }
    void Draw() override { DrawFrame(); }
    // A fixed body box, 48 wide and reaching 150 above the feet, whatever the action; damage and
    // attack queries get no box.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        if (a_kind != TSL_BOX_BODY || a_index != 0)
            return 0;
        *a_rect = {-24, -150, 24, 0};
        return 1;
    }
    // Codes without a node of their own, ACT_FALL among them, play STAND, so a test tells them
    // apart by GetAction and not by the motion.
    void SetAction(int32_t a_action) override
    {
        m_actionCode = a_action;
        m_actionFrames = 0;
        const char* name = a_action == kLoop      ? "LOOP"
                           : a_action == kFloat   ? "FLOAT"
                           : a_action == kCommand ? "COMMAND"
                           : a_action == kAfter   ? "AFTER"
                           : a_action == kEmpty   ? "EMPTY"
                                                  : "STAND";
        // Every action uses animation 128, so a switch never changes the animation itself; only
        // the start mode decides the page. kLoop starts at loop section 0, the others rewind.
        PlayMotion({name, 128, a_action == kLoop ? TSL_MOTION_LOOP : TSL_MOTION_REWIND, 0, 0, false, true});
    }
    // GoStand changes the action from inside the frame events, which is what makes the step rerun.
    // Other commands still reach the shared handler after being logged.
    void OnCommand(const char* a_command) override
    {
        log += std::string("cmd ") + a_command + ";";
        if (std::string(a_command) == "GoStand")
            SetAction(ACT_STAND);
        else
            tslCHumanBoss::OnCommand(a_command);
    }
    // Lets one class stand for both kinds of boss, the one that falls and the one that only
    // settles onto ground.
    void CheckFall() override
    {
        if (hovers)
            CheckFallHovering();
        else
            tslCHumanBoss::CheckFall();
    }
    void UpdateAction(bool) override
    {
        // Logged before the callback, so the entry is there even when the callback changes the
        // action. Its seven characters are counted on by the test of the rerun bound.
        log += "update;";
        if (on_update)
            on_update(this);
    }

    bool hovers = false;
    // What AIState reports; the driver runs the AI again while a run changes it.
    int32_t state = 0;
    int32_t aiRuns = 0;
    std::string log;
    // Both callbacks may be left empty; the boss then logs and does nothing more.
    std::function<void(TestBoss*)> on_update;
    std::function<void(TestBoss*)> on_ai;

protected:
    int32_t AIState() override { return state; }
    void RunAI() override
    {
        ++aiRuns;
        log += "ai;";
        if (on_ai)
            on_ai(this);
    }
};

class HumanFrame : public HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        // m_interval is read here, so a derived fixture has to set it before calling this SetUp.
        SetUpWorld({core_test::loose("boss_t.xmlbin", kDoc)}, m_interval);
    }
    TestBoss* Spawn(float a_x, float a_y)
    {
        auto* boss = m_world->Join(new TestBoss);
        boss->m_pos = {a_x, a_y};
        // The boss is placed only after joining, so its ground contact is reset for the new
        // position. Y grows downwards: 400 stands on the floor, 200 is in the air.
        boss->ResetGroundContact();
        return boss;
    }

    int32_t m_interval = 3;
};

TEST_F(HumanFrame, TheAiRunsWhileItsStateChangesAtMostSixTimesAFrame)
{
    // For target 7 the first frame's six runs take the state from 0 to 6. In the second frame one
    // run makes it 7 and another finds no change, hence two runs.
    const struct {
        int32_t target; // the AI steps its state up to this
        int32_t runs1, state1, runs2, state2;
    } cases[] = {
        {0, 1, 0, 1, 0},
        {5, 6, 5, 1, 5}, // the sixth run finds nothing to change
        {6, 6, 6, 1, 6}, // the sixth change is the last one of the frame
        {7, 6, 6, 2, 7}, // the seventh waits for the next frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        TestBoss* boss = Spawn(300, 400);
        boss->on_ai = [&c](TestBoss* a_boss) {
            if (a_boss->state < c.target)
                ++a_boss->state;
        };
        boss->Step();
        EXPECT_EQ(boss->aiRuns, c.runs1);
        EXPECT_EQ(boss->state, c.state1);
        boss->Step();
        EXPECT_EQ(boss->aiRuns, c.runs1 + c.runs2);
        EXPECT_EQ(boss->state, c.state2);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
    // With the AI off the transitions still run, so the log holds "update;" but no "ai;".
    TestBoss* off = Spawn(300, 400);
    off->m_flags |= tslHumanBoss_AiOff;
    off->Step();
    EXPECT_EQ(off->aiRuns, 0);
    EXPECT_EQ(off->log, "update;");
}

TEST_F(HumanFrame, AnActionChangedByAFrameCommandRunsTheTransitionsAndTheAiAgainInTheSameStep)
{
    TestBoss* boss = Spawn(300, 400);
    boss->SetAction(kLoop);
    // The rerun calls the AI a second time; without this guard it would switch back to kCommand
    // and the boss would not end standing.
    bool started = false;
    boss->on_ai = [&started](TestBoss* a_boss) {
        if (!started)
            a_boss->SetAction(kCommand);
        started = true;
    };
    boss->Step();
    EXPECT_EQ(boss->log, "update;ai;cmd GoStand;update;ai;");
    EXPECT_EQ(boss->GetAction(), ACT_STAND);
    // The standing frame's keys took effect before the step ended.
    EXPECT_EQ(boss->m_vel.x, 0.0f);
    // SetAction zeroed the count when GoStand ran, and the step counts one frame after that,
    // however many reruns it made.
    EXPECT_EQ(boss->m_actionFrames, 1);
}

TEST_F(HumanFrame, TwoActionsThatKeepReplacingEachOtherStopAtTheBoundWithAReport)
{
    TestBoss* boss = Spawn(300, 400);
    // Each call swaps the action, so every rerun finds yet another change and only the bound can
    // end the step.
    boss->on_update = [](TestBoss* a_boss) { a_boss->SetAction(a_boss->GetAction() == kLoop ? ACT_STAND : kLoop); };
    boss->m_flags |= tslHumanBoss_AiOff;
    core_test::ReportWatch reports;
    boss->Step();
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(boss->aiRuns, 0);
    // Seven is the length of "update;", the only entry possible here, so the size gives the number
    // of transition calls: the first one plus the permitted reruns.
    EXPECT_EQ(static_cast<int32_t>(boss->log.size()), (tslChara_MaxFrameEventRuns + 1) * 7);
}

TEST_F(HumanFrame, LoopExitCommandsWaitForAFallingCharacter)
{
    // Negative vy is upward. The touch-ground command needs both a downward speed and ground
    // underfoot, while the fall command needs the downward speed alone.
    const struct {
        const char* command;
        float vy;
        float y; // 400 on the floor
        bool leaves;
    } cases[] = {
        {"ExitLoopIfTouchGround", -3.0f, 400.0f, false}, {"ExitLoopIfTouchGround", 0.0f, 400.0f, false},
        {"ExitLoopIfTouchGround", 3.0f, 400.0f, true},   {"ExitLoopIfTouchGround", 3.0f, 200.0f, false},
        {"ExitLoopIfFall", 3.0f, 200.0f, true},          {"ExitLoopIfFall", 0.0f, 200.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.vy) + " " + std::to_string(c.y));
        TestBoss* boss = Spawn(300, c.y);
        boss->SetAction(kLoop);
        ASSERT_EQ(boss->LoopSection(), 0);
        boss->m_vel.y = c.vy;
        boss->OnCommand(c.command);
        EXPECT_EQ(boss->LoopSection() != 0, c.leaves);
        // Section 0 covers pages 1-2, so kLoop starts at ordinal 1 and leaving the loop lands on
        // 3, the first page behind it.
        EXPECT_EQ(boss->FrameOrdinal(), c.leaves ? 3 : 1);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

// A boss thrown down lands with the view shaking for 15 frames, a flash at its feet and eight
// dust clouds about them.
TEST_F(HumanFrame, TheDamageLandingCommandShakesTheViewAndRaisesDustAtTheFeet)
{
    TestBoss* boss = Spawn(300, 400);
    // Other characters may already be waiting to join, so the effects are counted from here. The
    // flash is queued first and the clouds follow it.
    const size_t before = m_world->m_manager.m_pending.size();
    boss->OnCommand("DamageLandingEffects");
    EXPECT_EQ(m_world->m_stage.m_camera.shakeFrames, 15);
    const std::vector<tslCChara*>& queued = m_world->m_manager.m_pending;
    ASSERT_EQ(queued.size(), before + 9);
    auto* flash = dynamic_cast<tslCEff2*>(queued[before]);
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->m_pos.x, 300.0f);
    EXPECT_FLOAT_EQ(flash->m_pos.y, 400.0f);
    for (size_t i = before + 1; i < queued.size(); ++i) {
        EXPECT_LE(std::fabs(queued[i]->m_pos.x - 300.0f), 32.0f);
        EXPECT_LE(queued[i]->m_pos.y, 400.0f);
        EXPECT_GE(queued[i]->m_pos.y, 368.0f);
    }
    boss->m_flags |= TSL_CHARA_KILLED;
}

TEST_F(HumanFrame, OnlyAFrameWithoutFloatingFallsWhereNothingIsUnderfoot)
{
    // The one frame of kFloat stands for every frame of its motion; kEmpty has no frames at all,
    // so no keys and no floating. A hovering boss never falls but settles onto ground just below.
    const struct {
        int32_t action;
        float y;
        bool hovers;
        int32_t after;
        float yAfter;
    } cases[] = {
        {ACT_STAND, 400.0f, false, ACT_STAND, 400.0f}, {ACT_STAND, 200.0f, false, ACT_FALL, 200.0f},
        {kFloat, 200.0f, false, kFloat, 200.0f},       {kFloat, 400.0f, false, kFloat, 400.0f},
        {kEmpty, 200.0f, false, ACT_FALL, 200.0f},     {ACT_STAND, 200.0f, true, ACT_STAND, 200.0f},
        {ACT_STAND, 398.0f, true, ACT_STAND, 400.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.y) + " " + std::to_string(c.hovers));
        TestBoss* boss = Spawn(300, c.y);
        boss->m_flags |= tslHumanBoss_AiOff;
        boss->hovers = c.hovers;
        boss->SetAction(c.action);
        // Ordinal 4 lies beyond FLOAT's single frame, so the floating cases pass only if that
        // frame's key also holds for later pages.
        boss->m_motion->setframe_ordinal(4);
        boss->Step();
        EXPECT_EQ(boss->GetAction(), c.after);
        EXPECT_EQ(boss->m_pos.y, c.yAfter);
        boss->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(HumanFrame, TheCommonParametersFollowTheAction)
{
    TestBoss* boss = Spawn(300, 400);
    const struct {
        int32_t action;
        float atRest, guarding, crouching;
    } cases[] = {
        {ACT_STAND, 1, 0, 0},     {ACT_TALK_LOOP, 1, 0, 0}, {ACT_TALK, 0, 0, 0},        {ACT_GUARD, 1, 1, 0},
        {ACT_GUARD_END, 1, 1, 0}, {ACT_CROUCH, 1, 0, 1},    {ACT_CROUCH_LOOP, 1, 0, 1}, {ACT_RUN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The code is set directly, without a motion change, so these answers must come from the
        // action code alone.
        boss->m_actionCode = c.action;
        EXPECT_EQ(boss->GetParam(15), c.atRest);
        EXPECT_EQ(boss->GetParam(16), c.guarding);
        EXPECT_EQ(boss->GetParam(19), c.crouching);
    }
    // The guard count is an integer, so 7.9 is stored as 7.
    boss->SetParam(51, 7.9f);
    EXPECT_EQ(boss->GetParam(51), 7.0f);
    // Id 4 is not handled by the boss frame itself; the life changes because SetParam passes ids
    // on to the base.
    boss->SetParam(4, 42.0f);
    EXPECT_EQ(boss->m_life, 42);
    QVec2 point;
    EXPECT_TRUE(boss->GetLocalPoint(&point, 0));
    EXPECT_EQ(point.y, -80.0f);
    EXPECT_TRUE(boss->GetLocalPoint(&point, 2));
    EXPECT_EQ(point.y, 0.0f);
}

// The fixture's motion with its first loop section on pages 0-1.
class HumanFrameLoopFromTheFirstPage : public HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        SetUpWorld({core_test::loose("boss_t.xmlbin", kDoc)}, 3, {{128, {0, 1, 4}}});
    }
};

// A motion started from its loop section goes to that section's first page, also when the section
// begins on the motion's first page and the same animation is already playing further on.
TEST_F(HumanFrameLoopFromTheFirstPage, ALoopStartGoesBackToTheFirstPage)
{
    auto* boss = m_world->Join(new TestBoss);
    boss->m_pos = {300.0f, 400.0f};
    // The constructor's STAND already plays animation 128, so the loop start must really move the
    // player back from page 3 instead of relying on a fresh attach.
    boss->m_motion->setframe(3);
    boss->SetAction(kLoop);
    EXPECT_EQ(boss->m_motion->m_frame, 0);
    EXPECT_EQ(boss->m_motion->m_loop_start, 0);
    boss->m_flags |= TSL_CHARA_KILLED;
}

// A crouch or a guard played back up, over motions whose loop pages differ: from page 5 it goes to
// the last loop page (the start of section 0 searched backwards) and steps out of the loop
// backwards; a loop on the first page alone leaves it on that page, and a motion without a loop
// stays where it is.
struct BackUpCase {
    // Pages labelled as loop frames; neighbouring pages form one section, so {1, 2, 4} gives two.
    std::vector<size_t> loops;
    int32_t frame, loopStart; // after; loopStart -1: not asked
};

class HumanFramePlayedBackUp : public HumanBossTest, public ::testing::WithParamInterface<BackUpCase> {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        SetUpWorld({core_test::loose("boss_t.xmlbin", kDoc)}, 3, {{128, GetParam().loops}});
    }
};

TEST_P(HumanFramePlayedBackUp, GoesToTheLastLoopPageAndOutOfItBackwards)
{
    auto* boss = m_world->Join(new TestBoss);
    boss->m_pos = {300.0f, 400.0f};
    boss->m_motion->setframe(5);
    boss->PlayOutOfLoopBackwards();
    EXPECT_EQ(boss->m_motion->m_frame, GetParam().frame);
    // The direction is reversed in all three cases, even when there is no loop to leave.
    EXPECT_EQ(boss->m_motion->m_step, -1);
    if (GetParam().loopStart >= 0) {
        EXPECT_EQ(boss->m_motion->m_loop_start, GetParam().loopStart);
    }
    boss->m_flags |= TSL_CHARA_KILLED;
}

// With {1, 2, 4} the backward search from page 5 meets page 4 first, and stepping out gives page
// 3. With {0} no page lies before the loop, so it stays at 0.
INSTANTIATE_TEST_SUITE_P(Loops, HumanFramePlayedBackUp,
                         ::testing::Values(BackUpCase{{1, 2, 4}, 3, 4}, BackUpCase{{0}, 0, 0}, BackUpCase{{}, 5, -1}));

class HumanFrameAfterImage : public HumanFrame, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        m_interval = GetParam();
        HumanFrame::SetUp();
    }
};

TEST_P(HumanFrameAfterImage, AfterImagesComeOnFrameZeroAndEveryIntervalAfter)
{
    TestBoss* boss = Spawn(300, 400);
    boss->m_flags |= tslHumanBoss_AiOff;
    boss->SetAction(kAfter);
    // An interval below 1 counts as 1.
    const int32_t every = std::max(GetParam(), 1);
    for (int32_t frame = 0; frame < 7; ++frame) {
        SCOPED_TRACE(frame);
        // Comparing the queue before and after one step isolates that frame's image. Interval 3
        // gives images on frames 0, 3 and 6; interval 0 gives one on every frame.
        const size_t before = Queued<CAfterImage>().size();
        boss->Step();
        EXPECT_EQ(Queued<CAfterImage>().size() - before, frame % every == 0 ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Intervals, HumanFrameAfterImage, ::testing::Values(3, 0));

TEST(HitWindow, TheThirdHitWithinTheWindowKnocksDown)
{
    // Spacing 30 puts the third hit exactly 60 frames after the first, which still counts. At
    // spacing 60 the third comes 120 frames after the first, too late, and at 61 even the second
    // is outside.
    const struct {
        int32_t first, spacing;
        const char* knocks; // per hit
    } cases[] = {
        {100, 20, "ffTff"}, // the window starts again after a knock-down
        {100, 30, "ffTff"},
        {100, 60, "fffff"},
        {100, 61, "fffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.spacing));
        tslHitWindow window;
        std::string got;
        for (int32_t i = 0; i < 5; ++i)
            got += tslHitWindow_Hit(&window, c.first + i * c.spacing) ? 'T' : 'f';
        EXPECT_EQ(got, c.knocks);
    }
}

TEST_F(HumanFrame, ALaunchFollowsTheHitAndGoesStraightUpWhenItCancelsOut)
{
    TestBoss* boss = Spawn(300, 400);
    // In the third row (3, 4) normalises to (0.6, 0.8), so the x speed is 4 * 0.6 = 2.4; the 0.8
    // has no effect on the fixed upward speed of 8.
    const struct {
        QVec2 vector, direction;
        float vx;
    } cases[] = {
        {{3.0f, 0.0f}, {1.0f, 0.0f}, 4.0f},
        {{0.0f, 0.0f}, {-1.0f, 0.0f}, -4.0f},
        {{3.0f, 4.0f}, {0.0f, 0.0f}, 4.0f * 0.6f},
        {{1.0f, 0.0f}, {-1.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        tslHitRecord hit;
        hit.vector = c.vector;
        hit.direction = c.direction;
        // One boss serves all rows, so the cancelling hit must overwrite the 2.4 left by the row
        // before it with 0.
        boss->LaunchFromHit(&hit);
        EXPECT_FLOAT_EQ(boss->m_vel.x, c.vx);
        EXPECT_EQ(boss->m_vel.y, -8.0f);
        EXPECT_EQ(boss->m_acc.y, 0.5f);
    }
}

} // namespace
