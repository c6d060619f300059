// The formatter cut-in as the stage sees it: one global animation that exists while the
// formatter gun's screen-clearing attack plays. Until the cut-in is built nothing creates it.
#pragma once

// One frame of the running cut-in (nothing while none runs).
void tslFormatterCutin_Step();
// Deletes a running cut-in (a stage start or a map change).
void tslFormatterCutin_Delete();
// Draws the running cut-in (nothing while none runs).
void tslFormatterCutin_Draw();
