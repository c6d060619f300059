// Memory that runs out, at each place where a thread's work starts: the loading worker (a block
// or a script's libraries refused while the stage loads), a sound whose refill thread finds no
// room, the sound device's mixing thread and the main loop. Each time the program ends with a message that says so and
// what was being done, an error exit and no signal, and the ini and the save store as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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
#include "tests/e2e/frame_hook.h"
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
    const std::string ini = "[Window]\nWinWindowed=1\nWinX=12\nWinY=34\n[Sound]\nSoundVolumeBGM=70\n";
    // Two records of the save store: a key and a value each, little-endian.
    const std::string save("\x01\x02\x03\x04\x05\x00\x00\x00\x0A\x0B\x0C\x0D\x02\x00\x00\x00", 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        const fs::path data = game.sample_data();
        fs::create_directories(game.user_folder());
        std::ofstream(game.user_folder() / "tsl_trial.ini", std::ios::binary) << ini;
        std::ofstream(game.user_folder() / "tsl_trial.sav", std::ios::binary) << save;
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

} // namespace
