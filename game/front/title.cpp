/*
 * Keeps the scene current and holds a snapshot flag while it runs.
 */
#include "game/front/title.h"

#include "game/core/snapshot.h"

tslCScene* tslCTitle::Step()
{
    return this;
}

void tslCTitle::Start()
{
    tslSnapshot_NoLogo = true;
}

void tslCTitle::End()
{
    tslSnapshot_NoLogo = false;
}
