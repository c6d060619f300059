// The sample's stage script plays its scene on the second map, run headless on the test clock:
// from the title into stage 0, a map change to works_a, and there the script's own arrival: the
// talk, the camera's pan to the anchor "aw_h", the fade to black, and its map change (l_stage op
// 55) that brings the player to that anchor, where the screen clears again. The pan and the fade
// are compared with golden frames; the steps and the map change are read from the child's log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "platform/sys/clock.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The frames kept, each a number of frames after a step the script marked: the camera at the
// end of its 60-frame pan, the fade to black half way through its 30 frames.
struct Capture {
    const char* mark;
    int after;
    const char* name;
};
constexpr Capture kCaptures[] = {
    {"camera:aw_h", 60, "script_works_camera.png"},
    {"fade:out", 15, "script_works_fade.png"},
};

// Runs in the child, on the test clock: into stage 0, then a map change to works_a (the next
// scene); there the generators start alike in every run and the script plays alone. The log
// a_dir/trace.txt has "call X" for every step the script notes, "saved NAME" for every frame
// kept in a_dir, "map M x X scene S" when play has run 30 frames on a map, and "closed" once
// play has run 30 frames after the script cleared the screen.
void script_works_arrival(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([last = -1, pressed = false, held = 0, seeded = false, requested = false, cleared = false,
                         noted = 0, host = static_cast<tslCStageScript*>(nullptr),
                         due = std::map<int, const char*>{}](tslCApp* a_app) mutable {
        // The hook may run more than once a frame: act once per frame drawn.
        if (a_app->m_frame == last)
            return true;
        last = a_app->m_frame;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        if (stage->m_sceneId == 1)
            e2e::restart_generators(&seeded);
        if (const auto it = due.find(last); it != due.end()) {
            out << (e2e::save_frame(a_app, dir / it->second) ? "saved " : "not saved ") << it->second << "\n";
            due.erase(it);
        }
        for (const std::string& call : e2e::script_calls_since(&host, &noted)) {
            out << "call " << call << "\n";
            for (const Capture& capture : kCaptures)
                if (call == capture.mark)
                    due[last + capture.after] = capture.name;
            cleared = cleared || call == "fade:in";
        }
        // With TSL_SCRIPT_TRACE set, every frame's camera too (to place the captures).
        if (std::getenv("TSL_SCRIPT_TRACE") && g_cameraHolder && g_cameraHolder->current)
            out << "f " << last << " stage " << stage->m_frameCount << " camera " << g_cameraHolder->currentId << " x "
                << g_cameraHolder->current->position.x << "\n";
        if (stage->m_state != 24) {
            held = 0;
            return true;
        }
        if (++held != 30)
            return true;
        out << "map " << g_stageMap->mapName << " x " << g_player->m_pos.x << " scene " << stage->m_sceneId << "\n";
        if (stage->m_sceneId == 0 && !requested) {
            requested = true;
            tslStage_RequestMapChange("works_a", "", false, false);
        } else if (cleared) {
            out << "closed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        return true;
    });
}

TEST(ScriptRun, TheSecondMapsArrivalTalksPansFadesAndChangesMapToItsAnchor)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_works_arrival(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << game.read_log() << file_text(game.home() / "trace.txt");
    if (std::getenv("TSL_SCRIPT_TRACE"))
        std::cout << file_text(game.home() / "trace.txt");

    // The steps in order: play on field_a, the change to works_a's entry, the script's arrival
    // (the player held at the entry through the talk), its map change, and play at "aw_h" (x 480)
    // once the screen has cleared.
    const std::string text = file_text(game.home() / "trace.txt");
    const std::string steps[] = {"map field_a x 120 scene 0\n",     "call onMapOpen:works_a\n",
                                 "call onMapStart:works_a\n",       "call msg_sync:t01_works.txt\n",
                                 "map works_a x 120 scene 1\n",     "call camera:aw_h\n",
                                 "saved script_works_camera.png\n", "call fade:out\n",
                                 "saved script_works_fade.png\n",   "call change:aw_h\n",
                                 "call onMapCloseBegin:works_a\n",  "call onMapOpen:works_a\n",
                                 "call onMapStart:works_a\n",       "call fade:in\n",
                                 "map works_a x 480 scene 1\n",     "closed\n"};
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " in order in\n" << text;
        at = found + step.size();
    }

    for (const Capture& capture : kCaptures)
        e2e::expect_golden_png(game.home() / capture.name, capture.name);

    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "tslCStageScript::Start",
                                              "ファイルが見つかりません"});
}

} // namespace
