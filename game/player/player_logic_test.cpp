// The players' shared action logic: which actions may jump, slide and slash, the animation-frame
// commands, and scripted runs of the basic player on a stage double, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "game/core/chara_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/basic_player.h"
#include "game/player/input_record.h"

namespace {

// A basic player built from no files (kind 2), standing as g_player on a stage without ground.
class LogicTest : public ::testing::Test {
protected:
    LogicTest()
        : m_stage({})
        , m_player(new tslCBasicPlayer(2))
    {
        g_player = m_player;
    }
    ~LogicTest() override
    {
        g_player = nullptr;
        m_player->release();
    }

    TestStage m_stage;
    tslCBasicPlayer* m_player;
};

std::string hex(int32_t a_code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%06X", a_code);
    return text;
}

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

} // namespace
