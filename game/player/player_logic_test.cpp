// The players' shared action logic: which actions may jump, slide and slash, the animation-frame
// commands, and scripted runs of the basic player on a stage double, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/input/input.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/basic_player.h"
#include "game/player/input_record.h"
#include "game/player/player_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

std::string hex(int32_t a_code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%06X", a_code);
    return text;
}

// The name of an action for the failure messages.
std::string act_name(int32_t a_code)
{
    const std::string name = tslActionCode_ToName(a_code);
    return name == "UNKNOWN" ? hex(a_code) : name;
}

// One frame of a scripted run: the pad held in it ("6" right, "4" left, "8" up, "2" down, "A",
// "B" the buttons, "" nothing) and the player's action, position and velocity after it.
struct RunFrame {
    const char* keys;
    int32_t action;
    float x, y, vx, vy;
};

// The shared test character with the airborne motions floating, a hanging ceiling hit, and a
// slide that starts fast and slows down by 1 a frame.
const std::string kKit = std::string(player_test::kDefaultKit) + R"(
motion FALL_SUDDENLY pages 2 delay 4 loops 1:1 floating
motion DOWN_FRONT pages 3 delay 4 loops 1:1 2:1 floating 0-0
motion HITHEAD pages 4 delay 3 floating
motion DAMAGE_THREW pages 3 delay 4 loops 1:1 2:1 floating 0-0
motion SLIDING pages 4 delay 4 loops 1:2
motion CROUCH pages 3 delay 4 loops 1:1
frame SLIDING 0 vec=12,0 acc=-1,0 callonce0=SlidingSound
frame SLIDING 1 call0=EndSlidingBySpeed call1=EndSlidingByFlag
frame SLIDING 2 call0=EndSlidingBySpeed call1=EndSlidingByFlag
)";

// A basic player (Nao) on a flat floor at y 400 from x -500 to 1500, standing at (100, 400) as
// g_player.
class LogicTest : public player_test::PlayerFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerFixture::SetUp();
        // The impact effects read shared animations: the flashes 5, the dust 7.
        for (int32_t id : {5, 7})
            write({{std::string(tslEdgeRes_FileName(id)) + "ex",
                    datakit::edge2_file(effects_test::square_pages({1, 1}, 4, 0x808080)), false}});
        WriteKit(kKit);
        SetMap({{-500, 400, 1500, 400}});
        m_player = new tslCBasicPlayer(0);
        g_player = m_player;
        m_player->m_pos = {100.0f, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
    }
    void TearDown() override
    {
        g_player = nullptr;
        m_player->release();
        tslEffect_ReleaseResources();
        tslEdgeRes_Clear();
        player_test::PlayerFixture::TearDown();
    }

    // Steps the player through the frames, comparing each frame's outcome; a difference is shown
    // as the row the frame actually gives.
    void Run(const std::vector<RunFrame>& a_frames)
    {
        for (size_t i = 0; i < a_frames.size(); ++i) {
            const RunFrame& f = a_frames[i];
            HoldKeys(f.keys);
            Frame(m_player);
            const tslCBasicPlayer& p = *m_player;
            const bool same = p.m_action == f.action && near(p.m_pos.x, f.x) && near(p.m_pos.y, f.y)
                              && near(p.m_vel.x, f.vx) && near(p.m_vel.y, f.vy);
            char row[160];
            std::snprintf(row, sizeof(row), "{\"%s\", %s, %g, %g, %g, %g}", f.keys, act_name(p.m_action).c_str(),
                          p.m_pos.x, p.m_pos.y, p.m_vel.x, p.m_vel.y);
            EXPECT_TRUE(same) << "frame " << i << " gave " << row;
        }
    }

    static bool near(float a_actual, float a_expected) { return std::fabs(a_actual - a_expected) < 0.01f; }
    // Replaces the map; the new stage double has no player until it is given this one again.
    void UseMap(const std::vector<QMapLine>& a_lines)
    {
        SetMap(a_lines);
        g_player = m_player;
    }

    // The pad of this frame in the keys of a RunFrame, recorded with the player's facing.
    void HoldKeys(const std::string& a_keys)
    {
        const auto held = [&a_keys](char a_key) { return a_keys.find(a_key) != std::string::npos; };
        SetKeys(held('6') ? 1 : (held('4') ? -1 : 0), held('2') ? 1 : (held('8') ? -1 : 0), held('A'), held('B'), false,
                m_player->m_facing);
    }

    // Replaces the player with a new one made from the kit last written, at a_pos in a_action.
    void NewPlayer(QVec2 a_pos, int32_t a_action)
    {
        m_player->release();
        m_player = new tslCBasicPlayer(0);
        g_player = m_player;
        m_player->m_pos = a_pos;
        m_player->ResetGroundContact();
        m_player->SetAction(a_action);
    }

    // Holds the keys (as in RunFrame) frame after frame until the action changes, at most
    // a_limit frames; the number of frames it took, or 0 when it did not change.
    int32_t FramesUntilTheActionChanges(const std::string& a_keys, int32_t a_limit = 30)
    {
        const int32_t from = m_player->m_action;
        for (int32_t frame = 1; frame <= a_limit; ++frame) {
            HoldKeys(a_keys);
            Frame(m_player);
            if (m_player->m_action != from)
                return frame;
        }
        return 0;
    }

    tslCBasicPlayer* m_player = nullptr;
};

struct ActionSetCase {
    int32_t action;
    bool high_jump;
    bool jump;
    bool slide;
    bool slash;
};

TEST_F(LogicTest, ActionSetsByCode)
{
    // The air-jump allowance 0 (no limit) lets the airborne jump actions jump.
    m_player->m_airJumpAllowance = 0;
    const ActionSetCase cases[] = {
        {ACT_STAND, true, true, true, true},
        {ACT_STAND_LOOKUP_TURN, true, true, true, true},
        {ACT_JUMP_LANDING, true, true, true, true},
        {ACT_NAO_ABOVE_HOLD_END, true, true, true, true},
        {ACT_RUN_LOOP, false, true, true, true},
        {ACT_RUN_END, false, true, true, true},
        {ACT_CROUCH_LOOP, false, false, true, true},
        {ACT_CROUCH_DAMAGE, false, false, true, false},
        {ACT_NAO_CROUCHBELOW_HOLD_END, false, false, true, true},
        // Her recoil knockbacks are no shooting stance: no slide, but a standing slash.
        {ACT_NAO_STAND_KNOCKBACK, false, false, false, true},
        {ACT_CROUCH_SLASH, false, false, true, false},
        {ACT_STAND_SLASH, false, false, false, false},
        {ACT_SLIDING, false, false, false, false},
        {ACT_VERTJUMP_FALL, false, true, false, false},
        {ACT_FRONTJUMP_AGAIN, false, true, false, false},
        {ACT_HIGHJUMP_UP, false, false, false, false},
        {ACT_FALL_SUDDENLY_BACK, false, false, false, false},
        {ACT_DEAD_LANDING, false, false, false, false},
        // Rie's attacks up to 0x04100A never slash; her back step is a standing action.
        {ACT_RIE_ATTACK2_A, false, false, false, false},
        {0x04100A, false, false, false, false},
        {ACT_RIE_BACKSTEP, false, false, false, true},
    };
    for (const ActionSetCase& c : cases) {
        SCOPED_TRACE(hex(c.action));
        m_player->m_action = c.action;
        EXPECT_EQ(m_player->CanHighJump(), c.high_jump);
        EXPECT_EQ(m_player->CanJump(), c.jump);
        EXPECT_EQ(m_player->CanSlide(), c.slide);
        EXPECT_EQ(m_player->CanSlash(), c.slash);
    }
}

