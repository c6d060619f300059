#include "game/player/gun.h"

float tslCGun::GetPower()
{
    return 0.0f;
}

float tslCGun::GetChargeRatio()
{
    return 0.0f;
}

void tslCGun::Draw()
{
}
