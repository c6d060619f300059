// The program on the sample data set plays its first stage: from the title (stood in for by a
// scene that goes straight to stage 0, until the title's menu exists) through the loading screen
// into play, where the stage script's map callbacks run; then a map change within the scene, a
// change to the map of the next scene, and the window's close button. Checks the states the stage
// passed, the callbacks the script noted (its global "called") and a clean shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/log.h"
#include "engine/coll/vectormap.h"
#include "game/core/app.h"
#include "game/front/title/title.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_sequence_states.h"
#include "platform/sys/debug.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

// Writes "call X" for every callback the current stage script noted since the last look.
void trace_calls(std::ostream& a_out, tslCStageScript** a_host, int* a_noted)
{
    for (const std::string& call : e2e::script_calls_since(a_host, a_noted))
        a_out << "call " << call << "\n";
}

// Runs in the child: replaces the title, presses button 0 (Z) now and then until the stage runs
// (the loading screen waits for it), and once in play asks for the map changes. Writes what it
// sees to a_trace: "state N" for every state seen, "call X" for every callback noted, "map M x X"
// after each change, then "closed".
void script_stage_run(const std::filesystem::path& a_trace)
{
    static std::filesystem::path trace;
    trace = a_trace;
    e2e::run_each_frame([phase = 0, last_state = -1, noted = 0, held = 0, pressed = false, last = -1,
                         host = static_cast<tslCStageScript*>(nullptr)](tslCApp* a_app) mutable {
        // The hook may run more than once a frame: act once per frame, so that the map changes
        // come on the same frames each time.
        if (a_app->m_frame == last)
            return true;
        last = a_app->m_frame;
        std::ofstream out(trace, std::ios::binary | std::ios::app);
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        if (stage->m_state != last_state) {
            last_state = stage->m_state;
            out << "state " << last_state << "\n";
        }
        trace_calls(out, &host, &noted);
        if (stage->m_state != 24) {
            held = 0;
            return true;
        }
        if (++held < 30)
            return true;
        out << "map " << g_stageMap->mapName << " x " << g_player->m_pos.x << " scene " << stage->m_sceneId << "\n";
        if (phase == 0) {
            // Another anchor of the same map (short of the closed gate, which holds back anyone
            // placed beyond it): the scene and its script stay.
            tslStage_RequestMapChange("field_a", "anc-rie", false, false);
        } else if (phase == 1) {
            // The next scene's map: the scene and its script change with it.
            tslStage_RequestMapChange("works_a", "", false, false);
        } else {
            out << "closed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        ++phase;
        held = 0;
        return true;
    });
}

// Runs in the child: into the stage as above, then holds the right arrow through the first map
// until the warp has taken the player to works_a, or until 3000 frames of play have passed.
// Writes "call X" for the noted callbacks, "gate stands" once the wall "gate" is seen, "gate gone
// x X" once it has left the field, "passed x X" the first time the player stands beyond it,
// "map M x X scene S" once play runs on the map of the warp, then "closed" ("stuck x X" instead
// when the time ran out).
void script_walk_through(const std::filesystem::path& a_trace)
{
    static std::filesystem::path trace;
    trace = a_trace;
    constexpr float kGateX = 1400.0f;
    e2e::run_each_frame([noted = 0, pressed = false, start = -1, gate = 0, passed = false,
                         host = static_cast<tslCStageScript*>(nullptr)](tslCApp* a_app) mutable {
        std::ofstream out(trace, std::ios::binary | std::ios::app);
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        trace_calls(out, &host, &noted);
        if (stage->m_state != 24)
            return true;
        if (start < 0) {
            start = static_cast<int>(a_app->m_frame);
            // Stands in for the stage-start screen, which lets the player stand when it ends.
            g_player->SetAction(ACT_STAND);
        }
        const float x = g_player->m_pos.x;
        if (g_stageMap->mapName == "works_a") {
            plat::inject_key(plat::VK_RIGHT, false);
            out << "map works_a x " << x << " scene " << stage->m_sceneId << "\nclosed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        const bool standing = tslSeptum_FindByName("gate") != nullptr;
        if (gate == 0 && standing) {
            gate = 1;
            out << "gate stands\n";
        } else if (gate == 1 && !standing) {
            gate = 2;
            out << "gate gone x " << x << "\n";
        }
        if (!passed && x > kGateX) {
            passed = true;
            out << "passed x " << x << "\n";
        }
        if (static_cast<int>(a_app->m_frame) - start > 3000) {
            out << "stuck x " << x << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        plat::inject_key(plat::VK_RIGHT, true);
        return true;
    });
}

TEST(StageRun, PlaysTheFirstStageChangesMapsAndClosesCleanly)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_stage_run(trace); }));
    ASSERT_EQ(game.wait(seconds(240)), 0) << game.read_log() << file_text(trace);

    const std::string text = file_text(trace);
    // The opening runs to play; every map change passes through the close and open states back
    // to play.
    EXPECT_NE(text.find("state 24\n"), std::string::npos) << text;
    // The callbacks in the order the script noted them: the opening, then the change within the
    // scene (the script lives on), then the next scene's script from its own opening.
    const std::string calls[]
        = {"call onMapOpen:field_a\n",     "call onMapStart:field_a\n", "call onMapCloseBegin:field_a\n",
           "call onMapCloseEnd:field_a\n", "call onMapOpen:field_a\n",  "call onMapStart:field_a\n",
           "call onMapOpen:works_a\n",     "call onMapStart:works_a\n"};
    size_t at = 0;
    for (const std::string& call : calls) {
        const size_t found = text.find(call, at);
        ASSERT_NE(found, std::string::npos) << call << "in order in\n" << text;
        at = found + call.size();
    }
    // Where each change put the player: the entry, the anchor "anc-rie", the next map's entry.
    EXPECT_NE(text.find("map field_a x 120 scene 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("map field_a x 200 scene 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("map works_a x 120 scene 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("closed\n"), std::string::npos) << text;

    const std::string log = game.read_log();
    e2e::expect_log_free_of(log, {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "ファイルが見つかりません"});
    EXPECT_NE(log.find("WM_DESTROY によるアプリケーション終了\n"), std::string::npos) << log;
}

// The first map's objects on the way to the right: the event box "talk" starts the script's
// msg_async, and its link creates the walkers' usergroup, which waits with no creation rule;
// walkers make nothing yet, so the usergroup leaves the map and the wall "gate", waiting for it,
// opens and calls the script's onGateOpen. Only then can the player get beyond the gate, to the
// warp that leads to works_a's entry in the next scene.
TEST(StageRun, WalksThroughTheFirstMapsEventBoxOpenedWallAndWarp)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_walk_through(trace); }));
    ASSERT_EQ(game.wait(seconds(300)), 0)
        << game.read_log() << file_text(trace) << file_text(game.home() / "stdout.txt");

    const std::string text = file_text(trace);
    const std::string steps[] = {
        "gate stands\n", "call msg_async:sample_talk.txt\n", "call onGateOpen:gate\n",   "gate gone x ",
        "passed x ",     "call onMapCloseBegin:field_a\n",   "call onMapOpen:works_a\n", "map works_a x 120 scene 1\n",
        "closed\n"};
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " in order in\n" << text;
        at = found + step.size();
    }
    // The box fires once (repeat 1) and the wall calls once.
    EXPECT_EQ(text.find("call msg_async", text.find("call msg_async") + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("call onGateOpen", text.find("call onGateOpen") + 1), std::string::npos) << text;
    // The gate went while the player was still short of it.
    const size_t gone = text.find("gate gone x ");
    EXPECT_LT(std::stof(text.substr(gone + 12)), 1400.0f) << text;

    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qis1", "qix",
                                              "tslCStageScript::Start", "ファイルが見つかりません"});
}

