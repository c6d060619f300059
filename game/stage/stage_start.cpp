#include "game/stage/stage_start.h"

#include "game/player/player.h"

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
    g_stageStart->running = true;
    tslStageStart_Step();
}

// With no presentation to show, the controller is at its end from the first step: it waits for
// the player to end its action (the opening action ends in standing) and then stops running, so
// play begins with a player that obeys its pad.
bool tslStageStart_Step()
{
    if (!g_stageStart)
        return false;
    if (g_stageStart->running && !(g_player && g_player->EndAction()))
        g_stageStart->running = false;
    return g_stageStart->running;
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
