#include "game/hud/message/signs.h"

#include <gtest/gtest.h>

#include "engine/script/lua_test_support.h"
#include "game/core/chara_test_support.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/game_flags.h"
#include "game/hud/gauge_test_support.h"
#include "game/stage/holds.h"

namespace {

TEST(SignAlphas, BlinkRingAndArrowFrames)
{
    // Cycle 20: ten frames at the minimum, ten at the maximum.
    EXPECT_EQ(tslSign_BlinkAlpha(0, 20, 50, 200), 50);
    EXPECT_EQ(tslSign_BlinkAlpha(9, 20, 50, 200), 50);
    EXPECT_EQ(tslSign_BlinkAlpha(10, 20, 50, 200), 200);
    EXPECT_EQ(tslSign_RingAlpha(0, 20, 10, 250), 250); // starts at the maximum
    // Settings that would divide by zero show the maxima and count arrows one a frame.
    for (int32_t cycle : {0, 1, -4}) {
        EXPECT_EQ(tslSign_BlinkAlpha(7, cycle, 50, 200), 200);
        EXPECT_EQ(tslSign_RingAlpha(7, cycle, 10, 250), 250);
    }
    EXPECT_EQ(tslSign_ArrowFrame(6, 0), 2);
    EXPECT_EQ(tslSign_ArrowFrame(6, 2), 3);
}

class Signs : public ::testing::Test {
protected:
    void SetUp() override
    {
        tslGameFlags_Reset();
        tslStageHolds_Reset();
    }
    void TearDown() override { tslStageHolds_Reset(); }
};

TEST_F(Signs, GoSignLeavesWhenThePlayerWalkedFarEnough)
{
    for (const int32_t direction : {1, -1}) {
        TestChara first; // id 0 stands for "no character": the player is never the first
        TestChara owner;
        tslCChara* player = &owner;
        player->m_pos = {1000.0f, 0.0f};
        tslCGoSign sign;
        sign.limitDistance = 300;
        sign.Show(player->m_id, direction, -1, 0);
        for (int i = 0; i < 30; ++i)
            sign.Step();
        EXPECT_EQ(sign.Query(0), 1);
        player->m_pos.x = direction > 0 ? 1300.5f : 701.0f; // not yet past
        sign.Step();
        EXPECT_EQ(sign.alpha.m_target, 255);
        player->m_pos.x = direction > 0 ? 1301.0f : 700.9f;
        sign.Step();

        EXPECT_EQ(sign.alpha.m_target, 0);
    }
}

TEST_F(Signs, GoSignAutoHideDelayAndConversationHold)
{
    tslCGoSign sign;
    sign.Show(0, 1, 240, 0);
    int shown = 0;
    while (sign.alpha.m_target == 255 && shown < 1000) {
        sign.Step();
        ++shown;
    }
    EXPECT_EQ(shown, 241);
    for (int i = 0; i < 20; ++i)
        sign.Step();
    EXPECT_EQ(sign.Query(0), 0);

    // A delay counts only while the player's input is free.
    sign.Show(0, 1, -1, 3);
    g_holds.keyLock = true;
    for (int i = 0; i < 10; ++i)
        sign.Step();
    EXPECT_EQ(sign.delay, 3);
    g_holds.keyLock = false;
    for (int i = 0; i < 3; ++i)
        sign.Step();
    // Ending its delay during a conversation freezes it until the conversation ends.
    tslGameFlags[34] = 1;
    const int32_t before = sign.alpha.m_current;
    for (int i = 0; i < 10; ++i)
        sign.Step();
    EXPECT_TRUE(sign.held);
    EXPECT_EQ(sign.alpha.m_current, before);
    tslGameFlags[34] = 0;
    sign.Step();
    EXPECT_FALSE(sign.held);
    EXPECT_GT(sign.alpha.m_current, before);
}

// A go sign not yet shown has no delay to end, so a conversation does not hold it: it counts its
// hidden frames from the stage's start (the sign for a player far behind waits on that count).
TEST_F(Signs, AGoSignNotYetShownCountsItsHiddenFramesThroughAConversation)
{
    tslCGoSign sign;
    tslGameFlags[34] = 1;
    for (int i = 0; i < 5; ++i)
        sign.Step();
    EXPECT_FALSE(sign.held);
    EXPECT_EQ(sign.Query(1), 5);
    tslGameFlags[34] = 0;
}

TEST_F(Signs, JumpSignHeightTimeoutAndHide)
{
    TestChara first;
    TestChara owner;
    tslCChara* player = &owner;
    player->m_pos = {0.0f, 420.0f};
    tslCJumpSign sign;
    sign.Show(player->m_id, 300, 0, 0);
    for (int i = 0; i < 400; ++i)
        sign.Step();
    EXPECT_EQ(sign.state, 2); // no timeout while a character is bound
    player->m_pos.y = 300.9f;
    sign.Step();
    EXPECT_EQ(sign.state, 3);
    sign.Step();
    EXPECT_EQ(sign.state, 0);
    EXPECT_EQ(sign.alpha.m_target, 0);

    // Without a character: 240 frames, then it leaves.
    sign.Show(987654, 300, 0, 0);
    int steps = 0;
    while (sign.state != 0 && steps < 1000) {
        sign.Step();
        ++steps;
    }
    EXPECT_EQ(steps, 1 + 241 + 1);

    // Hidden during the fade-in: the fade-out starts where the fade-in stood.
    sign.Show(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        sign.Step();
    const int32_t reached = sign.alpha.m_current;
    sign.Hide();
    sign.Step();
    EXPECT_EQ(sign.alpha.m_start, reached);
    EXPECT_EQ(sign.Query(0), 0);
}

// When the stage clears its play state both signs go at once, whether fully shown or still
// fading in, and stay gone until they are shown again.
TEST_F(Signs, AResetTakesEitherSignAwayAtOnceAndForGood)
{
    TestChara first; // id 0 stands for "no character"
    TestChara owner;
    owner.m_pos = {1000.0f, 420.0f};
    for (const int32_t shown_for : {0, 1, 6, 40}) {
        SCOPED_TRACE(testing::Message() << "reset after " << shown_for << " steps");
        tslCGoSign go;
        tslCJumpSign jump;
        go.limitDistance = 300;
        go.Show(owner.m_id, 1, 240, 0);
        jump.Show(owner.m_id, 300, 0, 0);
        for (tslISign* sign : {static_cast<tslISign*>(&go), static_cast<tslISign*>(&jump)}) {
            for (int i = 0; i < shown_for; ++i)
                sign->Step();
            sign->Reset();
        }
        EXPECT_EQ(go.alpha.m_current, 0);
        EXPECT_EQ(jump.alpha.m_current, 0);
        EXPECT_EQ(jump.state, 0);
        for (int i = 0; i < 300; ++i) {
            go.Step();
            jump.Step();
            ASSERT_EQ(go.alpha.m_current, 0) << "step " << i;
            ASSERT_EQ(jump.alpha.m_current, 0) << "step " << i;
        }
        EXPECT_EQ(go.Query(0), 0);
        EXPECT_EQ(go.Query(1), 300) << "frames invisible";
    }
}

} // namespace

namespace {

// Drawing: the caption and the arrow go through the sign's own target (their grey is the pad
// icon's), the pad picture and ring only with a pad option; nothing while the alpha is 0.
class SignDrawing : public hud_test::HudTest {};

TEST_F(SignDrawing, GoSignDrawsItsIconsWhereTheSettingsPlaceThem)
{
    tslCGoSign sign;
    sign.blinkMin = sign.blinkMax = 255;
    sign.blinkCycle = 20;
    sign.ringMin = sign.ringMax = 255;
    sign.indicatorInterval = 4;
    sign.shadowAlpha = 0;
    sign.rightCaption = {100, 100};
    sign.rightArrow = {300, 100};
    sign.rightPad = {100, 300};
    sign.rightRing = {300, 300};
    sign.padOption = -1;
    sign.Draw();
    EXPECT_EQ(grey(110, 110), 0); // alpha 0: nothing
    sign.Show(0, 1, -1, 0);
    for (int i = 0; i < 25; ++i)
        sign.Step();
    sign.Draw();
    EXPECT_GT(grey(110, 110), 0); // the caption (icon 0)
    EXPECT_GT(grey(310, 110), 0); // the arrow's first frame (icon 1)
    EXPECT_EQ(grey(110, 310), 0); // no pad picture without a pad option
    EXPECT_EQ(grey(500, 400), 0);
    sign.padOption = 1;
    fill(0xFF000000);
    sign.Draw();
    EXPECT_GT(grey(110, 310), 0); // pad icon 5
    EXPECT_GT(grey(305, 305), 0); // the ring, icon 7
}

// The rings' places are read for the chosen pad picture ("..._Pad0" for picture 0); with no
// picture chosen (-1) the signs read no ring setting at all (no report of a "..._Pad-1" key)
// and keep their rings at (0, 0), where nothing draws them.
TEST_F(SignDrawing, TheRingPlacesFollowThePadPictureAndNoneReadsNone)
{
    write({{"settings.luabin",
            datakit::text_bytes(hud_test::settings_lua()
                                + "GoSignRightRingPos_Pad0 = {11, 22}\nGoSignLeftRingPos_Pad0 = {33, 44}\n"
                                  "JumpSignRingPos1_Pad0 = {55, 66}\nJumpSignRingPos2_Pad0 = {77, 88}\n"),
            false}});
    tslData_ClearLuabinCache();
    tslSettings_Release();
    tslSettings_Load();
    struct Case {
        int32_t option;
        std::vector<int32_t> rings; // go right, go left, jump 1, jump 2
    };
    std::vector<int32_t> reported;
    for (const Case& c : {Case{0, {11, 22, 33, 44, 55, 66, 77, 88}}, Case{-1, {0, 0, 0, 0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.option);
        tslGameFlags[19] = c.option;
        lua_test::ReportWatch reports;
        tslCGoSign go;
        tslCJumpSign jump;
        reported.push_back(reports.count());
        EXPECT_EQ(go.padOption, c.option);
        EXPECT_EQ(jump.padOption, c.option);
        EXPECT_EQ((std::vector<int32_t>{go.rightRing.x, go.rightRing.y, go.leftRing.x, go.leftRing.y, jump.ring1.x,
                                        jump.ring1.y, jump.ring2.x, jump.ring2.y}),
                  c.rings);
    }
    EXPECT_EQ(reported[1], reported[0]);
    tslGameFlags[19] = 0;
}

} // namespace
