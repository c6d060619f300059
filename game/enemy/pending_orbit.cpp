// Stand-ins for the orbit satellites until their set exists: no enemy holds a set yet, so there
// is nothing to step, draw or free.
#include "game/enemy/enemy.h"

void tslOrbitSet_Delete(tslOrbitSet*)
{
}

void tslOrbitSet_Step(tslOrbitSet*, tslCEnemy*)
{
}

void tslOrbitSet_DrawBehind(tslOrbitSet*, int32_t, int32_t, int32_t)
{
}

void tslOrbitSet_DrawInFront(tslOrbitSet*, int32_t, int32_t, int32_t)
{
}
