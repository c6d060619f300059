// The commands of a conversation text, one row each: the command with its arguments and what it
// does that the player meets (the window, the speakers and their plates, the pictures, the HUD's
// call panel, the cameras, the sounds, the map's waiting groups). The page commands (pauses,
// colours, ruby) and the stage script's commands have their tables in message_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/keystate.h"
#include "engine/io/xml.h"
#include "game/core/sound_test_support.h"
#include "game/hud/gauge_call.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/message/message.h"
#include "game/hud/message/message_test_support.h"
#include "game/hud/noise.h"
#include "game/stage/map_data.h"
#include "platform/sys/files.h"

namespace {

// The world, the HUD gauge and the message host are set up once for the whole test and serve all
// rows of the table, so whatever a command changes outside its own window has to be put back by
// Reset before the next row runs. A new command that touches further shared state needs a line
// there too.
class MessageCommands : public hud_test::GaugeTest {
protected:
    void SetUp() override
    {
        hud_test::GaugeTest::SetUp();
        // The files have to be there before tslMessage_Init and before a row names them. A face
        // code is split into speaker and number: "nao01" is read from nao_a_face01.edgex, and
        // "pic" from pic.edgex.
        write({{"message.luabin", datakit::text_bytes(message_test::kMessageLua), false},
               {"msg_body.font", message_test::tiny_font(), false},
               {"msg_ruby.font", message_test::tiny_font(), false},
               {"button.edgex", message_test::one_frame_anim(), false},
               {"nao_a_face01.edgex", message_test::one_frame_anim(), false},
               {"amavi_a_face01.edgex", message_test::one_frame_anim(), false},
               {"pic.edgex", message_test::one_frame_anim(), false}});
        // Drops scripts cached by an earlier test, so that the message.luabin just written is the
        // one read.
        tslData_ClearLuabinCache();
        g_keystate = QKeyState{};
        tslMessage_Init(&m_host);
        // Only the x counts for the camera rows: "camera_move_player 50" aims at 400 + 50 = 450,
        // while the y of 380 must not show up in the target.
        AddPlayer()->m_pos = {400.0f, 380.0f};
        // The anchor's x of 200 becomes the camera's target; its y of 300 differs from the
        // camera's 240, so a move that took the anchor's height would fail its row.
        m_world->m_stage.m_map.data->anchors = {{"spot", "", 200, 300}};
        m_world->m_stage.m_holder.standardCamera = &m_standard;
        m_group = m_world->Join(new tslCChara);
        // The kind is what "camera_move_group 7" looks for, and the x of 700 is the target it must
        // find.
        m_group->m_kind = 7;
        m_group->m_pos = {700.0f, 350.0f};
    }
    void TearDown() override
    {
        // The queue holds the addresses of the fixture's own nodes, so it is emptied before the
        // base class takes its turn.
        m_world->m_stage.m_map.data->pending.clear();
        tslMessage_Release(&m_host);
        hud_test::GaugeTest::TearDown();
    }

    // The state every row starts from: no call on the HUD, the player camera current and still at
    // (320, 240), the standard camera elsewhere, two map objects waiting in groups 3 and 4.
    void Reset()
    {
        // A call outlives the window that started it unless the text ends it, as the "<call am
        // ri>" row shows, so it is ended here.
        tslGauge_EndCall();
        tslCameraHolder& holder = m_world->m_stage.m_holder;
        holder.current = holder.playerCamera;
        holder.currentId = 0;
        // With -1 in both fields no camera switch is under way; "camera_back" is recognised by the
        // 0 and the 25 it puts here.
        holder.pendingId = -1;
        holder.switchDelay = -1;
        // Wipes the moves and shakes the previous row started. This has to come before SetCamera
        // and the position below, which it would otherwise overwrite.
        for (tslCCamera* camera : {holder.playerCamera, holder.standardCamera})
            *camera = TestCamera{};
        m_world->m_stage.SetCamera(320.0f, 240.0f);
        // Far from the player camera on both axes, so that a scripted move shows where it starts
        // from: "camera_move_x 900" must keep y at 240, the player camera's, and not 1000.
        m_standard.base = m_standard.position = {1000.0f, 1000.0f};
        tslMapObjectQueue& pending = m_world->m_stage.m_map.data->pending;
        pending.clear();
        m_waiting[0].setattr("usergroup", "3");
        m_waiting[1].setattr("usergroup", "4");
        // The key is the object's x, which waiting_x reports: once group 3 has joined, 10 is gone
        // and 20 is left.
        pending.emplace(10, &m_waiting[0]);
        pending.emplace(20, &m_waiting[1]);
        // Cleared last, so that a sound made by the steps above does not count for the row either.
        m_sounds.clear();
    }
    tslCameraHolder& holder() { return m_world->m_stage.m_holder; }
    std::vector<int32_t> waiting_x() const
    {
        std::vector<int32_t> out;
        for (const auto& [x, node] : m_world->m_stage.m_map.data->pending)
            out.push_back(x);
        return out;
    }
    // A move of the camera: its target point and frames.
    static void expect_move(const tslCCamera& a_camera, float a_x, float a_y, int32_t a_frames)
    {
        EXPECT_EQ(a_camera.moveX.m_target, a_x);
        EXPECT_EQ(a_camera.moveY.m_target, a_y);
        EXPECT_EQ(a_camera.motionFrames, a_frames);
    }

