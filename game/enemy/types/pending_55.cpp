// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CEboshi_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CToken_Create(int32_t, float, float, int32_t)
{
    return nullptr;
}

tslCChara* CToken_CreateToken2(float, float)
{
    return nullptr;
}

tslCChara* CToken_CreateToken3(float, float)
{
    return nullptr;
}

tslCChara* CToken_CreateReflector(float, float)
{
    return nullptr;
}
