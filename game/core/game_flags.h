// The game flags: one process-wide table of integer switches, options and counters that the
// scenes and characters share, indexed by flag number. Read and written in place on the main
// thread (and by a stage's start on the loading thread while the main thread only runs the
// loading screen); nothing guards it.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t tslGameFlags_Count = 41;

// Sized to tslGameFlags_Count and zeroed at program load.
extern std::vector<int32_t> tslGameFlags;

// Sizes the table to tslGameFlags_Count and zeroes every entry.
void tslGameFlags_Reset();