// A map whose document cannot be read stops the game on the loading worker, naming the file and
// what the reader found, instead of opening an empty map: field_a's document cut after its third
// object (nothing closed), read before the archive's whole copy.
TEST(StageRun, ACutMapStopsTheGameNamingIt)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::string source = file_text(TSL_SAMPLE_SOURCE "/map/field_a.xml");
    size_t at = 0;
    for (int i = 0; i < 3; ++i)
        at = source.find("<obj ", at) + 1;
    ASSERT_NE(at, 0u);
    const std::string cut = source.substr(0, source.find("/>", at) + 2);
    std::ofstream(data / "field_a.xmlbin", std::ios::binary) << cut;
    const auto lines = std::count(cut.begin(), cut.end(), '\n') + 1;

    static std::filesystem::path boxes;
    static std::filesystem::path trace;
    boxes = game.home() / "boxes.txt";
    trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [] {
        plat::set_message_box_hook([](const std::string&, const std::string& a_text) {
            std::ofstream(boxes, std::ios::binary | std::ios::app) << a_text;
        });
        e2e::run_each_frame([pressed = false](tslCApp* a_app) mutable {
            auto* stage = e2e::enter_stage(a_app, &pressed);
            if (!stage || stage->m_state != 24)
                return true;
            std::ofstream(trace, std::ios::binary)
                << "played on " << g_stageMap->mapName << " with " << (g_player ? "a player" : "no player") << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        });
    }));
    ASSERT_EQ(game.wait(seconds(240)), 1) << game.read_log() << file_text(trace);

    // The box: the data-format message, the reader's report (whose own line passes over the
    // comment at the top) with what it found and the line of the file, then the file.
    const std::string box = file_text(boxes);
    const std::string head = std::string(QERR_DATA_FORMAT) + "qix03: end of file [";
    const std::string tail = "] (inside <obj_list>, at line " + std::to_string(lines) + ")\nfield_a.xmlbin\n";
    EXPECT_EQ(box.rfind(head, 0), 0u) << box;
    ASSERT_GE(box.size(), tail.size()) << box;
    EXPECT_EQ(box.substr(box.size() - tail.size()), tail) << box;
    const std::string log = game.read_log();
    EXPECT_NE(log.find("qix03: end of file ["), std::string::npos) << log;
    EXPECT_NE(log.find(tail.substr(0, tail.find('\n'))), std::string::npos) << log;
    EXPECT_NE(log.find("\tfield_a.xmlbin\n"), std::string::npos) << log;
    EXPECT_EQ(file_text(trace), "");
}

} // namespace
