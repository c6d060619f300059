// Temporary definitions until the stage scene's branch is merged: the sequence plays (state 24
// runs the frame step), nothing else.
#include "game/stage/pending_i37_scene.h"

#include "game/stage/stage.h"
#include "game/stage/stage_step.h"

bool g_demoEnded = false;
tslMapChangeRequest g_mapChange;

tslCScene* tslStage_Sequence(tslCStage* a_stage)
{
    if (a_stage->m_state == 24)
        return tslStage_OnFrameStep(a_stage);
    return a_stage;
}

void tslStage_StartGameOver(tslCStage* a_stage, int32_t a_cause)
{
    a_stage->m_state = 26;
}

tslCScene* tslStage_FastForward(tslCStage* a_stage, int32_t a_frames)
{
    tslCScene* next = a_stage;
    while (a_stage->m_worldTick < a_frames && next == a_stage)
        next = tslStage_RunTicks(a_stage);
    return next;
}