    // Needed for the shared script and the fonts; the rows build their windows themselves and
    // leave its window pointer null.
    tslMessageHost m_host;
    TestCamera m_standard;
    tslCChara* m_group = nullptr;
    QXmlNode m_waiting[2] = {QXmlNode("obj"), QXmlNode("obj")};
    sound_test::SoundRecorder m_sounds;
};

// Each row interprets one page and is checked without a single Step, so tweens still have all
// their frames left and the targets, not the current positions, tell what a command did.
TEST_F(MessageCommands, EachCommandDoesWhatThePlayerMeets)
{
    using Check = std::function<void(const tslCMessage&)>;
    // The address of the gauge's pointer and not a copy of it: rows create and end calls, and a
    // check must see the value of that moment.
    const tslCallIndicator* const* call = &m_gauge->m_call;
    const auto no_call = [call] { EXPECT_EQ(*call, nullptr); };
    struct Row {
        const char16_t* text;
        int32_t flags;
        Check check;
    };
    const Row rows[] = {
        // The window and its centre plate (a read conversation's compact window).
        {u"<open>", 0,
         [](const tslCMessage& w) {
             EXPECT_EQ(w.alphaTween.m_target, 255);
             EXPECT_EQ(w.alphaTween.m_frames_left, 10);
         }},
        {u"<open>", TSL_MSG_COMPACT,
         [](const tslCMessage& w) {
             // A failed ASSERT leaves just this lambda; the loop goes on with the rows after it.
             ASSERT_NE(w.centreName, nullptr);
             EXPECT_EQ(w.centreName->delay, 60);
             EXPECT_EQ(w.centreName->alpha.m_target, 255);
             EXPECT_EQ(w.centreName->alpha.m_frames_left, 20);
         }},
        {u"<lname na><rname am><img pic><call am ri><open><close>", TSL_MSG_COMPACT,
         [&](const tslCMessage& w) {
             // "open" and "close" run in the same Interpret, so the fade to 0 has replaced the
             // fade to 255 before a frame has passed.
             EXPECT_EQ(w.alphaTween.m_target, 0);
             EXPECT_EQ(w.alphaTween.m_frames_left, 10);
             EXPECT_EQ(w.leftName, nullptr);
             EXPECT_EQ(w.rightName, nullptr);
             EXPECT_EQ(w.centreName, nullptr);
             // The first picture goes into slot 1, since imageIndex starts at 0 and the other slot
             // is taken.
             EXPECT_EQ(w.images[1], nullptr);
             no_call();
         }},
        {u"<img pic><close without_image>", 0, [](const tslCMessage& w) { EXPECT_NE(w.images[1], nullptr); }},
        // The call panel on the HUD: two speaker codes, its ringing stopped, the call ended.
        {u"<call am ri>", 0,
         [call](const tslCMessage&) {
             ASSERT_NE(*call, nullptr);
             // Calls and name plates number the speakers differently: "am" is 1 here but 3 on a
             // plate.
             EXPECT_EQ((*call)->left, 1);
             EXPECT_EQ((*call)->right, 2);
             EXPECT_TRUE((*call)->ringing);
         }},
        {u"<call am ri><call stop>", 0,
         [call](const tslCMessage&) {
             ASSERT_NE(*call, nullptr);
             EXPECT_FALSE((*call)->ringing);
         }},
        {u"<call am ri><call end>", 0, [&](const tslCMessage&) { no_call(); }},
        // Pictures: the second of two fades in over the given frames, "none" fades the shown one out.
        {u"<img pic 0 6>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.images[1], nullptr);
             EXPECT_EQ(w.images[1]->alpha.m_target, 255);
             EXPECT_EQ(w.images[1]->alpha.m_frames_left, 6);
         }},
        {u"<img pic><img none 0 4>", 0,
         [](const tslCMessage& w) {
             // The panel stays in its slot while it fades; "none" does not delete it.
             ASSERT_NE(w.images[1], nullptr);
             EXPECT_EQ(w.images[1]->alpha.m_target, 0);
             EXPECT_EQ(w.images[1]->alpha.m_frames_left, 4);
         }},
        // Name plates slide in to their places.
        {u"<lname na>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.leftName, nullptr);
             EXPECT_EQ(w.leftName->nameId, 2);
             EXPECT_EQ(w.leftName->x.m_target, 60);
         }},
        {u"<rname am>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.rightName, nullptr);
             EXPECT_EQ(w.rightName->nameId, 3);
             EXPECT_EQ(w.rightName->x.m_target, 600);
         }},
        // The speakers: entering, masked, static over them, fading, leaving, another face, focus.
        {u"<lin nao01>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.left, nullptr);
             EXPECT_EQ(w.left->speakerId, 0);
             EXPECT_EQ(w.left->direction, 1);
             // The two sides mirror each other on the 640-pixel screen: 300 and 340 lie 20 either
             // side of the middle at 320, and the places for leaving, -200 and 840, lie 200 beyond
             // the edges.
             EXPECT_EQ(w.left->x.m_target, 300);
             EXPECT_TRUE(w.left->focused);
         }},
        {u"<rin amavi01>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.right, nullptr);
             EXPECT_EQ(w.right->speakerId, 1);
             EXPECT_EQ(w.right->direction, -1);
             EXPECT_EQ(w.right->x.m_target, 340);
             EXPECT_TRUE(w.right->focused);
         }},
        {u"<lin nao01><lmask 1>", 0, [](const tslCMessage& w) { EXPECT_TRUE(w.left->mask); }},
        {u"<rin nao01><rmask 1>", 0, [](const tslCMessage& w) { EXPECT_TRUE(w.right->mask); }},
        {u"<lin nao01><lnoise 40 5>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.left->noise, nullptr);
             EXPECT_EQ(w.left->noise->m_base.m_target, 40);
             EXPECT_EQ(w.left->noise->m_base.m_frames_left, 5);
         }},
        {u"<rin nao01><rnoise>", 0,
         [](const tslCMessage& w) {
             ASSERT_NE(w.right->noise, nullptr);
             EXPECT_EQ(w.right->noise->m_base.m_current, 90); // noise_a1, at once
         }},
        {u"<lin nao01><lfout>", 0,
         [](const tslCMessage& w) {
             EXPECT_EQ(w.left->alpha.m_target, 0);
             EXPECT_EQ(w.left->alpha.m_frames_left, 10);
         }},
        {u"<rin nao01><rfout>", 0, [](const tslCMessage& w) { EXPECT_EQ(w.right->alpha.m_target, 0); }},
        {u"<lin nao01><lout>", 0, [](const tslCMessage& w) { EXPECT_EQ(w.left->x.m_target, -200); }},
        {u"<rin nao01><rout>", 0, [](const tslCMessage& w) { EXPECT_EQ(w.right->x.m_target, 840); }},
        {u"<lin nao01><lface amavi01>", 0,
         [](const tslCMessage& w) {
             // The speaker changes from 0 to 1, but the panel keeps the direction of its side.
             EXPECT_EQ(w.left->speakerId, 1);
             EXPECT_EQ(w.left->direction, 1);
         }},
        {u"<rin nao01><rface amavi01>", 0,
         [](const tslCMessage& w) {
             EXPECT_EQ(w.right->speakerId, 1);
             EXPECT_EQ(w.right->direction, -1);
         }},
        {u"<lin nao01><rin amavi01><lfocus>", 0,
         [](const tslCMessage& w) {
             // The right speaker enters last and has the focus by then, so the row passes only if
             // the command moves it.
             EXPECT_TRUE(w.left->focused);
             EXPECT_FALSE(w.right->focused);
         }},
        {u"<rin amavi01><lin nao01><rfocus>", 0,
         [](const tslCMessage& w) {
             EXPECT_TRUE(w.right->focused);
             EXPECT_FALSE(w.left->focused);
         }},
        // The cameras: a shake of the current one; the scripted moves of the standard camera,
        // which takes over from the player camera; the way back to the player camera.
        {u"<quake 6 4 30>", 0,
         [&](const tslCMessage&) {
             const tslCCamera& camera = *holder().playerCamera;
             // The arguments are width, height and frames, in this order.
             EXPECT_EQ(camera.shakeFrames, 30);
             EXPECT_EQ(camera.shakeWidth, 6);
             EXPECT_EQ(camera.shakeHeight, 4);
         }},
        {u"<camera_move_player 50 20>", 0,
         [&](const tslCMessage& w) {
             EXPECT_EQ(holder().current, &m_standard);
             EXPECT_EQ(holder().currentId, 1);
             // x is the player's 400 plus the offset of 50; y stays at the 240 taken over from the
             // player camera.
             expect_move(m_standard, 450.0f, 240.0f, 20);
             EXPECT_FALSE(w.waitCamera);
         }},
        {u"<camera_move_group 7 10>", 0,
         [&](const tslCMessage&) {
             EXPECT_EQ(holder().current, &m_standard);
             expect_move(m_standard, 700.0f, 240.0f, 10);
         }},
        {u"<camera_move_ancher spot 15>", 0,
         [&](const tslCMessage&) {
             EXPECT_EQ(holder().current, &m_standard);
             expect_move(m_standard, 200.0f, 240.0f, 15);
         }},
        {u"<camera_move_x 900 12>", 0,
         [&](const tslCMessage&) {
             EXPECT_EQ(holder().current, &m_standard);
             expect_move(m_standard, 900.0f, 240.0f, 12);
         }},
        {u"<camera_move_y 100 12>", 0,
         [&](const tslCMessage&) {
             EXPECT_EQ(holder().current, &m_standard);
             expect_move(m_standard, 320.0f, 100.0f, 12);
         }},
        {u"<camera_move_x 900 12><camera_back 25>", 0,
         [&](const tslCMessage& w) {
             // The standard camera travels to the player camera's place first. The switch is
             // merely scheduled: camera 0 takes over after the same 25 frames, and the page waits
             // for it, unlike after a plain move.
             expect_move(m_standard, 320.0f, 240.0f, 25);
             EXPECT_EQ(holder().pendingId, 0);
             EXPECT_EQ(holder().switchDelay, 25);
             EXPECT_TRUE(w.waitCamera);
         }},
        // The map's objects waiting in a group join.
        {u"<add_group 3>", 0, [&](const tslCMessage&) { EXPECT_EQ(waiting_x(), std::vector<int32_t>{20}); }},
        // The screen darkens and brightens over the given frames (40 by default).
        {u"<bgout 20>", 0,
         [](const tslCMessage& w) {
             EXPECT_EQ(w.dark.m_target, 255);
             EXPECT_EQ(w.dark.m_frames_left, 20);
         }},
        {u"<bgin>", 0,
         [](const tslCMessage& w) {
             EXPECT_EQ(w.dark.m_target, 0);
             EXPECT_EQ(w.dark.m_frames_left, 40);
         }},
        // Sounds: an effect, and music by its tag.
        {u"<se @hit>", 0, [&](const tslCMessage&) { EXPECT_EQ(m_sounds.take_names(), "@hit"); }},
        {u"<bgm Title>", 0, [&](const tslCMessage&) { EXPECT_EQ(m_sounds.take_names(), "0:Title"); }},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, as the checks themselves are shared lambdas without
        // the text.
        SCOPED_TRACE(plat::utf16_to_utf8(row.text) + (row.flags ? " (compact)" : ""));
        Reset();
        // The window lives for one pass, so its panels and plates are gone before the next Reset.
        tslCMessage w(row.flags);
        w.SetText(row.text, "commands.txt");
        // True even for a text of nothing but commands: they have run by the time Interpret
        // returns, and the end of the text is not reported yet.
        EXPECT_TRUE(w.Interpret());
        row.check(w);
    }
}

} // namespace
