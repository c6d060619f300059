// Driving the program from inside the child process: a message hook that runs a step once the
// application's window exists, with a timer of its own so that the step runs at least once a
// frame, until the step says it is done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class tslCApp;
class tslCScene;
class tslCStage;
class tslCStageScript;

namespace e2e {

// a_step gets the application and returns false once it wants no more calls (the timer is then
// stopped). Install it from the child's script, before the program runs.
void run_each_frame(std::function<bool(tslCApp* a_app)> a_step);

// Ends and deletes the application's current scene and makes a_scene current, started (tests
// put a stand-in in the place of a screen that does not exist yet).
void replace_scene(tslCApp* a_app, tslCScene* a_scene);

// Replaces the current scene (the title) with a stand-in for the title's menu whose first step
// starts stage 0, as a new game would.
void start_stage_zero(tslCApp* a_app);

// Brings the run into the stage: replaces the title with the scene that starts stage 0 and, until
// a stage runs, presses button 0 (Z) every 20 frames for two (the loading screen's prompt waits
// for it). The stage once it runs, with Z let go; else null.
tslCStage* enter_stage(tslCApp* a_app, bool* a_pressed);

// Once a run is in its stage: the loading screen drew from the engine's generator while its
// worker filled the noise texture from it, so the generators start again and the texture is made
// anew; from there on the run is the same each time. Done once, on the first call (a_done).
void restart_generators(bool* a_done);
// The generators started again and the noise texture made anew, at once.
void reseed_generators();

// The strings the current stage script noted in its global table "called" since the last look:
// a_noted counts what was read, a_host remembers the script (a new script, of another scene, is
// read from its start).
std::vector<std::string> script_calls_since(tslCStageScript** a_host, int* a_noted);

// Counts a run's frames of play for a step that may run more than once a frame: brings the run
// into its stage and restarts the generators there, then, from 30 frames after the stage first
// plays (state 24) with a_ready true, answers the frame's number from that point once per frame.
// -1 before that and on a second call within a frame.
class PlayFrames {
public:
    int32_t next(tslCApp* a_app, bool a_ready);

private:
    bool m_pressed = false;
    bool m_seeded = false;
    int32_t m_held = 0;
    int32_t m_heldFrame = -1;
    int32_t m_start = -1;
    int32_t m_play = -1;
};

// Taps one key at a time for a step that runs once a frame: the key goes down on the frame of
// the tap and up two frames later.
class KeyTapper {
public:
    // Call first in every frame's step, with the frame's number: lets a tapped key go on time.
    void frame(int32_t a_frame);
    void tap(int a_key);
    // A tapped key is still down (or goes up this frame).
    bool busy() const { return m_release >= m_frame; }

private:
    int32_t m_frame = -1;
    int32_t m_release = -1;
    int m_key = 0;
};

// Writes the frame last drawn (the application's 640 x 480 target) as a PNG; false on failure.
bool save_frame(tslCApp* a_app, const std::filesystem::path& a_png);

} // namespace e2e
