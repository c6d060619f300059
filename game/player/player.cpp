#include "game/player/player.h"

tslCPlayer* g_player = nullptr;
