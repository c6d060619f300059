#include "game/stage/stage_start.h"

tslStageStart* g_stageStart = nullptr;

bool tslStageStart_IsRunning()
{
    return g_stageStart && g_stageStart->running;
}

void tslStageStart_Create(int32_t a_sceneid)
{
    tslStageStart_Destroy();
    g_stageStart = new tslStageStart;
    g_stageStart->sceneId = a_sceneid;
    tslStageStart_Step();
}

bool tslStageStart_Step()
{
    return tslStageStart_IsRunning();
}

void tslStageStart_Destroy()
{
    delete g_stageStart;
    g_stageStart = nullptr;
}

void tslStageStart_ReleaseTextures()
{
}

void tslStageStart_Draw()
{
}
