// Counts, sizes and repeats read from data files and scripts drive loops and allocations. Each
// reader holds them to a limit that valid data never comes near, so that a mistyped or hostile
// value cannot freeze the game or exhaust its memory.
#pragma once

#include <cstdint>

// The value held to a_limit. A value above it is reported, naming the file (or script) and the
// key, and the limit is used instead.
int32_t tslData_LimitCount(int32_t a_value, int32_t a_limit, const char* a_file, const char* a_key);

// The same for a speed, distance or size, which may point either way: a value farther from 0
// than a_limit is reported and the limit of its sign is used. NaN passes unchanged: the readers
// already report it where it enters.
float tslData_LimitMagnitude(float a_value, float a_limit, const char* a_file, const char* a_key);
