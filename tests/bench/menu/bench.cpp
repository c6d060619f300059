// The title's option menu, the deepest menu the title opens, on the sample data and the software
// device: one frame steps the menu and its rows and draws the cursor, the heading and every row.
// The menu is reopened every 120 frames so the rows keep sliding in and out as well as standing.
// Prints the frame's time as a share of the 16.7 ms frame; the goal is at most 0.02.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/app/log.h"
#include "game/core/app.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/front/menu/option_menu.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

void BM_OptionMenuFrame(benchmark::State& a_state)
{
    tslSoundManager sound;
    sound.m_disabled = false;
    g_sound = &sound;
    tslCApp app;
    app.m_windowed = true;
    g_app = &app;
    {
        tslCOptionMenu menu;
        int32_t frame = 0;
        for (auto _ : a_state) {
            if (frame % 120 == 0)
                menu.Open();
            else if (frame % 120 == 90)
                menu.Close();
            ++frame;
            menu.step();
            for (qui::MenuItem* row : menu.m_items)
                row->step();
            menu.draw();
            for (qui::MenuItem* row : menu.m_items)
                row->draw();
            menu.draw_end();
        }
    }
    g_app = nullptr;
    g_sound = nullptr;
}

BENCHMARK(BM_OptionMenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchSampleVideo video;
    tslSettings_Load();
    return tsl_bench::run_with_frame_shares(
        &argc, argv, {{"BM_OptionMenuFrame", "the title's option menu stepped and drawn", " (goal <= 0.02)"}});
}
