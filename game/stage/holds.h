// The stage's hold flags: ten stage-wide switches that stop parts of the game while an event,
// a cut-in, the pause screen or a conversation runs. All false after a stage starts and after
// every map change (tslStageHolds_Reset); all false while no stage runs.
#pragma once

struct tslStageHolds {
    bool keyLock = false;        // the stage script locked the player's keys
    bool eventHold = false;      // a sequence event holds the player
    bool cutinHold = false;      // a cut-in holds the player
    bool paused = false;         // the pause screen is open
    bool gameOver = false;       // play has ended or is not yet running; stops the HUD countdown
    bool timerStopped = false;   // the stage script stopped the HUD countdown
    bool cutinRunning = false;   // a cut-in plays
    bool messageOpen = false;    // a conversation window is open
    bool worldHold = false;      // the world is frozen by the sequence, game over or stage clear
    bool cutinWorldHold = false; // the world is frozen by the formatter cut-in
};

extern tslStageHolds g_holds;

void tslStageHolds_Reset();