TEST_F(LogicTest, AirJumpsFollowTheAllowance)
{
    struct Case {
        int32_t allowance;
        int32_t left;
        bool jump;
    };
    const Case cases[] = {{0, 0, true}, {-1, 0, true}, {1, 1, false}, {2, 1, true}, {2, 0, false}, {3, 2, true}};
    for (int32_t action : {ACT_VERTJUMP_UP, ACT_FRONTJUMP_END}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(hex(action) + " allowance " + std::to_string(c.allowance) + " left " + std::to_string(c.left));
            m_player->m_action = action;
            m_player->m_airJumpAllowance = c.allowance;
            m_player->m_airJumpsLeft = c.left;
            EXPECT_EQ(m_player->CanJump(), c.jump);
        }
    }
    // A used air jump counts down only under a limit of its own.
    for (int32_t allowance : {0, 1, 2}) {
        m_player->m_airJumpAllowance = allowance;
        m_player->m_airJumpsLeft = 1;
        m_player->UseAirJump();
        EXPECT_EQ(m_player->m_airJumpsLeft, allowance > 0 ? 0 : 1) << allowance;
    }
}

TEST_F(LogicTest, OtherActionsSlashOnlyOnTheFirstShotPage)
{
    ASSERT_NE(m_player->m_aniPlay, nullptr);
    struct Case {
        int32_t motion;
        int32_t page;
        bool slash;
    };
    const Case cases[] = {{5, 0, true}, {5, 1, false}, {6, 0, false}, {0, 0, false}};
    m_player->m_action = ACT_SLIDING;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.motion) + " page " + std::to_string(c.page));
        m_player->m_motion = c.motion;
        m_player->m_aniPlay->m_page = c.page;
        EXPECT_EQ(m_player->CanSlash(), c.slash);
    }
}

TEST_F(LogicTest, FrameCommandsEndASlideByName)
{
    m_player->m_params.SLIDING_MINSPEED = 2.0f;
    struct Case {
        const char* command;
        uint32_t flags;
        float vx;
        int32_t facing;
        QVec2 prev_feet;
        bool ends;
    };
    const QVec2 here{100.0f, 200.0f};
    const Case cases[] = {
        {"EndSlidingByFlag", TSL_PLAYER_END_SLIDE, 8.0f, 1, {0, 0}, true},
        {"endslidingbyflag", TSL_PLAYER_END_SLIDE, 8.0f, 1, {0, 0}, true},
        {"EndSlidingByFlag", 0, 8.0f, 1, {0, 0}, false},
        {"EndSlidingBySpeed", 0, 1.5f, 1, {0, 0}, true},
        {"ENDSLIDINGBYSPEED", 0, -8.0f, 1, {0, 0}, true},
        {"EndSlidingBySpeed", 0, -8.0f, -1, {0, 0}, false},
        {"EndSlidingBySpeed", 0, 2.0f, 1, {0, 0}, false},
        {"EndSlidingBySpeed2", 0, 8.0f, 1, {100.5f, 200.5f}, true},
        {"EndSlidingBySpeed2", 0, 8.0f, 1, {101.0f, 200.0f}, false},
        // Another name, or a command of another kind, leaves the slide alone.
        {"EndSliding", TSL_PLAYER_END_SLIDE, 0.0f, 1, {100, 200}, false},
        {"SlidingSound", TSL_PLAYER_END_SLIDE, 0.0f, 1, {100, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_player->m_action = ACT_SLIDING_LOOP;
        m_player->m_flags = c.flags;
        m_player->m_vel = {c.vx, 0.0f};
        m_player->m_facing = c.facing;
        m_player->m_pos = here;
        m_player->m_prevFeet = c.prev_feet;
        m_player->OnCommand(c.command);
        EXPECT_EQ(m_player->m_action, c.ends ? ACT_SLIDING_END : ACT_SLIDING_LOOP);
    }
}

// Right held: the run waits for its loop section, moves 6 a frame, and stops at once on release.
TEST_F(LogicTest, WalkRunsAndStops)
{
    Run({{"", ACT_STAND, 100, 400, 0, 0},
         {"6", ACT_RUN, 100, 400, 0, 0},
         {"6", ACT_RUN, 100, 400, 0, 0},
         {"6", ACT_RUN, 100, 400, 0, 0},
         {"6", ACT_RUN_LOOP, 106, 400, 6, 0},
         {"6", ACT_RUN_LOOP, 112, 400, 6, 0},
         {"6", ACT_RUN_LOOP, 118, 400, 6, 0},
         {"", ACT_STAND, 118, 400, 0, 0},
         {"", ACT_STAND, 118, 400, 0, 0},
         {"", ACT_STAND, 118, 400, 0, 0}});
}

// Down crouches from the first frame it is held, also with a direction held with it.
TEST_F(LogicTest, DownCrouchesFromTheFirstFrameItIsHeld)
{
    for (const char* keys : {"2", "62"}) {
        SCOPED_TRACE(keys);
        NewPlayer({100.0f, 400.0f}, ACT_STAND);
        Run({{"", ACT_STAND, 100, 400, 0, 0}, {keys, ACT_CROUCH, 100, 400, 0, 0}});
    }
}

// Up and jump together from standing: the high jump rises until the head meets the ceiling, hangs
// there for two pages of the hit animation, then drops and lands lying down.
TEST_F(LogicTest, HighJumpIntoACeiling)
{
    UseMap({{-500, 400, 1500, 400}, {1500, 200, -500, 200}});
    m_player->m_params.JUMP_SPEED_Y_UP = -12.0f;
    Run({{"8B", ACT_HIGHJUMP, 100, 400, 0, 0},
         {"8B", ACT_HIGHJUMP, 100, 400, 0, 0},
         {"8B", ACT_HIGHJUMP, 100, 400, 0, 0},
         {"", ACT_HIGHJUMP_UP, 100, 388.45, 0, -11.55},
         {"", ACT_HIGHJUMP_UP, 100, 377.35, 0, -11.1},
         {"", ACT_HIGHJUMP_UP, 100, 366.7, 0, -10.65},
         {"", ACT_HIGHJUMP_UP, 100, 356.5, 0, -10.2},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 350.925, 0, 0.8},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 352.525, 0, 1.6},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 354.925, 0, 2.4},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 358.125, 0, 3.2},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 362.125, 0, 4},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 366.925, 0, 4.8},
         {"", ACT_DOWN_FRONT, 100, 372.525, 0, 5.6},
         {"", ACT_DOWN_FRONT, 100, 378.925, 0, 6.4},
         {"", ACT_DOWN_FRONT, 100, 386.125, 0, 7.2},
         {"", ACT_DOWN_FRONT, 100, 394.125, 0, 8},
         {"", ACT_DOWN_FRONT_LANDING, 100, 400, 0, 0},
         {"", ACT_DOWN_FRONT_LANDING, 100, 400, 0, 0},
         {"", ACT_DOWN_FRONT_LANDING, 100, 400, 0, 0},
         {"", ACT_DOWN_FRONT_LANDING, 100, 400, 0, 0}});
}

