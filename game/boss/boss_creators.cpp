/*
 * The creator returns null and makes no character.
 */
#include "game/boss/boss_creators.h"

tslCChara* tslMatsurika_Create()
{
    return nullptr;
}
