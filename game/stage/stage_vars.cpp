/*
 * Defines the one stage-wide map and empties it on request.
 */
#include "game/stage/stage_vars.h"

std::map<int32_t, int32_t> g_stageVars;

void tslStageVars_Clear()
{
    g_stageVars.clear();
}