// A ceiling just above her head: the head hit hangs its two pages, and the short drop reaches the
// floor before the motion has played, so she lands lying down straight from the head hit: the
// pad shakes for the hit and for the landing, never for a knock-down fall in between.
TEST_F(LogicTest, AHeadHitJustAboveTheFloorLandsBeforeItsMotionEnds)
{
    player_test::RecordingPads pads;
    g_pads = &pads;
    UseMap({{-500, 400, 1500, 400}, {1500, 245, -500, 245}});
    m_player->m_params.JUMP_SPEED_Y_UP = -12.0f;
    Run({{"8B", ACT_HIGHJUMP, 100, 400, 0, 0},
         {"8B", ACT_HIGHJUMP, 100, 400, 0, 0},
         {"8B", ACT_HIGHJUMP, 100, 400, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.125, 0, 0},
         {"", ACT_JUMP_HITHEAD_DAMAGE, 100, 395.925, 0, 0.8},
         {"", ACT_DOWN_FRONT_LANDING, 100, 400, 0, 0},
         {"", ACT_DOWN_FRONT_LANDING, 100, 400, 0, 0}});
    g_pads = nullptr;
    const std::vector<std::pair<float, float>> shakes{{0.8f, 0.3f}, {1.0f, 0.5f}}; // damage, down
    EXPECT_EQ(pads.pad.calls, shakes);
}

