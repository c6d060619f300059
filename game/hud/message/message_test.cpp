#include "game/core/sample_test_support.h"
#include "game/hud/message/message.h"
#include "game/hud/message/message_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <unistd.h>

#include <lua.hpp>

#include "engine/gfx/layout.h"
#include "engine/input/keystate.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/snapshot.h"
#include "game/core/user_dir.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/powerup_item.h"
#include "game/stage/holds.h"
#include "game/stage/stage_script.h"
#include "game/stage/world_test_support.h"
#include "platform/sys/files.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/fm1_writer.h"

namespace {

using core_test::DataTreeTest;
using message_test::one_frame_anim;
using message_test::RecordingScript;
using message_test::tiny_font;

class MessageWindow : public DataTreeTest {
protected:
    void SetUp() override
    {
        DataTreeTest::SetUp();
        char pattern[] = "/tmp/tsl-msg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_user = pattern;
        plat::set_documents_folder_override(m_user);
        tslUserDir_Create();
        const std::string lua = "textwindow_alpha = 200\n"
                                "textwindow_rect = {0, 380, 640, 480}\ntextlayout_rect = {100, 390, 0, 0}\n"
                                "textwindow_rect2 = {0, 400, 640, 480}\ntextlayout_rect2 = {60, 410, 0, 0}\n"
                                "name_lpos = {40, 360}\nname_rpos = {600, 360}\n"
                                "textwindow_open_time = 0\ntextwindow_close_time = 0\n"
                                "textlayout_bodycell = {20, 20}\ntextlayout_rubycell = {10, 10}\n"
                                "textlayout_bodypitch = 22\ntextlayout_rowheight = 32\n"
                                "panel_fade_time = 10\npanel_focus_time = 5\npanel_focus_brightness0 = 255\n"
                                "panel_focus_brightness1 = 128\npanel_move_time = 8\nnoise_a1 = 90\nnoise_a2 = 200\n"
                                "FacePanelPos_Hide = {-200, 300}\nFacePanelPos_Show = {100, 300}\n"
                                "FacePanelPos_Unfocus = {60, 320}\n";
        write({core_test::packed("message.luabin", lua),
               {"msg_body.font", tiny_font(), true},
               {"msg_ruby.font", tiny_font(), true},
               {"button.edgex", one_frame_anim(), true},
               {"nao_a_face01.edgex", one_frame_anim(), false},
               {"nao_b_face02.edgex", one_frame_anim(), false},
               {"npc_a_face00.edgex", one_frame_anim(), false},
               {"pic.edgex", one_frame_anim(), false}});
        tslGameFlags_Reset();
        tslMessage_Init(&m_host);
        g_keystate = QKeyState{};
    }
    void TearDown() override
    {
        tslMessage_Release(&m_host);
        g_stageScript = nullptr;
        tslStageHolds_Reset();
        g_keystate = QKeyState{}; // a key a test pressed would answer the next test's windows
        plat::set_documents_folder_override("");
        std::filesystem::remove_all(m_user);
        DataTreeTest::TearDown();
    }

    tslCMessage* open(const std::u16string& a_text, int32_t a_flags = 0, const char* a_name = "talk.txt")
    {
        tslMessage_Open(&m_host, a_text, a_name, a_flags);
        return m_host.window;
    }
    // Steps until the window is gone or a_frames have passed; the frames it took.
    int run(int a_frames)
    {
        int i = 0;
        for (; i < a_frames && m_host.window; ++i)
            tslMessage_Step(&m_host);
        return i;
    }
    // The kinds of the page's items: 'w' word, 'o' inline object, digits for the other kinds.
    static std::string items(const tslCMessage* a_window)
    {
        std::string out;
        if (a_window->page)
            for (const auto& item : a_window->page->m_items)
                out += item->m_kind == QLAYOUT_WORD     ? 'w'
                       : item->m_kind == QLAYOUT_OBJECT ? 'o'
                                                        : char('0' + item->m_kind);
        return out;
    }

