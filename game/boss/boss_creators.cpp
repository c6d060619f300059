#include "game/boss/boss_creators.h"

tslCChara* tslSetsu_Create()
{
    return nullptr;
}
