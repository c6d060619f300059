#include "game/stage/stage_fade.h"

float g_stageViewAngle = 0.0f;

void tslStage_StartFadeOut()
{
}

void tslStage_StartFadeIn()
{
}

bool tslStage_IsFading()
{
    return false;
}

void tslStage_EndFade()
{
}

int32_t tslStage_CurrentFadeMode()
{
    return 0;
}

void tslStage_ClearTransition()
{
}

void tslStage_ResetScreenFade()
{
}

void tslStage_StepDrawEffects()
{
}

void tslStage_ReleaseScreenCopy()
{
}
