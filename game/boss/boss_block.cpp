/*
 * Both block creators return null whatever position they are given.
 */
#include "game/boss/boss_block.h"

tslCChara* CBossBlock_CreateBackground(int32_t a_x, int32_t a_y)
{
    return nullptr;
}

tslCChara* CBossBlock_CreateForeground(int32_t a_x, int32_t a_y)
{
    return nullptr;
}
