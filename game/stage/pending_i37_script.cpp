// Temporary definition until the script host's branch is merged.
#include "game/stage/pending_i37_script.h"

void tslStageScript_OnFrameStep()
{
}
