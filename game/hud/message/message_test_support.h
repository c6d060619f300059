// Shared pieces of the conversation window's tests: fonts rendered from a system font (a test
// skips without it) or a tiny font of two glyphs, a one-frame picture for faces and images, a
// message.lua whose window and layout keys are all set, a stage script that records what it is
// asked to start, and a watchdog that ends the test program when a test runs for too long.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/stage/stage_script.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/fm1_writer.h"

namespace message_test {

inline constexpr char kSystemFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// An FM1 font of the characters of a_text, rendered at a_size pixels into a_cell-pixel cells.
inline std::vector<uint8_t> font_file(const std::u16string& a_text, int a_size, int a_cell)
{
    datakit::FontRenderOptions o;
    o.font_path = kSystemFont;
    o.pixel_size = a_size;
    o.cell_width = o.cell_height = a_cell;
    o.page_width = o.page_height = 256;
    for (char16_t ch : a_text)
        if (ch > u' ' && std::find(o.codes.begin(), o.codes.end(), ch) == o.codes.end())
            o.codes.push_back(ch);
    return datakit::fm1_file(datakit::fm1_render(o));
}

inline constexpr char kMessageLua[]
    = "textwindow_alpha = 200\n"
      "textwindow_rect = {0, 372, 640, 480}\ntextlayout_rect = {120, 384, 0, 0}\n"
      "textwindow_rect2 = {0, 400, 640, 480}\ntextlayout_rect2 = {40, 410, 0, 0}\n"
      "name_lpos = {60, 348}\nname_rpos = {600, 348}\n"
      "textwindow_open_time = 10\ntextwindow_close_time = 10\n"
      "textlayout_bodycell = {24, 24}\ntextlayout_rubycell = {12, 12}\n"
      "textlayout_bodypitch = 24\ntextlayout_rowheight = 40\n"
      "panel_fade_time = 10\npanel_focus_time = 5\npanel_focus_brightness0 = 255\n"
      "panel_focus_brightness1 = 128\npanel_move_time = 8\nnoise_a1 = 90\nnoise_a2 = 200\n"
      "FacePanelPos_Hide = {-200, 60}\nFacePanelPos_Show = {300, 60}\n"
      "FacePanelPos_Unfocus = {260, 90}\n";

// An FM1 font of the glyphs 'a' and 'b', 4 x 4 pixels each.
inline std::vector<uint8_t> tiny_font()
{
    datakit::Fm1Font font;
    font.page_width = 8;
    font.page_height = 4;
    font.cell_width = 4;
    font.cell_height = 4;
    font.codes = {'a', 'b'};
    font.pages = datakit::fm1_pages({std::vector<uint8_t>(16, 0xFF), std::vector<uint8_t>(16, 0x80)}, 8, 4, 4, 4);
    return datakit::fm1_file(font);
}

// An animation of one white 4 x 4 frame.
inline std::vector<uint8_t> one_frame_anim()
{
    return datakit::edge2_solid(4, 4, 0xFFFFFF);
}

// A stage script that records what it is asked to start; its temporary thread runs until the
// test clears temp.
class RecordingScript : public tslCStageScript {
public:
    int32_t StartThread(const char* a_source) override
    {
        started.push_back(std::string("thread ") + a_source);
        return 0;
    }
    void StartThreadTemp(const char* a_source) override
    {
        started.push_back(std::string("temp ") + a_source);
        temp = true;
    }
    bool HasTempThread() const override { return temp; }
    void ResumeTemp() override {}

    std::vector<std::string> started;
    bool temp = false;
};

// A page is built in one loop over the text: a command that matched without moving the cursor
// would spin there for ever. Every test of the program gets a minute (far more than any needs, even
// under the sanitizers on a busy machine); one that overruns it
// ends the program with its name, instead of keeping the test run waiting for its time-out.
class Watchdog : public ::testing::EmptyTestEventListener {
public:
    static constexpr unsigned kSeconds = 60;

    // Once per program, whichever file asks first.
    static bool Install()
    {
        static bool s_installed = false;
        if (s_installed)
            return true;
        s_installed = true;
        std::signal(SIGALRM, on_alarm);
        ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
        return true;
    }

private:
    void OnTestStart(const ::testing::TestInfo& a_test) override
    {
        std::snprintf(s_test, sizeof(s_test), "%s.%s", a_test.test_suite_name(), a_test.name());
        alarm(kSeconds);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }

    static void on_alarm(int)
    {
        static const char kSaid[] = "\nthe watchdog ended the program: still running after 60 s: ";
        (void)!write(2, kSaid, sizeof(kSaid) - 1);
        (void)!write(2, s_test, std::strlen(s_test));
        (void)!write(2, "\n", 1);
        _exit(1);
    }

    static inline char s_test[256] = "";
};

[[maybe_unused]] static const bool kWatchdogInstalled = Watchdog::Install();

} // namespace message_test
