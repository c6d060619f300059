// The Rie boss: her damage box, her damage rules, the stage script's hold codes, her never-fed
// pad and the AI's gating by the gauge and her life.
#include "game/boss/rieboss/rieboss.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/boss/boss_creators.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/player_test_support.h"
#include "game/stage/holds.h"
#include "game/stage/map_objects.h"
#include "game/stage/world_test_support.h"

namespace {

// The kit's default motions plus her first attack, the upper attack B and a jumping attack that
// floats on every page.
const std::string kKit = std::string(player_test::kDefaultKit) + R"(
motion RIE_ATTACK1 pages 6 delay 2
motion RIE_ATTACK_UPPER_B pages 4 delay 2
motion RIE_ATTACK_JUMP pages 3 delay 2 floating
)";

// A hit of 10 from the right, in front of a boss facing right.
tslHitRecord frontal_hit(int32_t a_damage = 10)
{
    tslHitRecord h;
    h.vector = {-3.0f, 0.0f};
    h.direction = {-1.0f, 0.0f};
    h.damage = a_damage;
    h.hitPoint = {320.0f, 330.0f};
    return h;
}

// The boss standing at (300, 400) facing right, and a playable Rie as the player at (100, 400).
class RieBoss : public player_test::PlayerFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerFixture::SetUp();
        WriteKit(kKit);
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-500, 400, 3000, 400}});
        m_player = static_cast<tslCRie*>(CRiePlayer_Create());
        g_player = m_player;
        m_player->m_pos = {100.0f, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
        m_boss = NewBoss();
    }
    void TearDown() override
    {
        if (g_gauge) {
            g_gauge->release();
            g_gauge = nullptr;
        }
        m_boss->release();
        m_player->release();
        m_world.reset();
        player_test::PlayerFixture::TearDown();
    }
    tslCRieBoss* NewBoss()
    {
        auto* boss = static_cast<tslCRieBoss*>(tslRieBoss_Create());
        boss->m_pos = {300.0f, 400.0f};
        boss->ResetGroundContact();
        boss->SetDirection(1);
        boss->SetAction(ACT_STAND);
        boss->m_comboStartTick = -1000; // each hit takes its full damage
        return boss;
    }
    // The player floating (in its jumping attack) or standing.
    void PlayerFloats(bool a_floats)
    {
        m_player->SetAction(a_floats ? ACT_RIE_JUMP_SLASH : ACT_STAND);
        ASSERT_EQ(m_player->GetParam(17) != 0.0f, a_floats);
    }

    std::unique_ptr<TestWorld> m_world;
    tslCRie* m_player = nullptr;
    tslCRieBoss* m_boss = nullptr;
};

// The map's "BOSS_RIE" stands on the ground below its point, facing the map's way.
TEST_F(RieBoss, MapMadeBossStartsTalkingOnTheEnemySide)
{
    bool elsewhere = false;
    tslCChara* made = tslEnemy_CreateByName("BOSS_RIE", 500.0f, 250.0f, -1, 0, 0, 5, &elsewhere);
    auto* boss = dynamic_cast<tslCRieBoss*>(made);
    ASSERT_NE(boss, nullptr);
    EXPECT_FALSE(elsewhere);
    EXPECT_FLOAT_EQ(boss->m_pos.y, 400.0f);
    EXPECT_EQ(boss->m_kind, 5);
    EXPECT_EQ(boss->m_facing, -1);
    EXPECT_EQ(boss->m_action, ACT_TALK);
    EXPECT_EQ(boss->m_ai.m_state, 0);
    EXPECT_EQ(boss->m_collGroup, 2);
    EXPECT_EQ(boss->m_life, 100);
    EXPECT_EQ(boss->m_maxLife, 100);
    EXPECT_EQ(boss->m_score, 40000);
    EXPECT_EQ(boss->m_singleKnife, 1);
    EXPECT_EQ(boss->m_flags & (TSL_PLAYER_MOVABLE | 0xa000002u), 0xa000002u);
    boss->release();
}

