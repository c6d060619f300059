#include "game/player/formatter_cutin.h"

void tslFormatterCutin_Step()
{
}

void tslFormatterCutin_Delete()
{
}

void tslFormatterCutin_Draw()
{
}