    tslMessageHost m_host;
    std::string m_user;
};

TEST_F(MessageWindow, PagePausesAndCommands)
{
    const struct {
        const char16_t* text;
        bool page;
        int32_t wait;
        bool key;
        const char* items;
    } cases[] = {
        {u"ab<p>c", true, 120, false, "ww"},
        {u"a<p auto 30>", true, 30, false, "w"},
        {u"a<p KEY>", true, 600, true, "wo"},
        {u"a<p key 0>", true, 0, true, "wo"},
        {u"<bgout 0>", true, 40, false, ""},
        {u"<bgin -3>", true, 40, false, ""},
        {u"a<wait 0x10>", true, 16, false, "w"},
        {u"a<wait 5x>", true, 0, false, "w"},
        {u"<color red>a</color><br><q><b>x</b></q>", true, 0, false, "1w2735w64"},
        {u"(漢字|かんじ)", true, 0, false, "w"},
        {u"<color red><q>", false, 0, false, ""},
        {u"<!-- only a comment -->", false, 0, false, ""},
        {u"<flag 3>", true, 0, false, ""},
        {u"<if killed_enemy>a<p>b</if>c", true, 0, false, "w"},
        {u"<unknown>", true, 0, false, "wwwwwwwww"},
    };
    for (const auto& c : cases) {
        const std::string name = plat::utf16_to_utf8(c.text);
        tslCMessage w(0);
        w.SetText(c.text, "talk.txt");
        EXPECT_EQ(w.Interpret(), c.page) << name;
        EXPECT_EQ(w.pageWait, c.wait) << name;
        EXPECT_EQ(w.keyWait, c.key) << name;
        EXPECT_EQ(items(&w), c.items) << name;
    }
}

TEST_F(MessageWindow, LaterPagesAndTheEndOfTheText)
{
    // A page after the last pause holding only a command that counts is one more (empty) page;
    // one holding only commands that do not count ends the conversation.
    const struct {
        const char16_t* text;
        std::vector<bool> pages;
    } cases[] = {
        {u"a<p>b<p>", {true, true, false}},
        {u"a<p><flag 1>", {true, true, false}},
        {u"a<p><color red><waitflag 1>", {true, false}},
        {u"a<p>\n  \n", {true, false}},
    };
    for (const auto& c : cases) {
        tslCMessage w(0);
        w.SetText(c.text, "talk.txt");
        std::vector<bool> got;
        for (size_t i = 0; i < c.pages.size(); ++i)
            got.push_back(w.Interpret());
        EXPECT_EQ(got, c.pages) << plat::utf16_to_utf8(c.text);
    }
}

TEST_F(MessageWindow, FlagsWaitsAndConditions)
{
    tslCMessage w(0);
    w.SetText(u"<flag 2><waitflag 2>a<waitflag -4><waitflag 7>", "t");
    w.Interpret();
    EXPECT_EQ(w.flagValue, 2);
    EXPECT_EQ(w.awaitedFlag, 7);

    tslGameFlags[39] = 1;
    tslCMessage killed(0);
    killed.SetText(u"<if killed_enemy>a<p>b</if>c", "t");
    killed.Interpret();
    EXPECT_EQ(items(&killed), "w");
    EXPECT_EQ(killed.pageWait, 120);

    const struct {
        const char* name;
        bool value;
    } conditions[] = {{"KILLED_enemy", true},
                      {"not_killed_enemy", false},
                      {"has_repulsion", false},
                      {"no_repulsion", true},
                      {"anything", false}};
    for (const auto& c : conditions)
        EXPECT_EQ(tslMessage_TestCondition(c.name), c.value) << c.name;
}

TEST_F(MessageWindow, ScriptCommandsBuildSafeCalls)
{
    RecordingScript script;
    g_stageScript = &script;
    TestWorld world;
    world.m_stage.m_map.data->anchors = {{"spot", "", 200, 300}};
    // Loose: a packed file would rewrite the archive without the fixture's packed files, and the
    // window's next load of one of them would end the program.
    write({core_test::loose("item.luabin", "ItemTable = {}\nitemstand_interval = 30\n"
                                            "itemstand_custom_rect = {-32, -16, 32, 0}\nitemstand_rotspeed = 0\n")});
    tslCMessage w(0);
    w.SetText(u"<script a:ok.fn 表示><script a:bad-name x><script noColon x><gscript z:go 1>"
              u"<look spot 30><transport_item spot 3 表示><transport_item @auto><waitscript>",
              "t");
    w.Interpret();
    const std::vector<std::string> expected
        = {"temp ok.fn('\\149\\092\\142\\166')", "thread go('1')", "temp look('spot', 30)"};
    EXPECT_EQ(script.started, expected);
    EXPECT_TRUE(w.waitScript);

    // Each transport_item puts an item on a stand: at the anchor, or (default id 6, no message)
    // at a place in the view.
    const std::vector<tslCChara*>& placed = world.m_manager.m_pending;
    ASSERT_EQ(placed.size(), 4u);
    auto* item = dynamic_cast<tslCStaticItem*>(placed[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_itemId, 3);
    EXPECT_EQ(item->m_message, "\x95\x5C\x8E\xA6");
    EXPECT_EQ(item->m_pos.x, 200.0f);
    EXPECT_EQ(item->m_pos.y, 300.0f);
    EXPECT_EQ(item->m_state, 0) << "arriving on its stand";
    EXPECT_NE(dynamic_cast<tslCItemStand*>(placed[1]), nullptr);
    EXPECT_EQ(placed[1]->m_pos.x, 200.0f);
    auto* automatic = dynamic_cast<tslCStaticItem*>(placed[2]);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->m_itemId, 6);
    EXPECT_EQ(automatic->m_message, "");
    EXPECT_NE(dynamic_cast<tslCItemStand*>(placed[3]), nullptr);
}

TEST_F(MessageWindow, FaceFilesAndSpeakers)
{
    EXPECT_EQ(tslFacePanel_FileOfFace("nao02", 2), "nao_b_face02.edg");
    EXPECT_EQ(tslFacePanel_FileOfFace("nao02", 1), "nao_a_face02.edg");
    EXPECT_EQ(tslFacePanel_FileOfFace("rie02", 2), "rie_a_face02.edg");
    EXPECT_EQ(tslFacePanel_FileOfFace("npc00", 0), "npc_a_face00.edg");
    EXPECT_EQ(tslMessage_CallIdOfCode("AM"), 1);
    EXPECT_EQ(tslMessage_CallIdOfCode("xx"), 11);
    EXPECT_EQ(tslMessage_CallIdOfCode("zz"), 99); // the speaker who has no plate
    EXPECT_EQ(tslMessage_NameIdOfCode("zz"), -1);

    tslGameFlags[15] = 2;
    tslCMessage w(0);
    w.SetText(u"<lin nao02><lname na><rin npc00><rname zz><lmask 1>a", "t");
    w.Interpret();
    ASSERT_NE(w.left, nullptr);
    ASSERT_NE(w.right, nullptr);
    EXPECT_EQ(w.right->speakerId, 97);
    EXPECT_EQ(w.rightName, nullptr); // "zz" has no plate
    // The right speaker entered last and is focused; the left is dimmed and moved aside.
    EXPECT_TRUE(w.right->focused);
    EXPECT_FALSE(w.left->focused);
    EXPECT_EQ(w.left->brightness.m_target, 128);
    EXPECT_EQ(w.left->x.m_target, 60);
    EXPECT_EQ(w.right->x.m_target, 640 - 100);
    const tslMessageSpeaker speaker = w.GetSpeaker();
    EXPECT_EQ(speaker.speakerId, 97);
    EXPECT_EQ(speaker.nameId, -1);
}

// Whoever speaks is lit and stands forward; the other is dimmed and steps aside, each over the
// script's times (focus 5 frames linear, move 8 frames), also when a speaker takes the word back.
TEST_F(MessageWindow, TheSpeakerInFocusBrightensAndStepsForwardWhileTheOtherDims)
{
    tslCMessage w(0);
    w.SetText(u"<lin nao01><rin npc00>a<p><lfocus>b<p><rfocus>c", "t");
    const auto settle = [&] {
        for (int i = 0; i < 10; ++i) {
            w.left->Step();
            w.right->Step();
        }
    };
    const auto expect_lit = [](const tslCFacePanel* a_on, const tslCFacePanel* a_off, int32_t a_on_x,
                               int32_t a_off_x, const char* a_page) {
        EXPECT_TRUE(a_on->focused) << a_page;
        EXPECT_FALSE(a_off->focused) << a_page;
        EXPECT_EQ(a_on->brightness.m_current, 255) << a_page;
        EXPECT_EQ(a_off->brightness.m_current, 128) << a_page;
        EXPECT_EQ(a_on->x.m_current, a_on_x) << a_page;
        EXPECT_EQ(a_off->x.m_current, a_off_x) << a_page;
        EXPECT_EQ(a_on->y.m_current, 300) << a_page;
        EXPECT_EQ(a_off->y.m_current, 320) << a_page;
    };
    w.Interpret();
    ASSERT_NE(w.left, nullptr);
    ASSERT_NE(w.right, nullptr);
    settle();
    expect_lit(w.right, w.left, 640 - 100, 60, "right entered");

    // The left takes the word back: it brightens 128 -> 255 over 5 frames as the right dims.
    w.Interpret();
    std::vector<int32_t> lit;
    std::vector<int32_t> dimmed;
    for (int i = 0; i < 6; ++i) {
        w.left->Step();
        w.right->Step();
        lit.push_back(w.left->brightness.m_current);
        dimmed.push_back(w.right->brightness.m_current);
    }
    EXPECT_LT(lit[3], 255);
    EXPECT_EQ(lit[4], 255);
    EXPECT_EQ(lit[5], 255);
    EXPECT_GT(dimmed[3], 128);
    EXPECT_EQ(dimmed[4], 128);
    EXPECT_EQ(dimmed[5], 128);
    for (int i = 1; i < 6; ++i) {
        EXPECT_GE(lit[i], lit[i - 1]) << i;
        EXPECT_LE(dimmed[i], dimmed[i - 1]) << i;
    }
    settle();
    expect_lit(w.left, w.right, 100, 640 - 60, "left refocused");

    w.Interpret();
    settle();
    expect_lit(w.right, w.left, 640 - 100, 60, "right refocused");
}

TEST_F(MessageWindow, ImagesAlternateAndCloseKeepsThemOnRequest)
{
    tslCMessage w(0);
    w.SetText(u"<img pic><img pic 0 6>a<p><close without_image>b<p><close>c", "t");
    w.Interpret();
    ASSERT_NE(w.images[0], nullptr);
    ASSERT_NE(w.images[1], nullptr);
    EXPECT_EQ(w.imageIndex, 0);
    EXPECT_EQ(w.images[1]->cutCountdown, 6); // cut when the second has faded in
    w.Interpret();
    EXPECT_NE(w.images[0], nullptr);
    w.Interpret();
    EXPECT_EQ(w.images[0], nullptr);
    EXPECT_EQ(w.images[1], nullptr);
}

TEST_F(MessageWindow, AnEmptyTextEndsAndIsRecordedAsRead)
{
    open(u"", 3, "empty.txt");
    EXPECT_LT(run(30), 30);
    EXPECT_EQ(m_host.window, nullptr);
    EXPECT_EQ(tslSaveStore_Get("empty.txt"), 1);
    EXPECT_EQ(tslScreenBusy, 0);
    EXPECT_EQ(tslGameFlags[34], 0);
}

TEST_F(MessageWindow, ReadConversationsMayBeHurriedAndCompact)
{
    tslCMessage* first = open(u"a", 3, "scene.txt");
    EXPECT_FALSE(first->compact);
    EXPECT_FALSE(first->hurry);
    EXPECT_EQ(first->windowRect[1], 380);
    EXPECT_EQ(first->centreName, nullptr);
    tslMessage_Close(&m_host);

    tslSaveStore_Set("scene.txt", 1);
    tslCMessage* again = open(u"a", 3, "scene.txt");
    EXPECT_TRUE(again->compact);
    EXPECT_TRUE(again->hurry);
    EXPECT_EQ(again->windowRect[1], 400);
    ASSERT_NE(again->centreName, nullptr);
    EXPECT_EQ(tslGameFlags[34], 1);

    // Without the replace flag a second open keeps the window; flag 4 sets the stage's hold.
    open(u"b", 4, "other.txt");
    EXPECT_EQ(m_host.window, again);
    EXPECT_EQ(tslGameFlags[34], 2);
    EXPECT_FALSE(g_holds.messageOpen);
    tslCMessage* replaced = open(u"b", 4 | 8, "other.txt");
    EXPECT_NE(replaced, nullptr);
    EXPECT_TRUE(g_holds.messageOpen);
    EXPECT_EQ(replaced->windowRect[1], 400); // holding opens use the second rectangles
    tslMessage_Close(&m_host);
    EXPECT_FALSE(g_holds.messageOpen);
}

TEST_F(MessageWindow, KeyWaitPagesAndTheOpenGuard)
{
    open(u"a<p key>b<p key>c");
    // Button 0 pressed while the guard runs does not advance the page.
    for (int i = 0; i < 89; ++i) {
        g_keystate.counter[0] = static_cast<int16_t>(i % 2);
        tslMessage_Step(&m_host);
    }
    ASSERT_NE(m_host.window, nullptr);
    EXPECT_EQ(m_host.window->cursor.position, 8); // still the first page
    g_keystate.counter[0] = 0;
    run(2);
    g_keystate.counter[0] = 1;
    run(1);
    g_keystate.counter[0] = 0;
    run(1);
    EXPECT_EQ(items(m_host.window), "wo");
    EXPECT_EQ(m_host.window->cursor.position, 16); // the second page is on screen
}

// Once the open guard is over and a key-wait page has appeared, button 0 turns it in the frame
// it is pressed or once it has been held for more than 40 frames.
TEST_F(MessageWindow, AKeyWaitPageTurnsOnAPressOrAHoldOfMoreThan40Frames)
{
    const struct {
        int16_t held;
        bool turns;
    } cases[] = {{0, false}, {1, true}, {2, false}, {40, false}, {41, true}, {60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        open(u"a<p key>b");
        run(95);
        ASSERT_NE(m_host.window, nullptr);
        ASSERT_EQ(m_host.window->state, 4);
        g_keystate.counter[0] = c.held;
        run(1);
        g_keystate.counter[0] = 0;
        EXPECT_EQ(m_host.window->state, c.turns ? 5 : 4);
        tslMessage_Close(&m_host);
    }
}

// A read conversation is hurried while button 0 has been held for more than 20 frames: the text
// steps four times a frame instead of once, as the page's wait counts down.
TEST_F(MessageWindow, AHurriedConversationStepsFourTimesAFrameAfter20FramesHeld)
{
    tslSaveStore_Set("read.txt", 1);
    const struct {
        int16_t held;
        int32_t steps;
    } cases[] = {{0, 1}, {1, 1}, {20, 1}, {21, 4}, {40, 4}, {41, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        open(u"a<wait 300>b", 3, "read.txt");
        run(95);
        ASSERT_NE(m_host.window, nullptr);
        ASSERT_EQ(m_host.window->state, 4);
        const int32_t before = m_host.window->waitCountdown;
        g_keystate.counter[0] = c.held;
        run(1);
        g_keystate.counter[0] = 0;
        EXPECT_EQ(before - m_host.window->waitCountdown, c.steps);
        tslMessage_Close(&m_host);
    }
}

// <waitflag n> holds the text until the window's flag (set by <flag> or by the stage's script)
// takes the value n, 0 included; the text then goes on.
TEST_F(MessageWindow, AWaitedFlagHoldsTheTextUntilTheFlagTakesItsValue)
{
    for (const int32_t awaited : {0, 3}) {
        SCOPED_TRACE(awaited);
        tslCMessage* w = open(u"<flag 1><waitflag " + plat::utf8_to_utf16(std::to_string(awaited)) + u">a<p key>b");
        run(95);
        ASSERT_NE(m_host.window, nullptr);
        EXPECT_LT(w->state, 4) << "held before its page appears";
        w->flagValue = awaited;
        run(95);
        EXPECT_EQ(w->state, 4);
        tslMessage_Close(&m_host);
    }
}

TEST_F(MessageWindow, Button7FastForwardsAReadCompactConversation)
{
    tslSaveStore_Set("read.txt", 1);
    open(u"a<p key>b<p key>c<wait 300>", 3, "read.txt");
    g_keystate.counter[7] = 2; // held, not pressed this frame: nothing
    run(1);
    ASSERT_NE(m_host.window, nullptr);
    EXPECT_NE(m_host.window->state, 8);
    g_keystate.counter[7] = 1;
    run(1);
    ASSERT_NE(m_host.window, nullptr);
    EXPECT_EQ(m_host.window->state, 8);
    run(1);
    EXPECT_EQ(m_host.window, nullptr);

    // Not read before: no fast-forward.
    open(u"a<p key>b", 3, "new.txt");
    g_keystate.counter[7] = 1;
    run(1);
    EXPECT_NE(m_host.window->state, 8);
}

TEST_F(MessageWindow, SlidingHoldsTheText)
{
    tslCMessage* w = open(u"abc");
    w->SlideOut();
    for (int i = 0; i < 44; ++i)
        tslMessage_Step(&m_host);
    EXPECT_EQ(w->state, 0);
    w->SlideIn();
    run(5);
    EXPECT_EQ(w->state, 0);
}

// A compact open clears parameter 400 of the leftmost wall whether or not the conversation was
// read before; an open that an open window ignores does nothing.
TEST_F(MessageWindow, CompactOpensClearTheLeftmostWallsParameter400)
{
    class Wall : public tslCChara {
    public:
        explicit Wall(float a_x)
        {
            m_collGroup = 4;
            m_pos.x = a_x;
        }
        void SetParam(int32_t a_id, float a_value) override { params.emplace_back(a_id, a_value); }
        std::vector<std::pair<int32_t, float>> params;
    };
    struct Case {
        int32_t flags;
        bool read;        // the conversation was read before
        bool window_open; // another conversation is on the screen
        bool cleared;
    };
    const Case cases[] = {
        {3, false, false, true},  {3, true, false, true},  {2, false, false, true},
        {7, false, false, true},  {1, true, false, false}, {0, false, false, false},
        {4, false, false, false}, {2, false, true, false}, {2 | 8, false, true, true},
    };
    TestWorld world;
    Wall* walls[]
        = {world.Join(new Wall(500)), world.Join(new Wall(200)), world.Join(new Wall(200)), world.Join(new Wall(900))};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.read ? " read" : "")
                                        << (c.window_open ? " over a window" : ""));
        tslSaveStore_Set("wall.txt", c.read ? 1 : 0);
        if (c.window_open)
            open(u"a", 0, "other.txt");
        open(u"a", c.flags, "wall.txt");
        // The first of the two walls furthest left, and no other.
        using Params = std::vector<std::pair<int32_t, float>>;
        for (Wall* wall : walls) {
            const bool want = c.cleared && wall == walls[1];
            EXPECT_EQ(wall->params, (want ? Params{{400, 0.0f}} : Params{}));
            wall->params.clear();
        }
        tslMessage_Close(&m_host);
    }
}

