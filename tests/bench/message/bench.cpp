// One frame of an open conversation window on the software device: two speakers' faces under
// noise, their name plates, and a page of text with ruby being typed (the typewriter restarts
// every 90 frames, so glyphs keep appearing), stepped and drawn. Printed as a share of the
// 16.7 ms frame; goal: at most 0.1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/layout.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/screen_draw.h"
#include "game/hud/message/message.h"
#include "game/hud/noise.h"
#include "platform/gpu/device.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"
#include "tools/datakit/fm1_writer.h"

namespace {

const char kSystemFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

const char16_t kPage[]
    = u"<lin nao01><lname na><rin amavi01><rname am><lnoise 120 0><rnoise 120 0><open>"
      u"(今日|きょう)は(港|みなと)の(倉庫|そうこ)まで(荷物|にもつ)を(運|はこ)ぶ(約束|やくそく)だ。<br>"
      u"(途中|とちゅう)で<color #ff8040>(敵|てき)</color>に(会|あ)ったら、すぐに(知|し)らせて。<br>"
      u"<q>(急|いそ)いで</q>、でも<b>(油断|ゆだん)</b>はしないでね。<p key -1>";

// A face: a 160 x 200 picture of a few flat areas (index 0 transparent).
std::vector<uint8_t> face_file(uint32_t a_hair)
{
    datakit::EdgeRawDoc doc;
    std::array<uint32_t, 256> pal{};
    pal[1] = 0xF2C9A0;
    pal[2] = a_hair;
    pal[3] = 0x202030;
    doc.palettes.push_back(pal);
    datakit::EdgeRawPage page;
    page.width = 160;
    page.height = 200;
    datakit::EdgeRawLayer layer;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 160; ++x) {
            const int dx = x - 80;
            const int dy = y - 100;
            const int d2 = dx * dx + dy * dy;
            layer.pixels.push_back(d2 > 78 * 78 ? 0 : y < 60 || d2 > 70 * 70 ? 2 : (y / 10 + x / 20) % 7 == 0 ? 3 : 1);
        }
    page.layers.push_back(layer);
    doc.pages.push_back(page);
    return datakit::edge2_file(doc);
}

std::vector<uint8_t> font_file(const std::u16string& a_text, int a_size, int a_cell)
{
    datakit::Fm1Font font;
    std::vector<uint16_t> codes;
    for (char16_t ch : a_text)
        if (ch > u' ' && std::find(codes.begin(), codes.end(), ch) == codes.end())
            codes.push_back(ch);
    if (std::filesystem::exists(kSystemFont)) {
        datakit::FontRenderOptions o;
        o.font_path = kSystemFont;
        o.pixel_size = a_size;
        o.cell_width = o.cell_height = a_cell;
        o.codes = codes;
        font = datakit::fm1_render(o);
    } else {
        // Without the system font: solid cells of the same size.
        font.cell_width = font.cell_height = a_cell;
        font.page_width = font.page_height = 256;
        font.codes = codes;
        font.pages = datakit::fm1_pages(
            std::vector<std::vector<uint8_t>>(codes.size(), std::vector<uint8_t>(size_t(a_cell) * a_cell, 255)), 256,
            256, a_cell, a_cell);
    }
    return datakit::fm1_file(font);
}

