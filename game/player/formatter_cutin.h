// The formatter cut-in as the stage sees it: one global animation that exists while the
// formatter gun's screen-clearing attack plays. Until the cut-in is built nothing creates it.
#pragma once

// The formatter gun's start of charging: readies the stage and the player for the cut-in.
void tslFormatterCutin_Prepare();
// The formatter gun's full charge: starts the cut-in.
void tslFormatterCutin_Start();
// Whether a cut-in runs.
bool tslFormatterCutin_IsRunning();
// One frame of the running cut-in (nothing while none runs).
void tslFormatterCutin_Step();
// Deletes a running cut-in (a stage start or a map change).
void tslFormatterCutin_Delete();
// Draws the running cut-in (nothing while none runs).
void tslFormatterCutin_Draw();

// Tests: while set, tslFormatterCutin_Prepare and tslFormatterCutin_Start call these instead of
// readying and starting the cut-in.
extern void (*tslFormatterCutin_PrepareHook)();
extern void (*tslFormatterCutin_StartHook)();