// Snapshots get no logo from the moment a window opens until it is gone, however it goes.
TEST_F(MessageWindow, NoLogoWhileAWindowIsOpen)
{
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"closed", [&] { tslMessage_Close(&m_host); }},
        {"read to its end", [&] { EXPECT_LT(run(30), 30); }},
        {"host released",
         [&] {
             tslMessage_Release(&m_host);
             tslMessage_Init(&m_host);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        tslSnapshot_NoLogo = false;
        open(u"a", 0, "first.txt");
        EXPECT_TRUE(tslSnapshot_NoLogo);
        // A replacing open destroys the window first: the new one keeps the logo off.
        open(u"", 8, "second.txt");
        EXPECT_TRUE(tslSnapshot_NoLogo);
        c.close();
        EXPECT_EQ(m_host.window, nullptr);
        EXPECT_FALSE(tslSnapshot_NoLogo);
    }
}

TEST_F(MessageWindow, TheLogKeepsPagesAndSeparators)
{
    tslMessageLog_Clear();
    open(u"<lin nao01>a<wait 1>b<wait 1><color red>c<wait 1>");
    run(400);
    ASSERT_EQ(m_host.window, nullptr);
    ASSERT_EQ(tslMessageLog.size(), 4u);
    EXPECT_EQ(tslMessageLog[0].speaker.speakerId, 0);
    EXPECT_EQ(tslMessageLog[3].layout, nullptr);

    // Closing after the second page keeps the two pages shown and ends with a separator.
    tslMessageLog_Clear();
    open(u"a<p key>b<p key>c<p key>");
    run(200);
    g_keystate.counter[0] = 1;
    run(1);
    g_keystate.counter[0] = 0;
    run(50);
    tslMessage_Close(&m_host);
    ASSERT_EQ(tslMessageLog.size(), 3u);
    EXPECT_EQ(tslMessageLog[2].layout, nullptr);
    // Control-only pages are not logged.
    tslMessageLog_Clear();
    open(u"<br><wait 1>a<wait 1>");
    run(200);
    EXPECT_EQ(tslMessageLog.size(), 2u);
}

} // namespace

