// Temporary definition until the script host's branch is merged.
#include "game/stage/pending_i37_script_step.h"

void tslStageScript_OnFrameStep()
{
}