// A talk motion with a loop section talks on until the script ends it; one without plays once and
// goes on into the talk loop.
TEST_F(LogicTest, ATalkPlaysIntoItsLoopOnlyWhenItsMotionEnds)
{
    const struct {
        const char* name;
        const char* motion;
        int32_t frame; // when the action changes; 0: not within 30 frames
        int32_t to;
    } cases[] = {
        {"a looped talk talks on", "motion TALK pages 3 delay 2 loops 1:1\n", 0, ACT_TALK},
        {"a talk without a loop section plays once", "motion TALK pages 3 delay 2 loops\n", 6, ACT_TALK_LOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKit(kKit + c.motion);
        NewPlayer({100.0f, 400.0f}, ACT_TALK);
        EXPECT_EQ(FramesUntilTheActionChanges(""), c.frame);
        EXPECT_EQ(m_player->m_action, c.to) << act_name(m_player->m_action);
    }
}

// Thrown back or knocked down forward, the player lands lying down with one hard landing (the
// down sound), lies DAMAGE_RECOVERY_TIME frames (30) counted from the landing frame, whatever the
// hit left in the damage countdown, then gets up: backwards after a throw, forwards after a
// knock-down. The main player of group 1 gets up invincible and blinking for DAMAGE_MUTEKI_TIME
// (90) frames.
TEST_F(LogicTest, DownAfterAHitSheLiesTheRecoveryTimeThenGetsUpInvincible)
{
    const struct {
        const char* name;
        int32_t reaction;
        int32_t landing;
        int32_t getup;
    } cases[] = {
        {"thrown to the left", 6, ACT_JUMP_DAMAGE_LANDING, ACT_GETUP_BACK},
        {"knocked down forward", 1, ACT_DOWN_FRONT_LANDING, ACT_GETUP_FRONT},
    };
    // As the sample has them: airborne on the pages of the flight, lying on the floor after it.
    std::string kit = kKit;
    for (const char* name : {"DOWN_FRONT", "DAMAGE_THREW"}) {
        const std::string motion = std::string("motion ") + name + " pages 3 delay 4 loops 1:1 2:1 floating 0-";
        kit.replace(kit.find(motion + "0"), motion.size() + 1, motion + "1");
    }
    WriteKit(kit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->release();
        m_player = new tslCBasicPlayer(0);
        g_player = m_player;
        m_player->m_pos = {100.0f, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
        sound_test::SoundRecorder sounds;
        m_player->StartDamageReaction(c.reaction);
        for (int32_t frame = 0; frame < 120 && m_player->m_action != c.landing; ++frame) {
            SetKeys(0, 0, false, false, false, m_player->m_facing);
            Frame(m_player);
        }
        ASSERT_EQ(m_player->m_action, c.landing) << act_name(m_player->m_action);
        EXPECT_EQ(m_player->m_pos.y, 400.0f);
        EXPECT_EQ(sounds.count("@nao_down"), 1) << "the hard landing";
        int32_t lying = 1;
        for (; lying < 60; ++lying) {
            EXPECT_EQ(m_player->m_vel.x, 0.0f) << lying;
            EXPECT_EQ(m_player->m_invincibleTimer, 0) << lying;
            SetKeys(0, 0, false, false, false, m_player->m_facing);
            Frame(m_player);
            if (m_player->m_action != c.landing)
                break;
        }
        EXPECT_EQ(lying, 30) << "frames lying, the landing frame included";
        EXPECT_EQ(m_player->m_action, c.getup) << act_name(m_player->m_action);
        EXPECT_EQ(m_player->m_invincibleTimer, 90);
        EXPECT_EQ(m_player->m_blink, 1);
        EXPECT_EQ(sounds.count("@nao_down"), 1) << "landed once";
    }
}

// Knocked down in the air, the player's fall follows its motion: an acceleration that a page of
// the motion gives holds on every frame after it until the landing, gravity is not put back.
TEST_F(LogicTest, KnockedDownTheFallKeepsTheAccelerationItsMotionGives)
{
    // Floating on every page (in the air throughout), its second page accelerating.
    std::string kit = kKit;
    const std::string motion = "motion DOWN_FRONT pages 3 delay 4 loops 1:1 2:1 floating";
    kit.replace(kit.find(motion + " 0-0"), motion.size() + 4, motion);
    WriteKit(kit + "frame DOWN_FRONT 1 acc=0.25,0.5\n");
    m_player->release();
    m_player = new tslCBasicPlayer(0);
    g_player = m_player;
    m_player->m_pos = {100.0f, 100.0f};
    m_player->ResetGroundContact();
    m_player->SetAction(ACT_DOWN_FRONT);
    int32_t accelerated = 0;
    for (int32_t frame = 0; frame < 9; ++frame) {
        SetKeys(0, 0, false, false, false, m_player->m_facing);
        Frame(m_player);
        ASSERT_EQ(m_player->m_action, ACT_DOWN_FRONT) << frame << " " << act_name(m_player->m_action);
        if (m_player->GetParam(1) < 1.0f)
            continue;
        ++accelerated;
        EXPECT_EQ(m_player->m_acc.x, 0.25f) << frame;
        EXPECT_EQ(m_player->m_acc.y, 0.5f) << frame;
    }
    EXPECT_GE(accelerated, 4);
}

// Running off the edge of a ledge falls with the air control of the held direction, the fall
// speed cut back to MAX_FALL_SPEED_Y (14) every frame before gravity adds to it, and the fall
// uses an air jump.
TEST_F(LogicTest, WalkingOffAnEdgeFallsAtTheCappedSpeed)
{
    UseMap({{-500, 400, 200, 400}, {-500, 700, 1500, 700}});
    m_player->m_airJumpAllowance = 2;
    m_player->m_pos = {204.0f, 400.0f};
    Run({{"6", ACT_RUN, 204, 400, 0, 0},
         {"6", ACT_RUN, 204, 400, 0, 0},
         {"6", ACT_RUN, 204, 400, 0, 0},
         {"6", ACT_RUN_LOOP, 210, 400, 6, 0},
         {"6", ACT_RUN_LOOP, 216, 400, 6, 0},
         {"6", ACT_RUN_LOOP, 222, 400, 6, 0},
         {"6", ACT_RUN_LOOP, 228, 400, 6, 0},
         {"6", ACT_VERTJUMP_FALL, 232, 400.8, 4, 0.8}});
    EXPECT_EQ(m_player->m_airJumpsLeft, 1);
    Run({{"6", ACT_VERTJUMP_FALL, 236, 402.4, 4, 1.6},
         {"6", ACT_VERTJUMP_FALL, 240, 404.8, 4, 2.4},
         {"6", ACT_VERTJUMP_FALL, 244, 408, 4, 3.2},
         {"6", ACT_VERTJUMP_FALL, 248, 412, 4, 4},
         {"6", ACT_VERTJUMP_FALL, 252, 416.8, 4, 4.8},
         {"6", ACT_VERTJUMP_FALL, 256, 422.4, 4, 5.6},
         {"6", ACT_VERTJUMP_FALL, 260, 428.8, 4, 6.4},
         {"6", ACT_VERTJUMP_FALL, 264, 436, 4, 7.2},
         {"6", ACT_VERTJUMP_FALL, 268, 444, 4, 8},
         {"6", ACT_VERTJUMP_FALL, 272, 452.8, 4, 8.8},
         {"6", ACT_VERTJUMP_FALL, 276, 462.4, 4, 9.6},
         {"6", ACT_VERTJUMP_FALL, 280, 472.8, 4, 10.4},
         {"6", ACT_VERTJUMP_FALL, 284, 484, 4, 11.2},
         {"6", ACT_VERTJUMP_FALL, 288, 496, 4, 12},
         {"6", ACT_VERTJUMP_FALL, 292, 508.8, 4, 12.8},
         {"6", ACT_VERTJUMP_FALL, 296, 522.4, 4, 13.6},
         {"6", ACT_VERTJUMP_FALL, 300, 536.8, 4, 14.4},
         {"6", ACT_VERTJUMP_FALL, 304, 551.6, 4, 14.8},
         {"6", ACT_VERTJUMP_FALL, 308, 566.4, 4, 14.8},
         {"6", ACT_VERTJUMP_FALL, 312, 581.2, 4, 14.8},
         {"6", ACT_VERTJUMP_FALL, 316, 596, 4, 14.8},
         {"6", ACT_VERTJUMP_FALL, 320, 610.8, 4, 14.8},
         {"", ACT_VERTJUMP_FALL, 324, 625.6, 4, 14.8},
         {"", ACT_VERTJUMP_FALL, 328, 640.4, 4, 14.8},
         {"", ACT_VERTJUMP_FALL, 332, 655.2, 4, 14.8},
         {"", ACT_VERTJUMP_FALL, 336, 670, 4, 14.8},
         {"", ACT_VERTJUMP_FALL, 340, 684.8, 4, 14.8},
         {"", ACT_JUMP_LANDING, 340, 700, 0, 0},
         {"", ACT_JUMP_LANDING, 340, 700, 0, 0},
         {"", ACT_JUMP_LANDING, 340, 700, 0, 0},
         {"", ACT_STAND, 340, 700, 0, 0}});
    EXPECT_EQ(m_player->m_airJumpsLeft, 2) << "landing refills the air jumps";
}

// Down and jump on the ground slides instead of jumping; the slide slows by its frame
// acceleration until EndSlidingBySpeed ends it, and the crouch it ends in stands up. The slide is
// heard once, in its first frame.
TEST_F(LogicTest, ASlideEndsWhenItIsTooSlow)
{
    sound_test::SoundRecorder played;
    Run({{"2B", ACT_SLIDING, 111, 400, 11, 0}});
    // (An effect asked for twice in a frame is queued once.)
    const std::vector<sound_test::PlayedSound> first = played.take();
    ASSERT_FALSE(first.empty());
    for (const sound_test::PlayedSound& sound : first)
        EXPECT_EQ(sound_test::label(sound), "@nao_sliding");
    Run({{"2", ACT_SLIDING, 121, 400, 10, 0},
         {"2", ACT_SLIDING, 130, 400, 9, 0},
         {"", ACT_SLIDING, 138, 400, 8, 0},
         {"", ACT_SLIDING_LOOP, 145, 400, 7, 0},
         {"", ACT_SLIDING_LOOP, 151, 400, 6, 0},
         {"", ACT_SLIDING_LOOP, 156, 400, 5, 0},
         {"", ACT_SLIDING_LOOP, 160, 400, 4, 0},
         {"", ACT_SLIDING_LOOP, 163, 400, 3, 0},
         {"", ACT_SLIDING_LOOP, 165, 400, 2, 0},
         {"", ACT_SLIDING_END, 166, 400, 1, 0},
         {"", ACT_SLIDING_END, 166, 400, 0, 0},
         {"", ACT_SLIDING_END, 165, 400, -1, 0},
         {"", ACT_SLIDING_END, 163, 400, -2, 0},
         {"", ACT_CROUCH_END, 163, 400, 0, 0},
         {"", ACT_CROUCH_END, 163, 400, 0, 0},
         {"", ACT_CROUCH_END, 163, 400, 0, 0},
         {"", ACT_CROUCH_END, 163, 400, 0, 0},
         {"", ACT_STAND, 163, 400, 0, 0}});
    EXPECT_EQ(played.take_names(), "");
}

// Entering an end-slide area ends the slide in the same frame; the area's bit is gone after it.
TEST_F(LogicTest, ASlideEndsInAnEndSlideArea)
{
    Run({{"2B", ACT_SLIDING, 111, 400, 11, 0},
         {"", ACT_SLIDING, 121, 400, 10, 0},
         {"", ACT_SLIDING, 130, 400, 9, 0},
         {"", ACT_SLIDING, 138, 400, 8, 0},
         {"", ACT_SLIDING_LOOP, 145, 400, 7, 0}});
    m_player->m_flags |= TSL_PLAYER_END_SLIDE;
    Run({{"", ACT_SLIDING_END, 151, 400, 6, 0},
         {"", ACT_SLIDING_END, 156, 400, 5, 0},
         {"", ACT_SLIDING_END, 160, 400, 4, 0},
         {"", ACT_SLIDING_END, 163, 400, 3, 0},
         {"", ACT_CROUCH_END, 163, 400, 0, 0},
         {"", ACT_CROUCH_END, 163, 400, 0, 0}});
    EXPECT_EQ(m_player->m_flags & TSL_PLAYER_END_SLIDE, 0u);
}

// A sudden fall onto a steep slope (sin 0.53 against the permitted 0.3) bounces off it with the
// bounce speed, twice down the slope, and ends lying on the flat ground below.
TEST_F(LogicTest, ASuddenFallBouncesDownASlope)
{
    UseMap({{0, 300, 160, 400}, {160, 400, 1500, 400}});
    m_player->m_pos = {100.0f, 300.0f};
    m_player->ResetGroundContact();
    m_player->SetAction(ACT_FALL_SUDDENLY_BACK);
    Run({{"", ACT_FALL_SUDDENLY_BACK, 100, 300.8, 0, 0.8},    {"", ACT_FALL_SUDDENLY_BACK, 100, 302.4, 0, 1.6},
         {"", ACT_FALL_SUDDENLY_BACK, 100, 304.8, 0, 2.4},    {"", ACT_FALL_SUDDENLY_BACK, 100, 308, 0, 3.2},
         {"", ACT_FALL_SUDDENLY_BACK, 100, 312, 0, 4},        {"", ACT_FALL_SUDDENLY_BACK, 100, 316.8, 0, 4.8},
         {"", ACT_FALL_SUDDENLY_BACK, 100, 322.4, 0, 5.6},    {"", ACT_FALL_SUDDENLY_BACK, 100, 328.8, 0, 6.4},
         {"", ACT_FALL_SUDDENLY_BACK, 100, 336, 0, 7.2},      {"", ACT_FALL_SUDDENLY_BACK, 103, 342.3, 3, -5.2},
         {"", ACT_FALL_SUDDENLY_BACK, 106, 337.9, 3, -4.4},   {"", ACT_FALL_SUDDENLY_BACK, 109, 334.3, 3, -3.6},
         {"", ACT_FALL_SUDDENLY_BACK, 112, 331.5, 3, -2.8},   {"", ACT_FALL_SUDDENLY_BACK, 115, 329.5, 3, -2},
         {"", ACT_FALL_SUDDENLY_BACK, 118, 328.3, 3, -1.2},   {"", ACT_FALL_SUDDENLY_BACK, 121, 327.9, 3, -0.4},
         {"", ACT_FALL_SUDDENLY_BACK, 124, 328.3, 3, 0.4},    {"", ACT_FALL_SUDDENLY_BACK, 127, 329.5, 3, 1.2},
         {"", ACT_FALL_SUDDENLY_BACK, 130, 331.5, 3, 2},      {"", ACT_FALL_SUDDENLY_BACK, 133, 334.3, 3, 2.8},
         {"", ACT_FALL_SUDDENLY_BACK, 136, 337.9, 3, 3.6},    {"", ACT_FALL_SUDDENLY_BACK, 139, 342.3, 3, 4.4},
         {"", ACT_FALL_SUDDENLY_BACK, 142, 347.5, 3, 5.2},    {"", ACT_FALL_SUDDENLY_BACK, 145, 353.5, 3, 6},
         {"", ACT_FALL_SUDDENLY_BACK, 148, 360.3, 3, 6.8},    {"", ACT_FALL_SUDDENLY_BACK, 151, 367.9, 3, 7.6},
         {"", ACT_FALL_SUDDENLY_BACK, 154, 374.175, 3, -5.2}, {"", ACT_FALL_SUDDENLY_BACK, 157, 369.775, 3, -4.4},
         {"", ACT_FALL_SUDDENLY_BACK, 160, 366.175, 3, -3.6}, {"", ACT_FALL_SUDDENLY_BACK, 163, 363.375, 3, -2.8},
         {"", ACT_FALL_SUDDENLY_BACK, 166, 361.375, 3, -2},   {"", ACT_FALL_SUDDENLY_BACK, 169, 360.175, 3, -1.2},
         {"", ACT_FALL_SUDDENLY_BACK, 172, 359.775, 3, -0.4}, {"", ACT_FALL_SUDDENLY_BACK, 175, 360.175, 3, 0.4},
         {"", ACT_FALL_SUDDENLY_BACK, 178, 361.375, 3, 1.2},  {"", ACT_FALL_SUDDENLY_BACK, 181, 363.375, 3, 2},
         {"", ACT_FALL_SUDDENLY_BACK, 184, 366.175, 3, 2.8},  {"", ACT_FALL_SUDDENLY_BACK, 187, 369.775, 3, 3.6},
         {"", ACT_FALL_SUDDENLY_BACK, 190, 374.175, 3, 4.4},  {"", ACT_FALL_SUDDENLY_BACK, 193, 379.375, 3, 5.2},
         {"", ACT_FALL_SUDDENLY_BACK, 196, 385.375, 3, 6},    {"", ACT_FALL_SUDDENLY_BACK, 199, 392.175, 3, 6.8},
         {"", ACT_JUMP_DAMAGE_LANDING, 199, 400, 0, 0},       {"", ACT_JUMP_DAMAGE_LANDING, 199, 400, 0, 0},
         {"", ACT_JUMP_DAMAGE_LANDING, 199, 400, 0, 0}});
}

// A jump from the ground, then three presses of jump on the way up: each press that may jump
// again restarts the rise at the take-off speed. An allowance below 1 never runs out, 1 gives no
// jump in the air, 2 gives two (the jump from the ground is refilled before the feet leave it).
TEST_F(LogicTest, AirJumpsUnderEachAllowance)
{
    struct Case {
        int32_t allowance;
        bool jumps[3];
        int32_t left;
    };
    const Case cases[] = {{0, {true, true, true}, 0}, {1, {false, false, false}, 1}, {2, {true, true, false}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("allowance " + std::to_string(c.allowance));
        m_player->m_pos = {100.0f, 400.0f};
        m_player->m_vel = {};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
        m_player->m_airJumpAllowance = c.allowance;
        Run({{"B", ACT_VERTJUMP, 100, 400, 0, 0},
             {"B", ACT_VERTJUMP, 100, 400, 0, 0},
             {"B", ACT_VERTJUMP, 100, 400, 0, 0},
             {"B", ACT_VERTJUMP_UP, 100, 386.45f, 0, -13.55f},
             {"", ACT_VERTJUMP_UP, 100, 373.7f, 0, -12.75f}});
        for (int press = 0; press < 3; ++press) {
            SetKeys(0, 0, false, true);
            const float before = m_player->m_vel.y;
            Frame(m_player);
            // A new jump starts from the take-off speed (-14) plus one frame of gravity.
            EXPECT_FLOAT_EQ(m_player->m_vel.y, c.jumps[press] ? -13.2f : before + 0.45f) << "press " << press;
            EXPECT_EQ(m_player->m_action, ACT_VERTJUMP_UP);
            SetKeys(0, 0);
            Frame(m_player);
        }
        EXPECT_EQ(m_player->m_airJumpsLeft, c.left);
    }
}

// The slope test of a slide meets a ground line of no length as flat ground. With a permitted
// range below 0 flat ground ends a slide, so the answer shows how the line was taken.
TEST_F(LogicTest, AGroundLineOfNoLengthIsFlat)
{
    write({core_test::loose("settings.luabin", "PlayerSlidingPermissibleSinRange = -0.5\n")});
    tslData_ClearLuabinCache();
    tslSettings_Release();
    tslSettings_Load();
    UseMap({{100, 400, 100, 400}});
    m_player->m_pos = {100.0f, 400.0f};
    m_player->m_vel = {5.0f, 0.0f};
    EXPECT_TRUE(m_player->SlopeEndsSlide());
    // Away from it there is no ground, and no slope to end a slide.
    m_player->m_pos = {400.0f, 400.0f};
    EXPECT_FALSE(m_player->SlopeEndsSlide());
}

// The wake-up jump from lying face down: the front part (3 pages of 3 frames) plays to its end,
// then the back part follows, from its third page when it has more than two (the front part has
// done the first pages' work), until its loop section plays; then she falls under gravity from
// the height the jump took her to and lands on her feet.
TEST_F(LogicTest, TheFrontWakeUpJumpGoesOnIntoItsBackPartAndLands)
{
    const struct {
        const char* back_part;
        int32_t back_frames; // frames shown before the loop section plays
    } cases[] = {
        // From page 2, one page of 3 frames before the loop section at page 3.
        {"motion WAKEJUMP_BACK pages 4 delay 3 loops 3:1 floating", 3},
        // From page 2, the loop section itself: straight on into it in the same frame.
        {"motion WAKEJUMP_BACK pages 3 delay 3 loops 2:1 floating", 0},
        // Two pages: from the first, one page before the loop section at page 1.
        {"motion WAKEJUMP_BACK pages 2 delay 3 loops 1:1 floating", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back_part);
        WriteKit(kKit + "motion WAKEJUMP_FRONT pages 3 delay 3 floating\nframe WAKEJUMP_FRONT 0 vec=0,-8\n"
                 + c.back_part + "\n");
        m_player->release();
        m_player = new tslCBasicPlayer(0);
        g_player = m_player;
        m_player->m_pos = {100.0f, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_GETUPJUMP_FRONT);
        // The actions in the order she goes through them, with the frames each is shown after.
        std::vector<std::string> actions = {act_name(m_player->m_action)};
        std::vector<int32_t> frames = {0};
        float top = m_player->m_pos.y;
        for (int32_t frame = 0; frame < 120 && m_player->m_action != ACT_JUMP_LANDING; ++frame) {
            SetKeys(0, 0, false, false, false, m_player->m_facing);
            Frame(m_player);
            if (act_name(m_player->m_action) != actions.back()) {
                actions.push_back(act_name(m_player->m_action));
                frames.push_back(0);
            }
            ++frames.back();
            top = std::min(top, m_player->m_pos.y);
        }
        std::vector<std::string> expected = {"ACT_GETUPJUMP_FRONT", "ACT_GETUPJUMP_BACK", "ACT_GETUPJUMP_BACK_LOOP",
                                             "ACT_JUMP_LANDING"};
        if (c.back_frames == 0)
            expected.erase(expected.begin() + 1);
        ASSERT_EQ(actions, expected);
        EXPECT_EQ(frames[0], 8) << "the front part's ninth frame ends it";
        if (c.back_frames > 0)
            EXPECT_EQ(frames[1], c.back_frames);
        EXPECT_LE(top, 400.0f - 8 * 8.0f) << "risen 8 a frame through the front part at least";
        EXPECT_EQ(m_player->m_pos.y, 400.0f);
        EXPECT_EQ(m_player->m_vel.y, 0.0f);
    }
}

// The stance changes a held key or the end of their animation moves on: the turns (which face the
// other way only once they have played), the crouching guard, the talk turn, the scripted run and
// the run's own ending, and the hit on the head, which hangs for two pages and then falls. The
// frame is the one the action changes in, counted from the action's start, 0 for none within 30.
TEST_F(LogicTest, TurnsGuardsAndRunEndsChangeOnTheirFrame)
{
    WriteKit(kKit + R"(
motion RUN pages 5 delay 3 loops 1:3 velocity 6 0
motion LOOKUP_TURN pages 2 delay 3
motion CROUCH_TURN pages 2 delay 3
motion CROUCH_LOWER pages 3 delay 3 loops 2:1
motion GUARD_TOCROUCH pages 3 delay 2
motion TALK pages 3 delay 2 loops 1:1
)");
    const struct {
        const char* name;
        int32_t from;
        float y;
        const char* keys;
        int32_t frame;
        int32_t to;
        int32_t facing;
        float to_y;
    } cases[] = {
        {"down and back turns a crouch", ACT_CROUCH_LOOP, 400, "24", 1, ACT_CROUCH_TURN, 1, 400},
        {"the crouch turn ends facing back", ACT_CROUCH_TURN, 400, "24", 6, ACT_CROUCH_LOOP, -1, 400},
        {"down let go in the turn stands up", ACT_CROUCH_TURN, 400, "", 1, ACT_CROUCH_END, 1, 400},
        {"the lowered crouch rises back", ACT_CROUCH_LOWER_END, 400, "2", 6, ACT_CROUCH_LOOP, 1, 400},
        {"down let go while it rises stands up", ACT_CROUCH_LOWER_END, 400, "", 1, ACT_CROUCH_END, 1, 400},
        // Rising from a crouch: down again crouches once more, a new A press stands her at once,
        // nothing held lets the rise play out (one page back from the loop).
        {"down again as she rises crouches", ACT_CROUCH_END, 400, "2", 1, ACT_CROUCH, 1, 400},
        {"A as she rises stands at once", ACT_CROUCH_END, 400, "A", 1, ACT_STAND, 1, 400},
        {"the rise from a crouch plays out", ACT_CROUCH_END, 400, "", 4, ACT_STAND, 1, 400},
        {"up and back turns the look-up", ACT_STAND_LOOKUP_LOOP, 400, "84", 1, ACT_STAND_LOOKUP_TURN, 1, 400},
        {"up and forward runs", ACT_STAND_LOOKUP_LOOP, 400, "86", 1, ACT_RUN, 1, 400},
        {"up alone keeps looking up", ACT_STAND_LOOKUP_LOOP, 400, "8", 0, ACT_STAND_LOOKUP_LOOP, 1, 400},
        {"the look-up turn ends facing back", ACT_STAND_LOOKUP_TURN, 400, "8", 6, ACT_STAND_LOOKUP_LOOP, -1, 400},
        {"down crouches the guard", ACT_GUARD, 400, "2A", 1, ACT_GUARD_TOCROUCH, 1, 400},
        {"A held keeps the guard", ACT_GUARD, 400, "A", 0, ACT_GUARD, 1, 400},
        {"the guard is down when it has played", ACT_GUARD_TOCROUCH, 400, "2A", 6, ACT_GUARD_CROUCH_KEEP, 1, 400},
        {"down let go raises the low guard", ACT_GUARD_CROUCH_KEEP, 400, "A", 1, ACT_GUARD_TOSTAND, 1, 400},
        {"A let go ends the low guard", ACT_GUARD_CROUCH_KEEP, 400, "2", 1, ACT_GUARD_CROUCH_END, 1, 400},
        {"down and A keep the low guard", ACT_GUARD_CROUCH_KEEP, 400, "2A", 0, ACT_GUARD_CROUCH_KEEP, 1, 400},
        // Played backward from its first page, the rise is over after that page.
        {"the guard rises in one page", ACT_GUARD_TOSTAND, 400, "A", 2, ACT_GUARD, 1, 400},
        {"the talk turn ends facing back", ACT_TALK_TURN, 400, "", 2, ACT_TALK_LOOP, -1, 400},
        {"the scripted run runs from its loop", ACT_EVENT_RUN, 400, "", 3, ACT_EVENT_RUN_LOOP, 1, 400},
        // Standing, with right held, runs on.
        {"the scripted run's end plays out", ACT_EVENT_RUN_END, 400, "6", 3, ACT_RUN, 1, 400},
        {"the scripted run's end stops without right", ACT_EVENT_RUN_END, 400, "", 1, ACT_STAND, 1, 400},
        {"the run's end plays out", ACT_RUN_END, 400, "", 3, ACT_STAND, 1, 400},
        {"back in the run's end runs back", ACT_RUN_END, 400, "4", 1, ACT_RUN, -1, 400},
        // Still until its third page, then a fall with one frame of gravity.
        {"the head hit hangs, then falls", ACT_JUMP_HITHEAD, 300, "", 6, ACT_VERTJUMP_FALL, 1, 300.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer({100.0f, c.y}, c.from);
        ASSERT_EQ(m_player->m_action, c.from) << act_name(m_player->m_action);
        EXPECT_EQ(FramesUntilTheActionChanges(c.keys), c.frame);
        EXPECT_EQ(m_player->m_action, c.to) << act_name(m_player->m_action);
        EXPECT_EQ(m_player->m_facing, c.facing);
        if (c.frame != 0) {
            EXPECT_NEAR(m_player->m_pos.y, c.to_y, 0.01f);
        }
    }
}

// Off the edge of a ledge the fall follows what the player was doing: in rolling-fall mode a roll
// or a slide goes on as the back wake-up jump's air part at the rolling-fall speed, joining its
// loop section on the page it reaches it (page 2 of 4, then 3 frames); otherwise rolls fall front
// down, slides and shot or knockback motions back down, and anything else is a plain fall.
TEST_F(LogicTest, WalkingOffAnEdgeFallsByWhatThePlayerWasDoing)
{
    WriteKit(kKit + "motion WAKEJUMP_BACK pages 4 delay 3 loops 3:1 floating\n");
    UseMap({{-500, 400, 200, 400}});
    const struct {
        const char* name;
        int32_t action;
        int32_t motion; // played instead of the action's own, or -1
        bool rolling_fall_mode;
        int32_t fall;
        float vx;
        int32_t loop_frame; // when the fall joins the wake-up jump's loop section, or 0
    } cases[] = {
        {"a slide in rolling-fall mode", ACT_SLIDING_LOOP, -1, true, ACT_SLIDING_FALL, 3, 3},
        {"a slide", ACT_SLIDING_LOOP, -1, false, ACT_FALL_SUDDENLY_BACK, 0, 0},
        {"a roll in rolling-fall mode", ACT_ROLLING, -1, true, ACT_ROLLING_FALL, 3, 3},
        {"a roll", ACT_ROLLING, -1, false, ACT_FALL_SUDDENLY_FRONT, 0, 0},
        {"a shot", ACT_STAND, MOTION_SHOOT, true, ACT_FALL_SUDDENLY_BACK, 0, 0},
        {"a knockback", ACT_STAND, MOTION_KNOCKBACK, false, ACT_FALL_SUDDENLY_BACK, 0, 0},
        {"a crouching knockback", ACT_STAND, MOTION_CROUCH_KNOCKBACK, false, ACT_FALL_SUDDENLY_BACK, 0, 0},
        {"a stand", ACT_STAND, -1, true, ACT_VERTJUMP_FALL, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer({240.0f, 400.0f}, c.action);
        if (c.motion >= 0)
            m_player->SetMotion(c.motion, true);
        if (c.rolling_fall_mode)
            m_player->m_flags |= TSL_PLAYER_ROLLING_FALL_MODE;
        HoldKeys("");
        Frame(m_player);
        EXPECT_EQ(m_player->m_action, c.fall) << act_name(m_player->m_action);
        EXPECT_FLOAT_EQ(m_player->m_vel.x, c.vx);
        if (c.loop_frame != 0) {
            EXPECT_EQ(FramesUntilTheActionChanges(""), c.loop_frame);
            EXPECT_EQ(m_player->m_action, ACT_GETUPJUMP_BACK_LOOP) << act_name(m_player->m_action);
        }
    }
}

// A slide on a ground line steeper than the permitted range (sin 0.5) that rises ahead of it ends
// by the frame command; down that line, or up a gentle one, it slides on.
TEST_F(LogicTest, ASlideEndsOnASteepRiseAhead)
{
    const struct {
        const char* name;
        QMapLine line; // from left to right
        float vx;
        bool ends;
    } cases[] = {
        {"right, up a steep rise", {0, 400, 100, 300}, 5.0f, true}, // sin -0.71
        {"left, down that rise", {0, 400, 100, 300}, -5.0f, false},
        {"left, up a steep rise", {0, 300, 100, 400}, -5.0f, true}, // sin 0.71
        {"right, down that rise", {0, 300, 100, 400}, 5.0f, false},
        {"right, up a gentle rise", {0, 400, 100, 370}, 5.0f, false}, // sin -0.29
        // However slowly it moves, the way it moves decides.
        {"right slowly, up a steep rise", {0, 400, 100, 300}, 0.5f, true},
        {"right slowly, down a steep rise", {0, 300, 100, 400}, 0.5f, false},
        {"left slowly, up a steep rise", {0, 300, 100, 400}, -0.5f, true},
        {"still on a steep rise", {0, 300, 100, 400}, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseMap({c.line});
        m_player->m_action = ACT_SLIDING_LOOP;
        m_player->m_pos = {50.0f, static_cast<float>(c.line.y1 + c.line.y2) / 2.0f};
        m_player->m_vel = {c.vx, 0.0f};
        m_player->OnCommand("EndSlidingByGeoLine");
        EXPECT_EQ(m_player->m_action, c.ends ? ACT_SLIDING_END : ACT_SLIDING_LOOP) << act_name(m_player->m_action);
    }
}

// The high jump's rise leaves a trail that shrinks on the rise's frames 1, 2, 4 and 8 (x factor
// twice the trail's scale 1.0, 0.9, 0.8 and 0.7) and none after, however long it rises. Rising
// from -12 by 0.45 a frame, it falls from the first frame its speed is downward: the 27th.
TEST_F(LogicTest, TheHighJumpsTrailShrinksOnFramesOneTwoFourAndEight)
{
    tslCharaManager manager;
    g_charaManager = &manager;
    m_player->m_params.JUMP_SPEED_Y_UP = -12.0f;
    Run({{"8B", ACT_HIGHJUMP, 100, 400, 0, 0}, {"8B", ACT_HIGHJUMP, 100, 400, 0, 0}});
    std::vector<std::string> trail;
    int32_t risen = 0; // the rise's last frame
    for (int32_t frame = 0; frame < 40; ++frame) {
        const size_t before = manager.m_pending.size();
        HoldKeys("");
        Frame(m_player);
        if (m_player->m_action == ACT_VERTJUMP_FALL)
            break;
        ASSERT_TRUE(m_player->m_action == ACT_HIGHJUMP || m_player->m_action == ACT_HIGHJUMP_UP)
            << act_name(m_player->m_action);
        if (m_player->m_action == ACT_HIGHJUMP_UP)
            risen = m_player->m_framesInMotion;
        for (size_t i = before; i < manager.m_pending.size(); ++i) {
            const auto* effect = dynamic_cast<const tslCEff2*>(manager.m_pending[i]);
            if (effect && effect->m_life == 20) {
                char text[32];
                std::snprintf(text, sizeof(text), "%d:%.2f", m_player->m_framesInMotion, effect->m_scaleX);
                trail.push_back(text);
            }
        }
    }
    EXPECT_EQ(trail, (std::vector<std::string>{"1:2.00", "2:1.80", "4:1.60", "8:1.40"}));
    EXPECT_EQ(m_player->m_action, ACT_VERTJUMP_FALL) << act_name(m_player->m_action);
    EXPECT_EQ(risen, 26);
    manager.Clear();
    g_charaManager = nullptr;
}

// A roll (down held) plays out and ends crouching; a stop-rolling area (for the frame it is in)
// stops its movement while it plays on; a steep rise ahead ends it at once, crouching and still.
TEST_F(LogicTest, ARollEndsCrouchingWhenItHasPlayedOrMeetsASteepRise)
{
    const QMapLine flat{-500, 400, 1500, 400};
    const QMapLine rise{0, 400, 400, 0}; // sin -0.71, rising to the right
    const struct {
        const char* name;
        QMapLine line;
        QVec2 pos;
        float vx;
        bool stop_area;
        int32_t frame; // the frame it ends crouching in
        float vx_after_one;
    } cases[] = {
        {"on flat ground it plays out", flat, {100, 400}, 8.0f, false, 8, 8.0f},
        {"a stop-rolling area stops it", flat, {100, 400}, 8.0f, true, 8, 0.0f},
        {"up a steep rise it ends at once", rise, {200, 200}, 8.0f, false, 1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseMap({c.line});
        NewPlayer(c.pos, ACT_ROLLING);
        m_player->m_vel = {c.vx, 0.0f};
        if (c.stop_area)
            m_player->m_flags |= TSL_PLAYER_STOP_ROLLING;
        HoldKeys("2");
        Frame(m_player);
        EXPECT_FLOAT_EQ(m_player->m_vel.x, c.vx_after_one);
        const int32_t frame = m_player->m_action == ACT_ROLLING ? 1 + FramesUntilTheActionChanges("2") : 1;
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(m_player->m_action, ACT_CROUCH_LOOP) << act_name(m_player->m_action);
    }
}

// A page that checks for the guard jump starts it on the roll-forward command (forward twice)
// when there is room to stand; the roll back, or a low ceiling, leaves the guard.
TEST_F(LogicTest, TheRollForwardCommandStartsTheGuardJumpWhereThereIsRoom)
{
    write({core_test::loose("command.luabin", "NaoRollFront = {'66', 12, 0}\nNaoRollBack = {'44', 12, 0}\n")});
    tslData_ClearLuabinCache();
    tslInputCommands_Load(&g_inputRecords[0]);
    const struct {
        const char* name;
        const char* keys[3];
        bool ceiling;
        bool jumps;
    } cases[] = {
        {"forward twice", {"6", "", "6"}, false, true},
        {"forward twice under a low ceiling", {"6", "", "6"}, true, false},
        {"back twice", {"4", "", "4"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QMapLine> lines{{-500, 400, 1500, 400}};
        if (c.ceiling)
            lines.push_back({1500, 330, -500, 330});
        UseMap(lines);
        NewPlayer({100.0f, 400.0f}, ACT_GUARD);
        HoldKeys(""); // the last case's keys let go
        for (const char* keys : c.keys)
            HoldKeys(keys);
        ASSERT_EQ(m_player->GetInputRecord()->matchedCommand(),
                  static_cast<int32_t>(c.keys[0][0] == '6' ? kCommandRollFront : kCommandRollBack));
        m_player->OnCommand("CheckGuardJump");
        EXPECT_EQ(m_player->m_action, c.jumps ? ACT_JUMP_GUARD : ACT_GUARD) << act_name(m_player->m_action);
    }
}

// A guarding page repels the enemy attacks that reach into the guard in front of the character:
// 30 wide from the feet, 160 high standing and 100 crouching. A strong attack is hit for 1, and
// the guard is pushed back; other sides and heights are left alone.
TEST_F(LogicTest, TheGuardRepelsAttacksInFrontOfTheStance)
{
    tslCharaManager manager;
    g_charaManager = &manager;
    auto* attack = new BoxChara(2);
    attack->m_type = 5; // an enemy's attack object
    attack->m_maxLife = 2;
    attack->boxes[TSL_BOX_ATTACK] = {{-5, -5, 5, 5}};
    manager.Add(attack);
    manager.FlushPending();
    const struct {
        const char* name;
        int32_t action;
        int32_t facing;
        QVec2 at;
        bool repelled;
    } cases[] = {
        // The attack's box reaches 5 from its position each way; boxes that only touch miss.
        {"standing, in front at chest height", ACT_GUARD, 1, {115, 270}, true},
        {"crouching, above the guard", ACT_CROUCH_LOOP, 1, {115, 270}, false},
        {"crouching, in front low down", ACT_CROUCH_LOOP, 1, {115, 330}, true},
        {"standing, behind", ACT_GUARD, 1, {80, 270}, false},
        {"standing facing left, in front", ACT_GUARD, -1, {80, 270}, true},
        {"standing, a pixel into the top", ACT_GUARD, 1, {115, 236}, true},
        {"standing, over the top", ACT_GUARD, 1, {115, 235}, false},
        {"crouching, a pixel into the top", ACT_CROUCH_LOOP, 1, {115, 296}, true},
        {"crouching, over the top", ACT_CROUCH_LOOP, 1, {115, 295}, false},
        {"standing, a pixel into the front", ACT_GUARD, 1, {134, 300}, true},
        {"standing, beyond the front", ACT_GUARD, 1, {135, 300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer({100.0f, 400.0f}, c.action);
        m_player->SetDirection(c.facing);
        attack->m_pos = c.at;
        attack->log.clear();
        sound_test::SoundRecorder sounds;
        m_player->OnCommand("GuardProc");
        EXPECT_EQ(attack->log, c.repelled ? "damaged1;" : "");
        EXPECT_EQ(sounds.count("@shot_hitmap"), c.repelled ? 1 : 0);
        EXPECT_EQ(m_player->IsKnockedBack(), c.repelled);
        HoldKeys(c.action == ACT_GUARD ? "A" : "2A");
        Frame(m_player);
        EXPECT_EQ((m_player->m_pos.x - 100.0f) * static_cast<float>(c.facing) < 0.0f, c.repelled)
            << "pushed back to " << m_player->m_pos.x;
    }
    manager.Clear();
    g_charaManager = nullptr;
}

} // namespace