// The HUD sheet: page 4 holds the name strips and the plates' band.
std::vector<uint8_t> gauge_file()
{
    datakit::EdgeRawDoc doc;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    for (int p = 0; p < 5; ++p) {
        datakit::EdgeRawPage page;
        page.width = page.height = 256;
        datakit::EdgeRawLayer layer;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                layer.pixels.push_back(static_cast<uint8_t>(p == 4 && x < 40 + y / 2 ? 60 + y / 2 : 0));
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::edge2_file(doc);
}

const char kMessageLua[] = "textwindow_alpha = 200\n"
                           "textwindow_rect = {0, 352, 640, 480}\ntextlayout_rect = {100, 360, 0, 0}\n"
                           "textwindow_rect2 = {0, 400, 640, 480}\ntextlayout_rect2 = {40, 410, 0, 0}\n"
                           "name_lpos = {60, 330}\nname_rpos = {600, 330}\n"
                           "textwindow_open_time = 10\ntextwindow_close_time = 10\n"
                           "textlayout_bodycell = {24, 24}\ntextlayout_rubycell = {12, 12}\n"
                           "textlayout_bodypitch = 24\ntextlayout_rowheight = 40\n"
                           "panel_fade_time = 10\npanel_focus_time = 5\npanel_focus_brightness0 = 255\n"
                           "panel_focus_brightness1 = 128\npanel_move_time = 8\nnoise_a1 = 90\nnoise_a2 = 200\n"
                           "FacePanelPos_Hide = {-200, 20}\nFacePanelPos_Show = {330, 20}\n"
                           "FacePanelPos_Unfocus = {300, 40}\n";

// A 640 x 480 software device as the video object and a data folder with the window's files.
struct Screen {
    plat::GpuRef<plat::Gpu> gpu;
    std::filesystem::path dir;
    tslMessageHost host;

    Screen()
    {
        bench_open_video(gpu);
        tslDraw_SetScreenTransform();

        std::array<uint32_t, 256> button{};
        button[1] = 0xFFD040;
        datakit::EdgeRawDoc icon;
        icon.palettes.push_back(button);
        icon.pages.push_back({});
        icon.pages[0].width = icon.pages[0].height = 16;
        icon.pages[0].layers.push_back({});
        icon.pages[0].layers[0].pixels.assign(256, 1);
        dir = std::filesystem::temp_directory_path() / ("tsl_bench_message_" + std::to_string(getpid()));
        datakit::write_data_tree(dir,
                                 {{"message.luabin", datakit::text_bytes(kMessageLua), false},
                                  {"msg_body.font", font_file(kPage, 22, 24), false},
                                  {"msg_ruby.font", font_file(kPage, 11, 12), false},
                                  {"button.edgex", datakit::edge2_file(icon), false},
                                  {"gauge.edgex", gauge_file(), false},
                                  {"nao_a_face01.edgex", face_file(0x503020), false},
                                  {"amavi_a_face01.edgex", face_file(0x3050A0), false}},
                                 datakit::test_name_key());
        qfs_clear_paths();
        qfs_add_path(dir.c_str());
        tslGameFlags_Reset();
        qrand_init(&g_qrand, 7);
        tslNoise_Texture = tslNoise_CreateTexture();
        tslMessage_Init(&host);
    }
    ~Screen()
    {
        tslMessage_Release(&host);
        qref_release(tslNoise_Texture);
        tslEdgeRes_Clear();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        std::filesystem::remove_all(dir);
        qref_release(g_qvideo);
        qvideo_matrix_init(nullptr);
    }
};

void BM_MessageFrame(benchmark::State& a_state)
{
    Screen screen;
    tslMessage_Open(&screen.host, kPage, "bench.txt", 0);
    for (int i = 0; i < 60; ++i) // the faces have come in and the noise is on
        tslMessage_Step(&screen.host);
    int frame = 0;
    for (auto _ : a_state) {
        tslCMessage* w = screen.host.window;
        if (++frame % 90 == 0 && w && w->page)
            w->page->start_typing();
        tslMessage_Step(&screen.host);
        g_qvideo->clear(0xFF406080);
        tslMessage_Draw(screen.host.window, screen.host.bodyFont, screen.host.rubyFont);
    }
    if (!screen.host.window || !screen.host.window->left || !screen.host.window->left->noise)
        a_state.SkipWithError("the window is not as set up");
}

// The screen cleared alone: what every frame pays before anything is drawn.
void BM_Clear(benchmark::State& a_state)
{
    Screen screen;
    for (auto _ : a_state)
        g_qvideo->clear(0xFF406080);
}

BENCHMARK(BM_MessageFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_MessageFrame", "conversation window, one frame stepped and drawn (clear included)", " (goal <= 0.1)"},
         {"BM_Clear", "screen clear alone", ""}});
}
