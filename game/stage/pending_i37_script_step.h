// Temporary: the stage script host's per-frame call as the script host's branch declares it
// (game/stage/stage_script.h). Deleted when that branch is merged.
#pragma once

void tslStageScript_OnFrameStep();
