// A stage loaded behind the loading screen whose load meets a missing data file: the program
// ends within seconds through its normal shut-down, with the failure code and the message naming
// the file, as a file missing on the main thread does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "engine/anim/background.h"
#include "engine/app/log.h"
#include "game/core/app.h"
#include "game/core/data.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/stage/stage.h"
#include "platform/sys/debug.h"
#include "platform/sys/profile.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

// A stage whose start reads what the map build of the stage reads first: the background of the
// scene's map from the stage sequence ("works_a" for scene 1, a loose file of the sample data).
class MapStage : public tslCStage {
public:
    MapStage()
        : tslCStage(1, 0)
    {
    }
    void Start() override
    {
        SetProgress(90);
        std::string map;
        auto* app = dynamic_cast<tslCApp*>(g_app);
        if (app && tslStageSeq_GetMap(m_sceneId, app->m_sequence, &map)) {
            if (QBackground* background = tslData_LoadBackground(map.c_str()))
                background->release();
        }
        SetProgress(100);
    }
};

// Stands in for the title's menu: its first step goes to the stage.
class ToStage : public tslCScene {
public:
    tslCScene* Step() override { return new MapStage; }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child before the program: once the title runs, the stand-in takes its place.
// Message boxes are written to a_boxes.
void script_stage_load(const std::filesystem::path& a_boxes)
{
    static std::filesystem::path boxes;
    boxes = a_boxes;
    plat::set_message_box_hook([](const std::string& a_caption, const std::string& a_text) {
        std::ofstream(boxes, std::ios::binary | std::ios::app) << "[" << a_caption << "]\n" << a_text;
    });
    e2e::run_each_frame([](tslCApp* a_app) {
        if (!dynamic_cast<tslCTitle*>(a_app->m_scene))
            return true;
        e2e::replace_scene(a_app, new ToStage);
        return false;
    });
}

// The map's background missing, or a named pipe in its place, which the worker refuses at once
// instead of waiting for a writer that never comes.
TEST(Loading, FileMissingOnTheLoadingWorkerEndsTheProgramNamingIt)
{
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "missing");
        GameProcess game;
        const std::filesystem::path data = game.sample_data({"works_a.bg"});
        if (pipe)
            ASSERT_EQ(::mkfifo((data / "works_a.bg").c_str(), 0644), 0);
        const std::filesystem::path boxes = game.home() / "boxes.txt";
        ASSERT_TRUE(game.start_scripted(data, [&] { script_stage_load(boxes); }));
        ASSERT_TRUE(GameProcess::wait_until(
            [&] { return game.read_log().find("DATA FILE NOT FOUND\n") != std::string::npos; }, seconds(120)))
            << game.read_log();
        // From here the shut-down takes moments, not a wait for a worker that never comes back.
        ASSERT_EQ(game.wait(seconds(20)), tslData_MissingFileExitCode) << game.read_log();

        const std::string log = game.read_log();
        const size_t missing = log.find("DATA FILE NOT FOUND\n");
        const std::string cause
            = pipe ? "cannot be opened: The file cannot be accessed by the system. (ERROR_CANT_ACCESS_FILE)\n" : "";
        EXPECT_NE(log.find("file: works_a.bg\n", missing), std::string::npos) << log;
        EXPECT_NE(log.find(cause, missing), std::string::npos) << log;
        // The message box, shown in window mode.
        EXPECT_EQ(file_text(boxes).rfind("[]\nDATA FILE NOT FOUND\n\nworks_a.bg\n" + cause, 0), 0u) << file_text(boxes);
        // The loading screen was ended while its worker was out, then the normal shut-down ran to
        // its end and saved the ini.
        EXPECT_NE(log.find("ロード中にアプリケーションを終了しました", missing), std::string::npos) << log;
        EXPECT_NE(log.find("FPS計測スレッドを終了しました\n", missing), std::string::npos) << log;
        EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, (game.user_folder() / "tsl_trial.ini").string()),
                  1);
    }
}

// A stage whose start blocks in a read that never returns (a pipe nobody writes to).
class BlockedStage : public tslCStage {
public:
    BlockedStage()
        : tslCStage(1, 0)
    {
    }
    void Start() override
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        qlog_puts("the stage's start waits for a read\n");
        char byte = 0;
        [[maybe_unused]] const ssize_t n = read(fds[0], &byte, 1);
    }
};

class ToBlockedStage : public ToStage {
public:
    tslCScene* Step() override { return new BlockedStage; }
};

// Ctrl+C while the loading worker is blocked: the shut-down writes the player's files, waits for
// the worker a few seconds only and ends the program, with the worker named in the log.
TEST(Loading, ShutDownDoesNotWaitForEverForAWorkerThatDoesNotAnswer)
{
    GameProcess game;
    ASSERT_TRUE(game.start_scripted(game.sample_data(), [] {
        e2e::run_each_frame([](tslCApp* a_app) {
            if (!dynamic_cast<tslCTitle*>(a_app->m_scene))
                return true;
            e2e::replace_scene(a_app, new ToBlockedStage);
            return false;
        });
    }));
    ASSERT_TRUE(GameProcess::wait_until(
        [&] { return game.read_log().find("the stage's start waits for a read\n") != std::string::npos || game.ended(); },
        seconds(120)))
        << game.read_log();
    game.signal(SIGINT);
    EXPECT_EQ(game.wait(seconds(30)), 0) << game.read_log();
    EXPECT_EQ(game.ended_by_signal(), 0);
    const std::string log = game.read_log();
    const size_t waiting = log.find("ロード中にアプリケーションを終了しました");
    ASSERT_NE(waiting, std::string::npos) << log;
    EXPECT_NE(log.find("LOADING WORKER NOT ANSWERING, ending without it", waiting), std::string::npos) << log;
    const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
    EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, ini), 1);
    std::error_code ignored;
    EXPECT_EQ(std::filesystem::file_size(game.user_folder() / "tsl_trial.sav", ignored), 8u);
}

} // namespace
