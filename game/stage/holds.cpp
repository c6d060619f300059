/*
 * Reset assigns a fresh struct, so each flag returns to its declared default.
 */
#include "game/stage/holds.h"

tslStageHolds g_holds;

void tslStageHolds_Reset()
{
    g_holds = tslStageHolds{};
}
