#include "game/player/player.h"

tslCPlayer* g_player = nullptr;

bool tslPlayer_HasRepulsionBarrier()
{
    return false;
}
