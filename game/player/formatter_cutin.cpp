#include "game/player/formatter_cutin.h"

void tslFormatterCutin_Prepare()
{
}

void tslFormatterCutin_Start()
{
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
