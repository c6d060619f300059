// Key scripts: a short text of what is held frame by frame, turned into the keys to hold on the
// keyboard each frame (for driving the game through injected keys) or into key states with hold
// counters as the engine counts them (for replays and expected values).
//
// A script is a list of steps separated by spaces, commas or line breaks. A step is the keys held
// joined by '+', or '-' for nothing, optionally followed by '*' and a number of frames (1 when
// absent): "right*10 right+z*3 -*20 down,down+x". Key names (any case): left, right, up, down
// and the button keys z, x, c, a, s, d (source buttons 0..5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/replay_writer.h"

namespace datakit {

struct HeldKeys {
    bool left = false, right = false, up = false, down = false;
    uint8_t buttons = 0; // bit i: source button i held (z x c a s d)
    bool operator==(const HeldKeys&) const = default;
};

// One entry per frame. Throws std::invalid_argument on an unknown key or a bad count.
std::vector<HeldKeys> parse_keyscript(const std::string& a_text);

// The virtual-key codes held in a frame: arrows 0x25..0x28 and the letters' upper-case codes.
std::vector<int> held_virtual_keys(const HeldKeys& a_keys);
// Every virtual-key code a script can hold (to release them all).
std::vector<int> keyscript_virtual_keys();

// Key states frame by frame as the engine merges a keyboard held like this with the identity
// button map: directions count their hold (the longer-held of two opposite keys wins, a tie goes
// right or down), buttons count up while held.
std::vector<KeyFrame> keyscript_frames(const std::vector<HeldKeys>& a_frames);

// A replay of the frames (full or short records). Frame i gets a_users[i] as its user value,
// 0 where a_users has none.
std::vector<uint8_t> keyscript_replay(int32_t a_seed, const std::vector<KeyFrame>& a_frames, bool a_full,
                                      const std::vector<uint32_t>& a_users = {});

// A replay's source text: "seed N" first (N from 0 to 2147483647), then a key script.
struct ReplaySource {
    int32_t seed = 0;
    std::vector<KeyFrame> frames;
};
// Throws std::invalid_argument on a missing or bad seed, an unknown key or a bad count.
ReplaySource parse_replay_source(const std::string& a_text);

} // namespace datakit
