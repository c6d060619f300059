#include "game/player/map_npcs.h"

tslCChara* CNPC_Create(float, float, int32_t, const std::string&, int32_t, int32_t)
{
    return nullptr;
}
