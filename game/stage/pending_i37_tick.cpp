// Temporary definitions until the stage's tick work is merged (see pending_i37_tick.h).
#include "game/stage/pending_i37_tick.h"

#include "game/stage/stage.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"

void tslPause_Cleanup()
{
}

void tslPause_OnDisplayChange()
{
}

void tslPartnerFollow_Reset()
{
}

tslCScene* tslStage_RunTicks(tslCStage* a_stage)
{
    ++a_stage->m_tickCount;
    tslCScene* next = a_stage;
    int32_t state = -1;
    // Repeats the sequence while it returns this stage and has just changed m_state, so a chain of
    // state changes settles within one tick; a pass that leaves the state alone or returns another
    // scene ends the loop.
    while (next == a_stage && state != a_stage->m_state) {
        state = a_stage->m_state;
        next = tslStage_Sequence(a_stage);
    }
    tslStage_Tick(nullptr);
    return next;
}

tslCScene* tslCStage::Step()
{
    ++m_frameCount;
    return tslStage_RunTicks(this);
}
