// The player characters as the character framework sees them: the class and the current player
// character (player 1). Null while no stage runs.
#pragma once

#include "game/core/chara.h"

class tslCPlayer : public tslCChara {};

extern tslCPlayer* g_player;

// Whether player 1 holds a repulsion barrier (false while no player exists).
bool tslPlayer_HasRepulsionBarrier();
