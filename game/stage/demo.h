// The title's idle demo as the stage sees it: the settings a demo stage is made with, the flag
// that says the demo has ended, and the fast-forward of its first frame. Until the demo script
// is read the settings are always the defaults.
#pragma once

#include <cstdint>
#include <string>

class tslCScene;
class tslCStage;

struct tslDemoSettings {
    std::string replayName;  // the replay file played
    int32_t sceneId = 0;     // the sequence scene the demo plays
    int32_t fastForward = 0; // world ticks run at once in the first frame
    int32_t endFrame = -1;   // the frame count at which the demo ends
};

// Set once a demo has ended (sequence state 31); from then on the stage plays as if no demo ran.
// Cleared by every stage start.
extern bool g_demoEnded;

// Fills the settings: "demo_1.rep", scene 0, no fast-forward, end at frame 1800.
void tslStage_LoadDemo(tslDemoSettings* a_settings);

// Runs whole ticks, with sound effects not queued, until the stage's world tick reaches a_frames
// or a tick hands over another scene; the last tick's result.
tslCScene* tslStage_FastForward(tslCStage* a_stage, int32_t a_frames);

// The pulsing demo sign, drawn last over the whole frame while demo settings or a replay exist.
void tslStage_DrawDemoSign(tslCStage* a_stage);
