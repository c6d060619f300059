// The whole game on the sample data set, headless and in this process, as the program runs it:
// the application's own start-up, frame operations and scene changes, with the test clock moved
// by a 60th of a second per frame and scripted keys. It plays the title's idle demo (the stage in
// demo mode, as the title starts it), then every stage map of the stage sequence in the order of
// its scenes, each for the same number of frames of play: walking right with a step back now and
// then, shooting in taps and jumping, so that the map's enemies and its boss come and act. The
// run enters each map's scene as the game does: the first by the stage select's choice, the next
// ones by the stage handing over to the sequence's scene, as a stage script ends its stage. The
// maps the stage scripts change to on their own are played too, and a map such a change took the
// player away from early is entered again until it has had its frames.
//
// Frames run back to back (no frame timer, no skipped draws) with the whole process pinned to one
// core, so the engine's own threads (sound, frame meter, loading worker) share it with the game.
// Each frame's step and draw is timed on the wall clock and filed under the map the stage shows,
// map changes and their loads included; the loading screen and other scenes are not counted.
// Prints, per map, the median, 99th percentile and worst frame as a share of the 16.7 ms frame,
// and the same of the game thread's processor time, which other work on a busy machine disturbs
// less than the wall clock. Nothing here is a test.
#include <sched.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/window.h"
#include "game/core/app.h"
#include "game/core/data_key.h"
#include "game/core/loading.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/front/screens/intermission.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameSeconds = 1.0 / 60.0;
// Frames of play on each stage map of the sequence, and the most frames the whole run may take
// (a run whose play stalls ends rather than hangs).
constexpr int kMapFrames = 1200;
constexpr int kMostFrames = 40000;
// The most times the run enters one map's scene: a stage script may take the player to another
// map before the map has had its frames, and the run then comes back to it.
constexpr int kMostEntries = 4;
// The stage's state while it plays, the state that hands the stage over to the next scene, and
// the highest scene id that is a stage.
constexpr int32_t kPlayState = 24;
constexpr int32_t kHandOverState = 25;
constexpr int32_t kLastStageId = 19;

// One frame: its step and draw in seconds of the wall clock, both in seconds of the thread's
// processor time, and the stage's state as it began.
struct FrameTime {
    double step = 0.0;
    double draw = 0.0;
    double cpu = 0.0;
    int32_t state = -1;
};

