// The falling blocks of the stage's block rain: background blocks (draw layer 5) behind the
// characters and foreground blocks (draw layer 25) in front of them. Until the blocks are built
// the creators make nothing, so the rain only draws its numbers.
#pragma once

#include <cstdint>

class tslCChara;

// A new block at (x, y) for the caller to queue, or null.
tslCChara* CBossBlock_CreateBackground(int32_t a_x, int32_t a_y);
tslCChara* CBossBlock_CreateForeground(int32_t a_x, int32_t a_y);
