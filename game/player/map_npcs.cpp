#include "game/player/map_npcs.h"

int32_t tslAmaviCostume = 0;

tslCChara* CNPC_Create(float, float, int32_t, const std::string&, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* tslAmavi_Create()
{
    return nullptr;
}
