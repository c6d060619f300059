// The program on the sample data set plays its first stage: from the title (stood in for by a
// scene that goes straight to stage 0, until the title's menu exists) through the loading screen
// into play, where the stage script's map callbacks run; then a map change within the scene, a
// change to the map of the next scene, and the window's close button. Checks the states the stage
// passed, the callbacks the script noted (its global "called") and a clean shut-down.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/coll/vectormap.h"
#include "game/core/app.h"
#include "game/front/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_sequence_states.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

// Stands in for the title's menu: its first step starts stage 0 as a new game would.
class ToStage : public tslCScene {
public:
    tslCScene* Step() override { return new tslCStage(0, 0); }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// The strings of the script's global table "called", from index a_from on (from the start when
// the table is shorter: a new script of another scene).
std::vector<std::string> called_since(lua_State* a_ls, int* a_from)
{
    std::vector<std::string> out;
    lua_getglobal(a_ls, "called");
    if (lua_istable(a_ls, -1)) {
        const int count = static_cast<int>(lua_objlen(a_ls, -1));
        if (count < *a_from)
            *a_from = 0;
        for (int i = *a_from + 1; i <= count; ++i) {
            lua_rawgeti(a_ls, -1, i);
            if (const char* text = lua_tostring(a_ls, -1))
                out.emplace_back(text);
            lua_pop(a_ls, 1);
        }
        *a_from = count;
    }
    lua_pop(a_ls, 1);
    return out;
}

// Runs in the child: replaces the title, presses button 0 (Z) now and then until the stage runs
// (the loading screen waits for it), and once in play asks for the map changes. Writes what it
// sees to a_trace: "state N" for every state seen, "call X" for every callback noted, "map M x X"
// after each change, then "closed".
void script_stage_run(const std::filesystem::path& a_trace)
{
    static std::filesystem::path trace;
    trace = a_trace;
    e2e::run_each_frame([phase = 0, last_state = -1, noted = 0, held = 0, pressed = false, host = static_cast<tslCStageScript*>(nullptr)](tslCApp* a_app) mutable {
        std::ofstream out(trace, std::ios::binary | std::ios::app);
        if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
            e2e::replace_scene(a_app, new ToStage);
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            // The loading screen's prompt: a press every 20 frames, held for two.
            pressed = a_app->m_frame % 20 < 2;
            plat::inject_key('Z', pressed);
            return true;
        }
        if (pressed) {
            pressed = false;
            plat::inject_key('Z', false);
        }
        if (stage->m_state != last_state) {
            last_state = stage->m_state;
            out << "state " << last_state << "\n";
        }
        if (g_stageScript && g_stageScript->state()) {
            if (g_stageScript != host)
                noted = 0;
            host = g_stageScript;
            for (const std::string& call : called_since(g_stageScript->state(), &noted))
                out << "call " << call << "\n";
        }
        if (stage->m_state != 24) {
            held = 0;
            return true;
        }
        if (++held < 30)
            return true;
        out << "map " << g_stageMap->mapName << " x " << g_player->m_pos.x << " scene " << stage->m_sceneId << "\n";
        if (phase == 0) {
            // Another anchor of the same map: the scene and its script stay.
            tslStage_RequestMapChange("field_a", "goal", false, false);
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

std::string file_text(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    const std::string calls[] = {"call onMapOpen:field_a\n",       "call onMapStart:field_a\n",
                                 "call onMapCloseBegin:field_a\n", "call onMapCloseEnd:field_a\n",
                                 "call onMapOpen:field_a\n",       "call onMapStart:field_a\n",
                                 "call onMapOpen:works_a\n",       "call onMapStart:works_a\n"};
    size_t at = 0;
    for (const std::string& call : calls) {
        const size_t found = text.find(call, at);
        ASSERT_NE(found, std::string::npos) << call << "in order in\n" << text;
        at = found + call.size();
    }
    // Where each change put the player: the entry, the far anchor "goal", the next map's entry.
    EXPECT_NE(text.find("map field_a x 120 scene 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("map field_a x 1900 scene 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("map works_a x 120 scene 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("closed\n"), std::string::npos) << text;

    const std::string log = game.read_log();
    for (const char* bad : {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "ファイルが見つかりません"})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad << " in\n" << log;
    EXPECT_NE(log.find("WM_DESTROY によるアプリケーション終了\n"), std::string::npos) << log;
}

} // namespace
