#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/script/lua_test_support.h"
#include "game/core/screen_draw.h"
#include "game/front/menu/option_menu.h"
#include "game/front/pause/pause_decor.h"
#include "game/front/pause/pause_menu.h"
#include "game/front/pause/pause_test_support.h"
#include "game/hud/message/message_test_support.h"

namespace {

using menu_test::kDown;
using menu_test::kOk;
using menu_test::kUp;
using pause_test::pause_grey;
using pause_test::PauseTest;

class PauseDrawTest : public PauseTest {
protected:
    void SetUp() override
    {
        PauseTest::SetUp();
        qrand_init(&g_qrand, 5489);
    }
    // One frame as the stage runs it: the step, then the drawing over a green stage picture.
    void frame(const menu_test::Input& a_input = menu_test::kNone)
    {
        step(a_input);
        draw();
    }
    void draw()
    {
        fill(0xFF20A040);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslPause_Draw();
        qvideo_close_scene(g_qvideo);
    }
    // Stands on the main menu with every opening tween run out.
    void settle_menu()
    {
        open_to_menu();
        for (int32_t i = 0; i < 8; ++i)
            frame();
    }
};

// When no screen copy can be made the frame is drawn without the stage picture, the failure is
// reported on its first frame only, the stacks are left as they were and the copy is taken once
// the device can make it again.
TEST_F(PauseDrawTest, NoScreenCopy)
{
    plat::DeviceCaps caps;
    dev()->get_device_caps(&caps);
    plat::DeviceCaps small = caps;
    small.max_texture_width = 256;
    small.max_texture_height = 256;
    dev()->set_caps(small);
    open_to_menu();
    for (int32_t i = 0; i < 8; ++i)
        step();
    const size_t world = g_world_stack->depth();
    const size_t targets = g_rendertarget_stack.size();
    // The backdrop's own target cannot be made either; it is left out here, so the reports are
    // the screen copy's.
    tslPauseBackdrop_Release(g_pause.backdrop);
    g_pause.backdrop = nullptr;
    draw();
    EXPECT_NE(gfx_test::last_report().find("pause"), std::string::npos);
    draw();
    EXPECT_EQ(gfx_test::last_report().find("pause"), std::string::npos) << "reported once";
    EXPECT_TRUE(g_pause.capturePending);
    EXPECT_EQ(g_world_stack->depth(), world);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    EXPECT_EQ(pixel(2, 2), 0xFF000000u) << "no stage picture: the cleared screen";
    EXPECT_EQ(static_cast<int32_t>(pixel(402, 202) & 0xFF), pause_grey(1)) << "the menu is drawn";

    dev()->set_caps(caps);
    draw();
    EXPECT_FALSE(g_pause.capturePending);
    EXPECT_EQ(g_world_stack->depth(), world);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
}

// The blur passes of the settings are held to a limit, so a huge "blur" cannot stop the pause
// on its first frame; a value above the limit is reported.
TEST_F(PauseDrawTest, BlurPassesAreHeldToTheirLimit)
{
    const tslParamsPause saved = tslParams_Pause;
    const struct {
        int32_t blur;
        int32_t passes;
        const char* report; // none when the value is within the limit
    } cases[] = {
        {2, 2, nullptr},
        {64, 64, nullptr},
        {65, 64, "[pause.lua] 'blur' 65 is above the limit 64; 64 is used\n"},
        {2147483647, 64, "[pause.lua] 'blur' 2147483647 is above the limit 64; 64 is used\n"},
    };
    for (const auto& c : cases) {
        tslParams_Pause.blur = c.blur;
        lua_test::ReportWatch reports;
        EXPECT_EQ(tslPause_BlurPasses(), c.passes) << c.blur;
        EXPECT_EQ(reports.count(), c.report ? 1 : 0) << c.blur;
        if (c.report) {
            EXPECT_EQ(reports.last(), c.report);
        }
    }
    tslParams_Pause = saved;
}

// The copy is taken once; a display change (the copies released) takes it again. On a device
// that does all it is asked, no failure of its states is reported.
TEST_F(PauseDrawTest, DisplayChangeTakesTheCopyAgain)
{
    lua_test::ReportWatch reports;
    settle_menu();
    EXPECT_FALSE(g_pause.capturePending);
    const uint32_t shown = pixel(100, 100);
    tslPause_OnDisplayChange();
    EXPECT_EQ(g_pause.sharp, nullptr);
    EXPECT_TRUE(g_pause.capturePending);
    draw();
    EXPECT_FALSE(g_pause.capturePending);
    EXPECT_NE(g_pause.sharp, nullptr);
    EXPECT_EQ(pixel(100, 100), shown);
    EXPECT_EQ(reports.last().find("could not be set"), std::string::npos) << reports.last();
}

// The pictures of the open screen: the menu with row 1 selected, the confirmation, the empty
// message log page, and a frame half-way through the close.
TEST_F(PauseDrawTest, Pictures)
{
    settle_menu();
    frame(kDown);
    for (int32_t i = 0; i < 5; ++i)
        frame();
    gfx_test::expect_golden(target(), "pause_menu_row1.png");

    frame(kUp);
    frame(kUp);
    frame(kOk); // leave
    for (int32_t i = 0; i < 6; ++i)
        frame();
    ASSERT_EQ(g_pause.state, 4);
    gfx_test::expect_golden(target(), "pause_confirm.png");

    frame(menu_test::kRight);
    frame(kOk); // stay, with the cursor still on leave
    frame(kUp);
    frame(kOk); // the message log
    for (int32_t i = 0; i < 45; ++i)
        frame();
    ASSERT_NE(g_pause.log, nullptr);
    gfx_test::expect_golden(target(), "pause_log_empty.png");

    frame(menu_test::kCancel);
    while (g_pause.state != 2)
        frame();
    frame(menu_test::kCancel);
    frame();
    frame();
    frame();
    ASSERT_EQ(g_pause.state, 10);
    gfx_test::expect_golden(target(), "pause_mid_close.png");
}

// The message log page over three logged conversation pages, drawn with the conversation's own
// fonts: the entries stand in order with their text readable.
TEST_F(PauseDrawTest, LogPageWithEntries)
{
    if (!std::filesystem::exists(message_test::kSystemFont))
        GTEST_SKIP() << "no system font " << message_test::kSystemFont;
    const std::u16string talk = u"森の奥へ進もう。<p 1>Page two.<p 1>(最後|さいご)の頁です。";
    write({{"message.luabin", datakit::text_bytes(message_test::kMessageLua), false},
           {"msg_body.font", message_test::font_file(talk, 22, 24), false},
           {"msg_ruby.font", message_test::font_file(talk, 11, 12), false}});
    tslData_ClearLuabinCache();
    tslMessage_Init(&m_host);
    tslMessage_SetStageHost(&m_host);
    tslMessage_Open(&m_host, talk, "log.txt", 0);
    for (int32_t i = 0; i < 400 && m_host.window; ++i)
        tslMessage_Step(&m_host);
    tslMessage_Close(&m_host);
    ASSERT_GE(tslMessageLog.size(), 3u);

    settle_menu();
    frame(kDown);
    frame(kDown);
    frame(kOk); // the message log
    for (int32_t i = 0; i < 45; ++i)
        frame();
    ASSERT_NE(g_pause.log, nullptr);
    gfx_test::expect_golden(target(), "pause_log_entries.png");
}

// The options chosen on the pause screen are drawn over it, placed at the menu's corner
// (180, 190): the music row's bar (150 wide, 200 right of the row) white as far as its volume
// goes (170 of 255: 10 of 15 steps, 100 pixels) and dark beyond.
TEST_F(PauseDrawTest, TheOptionsMenuIsDrawnOverThePauseScreen)
{
    m_sound.m_music_volume = 170;
    title(std::string(menu_test::kTitleLua) + "titlemenu_optval_xoff = 200\ntitlemenu_volbar_rect = {0, 8, 150, 24}\n");
    choose(1);
    frame();
    ASSERT_NE(tslPause_OptionMenu, nullptr);
    for (int32_t i = 0; i < 30; ++i)
        frame();
    ASSERT_FALSE(tslPause_OptionMenu->m_items.empty());
    const auto* music = dynamic_cast<const tslCVolumeMenuItem*>(tslPause_OptionMenu->m_items[0]);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->m_value, 10);
    ASSERT_EQ(music->m_alpha, 255);
    const int32_t left = 180 + static_cast<int32_t>(music->m_x) + 200;
    const int32_t y = 190 + static_cast<int32_t>(music->m_y) + 16;
    EXPECT_GT(pixel(left + 1, y) & 0xFF, 200u) << "the filled part";
    EXPECT_GT(pixel(left + 98, y) & 0xFF, 200u);
    EXPECT_LT(pixel(left + 101, y) & 0xFF, 150u) << "the rest";
    EXPECT_LT(pixel(left + 148, y) & 0xFF, 150u);
}

} // namespace
