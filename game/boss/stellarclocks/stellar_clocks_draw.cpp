#include "game/boss/stellarclocks/stellar_clocks.h"

void CStellarClocks::Draw()
{
}
void CStellarClocks::DrawArms()
{
}
void CStellarClocks::DrawFace()
{
}
void CStellarClocks::DrawGears()
{
}
void CStellarClocks::DrawPendulum()
{
}
void CStellarClocks::DrawCoreCap()
{
}
void CStellarClocks::DrawHeldPhotospheres()
{
}
void CStellarClocks::DrawRing()
{
}
void tslClockCog_Draw(const tslClockCog*)
{
}
