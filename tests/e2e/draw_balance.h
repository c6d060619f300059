// Every character's draw must hand the transform state and the device back as it found them:
// the depths of the engine's world, view and projection stacks and of its viewport and
// render-target stacks, the view transform, the device's viewport, and every render,
// texture-stage and sampler state but those each draw sets for itself (see draw_balance.cpp).
// A draw that pushes without its pop (or the reverse), or sets a state it does not put back,
// changes how every later draw of the frame comes out, often only where a picture differs from what
// the sample shows. In the child, the check runs around every character a pass draws (the stage's,
// the title's, the cut-in's layers) and writes each kind of change once, with the character's
// class, to "draw_balance.txt" in its home folder; after a run that ended with 0, the parent fails
// the test naming them.
#pragma once

#include <filesystem>

class tslCScene;

namespace e2e {

// In the child: checks every character's draw from then on.
void watch_draw_balance();
// In the child, after each frame's draw: the stacks are back at the depths of the first frame
// checked (a scene's draw, outside the characters, that pushes without popping shows here).
void check_frame_balance(const tslCScene* a_scene);

// In the parent: fails the current test for every change the run's draws left behind, and
// removes the file, so that the next run in the same home starts its own.
void expect_draws_balanced(const std::filesystem::path& a_home);

} // namespace e2e
