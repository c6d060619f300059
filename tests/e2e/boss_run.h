// Fighting a boss hall of the sample data set headless: the run jumps from the title to the hall's
// scene, waits for the stage script to bring the boss in, records how the fight goes, takes the
// boss's life at a set frame and ends once the script clears the stage.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

class tslCApp;
class tslCChara;

namespace e2e {

struct BossHall {
    int32_t scene = 0;     // the sequence's scene of the hall
    int32_t beatAt = 600;  // play frame at which the boss's life is taken; -1: the watch takes it
    int32_t limit = 1200;  // play frames the run may take
    int32_t manyActs = 5;  // distinct actions of the boss that show its AI at work
    int32_t hashEvery = 0; // play frames between two frame hashes while the fight is on; 0: none
    // Whether the boss's AI runs (the script holds it at first and lets it go); empty: always.
    std::function<bool(tslCChara* a_boss)> aiRuns;
    // What the run counts as one of the boss's acts (its action when empty); below 0 counts
    // nothing.
    std::function<int32_t(tslCChara* a_boss)> act;
    // Beats the boss at beatAt (takes its life when empty).
    std::function<void(tslCChara* a_boss)> beat;
    // The word the trace gives a boss whose AI does not run yet ("ai off", "ai held").
    const char* heldWord = "ai off";
    // The player's input on a play frame of the fight (a_fighting false once the boss is beaten:
    // every key let go). May be empty.
    std::function<void(int32_t a_play, bool a_fighting)> player;
    // Looks at (and may act on) the boss on each play frame it exists, writing lines of its own
    // to the trace. May be empty.
    std::function<void(tslCChara* a_boss, int32_t a_play, std::ostream& a_trace)> watch;
};

// An FNV-1a hash of the frame last drawn, 0 when there is none.
uint64_t frame_hash(tslCApp* a_app);

// Runs the hall once in a child process and returns its trace: "room N", "call X" for the
// script's notes, "boss group G <held word>" when the boss is first seen, "ai on" when its AI
// starts, "frame P hash H draws D" every hashEvery play frames (D counts the play generator's
// draws), "acted many" (or "acted few N") and "beaten" at beatAt, then "clear" when the script
// clears the stage and "closed" (or "timed out"). The run must end well and leave a log free of
// missing keys and data faults, and every frame hashed must have been read.
std::string run_boss_hall(const BossHall& a_hall);

// The "frame" lines of a trace.
std::string frame_lines(const std::string& a_trace);

} // namespace e2e
