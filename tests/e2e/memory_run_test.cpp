// Memory that runs out, at each place where a thread's work starts: the loading worker (a block
// or a script's libraries refused while the stage loads), a sound whose refill thread finds no
// room, the sound device's mixing thread and the main loop. Each time the program ends with a message that says so and
// what was being done, an error exit and no signal, and the ini and the save store as they were.
// Then the places nobody named: the program played under a ladder of address-space limits, and
// with each thread start of a run refused in turn.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "engine/app/memory.h"
#include "engine/app/ref.h"
#include "engine/gfx/img.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/core/sound.h"
#include "game/front/title/title.h"
#include "platform/audio/audio.h"
#include "platform/sys/debug.h"
#include "platform/sys/profile.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/frame_record.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Stands in for the title: its step asks for a picture, a block of the engine's heap.
class PictureScene : public tslCScene {
public:
    tslCScene* Step() override
    {
        QPic* picture = QPic::create(64, 64, QFMT_ARGB32);
        qref_release(picture);
        return this;
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

enum class Fault { WorkerBlocks, WorkerLua, SoundThread, Mixer, MainBlocks };

// Runs in the child before the program: once the title runs, the fault is armed and the run led
// to it. Message boxes are written to a_boxes.
void script_fault(Fault a_fault, const fs::path& a_boxes)
{
    static fs::path boxes;
    static std::thread::id main_thread;
    boxes = a_boxes;
    main_thread = std::this_thread::get_id();
    plat::set_message_box_hook([](const std::string& a_caption, const std::string& a_text) {
        std::ofstream(boxes, std::ios::binary | std::ios::app) << "[" << a_caption << "]\n" << a_text;
    });
    e2e::run_each_frame([a_fault](tslCApp* a_app) {
        if (!dynamic_cast<tslCTitle*>(a_app->m_scene))
            return true;
        const auto off_main = [] { return std::this_thread::get_id() != main_thread; };
        switch (a_fault) {
        case Fault::WorkerBlocks:
            // The stage's start on the loading worker: its first picture (a font's page) fails.
            qmem_set_fault_hook([off_main](int32_t) { return off_main(); });
            e2e::start_stage_zero(a_app);
            break;
        case Fault::WorkerLua:
            // The first script state the stage's start makes finds no memory for its libraries.
            qlua_set_alloc_fault_hook(off_main);
            e2e::start_stage_zero(a_app);
            break;
        case Fault::SoundThread:
            qthread_set_start_fault_hook(
                [](const char* a_starting) { return std::strcmp(a_starting, "starting a sound") == 0; });
            tslSound_Play(0, "stage1");
            break;
        case Fault::Mixer:
            // The next mix on the output device's own thread finds no room for its buffers.
            plat::audio_set_mix_fault_hook([] { return true; });
            break;
        case Fault::MainBlocks:
            qmem_set_fault_hook([off_main](int32_t) { return !off_main(); });
            e2e::replace_scene(a_app, new PictureScene);
            break;
        }
        return false;
    });
}

// The player's files each run starts from: an ini and two records of the save store (a key and
// a value each, little-endian).
const std::string kIni = "[Window]\nWinWindowed=1\nWinX=12\nWinY=34\n[Sound]\nSoundVolumeBGM=70\n";
const std::string kSave("\x01\x02\x03\x04\x05\x00\x00\x00\x0A\x0B\x0C\x0D\x02\x00\x00\x00", 16);

void write_player_files(const GameProcess& a_game)
{
    fs::create_directories(a_game.user_folder());
    std::ofstream(a_game.user_folder() / "tsl_trial.ini", std::ios::binary) << kIni;
    std::ofstream(a_game.user_folder() / "tsl_trial.sav", std::ios::binary) << kSave;
}

TEST(MemoryRun, MemoryThatRunsOutEndsTheProgramWithAMessageAndLeavesTheFilesAsTheyWere)
{
    const struct {
        const char* name;
        Fault fault;
        const char* doing;
        const char* audio_driver; // null: none (the clock moves the sound)
    } cases[] = {
        {"a block on the loading worker", Fault::WorkerBlocks, "loading the stage", nullptr},
        {"a script's libraries on the loading worker", Fault::WorkerLua, "loading the stage", nullptr},
        {"a sound's refill thread", Fault::SoundThread, "starting a sound", nullptr},
        // An output device written to a file, mixed on SDL's audio thread.
        {"the sound device's mixing thread", Fault::Mixer, "mixing the sound", "disk"},
        {"a block in the main loop", Fault::MainBlocks, "running the game", nullptr},
    };
    const std::string& ini = kIni;
    const std::string& save = kSave;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        const fs::path data = game.sample_data();
        write_player_files(game);
        const fs::path boxes = game.home() / "boxes.txt";
        if (c.audio_driver) {
            game.set_env("SDL_AUDIODRIVER", c.audio_driver);
            game.set_env("SDL_DISKAUDIOFILE", (game.home() / "sound.raw").string());
        }
        ASSERT_TRUE(game.start_scripted(data, [&] { script_fault(c.fault, boxes); }));
        // An exit code, so no death by a signal (that gives -1).
        EXPECT_EQ(game.wait(seconds(120)), 1) << game.read_log();

        const std::string message
            = std::string("NOT ENOUGH MEMORY\n\nwhile ") + c.doing + "\n8(0x8) 'ERROR_NOT_ENOUGH_MEMORY' ";
        EXPECT_EQ(file_text(boxes).rfind("[Tessaline]\n" + message, 0), 0u) << file_text(boxes);
        // The log too (its lines of another thread than the main one carry the thread's tag).
        const std::string log = game.read_log();
        size_t at = 0;
        EXPECT_TRUE(e2e::find_in_order(
            log, {"[メッセージボックスを表示]\n", "NOT ENOUGH MEMORY\n", std::string("while ") + c.doing + "\n"}, &at));
        EXPECT_EQ(file_text(game.user_folder() / "tsl_trial.ini"), ini);
        EXPECT_EQ(file_text(game.user_folder() / "tsl_trial.sav"), save);
    }
}

// ---------------------------------------------------------------------------------------------
// The places nobody named

constexpr int32_t kPlayFrames = 60;

// A figure of this process's address space from /proc ("VmSize:" mapped now, "VmPeak:" the most
// so far), in bytes; 0 when it cannot be read.
size_t address_space(const char* a_figure)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(a_figure, 0) == 0)
            return size_t(std::stoull(line.substr(std::strlen(a_figure)))) * 1024;
    return 0;
}

