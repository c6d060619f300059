// The title scene on the sample data and the software device, brought to its full picture (the
// intro timeline run to its end) with the root menu open: one frame is the scene's Step and
// Draw, the heroine's passes through the title target, the glow lights, the particles and the
// menu included. The menu's idle countdown is held up so that the demo never starts. Prints the
// frame's time as a share of the 16.7 ms frame; the goal is at most 0.25.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/front/title/title.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

// The timeline's frame at which OK is pressed: past the last entry of the sample's timeline.
constexpr int32_t kOkFrame = 430;

// A frame of the scene as the application runs it; false when the scene wants to leave.
bool frame(tslCTitle& a_title)
{
    const bool stays = a_title.Step() == &a_title;
    qvideo_open_scene(g_qvideo);
    a_title.Draw();
    qvideo_close_scene(g_qvideo);
    return stays;
}

void BM_TitleFrame(benchmark::State& a_state)
{
    tslSoundManager sound;
    g_sound = &sound;
    tslCApp app;
    app.m_windowed = true;
    g_app = &app;
    g_charaManager = new tslCharaManager;
    {
        tslCTitle title;
        title.Start();
        // The opening logo and the timeline, OK, then the root menu until its rows stand.
        int32_t in_menu = 0;
        while (in_menu < 60) {
            g_keystate = QKeyState{};
            if (title.m_state == 7 && title.m_frame == kOkFrame)
                g_keystate.counter[0] = 1;
            if (!frame(title)) {
                a_state.SkipWithError("the title left before its root menu opened");
                break;
            }
            in_menu = title.m_state == 14 ? in_menu + 1 : 0;
        }
        g_keystate = QKeyState{};
        for (auto _ : a_state) {
            title.m_idleCountdown = title.m_idleTime;
            frame(title);
        }
        title.End();
    }
    delete g_charaManager;
    g_charaManager = nullptr;
    g_app = nullptr;
    g_sound = nullptr;
}

BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchSampleVideo video;
    tslSettings_Load();
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_TitleFrame", "the full title picture with the root menu open, stepped and drawn", " (goal <= 0.25)"}});
}
