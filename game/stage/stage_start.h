// The stage-start presentation as the rest of the game sees it: a global object that exists
// while the presentation runs, with a running flag cleared when its script ends. Null while no
// presentation runs.
#pragma once

struct tslStageStart {
    bool running = false;
};

extern tslStageStart* g_stageStart;

// Whether the stage-start screen is still running.
bool tslStageStart_IsRunning();
