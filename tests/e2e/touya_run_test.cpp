// The program on the sample data set enters Touya's hall (scene 4, dojo_a): the stage script brings
// Touya in as the stage's boss, in collision group 2 with his AI off, and switches the AI on a
// second later; he then runs, guards, dashes and attacks around Nao, who stands at the entry.
// Nao walks to and fro by script. Once Touya is beaten (the test takes his life) the script clears
// the stage. The log stays free of missing keys and data faults, and a second run draws the same
// frames with as many draws on the play generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/app/random.h"
#include "engine/gfx/tex.h"
#include "game/boss/touya/touya.h"
#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/surface.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kBossHall = 4;  // the sequence's scene of dojo_a
constexpr int kBeatAt = 1300; // play frame at which Touya's life is taken: his stance alone lasts 600
constexpr int kManyActs = 5;  // actions of his own that show the AI at work
constexpr int kLimit = 1900;  // play frames the run may take

constexpr int kHashEvery = 100; // play frames between two frame hashes

// An FNV-1a hash of the frame last drawn, 0 when there is none.
uint64_t frame_hash(tslCApp* a_app)
{
    if (!a_app->m_rendertarget || !a_app->m_rendertarget->m_d3dtex)
        return 0;
    plat::Surface* surface = nullptr;
    if (a_app->m_rendertarget->m_d3dtex->get_surface_level(0, &surface) != plat::gpu_ok || !surface)
        return 0;
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t y = 0; y < surface->height(); ++y)
        for (uint32_t x = 0; x < surface->width(); ++x) {
            hash ^= surface->row32(y)[x];
            hash *= 1099511628211ull;
        }
    surface->release();
    return hash;
}

// Nao's script once the fight is on: a walk right, a stop, a walk left, over and over.
void script_nao(int a_play)
{
    const int t = a_play % 160;
    plat::inject_key(plat::VK_RIGHT, t < 30);
    plat::inject_key(plat::VK_LEFT, t >= 80 && t < 110);
}

// Stands in for the stage select choosing Touya's hall.
class ToTouyasHall : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, kBossHall);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child on the test clock. The trace has "room N", "call X" for the script's notes,
// "boss group G ai off" when Touya is first seen as the stage's boss, "ai on" when the script
// switches his AI on, "frame P hash H draws D" every kHashEvery play frames from then on,
// "acted many" (or "acted few N") and "beaten" at kBeatAt, then "clear" when
// the script clears the stage and "closed" (or "timed out").
void script_touya_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, seen = false, aiOn = false,
                         host = static_cast<tslCStageScript*>(nullptr), noted = 0,
                         acts = std::set<int32_t>{}](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToTouyasHall);
                started = true;
            }
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            // The loading screen's prompt waits for Z.
            plat::inject_key('Z', a_app->m_frame % 20 < 2);
            return true;
        }
        e2e::restart_generators(&seeded);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        for (const std::string& call : e2e::script_calls_since(&host, &noted))
            out << "call " << call << "\n";
        if (g_stageClear)
            return close("clear\nclosed");
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
            out << "room " << stage->m_sceneId << "\n";
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        auto* touya = dynamic_cast<tslCTouya*>(tslStage_GetBoss());
        if (touya && !seen) {
            seen = true;
            out << "boss group " << touya->m_collGroup << ((touya->m_flags & tslHumanBoss_AiOff) ? " ai off" : " ai on")
                << "\n";
        }
        if (touya && !aiOn && !(touya->m_flags & tslHumanBoss_AiOff)) {
            aiOn = true;
            out << "ai on\n";
        }
        if (touya && aiOn && play < kBeatAt) {
            acts.insert(touya->GetAction());
            script_nao(play);
            if (play % kHashEvery == 0)
                out << "frame " << play << " hash " << frame_hash(a_app) << " draws " << g_stageRand->m_draws << "\n";
        }
        if (touya && play == kBeatAt) {
            const int count = static_cast<int>(acts.size());
            if (count >= kManyActs)
                out << "acted many\n";
            else
                out << "acted few " << count << "\n";
            plat::inject_key(plat::VK_RIGHT, false);
            plat::inject_key(plat::VK_LEFT, false);
            touya->m_life = 0;
            out << "beaten\n";
        }
        if (play >= kLimit)
            return close("timed out");
        return true;
    });
}

// The "frame" lines of a trace.
std::string frame_lines(const std::string& a_trace)
{
    std::istringstream in(a_trace);
    std::string line;
    std::string frames;
    while (std::getline(in, line))
        if (line.rfind("frame ", 0) == 0)
            frames += line + "\n";
    return frames;
}

// One run of the hall; its trace.
std::string run_hall()
{
    GameProcess game;
    const fs::path data = game.sample_data();
    EXPECT_TRUE(game.start_scripted(data, [&] { script_touya_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    EXPECT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});
    return file_text(trace_path);
}

TEST(TouyaRun, TheHallBringsTouyaInAndClearsOnceHeIsBeatenTheSameEachTime)
{
    const std::string trace = run_hall();
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:dojo_a\n", "call boss:TOUYA_BOSS\n", "boss group 2 ai off\n",
                                    "call fight:TOUYA_BOSS\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:dojo_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    const std::string frames = frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(frame_lines(run_hall()), frames);
}

} // namespace
