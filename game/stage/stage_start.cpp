#include "game/stage/stage_start.h"

tslStageStart* g_stageStart = nullptr;

bool tslStageStart_IsRunning()
{
    return g_stageStart && g_stageStart->running;
}
