// Temporary: what the stage's tick work declares (the pause screen's clean-up, the partner
// follow controller's reset and the run of ticks), so this branch builds before that work is
// merged. Deleted at the merge; the code that includes it then takes the real headers.
#pragma once

#define TSL_PENDING_I37_TICK 1

class tslCScene;
class tslCStage;

void tslPause_Cleanup();
void tslPause_OnDisplayChange();
void tslPartnerFollow_Reset();
tslCScene* tslStage_RunTicks(tslCStage* a_stage);