double seconds_of(clockid_t a_clock)
{
    timespec now{};
    clock_gettime(a_clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both clocks from a start on.
struct Stopwatch {
    double wall = seconds_of(CLOCK_MONOTONIC);
    double cpu = seconds_of(CLOCK_THREAD_CPUTIME_ID);
    double wall_seconds() const { return seconds_of(CLOCK_MONOTONIC) - wall; }
    double cpu_seconds() const { return seconds_of(CLOCK_THREAD_CPUTIME_ID) - cpu; }
};

// The application as the program makes it, timing each frame's step and draw and noting which
// map the frame belonged to (empty when the current scene shows no map: title, loading screen).
class TimedApp : public tslCApp {
public:
    void step() override
    {
        const auto* stage = dynamic_cast<const tslCStage*>(m_scene);
        m_label.clear();
        if (stage && g_stageMap && !g_stageMap->mapName.empty())
            m_label = (stage->m_demo & 1 ? "idle demo on " : "") + g_stageMap->mapName;
        m_time.state = stage ? stage->m_state : -1;
        const Stopwatch watch;
        tslCApp::step();
        m_time.step = watch.wall_seconds();
        m_time.cpu = watch.cpu_seconds();
        m_time.draw = 0.0;
    }
    void draw() override
    {
        const Stopwatch watch;
        tslCApp::draw();
        m_time.draw = watch.wall_seconds();
        m_time.cpu += watch.cpu_seconds();
    }

    std::string m_label;
    FrameTime m_time;
};

// Hands over to the stage of scene 0 in demo mode at its first step, as the title does for the
// idle demo; the stage then loads behind the loading screen.
class DemoStarter : public tslCScene {
public:
    tslCScene* Step() override { return new tslCStage(0, 1); }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Stands in for the stage select choosing a scene: at its first step the sequence's cursor goes to
// the scene and the scene is made from it, as the title hands over.
class SceneChoice : public tslCScene {
public:
    explicit SceneChoice(int32_t a_scene)
        : m_scene(a_scene)
    {
    }
    tslCScene* Step() override
    {
        tslStageSequence* sequence = tslStage_GetSequence();
        tslStageSeq_Seek(sequence, m_scene);
        return tslScene_CreateNext(sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}

private:
    int32_t m_scene;
};

// A stage map of the sequence: the first scene that plays it, and how the run went there.
struct StageMap {
    int32_t scene = 0;
    std::string map;
    int play_frames = 0; // frames of play on the map (state 24)
    int entries = 0;     // times the run entered its scene
};

// The stage maps of the sequence, in the order of its scenes, each once. The cursor is left as it
// was.
std::vector<StageMap> stage_maps(tslStageSequence* a_sequence)
{
    std::vector<StageMap> maps;
    if (!a_sequence || !a_sequence->m_doc)
        return maps;
    const int32_t cursor = a_sequence->m_cursor;
    for (a_sequence->m_cursor = 0; a_sequence->m_cursor < 1000; ++a_sequence->m_cursor) {
        const int32_t id = tslStageSeq_GetSceneId(a_sequence);
        if (id < 0)
            break;
        std::string map;
        if (id > kLastStageId || !tslStageSeq_GetMap(id, a_sequence, &map) || map.empty())
            continue;
        if (std::none_of(maps.begin(), maps.end(), [&](const StageMap& a_seen) { return a_seen.map == map; }))
            maps.push_back({id, map});
    }
    a_sequence->m_cursor = cursor;
    return maps;
}

// The keys of the run, set before each frame; false once the run is over.
class Script {
public:
    explicit Script(std::vector<StageMap> a_maps)
        : m_maps(std::move(a_maps))
    {
    }

    bool before_frame(tslCApp& a_app)
    {
        if (++m_frames > kMostFrames)
            return false;
        auto* stage = dynamic_cast<tslCStage*>(a_app.m_scene);
        if (stage && (stage->m_demo & 1)) {
            m_demo_seen = true;
            return true;
        }
        if (!stage)
            return between_stages(a_app);
        ++m_scene_frames;
        StageMap* map = g_stageMap ? find(g_stageMap->mapName) : nullptr;
        if (stage->m_state == kPlayState && g_player) {
            if (g_player != m_player) {
                // What a stage script does at the end of a map's opening: the player stands.
                m_player = g_player;
                g_player->EndAction();
            }
            if (!map || map->play_frames >= kMapFrames)
                return hand_over(stage);
            ++map->play_frames;
        }
        // A two-second round: right, a jump on the way, a step back; the shot button in taps. The
        // rounds count from the scene's first frame, so that each map's play is the same whatever
        // came before it.
        const int round = m_scene_frames % 120;
        plat::inject_key(plat::VK_RIGHT, round < 90);
        plat::inject_key(plat::VK_LEFT, round >= 95 && round < 115);
        plat::inject_key('X', round >= 50 && round < 58);
        plat::inject_key('Z', round % 12 < 3);
        return true;
    }

    // The maps played for fewer frames than the run plays each.
    std::vector<const StageMap*> short_maps() const
    {
        std::vector<const StageMap*> short_ones;
        for (const StageMap& map : m_maps)
            if (map.play_frames < kMapFrames)
                short_ones.push_back(&map);
        return short_ones;
    }

private:
    StageMap* find(const std::string& a_map)
    {
        const auto found
            = std::find_if(m_maps.begin(), m_maps.end(), [&](const StageMap& a_known) { return a_known.map == a_map; });
        return found == m_maps.end() ? nullptr : &*found;
    }

    // The next map to play: the first of the sequence still short of its frames.
    StageMap* next_map()
    {
        for (StageMap& map : m_maps)
            if (map.play_frames < kMapFrames && map.entries < kMostEntries)
                return &map;
        return nullptr;
    }

    void release_keys()
    {
        for (const uint32_t key : {uint32_t{plat::VK_RIGHT}, uint32_t{plat::VK_LEFT}, uint32_t{'X'}, uint32_t{'Z'}})
            plat::inject_key(key, false);
    }

    // Outside a stage: the loading screen and the intermission wait for button 0; any other scene
    // (the coming-soon screen the demo ends on, a clear's, the title) gives way to the next map's
    // scene, as the stage select would choose it.
    bool between_stages(tslCApp& a_app)
    {
        if (!m_demo_seen || dynamic_cast<tslCLoading*>(a_app.m_scene)
            || dynamic_cast<tslCIntermission*>(a_app.m_scene)) {
            plat::inject_key('Z', m_frames % 20 < 2);
            return true;
        }
        if (dynamic_cast<SceneChoice*>(a_app.m_scene))
            return true;
        StageMap* next = next_map();
        if (!next)
            return false;
        release_keys();
        enter(*next);
        replace_scene(a_app, new SceneChoice(next->scene));
        return true;
    }

    // The map has had its frames: the stage hands over to the next map's scene, as a stage script
    // ends its stage into the sequence's next scene.
    bool hand_over(tslCStage* a_stage)
    {
        StageMap* next = next_map();
        if (!next)
            return false;
        release_keys();
        enter(*next);
        tslStageSequence* sequence = tslStage_GetSequence();
        tslStageSeq_Seek(sequence, next->scene);
        delete g_nextScene;
        g_nextScene = tslScene_CreateNext(sequence);
        a_stage->m_state = kHandOverState;
        return true;
    }

    // Each scene starts the game's generators afresh, so that a map's play does not depend on
    // the maps played before it.
    void enter(StageMap& a_map)
    {
        ++a_map.entries;
        m_scene_frames = 0;
        tslApp_SeedRandom(1);
    }

    static void replace_scene(tslCApp& a_app, tslCScene* a_scene)
    {
        tslCScene* old = a_app.m_scene;
        old->End();
        delete old;
        a_app.m_scene = a_scene;
        a_scene->m_started = true;
    }

    std::vector<StageMap> m_maps;
    int m_frames = 0;
    int m_scene_frames = 0;
    bool m_demo_seen = false;
    const tslCPlayer* m_player = nullptr;
};

// The threads of this process just now.
int thread_count()
{
    std::error_code ignored;
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task", ignored), fs::directory_iterator()));
}

// The value at share a_share (0..1) of the sorted times, by nearest rank.
double rank(const std::vector<double>& a_sorted, double a_share)
{
    const auto at = static_cast<size_t>(a_share * static_cast<double>(a_sorted.size()) + 0.999999);
    return a_sorted[std::clamp<size_t>(at, 1, a_sorted.size()) - 1];
}

// The shares of the frame of every frame's time as a_part gives it, sorted.
template <class Part>
std::vector<double> sorted_shares(const std::vector<FrameTime>& a_frames, Part a_part)
{
    std::vector<double> shares;
    for (const FrameTime& frame : a_frames)
        shares.push_back(a_part(frame) / kFrameSeconds);
    std::sort(shares.begin(), shares.end());
    return shares;
}

void print_map(const std::string& a_label, const std::vector<FrameTime>& a_frames)
{
    const auto whole = [](const FrameTime& a_frame) { return a_frame.step + a_frame.draw; };
    const std::vector<double> total = sorted_shares(a_frames, whole);
    const std::vector<double> step = sorted_shares(a_frames, [](const FrameTime& a_frame) { return a_frame.step; });
    const std::vector<double> draw = sorted_shares(a_frames, [](const FrameTime& a_frame) { return a_frame.draw; });
    const std::vector<double> cpu = sorted_shares(a_frames, [](const FrameTime& a_frame) { return a_frame.cpu; });
    const FrameTime& worst = *std::max_element(a_frames.begin(), a_frames.end(), [&](const auto& a_a, const auto& a_b) {
        return whole(a_a) < whole(a_b);
    });
    std::printf("%s, %zu frames stepped and drawn: median %.4f, 99th percentile %.4f of a 16.7 ms frame "
                "(goal: 99th percentile <= 0.35, median <= 0.15); worst %.4f (stage state %d); "
                "step median %.4f, 99th %.4f; draw median %.4f, 99th %.4f; the game thread's processor time: "
                "median %.4f, 99th percentile %.4f, worst %.4f\n",
                a_label.c_str(), total.size(), rank(total, 0.5), rank(total, 0.99), total.back(), worst.state,
                rank(step, 0.5), rank(step, 0.99), rank(draw, 0.5), rank(draw, 0.99), rank(cpu, 0.5), rank(cpu, 0.99),
                cpu.back());
}

// Pins this process, and every thread it makes from now on, to the core it runs on; that core,
// or -1 when it could not be pinned.
int pin_to_one_core()
{
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return cpu >= 0 && sched_setaffinity(0, sizeof(one), &one) == 0 ? cpu : -1;
}

// Runs the whole game with the script; the frames of each map, in the order the maps were first
// seen. Returns false when the run ended before every stage map was played.
bool play(std::vector<std::pair<std::string, std::vector<FrameTime>>>* a_maps, int* a_most_threads)
{
    tslApp_FirstSceneHook = [] { return static_cast<tslCScene*>(new DemoStarter); };
    auto* app = new TimedApp;
    g_app = app;
    bool finished = false;
    if (app->init(0, 0)) {
        // Frames run back to back: no waiting for the frame's time, no draw skipped for lateness.
        delete app->m_frametimer;
        app->m_frametimer = nullptr;
        tslApp_SeedRandom(1);
        Script script(stage_maps(app->m_sequence));
        uint32_t clock_ms = 0;
        for (int frame = 0; qwin_pump_messages(false) && !app->m_quit && script.before_frame(*app); ++frame) {
            app->m_label.clear();
            app->frame();
            if (!app->m_label.empty()) {
                auto found = std::find_if(a_maps->begin(), a_maps->end(),
                                          [&](const auto& a_map) { return a_map.first == app->m_label; });
                if (found == a_maps->end())
                    found = a_maps->insert(a_maps->end(), {app->m_label, {}});
                found->second.push_back(app->m_time);
            }
            // The test clock follows the frames: 16 or 17 ms, 1000 ms every 60 frames.
            const auto next_ms = static_cast<uint32_t>((frame + 1) * 1000 / 60);
            plat::advance_manual_clock(next_ms - clock_ms);
            clock_ms = next_ms;
            if (frame % 60 == 0)
                *a_most_threads = std::max(*a_most_threads, thread_count());
        }
        const std::vector<const StageMap*> short_maps = script.short_maps();
        finished = short_maps.empty();
        for (const StageMap* map : short_maps)
            std::printf("the run ended with %d of %d frames of play on the map \"%s\" (scene %d)\n", map->play_frames,
                        kMapFrames, map->map.c_str(), map->scene);
    }
    app->exit();
    g_app = nullptr;
    delete app;
    tslApp_FirstSceneHook = nullptr;
    return finished;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/tsl_bench_frames_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::fprintf(stderr, "no temporary home folder\n");
        return 1;
    }
    // A home folder of its own for the user folder (ini, log, save store), headless drivers, and
    // the data folder as the working folder, as the program runs.
    const fs::path home = made;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(TSL_SAMPLE_DIR) != 0) {
        std::fprintf(stderr, "no sample data in %s\n", TSL_SAMPLE_DIR);
        return 1;
    }
    const int cpu = pin_to_one_core();
    plat::install_manual_clock(0);
    qlog_set_silent(true);
    tslUserDir_Create();
    qerr_flags = 0;
    tslDataKey_AddUserFolder();

    std::vector<std::pair<std::string, std::vector<FrameTime>>> maps;
    int most_threads = 0;
    const bool finished = play(&maps, &most_threads);
    if (cpu >= 0)
        std::printf("on one core (cpu %d); the process had up to %d threads, the game's frames run on one\n", cpu,
                    most_threads);
    else
        std::printf("not pinned to one core; the process had up to %d threads\n", most_threads);
    for (const auto& [label, frames] : maps)
        print_map(label, frames);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return finished ? 0 : 1;
}
