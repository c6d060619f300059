// The falling blocks of the stage's block rain: background blocks (draw layer 5) behind the
// characters and foreground blocks (draw layer 25) in front of them. The blocks themselves live
// with the Izuminus fight (game/boss/izuminus/boss_block.h).
#pragma once

#include <cstdint>

class tslCChara;

// A new block at (x, y) for the caller to queue, or null.
tslCChara* CBossBlock_CreateBackground(int32_t a_x, int32_t a_y);
tslCChara* CBossBlock_CreateForeground(int32_t a_x, int32_t a_y);
