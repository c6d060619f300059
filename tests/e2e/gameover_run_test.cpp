// The game over in the whole program on the sample data set, on the test clock, with a fixture
// stage sequence and stage script in the data folder: the mana density drained by the script
// (its conversation, the continue, and play again at the map's entry with its enemy side back), the
// stage's time run out (its conversation, then the title), and the sequence's game-over scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/scene.h"
#include "game/front/screens/gameover.h"
#include "game/front/title/title.h"
#include "game/hud/message/message.h"
#include "game/player/player.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_map.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/frame_record.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kOkKey = 'Z';

// One scene of the sample's first map, without its start and clear screens, played by a_script.
std::string one_stage_sequence(const std::string& a_script)
{
    return R"(<?xml version="1.0" encoding="Shift_JIS"?>
<stageseq><seq>
  <scene id="0" map="field_a" script=")"
           + a_script + R"(" level="0" name="1" hour="6" min="30" hasstart="0" hasclear="0"/>
</seq><menu><menuitem scene_id="0"/></menu></stageseq>
)";
}

// The first map start drains the mana density half a second later.
constexpr const char* kDrainScript = R"(
called = {}
drained = false
function getstat() return { true } end
function onMapOpen(a_map) end
function onMapCloseBegin(a_map) end
function onMapCloseEnd(a_map) end
function onFrameStep() end
function onMapStart(a_map)
  if not drained then
    drained = true
    wait(30)
    l_manadensity_incspeed(-1, 1)
  end
end
)";

// A script that leaves play alone.
constexpr const char* kPlainScript = R"(
called = {}
function getstat() return { true } end
function onMapOpen(a_map) end
function onMapCloseBegin(a_map) end
function onMapCloseEnd(a_map) end
function onFrameStep() end
function onMapStart(a_map) end
)";

void write_file(const fs::path& a_path, const std::string& a_text)
{
    std::ofstream(a_path, std::ios::binary) << a_text;
}

// The sample's stage settings with a time limit of two seconds.
std::string short_time_limit()
{
    std::string stage = file_text(fs::path(TSL_SAMPLE_SOURCE) / "lua" / "stage.lua");
    const size_t key = stage.find("timelimit_sec");
    if (key != std::string::npos)
        stage.replace(key, stage.find('\n', key) - key, "timelimit_sec = 2");
    return stage;
}

// The enemy side alive. The sample map makes one of its own at the opening: the damage floor.
int32_t enemies()
{
    int32_t count = 0;
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list)
            if (chara->m_collGroup == 2 && !tslChara_IsKilled(chara))
                ++count;
    return count;
}

bool any_hold()
{
    const tslStageHolds& h = g_holds;
    return h.keyLock || h.eventHold || h.cutinHold || h.paused || h.gameOver || h.timerStopped || h.cutinRunning
           || h.messageOpen || h.worldHold || h.cutinWorldHold;
}

// Where the player stands: "x,y".
std::string player_at()
{
    if (!g_player)
        return "none";
    return std::to_string(static_cast<int32_t>(g_player->m_pos.x)) + ","
           + std::to_string(static_cast<int32_t>(g_player->m_pos.y));
}

// Taps a key: down on this frame, up two frames later.
struct Tapper {
    int key = 0;
    int release = -1;
    void tap(int a_key, int a_frame)
    {
        key = a_key;
        release = a_frame + 2;
        plat::inject_key(a_key, true);
    }
    void let_go(int a_frame)
    {
        if (a_frame == release)
            plat::inject_key(key, false);
    }
};

// The frames of a scripted run: each frame once, the engine's generator seeded alike on the
// first (the noise draws from it), the tapped key let go when due.
struct Frames {
    int last = -1;
    Tapper keys;
    bool next(tslCApp* a_app)
    {
        if (a_app->m_frame == last)
            return false;
        if (last < 0)
            tslApp_SeedRandom(1);
        last = a_app->m_frame;
        keys.let_go(last);
        return true;
    }
};

// Ends the run with a last line in the trace.
bool close_run(tslCApp* a_app, std::ostream& a_out, const char* a_why)
{
    a_out << a_why << "\n";
    plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
    return false;
}

// Runs in the child: into the stage, then through its game over. The trace a_dir/trace.txt has
// "play at X,Y" (where the player stands) on the first frame of play, "over C enemies N" when the
// screen comes, "told FILE hold H" while the conversation runs, "cleared enemies N" when the
// heading starts; then on a continue "again at X,Y holds H screen S retries R" on the first frame
// of play and "enemies N" 40 frames later, or "title" when the title runs; "closed" at the end,
// "stuck" when nothing happened in time.
void script_game_over(const fs::path& a_dir, bool a_continue)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = Frames{}, pressed = false, phase = 0, told = false, cleared = false, due = -1,
                         a_continue](tslCApp* a_app) mutable {
        if (!frames.next(a_app))
            return true;
        const int last = frames.last;
        Tapper& keys = frames.keys;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) { return close_run(a_app, out, a_why); };
        if (last > 9000)
            return close("stuck");
        if (phase > 0 && dynamic_cast<tslCTitle*>(a_app->m_scene)) {
            out << "title\n";
            return close("closed");
        }
        tslCStage* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        if (phase == 0 && stage->m_state == 24) {
            out << "play at " << player_at() << "\n";
            phase = 1;
        } else if (phase == 1 && stage->m_state == 26 && stage->m_gameover) {
            out << "over " << stage->m_gameover->m_cause << " enemies " << enemies() << "\n";
            phase = 2;
        } else if (phase == 2 && stage->m_gameover) {
            tslCGameover* screen = stage->m_gameover;
            tslMessageHost* host = tslMessage_StageHost();
            if (!told && screen->m_state == 4 && host && host->window) {
                told = true;
                out << "told " << host->window->fileName << " hold " << g_holds.worldHold << "\n";
            }
            if (!cleared && screen->m_state == 6) {
                cleared = true;
                out << "cleared enemies " << enemies() << "\n";
            }
            if (last % 10 == 0 && keys.release < last) {
                if (screen->m_state < 10 || screen->m_cursor == (a_continue ? 0 : 1))
                    keys.tap(kOkKey, last); // pages the conversation, then chooses
                else if (screen->m_state == 10)
                    keys.tap(plat::VK_DOWN, last);
            }
            if (screen->m_state == 11)
                phase = 3;
        } else if (phase == 3 && stage->m_state == 24) {
            out << "again at " << player_at() << " holds " << any_hold() << " screen " << (stage->m_gameover != nullptr)
                << " retries " << tslStageClearStats.retries[0] << "\n";
            due = last + 40;
            phase = 4;
        } else if (phase == 4 && last == due) {
            out << "enemies " << enemies() << "\n";
            return close("closed");
        }
        return true;
    });
}