namespace {

// The sample data set's message.lua holds every key the window and the face panels read.
TEST(SampleMessageScript, HoldsEveryKey)
{
    core_test::MountSampleData();
    QStream* chunk = tslData_OpenLuabin("message.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    ASSERT_NE(ls, nullptr);
    QLua* script = QLua::create(ls, "message.lua");
    lua_test::ReportWatch reports;
    for (const char* key : {"textwindow_alpha", "textwindow_open_time", "textwindow_close_time", "textlayout_bodypitch",
                            "textlayout_rowheight", "panel_fade_time", "panel_focus_time", "panel_focus_brightness0",
                            "panel_focus_brightness1", "panel_move_time", "noise_a1", "noise_a2"})
        script->getint(key);
    for (const char* key : {"textlayout_bodycell", "textlayout_rubycell", "name_lpos", "name_rpos", "FacePanelPos_Hide",
                            "FacePanelPos_Show", "FacePanelPos_Unfocus"})
        script->getvec2(key);
    int32_t rect[4];
    for (const char* key : {"textwindow_rect", "textlayout_rect", "textwindow_rect2", "textlayout_rect2"})
        EXPECT_TRUE(script->getrect(key, rect)) << key;
    EXPECT_EQ(reports.count(), 0) << reports.last();
    script->release();
    tslData_ClearLuabinCache();
    qfs_clear_paths();
}

} // namespace
