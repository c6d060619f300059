// The stage-start presentation (the stage's opening card and its script) as the rest of the game
// sees it: one global object that exists while the presentation runs, with a flag that its
// script's end clears. Until the presentation is built nothing creates it, so it never runs.
#pragma once

struct tslStageStart {
    bool running = false;
};

// Null while no presentation exists.
extern tslStageStart* g_stageStart;

// Whether a presentation exists and its script still runs.
bool tslStageStart_IsRunning();