std::string run(GameProcess& a_game, const fs::path& a_data, bool a_continue)
{
    const fs::path trace = a_game.home() / "trace.txt";
    EXPECT_TRUE(a_game.start_scripted(a_data, [&] { script_game_over(a_game.home(), a_continue); }));
    EXPECT_EQ(a_game.wait(seconds(300)), 0) << a_game.read_log() << file_text(trace);
    return file_text(trace);
}

void expect_clean_log(const GameProcess& a_game)
{
    e2e::expect_log_free_of(a_game.read_log(), {"DATA FILE NOT FOUND", "qis1", "qix", "ファイルが見つかりません"});
}

TEST(GameoverRun, ManaOutTellsItAndContinuesAtTheEntry)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    write_file(data / "stageseq_trial.xmlbin", one_stage_sequence("gameover_drain"));
    write_file(data / "gameover_drain.luabin", kDrainScript);
    const std::string trace = run(game, data, true);

    const size_t at = trace.find("play at ");
    ASSERT_NE(at, std::string::npos) << trace;
    const std::string entry = trace.substr(at + 5, trace.find('\n', at) - at - 5);
    EXPECT_NE(trace.find("over 1 enemies 1\ntold manaover.txt hold 1\ncleared enemies 0\n"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("again " + entry + " holds 0 screen 0 retries 1\nenemies 1\nclosed\n"), std::string::npos)
        << trace;
    expect_clean_log(game);
}

TEST(GameoverRun, TimeOutTellsItAndLeavesForTheTitle)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    write_file(data / "stageseq_trial.xmlbin", one_stage_sequence("gameover_plain"));
    write_file(data / "gameover_plain.luabin", kPlainScript);
    write_file(data / "stage.luabin", short_time_limit());
    const std::string trace = run(game, data, false);

    EXPECT_NE(trace.find("over 2 enemies 1\ntold timeover.txt hold 1\ncleared enemies 0\ntitle\nclosed\n"),
              std::string::npos)
        << trace;
    expect_clean_log(game);
}

// A scene that starts the sequence's current scene, as the title's new game does.
class ToSequence : public tslCScene {
public:
    tslCScene* Step() override { return tslScene_CreateNext(tslStage_GetSequence()); }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child: the title replaced by the sequence's first scene, the game-over scene; its
// menu is kept as a frame, chosen, and the title comes. The trace has "scene" when the game-over
// scene runs, "saved" with its menu, "title" and "closed" (or "stuck").
void script_scene_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = Frames{}, phase = 0, menu = -1](tslCApp* a_app) mutable {
        if (!frames.next(a_app))
            return true;
        const int last = frames.last;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) { return close_run(a_app, out, a_why); };
        if (last > 3000)
            return close("stuck");
        auto* scene = dynamic_cast<tslCGameoverScene*>(a_app->m_scene);
        if (phase == 0 && dynamic_cast<tslCTitle*>(a_app->m_scene)) {
            e2e::replace_scene(a_app, new ToSequence);
            // Seeded on the first frame and started on the test clock: the same each time.
            e2e::start_frame_record();
            phase = 1;
        } else if (phase == 1 && scene) {
            out << "scene\n";
            phase = 2;
        } else if (phase == 2 && scene && scene->m_gameover && scene->m_gameover->m_state == 10) {
            if (menu < 0)
                menu = last;
            if (last == menu + 40) { // every fade-in run out
                out << (e2e::save_frame(a_app, dir / "gameover_run_scene.png") ? "saved" : "not saved") << "\n";
                frames.keys.tap(kOkKey, last);
                phase = 3;
            }
        } else if (phase == 3 && dynamic_cast<tslCTitle*>(a_app->m_scene)) {
            out << "title\n";
            return close("closed");
        }
        return true;
    });
}

TEST(GameoverRun, SequenceSceneShowsTheGameOverScene)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    write_file(data / "stageseq_trial.xmlbin", R"(<?xml version="1.0" encoding="Shift_JIS"?>
<stageseq><seq><scene id="201"/></seq><menu/></stageseq>
)");
    const fs::path trace_file = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_scene_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << game.read_log() << file_text(trace_file);
    EXPECT_EQ(file_text(trace_file), "scene\nsaved\ntitle\nclosed\n");
    e2e::expect_golden_png(game.home() / "gameover_run_scene.png", "gameover_run_scene.png");
    expect_clean_log(game);
}

} // namespace