// Her damage box beside the playable Rie's in the same action: none while she dodges, otherwise
// 16 wider on each side; the other kinds of box are Rie's.
TEST_F(RieBoss, DamageBoxByAction)
{
    struct Case {
        int32_t action;
        bool rie;  // the playable Rie has one
        bool boss; // the boss has one
    };
    const Case cases[] = {
        {ACT_STAND, true, true},           {ACT_GUARD, true, true},          {ACT_RUN, true, false},
        {ACT_RUN_LOOP, true, true},        {ACT_SLIDING, false, false},      {ACT_SLIDING_LOOP, false, false},
        {ACT_SLIDING_END, false, false},   {ACT_CROUCH, true, false},        {ACT_CROUCH_LOOP, true, true},
        {ACT_CROUCH_END, true, false},     {ACT_CROUCH_TURN, true, false},   {ACT_VERTJUMP, true, false},
        {ACT_VERTJUMP_AGAIN, true, false}, {ACT_HIGHJUMP, true, false},      {ACT_FRONTJUMP, true, false},
        {ACT_FRONTJUMP_END, true, false},  {ACT_RIE_JUMP_SLASH, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The code alone decides: some of these actions pass on to others once applied.
        m_boss->m_action = c.action;
        m_player->m_action = c.action;
        m_player->m_pos = m_boss->m_pos;
        QRect mine{};
        QRect rie{};
        EXPECT_EQ(m_player->GetBox(&rie, TSL_BOX_DAMAGE, 0) != 0, c.rie);
        EXPECT_EQ(m_boss->GetBox(&mine, TSL_BOX_DAMAGE, 0) != 0, c.boss);
        if (c.boss) {
            EXPECT_EQ(mine.left, rie.left - 16);
            EXPECT_EQ(mine.right, rie.right + 16);
            EXPECT_EQ(mine.top, rie.top);
            EXPECT_EQ(mine.bottom, rie.bottom);
        }
        QRect body{};
        QRect rieBody{};
        EXPECT_EQ(m_boss->GetBox(&body, TSL_BOX_BODY, 0), m_player->GetBox(&rieBody, TSL_BOX_BODY, 0));
        EXPECT_EQ(body.left, rieBody.left);
        EXPECT_EQ(body.right, rieBody.right);
    }
}

TEST_F(RieBoss, HitTakenLeavesTenFramesOfInvincibilityWithoutBlink)
{
    tslHitRecord h = frontal_hit();
    ASSERT_TRUE(m_boss->OnDamaged(&h));
    EXPECT_EQ(m_boss->m_life, 90);
    EXPECT_EQ(m_boss->m_invincibleTimer, 10);
    EXPECT_EQ(m_boss->m_blink, 0);
    EXPECT_FALSE(m_boss->IgnoresKnockback(m_player));

    for (int frame = 1; frame < 10; ++frame) {
        Frame(m_boss);
        EXPECT_EQ(m_boss->GetAlpha(), 255) << "frame " << frame;
        h = frontal_hit();
        EXPECT_FALSE(m_boss->OnDamaged(&h)) << "frame " << frame;
    }
    Frame(m_boss);
    h = frontal_hit();
    EXPECT_TRUE(m_boss->OnDamaged(&h));
    EXPECT_LT(m_boss->m_life, 90);
}

// Out of the guard jump (AI states 11 and 12) she lands in the upper attack B, turned to the
// player and invincible for 10 frames without blinking; while still in the jump she waits.
TEST_F(RieBoss, TheGuardJumpLandsInTheUpperAttackBInvincibleWithoutBlink)
{
    struct Case {
        int32_t state;
        int32_t action; // hers before the run
        bool lands;
    };
    const Case cases[] = {{11, ACT_JUMP_GUARD, false}, {11, ACT_STAND, true}, {12, ACT_STAND, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << (c.lands ? " landed" : " in the jump"));
        m_boss->release();
        m_boss = NewBoss();
        m_boss->SetAction(c.action);
        m_boss->m_ai.m_state = c.state;
        m_boss->m_blink = 1;
        m_boss->RunAI();
        EXPECT_EQ(m_boss->m_action, c.lands ? tslRieBoss_ActUpperB : c.action);
        EXPECT_EQ(m_boss->m_ai.m_state, c.lands ? 13 : c.state);
        EXPECT_EQ(m_boss->m_invincibleTimer, c.lands ? 10 : 0);
        EXPECT_EQ(m_boss->m_blink, c.lands ? 0 : 1);
        EXPECT_EQ(m_boss->m_facing, c.lands ? -1 : 1);
    }
}

// A hit landing while the player floats restarts the no-attack timer at 90, taken or not; the
// timer counts down once a frame and holds back the AI's timed attacks only.
TEST_F(RieBoss, FloatingPlayerHitStopsTimedAttacks)
{
    struct Case {
        const char* name;
        bool floats;
        int32_t action; // ACT_GUARD blocks the frontal hit
        int32_t timerBefore;
        bool taken;
        int32_t timerAfter;
    };
    const Case cases[] = {
        {"floating, taken", true, ACT_STAND, 0, true, 90},
        {"floating, guarded", true, ACT_GUARD, 0, false, 90},
        {"floating, restarts a running timer", true, ACT_STAND, 35, true, 90},
        {"standing player leaves the timer", false, ACT_STAND, 35, true, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boss->release();
        m_boss = NewBoss();
        m_boss->SetAction(c.action);
        PlayerFloats(c.floats);
        m_boss->m_ai.m_noAttackTimer = c.timerBefore;
        tslHitRecord h = frontal_hit();
        EXPECT_EQ(m_boss->OnDamaged(&h), c.taken);
        EXPECT_EQ(m_boss->m_ai.m_noAttackTimer, c.timerAfter);
    }

    m_boss->release();
    m_boss = NewBoss();
    m_boss->m_ai.m_noAttackTimer = 2;
    m_boss->SetTimedAction(ACT_RIE_ATTACK1);
    EXPECT_EQ(m_boss->m_action, ACT_STAND) << "skipped while the timer runs";
    Frame(m_boss);
    EXPECT_EQ(m_boss->m_ai.m_noAttackTimer, 1);
    Frame(m_boss);
    Frame(m_boss);
    EXPECT_EQ(m_boss->m_ai.m_noAttackTimer, 0) << "stops at 0";
    m_boss->SetTimedAction(ACT_RIE_ATTACK1);
    EXPECT_EQ(m_boss->m_action, ACT_RIE_ATTACK1);
}

// The stage script's hold and release move only the AI; damage actions also put it in state 2.
TEST_F(RieBoss, SetActionCodes)
{
    struct Case {
        int32_t code;
        int32_t action; // the action afterwards
        int32_t state;  // the AI state afterwards, from 7
    };
    const Case cases[] = {
        {tslRieBoss_ActHold, ACT_GUARD, 1},    {tslRieBoss_ActHold2, ACT_GUARD, 1},
        {tslRieBoss_ActRelease, ACT_GUARD, 0}, {ACT_STAND_DAMAGE, ACT_STAND_DAMAGE, 2},
        {ACT_DOWN_FRONT, ACT_DOWN_FRONT, 2},   {ACT_RUN, ACT_RUN, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_boss->SetAction(ACT_GUARD);
        m_boss->m_ai.m_state = 7;
        m_boss->SetAction(c.code);
        EXPECT_EQ(m_boss->m_action, c.action);
        EXPECT_EQ(m_boss->m_ai.m_state, c.state);
    }
}

// Player 1's pad never reaches her: her own record stays neutral while she lives, and after her
// death she obeys the neutral record.
TEST_F(RieBoss, NeverFedRecordThenNeutralAfterDeath)
{
    tslInputRecord* own = m_boss->GetInputRecord();
    EXPECT_NE(own, &g_inputRecords[0]);
    EXPECT_NE(own, &g_neutralInput);
    for (int frame = 0; frame < 20; ++frame) {
        SetKeys(frame % 2 ? 1 : 0, 0, frame % 3 == 0, false, frame % 4 == 0);
        Frame(m_boss);
        ASSERT_EQ(m_boss->m_action, ACT_STAND) << "frame " << frame;
    }
    EXPECT_EQ(own->key.x, 0);
    EXPECT_EQ(own->key.counter[0], 0);
    EXPECT_EQ(own->matchedCommand(), 0);

    tslHitRecord h = frontal_hit(1000);
    ASSERT_TRUE(m_boss->OnDamaged(&h));
    EXPECT_EQ(m_boss->m_life, 0);
    EXPECT_EQ(m_boss->GetInputRecord(), &g_neutralInput);
}

// One frame runs her AI again while a run changes its state, six runs at the most. With the
// no-attack timer holding back her hits, the three-hit string (16, 17, 18), its end (19, 20: the
// player stands, a draw below 80) and the main state (0: the player 200 away) each change the
// state in one run, so that the frame stops in state 3, where a seventh run would start her
// running. A held AI runs once. The player stands still, so the idle count counts the runs.
TEST_F(RieBoss, OneFrameRunsTheAISixTimesAtTheMost)
{
    struct Case {
        int32_t state;
        int32_t runs;
        int32_t endState;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{16, 6, 3}}) {
        SCOPED_TRACE(c.state);
        for (uint32_t seed = 1;; ++seed) {
            QRandom probe;
            qrand_init(&probe, seed);
            if (qrand_int(&probe, 100) < 80) {
                qrand_init(&m_stageRand, seed);
                break;
            }
        }
        m_boss->m_ai = tslRieBossAI{};
        m_boss->m_ai.m_state = c.state;
        m_boss->m_ai.m_noAttackTimer = 90;
        m_boss->m_ai.m_playerXSnapshot = 100;
        tslRieBoss_StepAI(m_boss);
        EXPECT_EQ(m_boss->m_ai.m_playerIdleCount, c.runs);
        EXPECT_EQ(m_boss->m_ai.m_state, c.endState);
        EXPECT_EQ(m_boss->m_action, ACT_STAND);
    }
}

// Without a running gauge the AI leaves its state alone while Rie's own
// control still plays the current action on.
TEST_F(RieBoss, NoAIWithoutGauge)
{
    ASSERT_FALSE(tslGauge_IsRunning());
    m_boss->SetAction(ACT_RUN);
    const float x = m_boss->m_pos.x;
    for (int frame = 0; frame < 30; ++frame)
        Frame(m_boss);
    EXPECT_GT(m_boss->m_pos.x, x) << "the run goes on";
    EXPECT_EQ(m_boss->m_ai.m_state, 0);
    EXPECT_EQ(m_boss->m_ai.m_playerIdleCount, 0);
    EXPECT_EQ(m_boss->m_ai.m_closeness, 0);
}

// The AI runs (and counts the runs in which the player stood still) only while the gauge runs and
// she lives; held by the stage script it runs without moving her.
TEST_F(RieBoss, AIRunsWhileTheGaugeRunsAndSheLives)
{
    write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
           {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false},
           {"gauge.luabin", datakit::text_bytes(hud_test::gauge_lua()), false}});
    g_gauge = new tslCGauge;
    struct Case {
        const char* name;
        bool cutin;
        bool dead;
        bool runs;
    };
    const Case cases[] = {
        {"gauge running", false, false, true},
        {"cut-in hold", true, false, false},
        {"dead", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boss->release();
        m_boss = NewBoss();
        g_holds.cutinRunning = c.cutin;
        if (c.dead) {
            tslHitRecord h = frontal_hit(1000);
            ASSERT_TRUE(m_boss->OnDamaged(&h));
        }
        m_boss->SetAction(tslRieBoss_ActHold);
        for (int frame = 0; frame < 5; ++frame)
            Frame(m_boss);
        EXPECT_EQ(m_boss->m_ai.m_playerIdleCount > 0, c.runs);
        EXPECT_EQ(m_boss->m_ai.m_state, 1);
    }
    g_holds.cutinRunning = false;
}

} // namespace
