// Driving the program from inside the child process: a message hook that runs a step once the
// application's window exists, with a timer of its own so that the step runs at least once a
// frame, until the step says it is done.
#pragma once

#include <cstdint>
#include <functional>

class tslCApp;
class tslCScene;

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

} // namespace e2e
