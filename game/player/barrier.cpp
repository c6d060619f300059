#include "game/player/barrier.h"

void CProtectionBarrier::Step(tslCPlayer*, int32_t)
{
}

void CProtectionBarrier::Draw()
{
}

void CRepulsionBarrier::Step(tslCPlayer*, int32_t)
{
}

void CRepulsionBarrier::Draw()
{
}