// Runs in the child before the program: into stage 0, kPlayFrames frames of play, then the
// window's close button. With a_figures, the address space mapped before the program, once the
// title runs and at the peak of play are written there at the end, as bytes above the first.
void script_play(const fs::path& a_figures)
{
    static fs::path figures;
    static size_t before = 0;
    static size_t title = 0;
    figures = a_figures;
    before = figures.empty() ? 0 : address_space("VmSize:");
    // What is looked at here is how each run ends, not what it shows: the runs of a ladder play
    // the same frames, so none keeps a record.
    e2e::leave_frames_unrecorded();
    e2e::run_each_frame([frames = e2e::PlayFrames{}](tslCApp* a_app) mutable {
        if (!figures.empty() && title == 0 && dynamic_cast<tslCTitle*>(a_app->m_scene))
            title = address_space("VmSize:");
        if (frames.next(a_app, true) < kPlayFrames)
            return true;
        if (!figures.empty())
            std::ofstream(figures) << title - before << ' ' << address_space("VmPeak:") - before << '\n';
        plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
        return false;
    });
}

// What a run must end with: it played (exit 0), or it stopped with the not-enough-memory stop
// (exit 1, the stop's words in its output or log); never a signal or a hang. Either way the
// ini and the save store are whole: the values and records they started with are there to read.
void expect_played_or_stopped(GameProcess& a_game, int a_code)
{
    ASSERT_TRUE(a_code == 0 || a_code == 1) << "exit " << a_code << ", signal " << a_game.ended_by_signal() << "\n"
                                            << file_text(a_game.home() / "stdout.txt").substr(0, 4000);
    if (a_code == 1) {
        const bool said = file_text(a_game.home() / "stdout.txt").find("NOT ENOUGH MEMORY") != std::string::npos
                          || a_game.read_log().find("NOT ENOUGH MEMORY\n") != std::string::npos;
        EXPECT_TRUE(said) << file_text(a_game.home() / "stdout.txt").substr(0, 4000) << a_game.read_log();
    }
    const std::string ini = (a_game.user_folder() / "tsl_trial.ini").string();
    EXPECT_EQ(plat::get_profile_int("Window", "WinX", -1, ini), 12) << file_text(ini);
    EXPECT_EQ(plat::get_profile_int("Sound", "SoundVolumeBGM", -1, ini), 70) << file_text(ini);
    const std::string save = file_text(a_game.user_folder() / "tsl_trial.sav");
    ASSERT_EQ(save.size() % 8, 0u);
    for (size_t record = 0; record < kSave.size(); record += 8) {
        bool found = false;
        for (size_t at = 0; at < save.size() && !found; at += 8)
            found = save.compare(at, 8, kSave, record, 8) == 0;
        EXPECT_TRUE(found) << "record " << record / 8 << " of the save store";
    }
}

// Runs a_runs programs side by side, a few at a time: a_start(i, game) starts the i-th, a_check(i,
// game, code) looks at how it ended.
void run_side_by_side(int a_runs, const std::function<bool(int, GameProcess&)>& a_start,
                      const std::function<void(int, GameProcess&, int)>& a_check)
{
    const int wide = int(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u));
    for (int first = 0; first < a_runs; first += wide) {
        std::vector<std::unique_ptr<GameProcess>> games;
        for (int i = first; i < std::min(a_runs, first + wide); ++i) {
            games.push_back(std::make_unique<GameProcess>());
            write_player_files(*games.back());
            ASSERT_TRUE(a_start(i, *games.back()));
        }
        for (size_t k = 0; k < games.size(); ++k) {
            const int code = games[k]->wait(seconds(300));
            a_check(first + int(k), *games[k], code);
        }
    }
}

