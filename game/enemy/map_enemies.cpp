#include "game/enemy/map_enemies.h"

tslCChara* CCoveredCore_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CCarryGenerator_Create(float, float, int32_t, int32_t, int32_t, float, int32_t)
{
    return nullptr;
}

tslCChara* CKonopiWaveGenerator_Create(float, float, int32_t, int32_t, int32_t, float, int32_t)
{
    return nullptr;
}

tslCChara* CKonopiWave_Create(float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CChalazi_Create(float, float, int32_t, float)
{
    return nullptr;
}

tslCChara* CHornet_Create(int32_t, float, float, int32_t)
{
    return nullptr;
}

tslCChara* CEboshi_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CBatalapos_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CKarikinosGenerator_Create(float, float, int32_t, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CMinijara_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CMiniper_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CSlime_Create(int32_t, float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CSpinner_Create(float, float, int32_t)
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

tslCChara* CWalker_Create(float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CBalloon_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CTank_Create(int32_t, float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CTrooperGenerator_Create(int32_t, float, float, int32_t, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CWindmill_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CBoss_Create(float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CWalker_CreateZMove(float, float)
{
    return nullptr;
}

tslCChara* CWalkerGenerator_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CTrooper_Create(int32_t, float, float, int32_t)
{
    return nullptr;
}

tslCChara* CDummyKonopiGroup_Create()
{
    return nullptr;
}
