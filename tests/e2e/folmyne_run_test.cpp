// The program on the sample data set enters Folmyne's hall (scene 6, folmyne_a): the stage script
// brings Folmyne in as the stage's boss, in collision group 2, sends it into its opening and two
// seconds later into its fight; two Folpams float over the hall, one with its flock from the
// start. Nao walks to and fro and shoots by script. Once a blow finishes Folmyne (the test deals
// it) the boss falls apart, kills itself and the script clears the stage. The log stays free of
// missing keys and data faults, and a second run draws the same frames with as many draws on the
// play generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/app/random.h"
#include "engine/gfx/tex.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/boss/folmyne/folpam.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/hit_record.h"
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

constexpr int kBossHall = 6;    // the sequence's scene of folmyne_a
constexpr int kBeatAt = 1500;   // play frame of the finishing blow: the opening alone lasts 120
constexpr int kManyStates = 4;  // attack states past the opening that show the machine at work
constexpr int kLimit = 2100;    // play frames the run may take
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

// The live Folpams of the stage.
int count_folpams()
{
    int n = 0;
    if (g_charaManager)
        for (tslCChara* c : g_charaManager->m_active)
            if (dynamic_cast<CFolpam*>(c) && !tslChara_IsKilled(c))
                ++n;
    return n;
}

// Nao's script once the fight is on: a walk right, a stop, a walk left, over and over.
void script_nao(int a_play)
{
    const int t = a_play % 160;
    plat::inject_key(plat::VK_RIGHT, t < 40);
    plat::inject_key(plat::VK_LEFT, t >= 80 && t < 110);
}

// Stands in for the stage select choosing Folmyne's hall.
class ToFolmynesHall : public tslCScene {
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
// "boss group G folpams F" when Folmyne is first seen as the stage's boss, "opening" and "fight"
// when it first stands in its opening and past it, "frame P hash H draws D" every kHashEvery play
// frames from then on, "attacked many" (or "attacked few N") and "beaten" at kBeatAt, "fell
// apart" once it has killed itself, then "clear" when the script clears the stage and "closed"
// (or "timed out").
void script_folmyne_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, seen = false, opening = false,
                         fight = false, gone = false, host = static_cast<tslCStageScript*>(nullptr), noted = 0,
                         tapper = e2e::KeyTapper{}, states = std::set<int32_t>{}](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToFolmynesHall);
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
        tapper.frame(play);
        auto* folmyne = dynamic_cast<CFolmyne*>(tslStage_GetBoss());
        if (folmyne && !seen) {
            seen = true;
            out << "boss group " << folmyne->m_collGroup << " folpams " << count_folpams() << "\n";
        }
        if (folmyne && !opening && folmyne->m_state == 1) {
            opening = true;
            out << "opening\n";
        }
        if (folmyne && opening && !fight && folmyne->m_state >= 2) {
            fight = true;
            out << "fight\n";
        }
        if (folmyne && fight && play < kBeatAt) {
            if (folmyne->m_state > 3)
                states.insert(folmyne->m_state);
            script_nao(play);
            if (play % 30 == 0 && !tapper.busy())
                tapper.tap('Z');
            if (play % kHashEvery == 0)
                out << "frame " << play << " hash " << frame_hash(a_app) << " draws " << g_stageRand->m_draws << "\n";
        }
        if (folmyne && play == kBeatAt) {
            const int count = static_cast<int>(states.size());
            if (count >= kManyStates)
                out << "attacked many\n";
            else
                out << "attacked few " << count << "\n";
            plat::inject_key(plat::VK_RIGHT, false);
            plat::inject_key(plat::VK_LEFT, false);
            // A blow worth twice its life: halved while the eye watches, it still finishes it.
            tslHitRecord blow;
            blow.damage = 2 * folmyne->m_life + 2;
            blow.hitPoint = folmyne->m_pos;
            folmyne->OnDamaged(&blow);
            out << "beaten\n";
        }
        if (seen && !gone && play > kBeatAt && tslChara_IsKilled(tslStage_GetBoss())) {
            gone = true;
            out << "fell apart\n";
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
    EXPECT_TRUE(game.start_scripted(data, [&] { script_folmyne_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    EXPECT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});
    return file_text(trace_path);
}

TEST(FolmyneRun, TheHallBringsFolmyneInAndClearsOnceItFallsApartTheSameEachTime)
{
    const std::string trace = run_hall();
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:folmyne_a\n", "call boss:BOSS_FOLMYNE\n",
                                    "boss group 2 folpams 2\n", "opening\n", "fight\n", "attacked many\n", "beaten\n",
                                    "fell apart\n", "call stageclear:folmyne_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    EXPECT_NE(trace.find("call fight:BOSS_FOLMYNE\n"), std::string::npos) << trace;
    const std::string frames = frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(frame_lines(run_hall()), frames);
}

} // namespace
