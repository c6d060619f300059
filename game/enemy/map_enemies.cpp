/*
 * Boss creation ignores its arguments and yields null, so callers must check.
 */
#include "game/enemy/map_enemies.h"

tslCChara* CBoss_Create(float, float, int32_t, int32_t)
{
    return nullptr;
}
