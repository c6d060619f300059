#include "game/boss/stellarclocks/stellar_clocks.h"

void CStellarClocks::RunAttack()
{
}

bool CStellarClocks::Reposition()
{
    return false;
}

void CStellarClocks::LaunchCog(float, float, float)
{
}
