// Playing one scene of the sample data set's stage sequence headless, from inside the child
// process: the run jumps from the title to the scene, passes the loading screen and, once the
// stage plays, hands each frame of play to the test's step with the trace file open. The parent
// side starts the child, waits for it and reads the trace back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

class GameProcess;
class tslCApp;
class tslCStage;

namespace e2e {

// One frame of play of a scene run.
struct PlayStep {
    tslCApp* app = nullptr;
    tslCStage* stage = nullptr;
    int32_t play = 0;          // frames since the stage first played with the player in it
    std::ostream& trace;       // the run's "trace.txt", appended to
    std::filesystem::path dir; // the folder of the trace
    // Writes a_why as a line of the trace and asks the program to close; false, the step's answer.
    bool close(const std::string& a_why) const;
};

struct SceneRun {
    int32_t scene = 0;       // the sequence's scene the run jumps to from the title
    bool calls = false;      // traces "call X" for the current stage script's notes on every step
    bool endOnClear = false; // ends with "clear" and "closed" once the script clears the stage
    // Called once on each frame of play; false once the run is over.
    std::function<bool(const PlayStep& a_step)> play;
};

// Runs in the child on the test clock: replaces the title with a stand-in for the stage select
// choosing the run's scene, presses Z for the loading screen's prompt every 20 frames for two,
// restarts the generators once in the stage, and from the first frame the stage plays (state 24)
// with the player in it lets Z go and calls the run's step once per frame. The trace is written
// to a_dir / "trace.txt".
void run_scene(const std::filesystem::path& a_dir, SceneRun a_run);

// Starts a_game on the sample data set with a_script run in the child, waits for it to end well
// and checks that its log is free of missing keys and data faults; a_trace gets the trace the
// child wrote in the game's home. A fatal failure when the start or the end fails.
void run_traced(GameProcess& a_game, const std::function<void()>& a_script, std::string* a_trace);

} // namespace e2e
