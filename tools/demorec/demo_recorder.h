// The demo recorder. A replay's user value of a frame holds the number of draws the stage's
// generator had made when that frame's tick began; the game only reads it back. Those counts
// depend on what the stage does with the keys, so they are found by playing the demo itself:
// the game's own stage scene runs the demo headless on the data, fed the replay's keys through
// the demo playback, and notes the count at every tick that plays a recorded frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demorec {

// Plays the title's demo that plays a_replay_name (the first of the demo script's turns that
// names it) on the data in the search paths as the game plays it: the demo script chooses the
// replay, the scene and the times; every frame is one stage Step and Draw on
// the software video device, under the manual clock, with the engine's generators seeded alike
// on every run. The replay the demo opens must be served first by the search paths (a folder
// mounted ahead of the data). Answers, for each of the replay's first a_frames recorded frames,
// the stage generator's draw count when the tick that played it began.
// Throws std::runtime_error when no turn of the demo script names a_replay_name, or when the demo
// ends before it has played a_frames frames.
std::vector<uint32_t> play_demo_draws(const std::string& a_replay_name, size_t a_frames);

// tsl-demorec DATA_DIR SOURCE OUT: the replay of the key script SOURCE ("seed N", then keys,
// keyscript.h) recorded on the data folder DATA_DIR (loose files and data_t.dat), written to OUT,
// whose file name must be the replay the demo script names.
int run(int argc, char** argv);

} // namespace demorec