// The address space the program maps is cut at a ladder of levels, from none above what is
// mapped before it starts to above its peak in play, measured by a run at the start. Wherever
// the cut falls (a block, a thread's stack, a library loaded, a texture's pixels), the program
// plays or stops with the not-enough-memory stop.
TEST(MemoryRun, UnderEveryAddressSpaceLimitTheProgramPlaysOrStopsWithTheMessage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve the address space a limit would cut";
#else
    size_t title = 0;
    size_t peak = 0;
    {
        GameProcess game;
        write_player_files(game);
        const fs::path figures = game.home() / "figures.txt";
        ASSERT_TRUE(game.start_scripted(game.sample_data(), [&] { script_play(figures); }));
        ASSERT_EQ(game.wait(seconds(300)), 0) << game.read_log();
        std::ifstream(figures) >> title >> peak;
        ASSERT_GT(title, 0u);
        ASSERT_GE(peak, title);
    }
    // Half the levels fall in the start-up, half between it and a quarter above the peak.
    constexpr int kLevels = 28;
    std::vector<size_t> levels;
    for (int i = 0; i < kLevels / 2; ++i)
        levels.push_back(title * size_t(i) / (kLevels / 2));
    const size_t top = peak + peak / 4;
    for (int i = 0; i < kLevels / 2; ++i)
        levels.push_back(title + (top - title) * size_t(i + 1) / (kLevels / 2));
    int played = 0;
    run_side_by_side(
        kLevels,
        [&](int a_level, GameProcess& a_game) {
            const size_t above = levels[size_t(a_level)];
            return a_game.start_scripted(a_game.sample_data(), [above] {
                script_play({});
                const rlimit limit{address_space("VmSize:") + above, RLIM_INFINITY};
                setrlimit(RLIMIT_AS, &limit);
            });
        },
        [&](int a_level, GameProcess& a_game, int a_code) {
            SCOPED_TRACE("limit " + std::to_string(levels[size_t(a_level)] >> 20) + " MiB above the start");
            expect_played_or_stopped(a_game, a_code);
            played += a_code == 0;
        });
    // The ladder reaches from runs that cannot start to runs that play.
    EXPECT_GT(played, 0);
    EXPECT_LT(played, kLevels);
#endif
}

// Each thread start of a whole run is refused in turn, as a system without room for another
// thread refuses it: the run stops with the not-enough-memory stop naming that start, or, for
// the one start with a way round (the sound device closed in place), plays on.
TEST(MemoryRun, EachThreadStartOfARunRefusedInTurnStopsWithTheMessageNamingIt)
{
    int starts = 0;
    {
        GameProcess game;
        write_player_files(game);
        const fs::path names = game.home() / "starts.txt";
        ASSERT_TRUE(game.start_scripted(game.sample_data(), [&] {
            static fs::path file;
            file = names;
            qthread_set_start_fault_hook([](const char* a_starting) {
                std::ofstream(file, std::ios::app) << a_starting << '\n';
                return false;
            });
            script_play({});
        }));
        ASSERT_EQ(game.wait(seconds(300)), 0) << game.read_log();
        std::ifstream in(names);
        for (std::string line; std::getline(in, line);)
            ++starts;
        ASSERT_GT(starts, 0);
    }
    run_side_by_side(
        starts,
        [&](int a_start, GameProcess& a_game) {
            const fs::path refused = a_game.home() / "refused.txt";
            return a_game.start_scripted(a_game.sample_data(), [refused, a_start] {
                static fs::path file;
                static std::atomic<int> seen{0};
                file = refused;
                qthread_set_start_fault_hook([a_start](const char* a_starting) {
                    if (seen++ != a_start)
                        return false;
                    std::ofstream(file) << a_starting;
                    return true;
                });
                script_play({});
            });
        },
        [&](int a_start, GameProcess& a_game, int a_code) {
            const std::string name = file_text(a_game.home() / "refused.txt");
            SCOPED_TRACE("start " + std::to_string(a_start) + ": " + name);
            expect_played_or_stopped(a_game, a_code);
            // A run with fewer starts than the first refuses none and plays.
            if (name.empty() || name == "closing the sound device") {
                EXPECT_EQ(a_code, 0);
                return;
            }
            EXPECT_EQ(a_code, 1);
            size_t at = 0;
            EXPECT_TRUE(e2e::find_in_order(a_game.read_log(), {"NOT ENOUGH MEMORY\n", "while " + name + "\n"}, &at));
        });
}

} // namespace
