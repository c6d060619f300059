#include "game/player/formatter_cutin.h"

void (*tslFormatterCutin_PrepareHook)() = nullptr;
void (*tslFormatterCutin_StartHook)() = nullptr;

void tslFormatterCutin_Prepare()
{
    if (tslFormatterCutin_PrepareHook)
        tslFormatterCutin_PrepareHook();
}

void tslFormatterCutin_Start()
{
    if (tslFormatterCutin_StartHook)
        tslFormatterCutin_StartHook();
}

bool tslFormatterCutin_IsRunning()
{
    return false;
}

void tslFormatterCutin_Step()
{
}

void tslFormatterCutin_Delete()
{
}

void tslFormatterCutin_Draw()
{
}
