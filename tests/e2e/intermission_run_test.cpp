// The sample's intermission between its two stages, played headless on the test clock: the first
// stage is cleared by its script (without a clear screen), the intermission's conversation is
// played through with button 0 and the second stage loads; then a second new game clears the
// first stage again and, the text now read, F9 skips the conversation. A sequence whose
// intermission text is missing ends the program naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/screens/intermission.h"
#include "game/front/title/title.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kF9 = plat::VK_F1 + 8;

// Runs in the child, on the test clock. Two rounds of: into stage 0, left to the wall until the
// stage goes on to the intermission, then the conversation (round 1 pushes Z every 8 frames,
// round 2 pushes F9 once) until stage 1 runs behind its loading screen. The trace has "round N",
// "intermission FILE", "frames N" (the intermission's frames), "next stage N", then "closed" (or
// "stuck").
void script_intermission_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([last = -1, round = 1, pressed = false, walked = 0, frames = -1, after = false,
                          waited = 0](tslCApp* a_app) mutable {
        if (a_app->m_frame == last)
            return true;
        last = a_app->m_frame;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        if (auto* intermission = dynamic_cast<tslCIntermission*>(a_app->m_scene)) {
            if (frames < 0) {
                plat::inject_key(plat::VK_LEFT, false);
                out << "round " << round << "\nintermission " << intermission->m_file << "\n";
            }
            ++frames;
            if (frames > 3000)
                return close("stuck");
            if (round == 1)
                plat::inject_key('Z', frames % 8 == 0);
            else
                plat::inject_key(kF9, frames == 4);
            return true;
        }
        if (frames >= 0) {
            plat::inject_key('Z', false);
            plat::inject_key(kF9, false);
            out << "frames " << frames << "\n";
            frames = -1;
            after = true;
        }
        if (after) {
            // The next stage behind its loading screen, whose prompt waits for Z.
            auto* next = dynamic_cast<tslCStage*>(a_app->m_scene);
            if (!next) {
                plat::inject_key('Z', a_app->m_frame % 20 < 2);
                return ++waited < 3000 || close("stuck");
            }
            plat::inject_key('Z', false);
            out << "next stage " << next->m_sceneId << "\n";
            if (round == 2)
                return close("closed");
            // A second new game: the title's cursor rewind, then the title's hand-over.
            ++round;
            walked = 0;
            waited = 0;
            after = false;
            a_app->m_sequence->m_cursor = 0;
            e2e::start_stage_zero(a_app);
            return true;
        }
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        if (stage->m_state == 24) {
            if (walked == 0)
                g_player->SetAction(ACT_STAND); // stands in for the stage-start screen's end
            if (++walked > 1500)
                return close("stuck");
            plat::inject_key(plat::VK_LEFT, true);
        }
        return true;
    });
}

TEST(IntermissionRun, PlayedWithButtonZeroThenSkippedWithF9OnceRead)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_intermission_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(600)), 0) << game.read_log() << file_text(game.home() / "trace.txt");

    const std::string trace = file_text(game.home() / "trace.txt");
    size_t at = 0;
    int played = -1;
    int skipped = -1;
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(e2e::find_in_order(
            trace, {"round " + std::to_string(round) + "\n", "intermission intermission0.txt\n", "frames "}, &at));
        (round == 1 ? played : skipped) = std::stoi(trace.substr(at));
        const std::string next = "next stage 1\n";
        const size_t found = trace.find(next, at);
        ASSERT_NE(found, std::string::npos) << next << "in\n" << trace;
        at = found + next.size();
    }
    EXPECT_EQ(trace.find("closed\n", at), at) << trace;
    // Played through, the conversation takes its time; skipped, it is gone a few frames after F9.
    EXPECT_GT(played, 60) << trace;
    EXPECT_LE(skipped, 10) << trace;

    const std::string log = game.read_log();
    e2e::expect_log_free_of(log, {"DATA FILE NOT FOUND", "qis0", "qix"});
}

// Stands in for the title's new game: the scene the factory makes for the sequence's first entry.
class ToFirstScene : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        return tslScene_CreateNext(app ? app->m_sequence : nullptr);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

TEST(IntermissionRun, AMissingTextEndsTheProgramNamingIt)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    std::ofstream(data / "stageseq_trial.xmlbin", std::ios::binary)
        << R"(<?xml version="1.0"?><stageseq><seq><scene id="150"/><scene id="0"/></seq></stageseq>)";
    ASSERT_TRUE(game.start_scripted(data, [] {
        e2e::run_each_frame([](tslCApp* a_app) {
            if (!dynamic_cast<tslCTitle*>(a_app->m_scene))
                return true;
            e2e::replace_scene(a_app, new ToFirstScene);
            return false;
        });
    }));
    const int code = game.wait(seconds(120));
    EXPECT_NE(code, 0);
    const std::string log = game.read_log();
    const size_t missing = log.find("DATA FILE NOT FOUND\n");
    ASSERT_NE(missing, std::string::npos) << log;
    EXPECT_NE(log.find("intermission50.txt", missing), std::string::npos) << log;
}

} // namespace
