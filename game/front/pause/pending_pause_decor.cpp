// Until the decorations are built the backdrop is never made and the figure draws nothing.
#include "game/front/pause/pause_decor.h"

tslPauseBackdrop* tslPauseBackdrop_Create()
{
    return nullptr;
}

void tslPauseBackdrop_Release(tslPauseBackdrop*)
{
}

void tslPauseBackdrop_Step(tslPauseBackdrop*)
{
}

void tslPauseBackdrop_StartClose(tslPauseBackdrop*)
{
}

void tslPauseBackdrop_DrawOverlay(tslPauseBackdrop*)
{
}

void tslPauseBackdrop_DrawBelt(tslPauseBackdrop*)
{
}

CPauseAmavi::CPauseAmavi() = default;

CPauseAmavi::~CPauseAmavi() = default;

void CPauseAmavi::Step()
{
}

void CPauseAmavi::Draw(int32_t)
{
}

void CPauseAmavi::ReleasePuffs()
{
}
