/*
 * Defines the costume value, initially 0, and a creator returning null.
 */
#include "game/player/map_npcs.h"

int32_t tslAmaviCostume = 0;

tslCChara* tslAmavi_Create()
{
    return nullptr;
}
