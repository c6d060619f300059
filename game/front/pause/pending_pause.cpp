/*
 * A pause screen that does nothing and is never shown; an installed hook answers its steps.
 */
#include "game/front/pause/pause.h"

int32_t (*tslPause_StepHook)() = nullptr;

int32_t tslPause_Step()
{
    return tslPause_StepHook ? tslPause_StepHook() : TSL_PAUSE_NONE;
}

void tslPause_Cleanup()
{
}

void tslPause_OnDisplayChange()
{
}

bool tslPause_IsShown()
{
    return false;
}

void tslPause_Draw()
{
}
