// Temporary: what the stage script host's work declares beyond the host of this branch, so the
// branch builds before that work is merged. Deleted at the merge; the code that includes it then
// takes the host's own header.
#pragma once

#include <cstdint>

#include "game/stage/stage_script.h"

#define TSL_PENDING_I37_SCRIPT 1

void tslStageScript_AbortThreads();
void tslStageScript_GetStat(int32_t* a_out);
// A host that starts nothing.
tslCStageScript* tslPending_CreateStageScript(int32_t a_sceneid);
