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

// The argument the demo script is called with: 0 when the program starts, 1 more after every
// demo load, so that the script can choose another demo each time.
extern int32_t g_demoCounter;

// Fills the settings from the "demo" function of "demo.lua", called with the demo counter and
// answering the replay's name, the scene id (1 to 89 play as 0), the fast-forward and the end
// in seconds (60 frames each, truncated). No script, a script that fails or a call that fails
// gives "demo_1.rep", scene 0, no fast-forward and the end at frame 1800. Counts the load.
void tslStage_LoadDemo(tslDemoSettings* a_settings);

// Runs whole ticks, with sound effects not queued, until the stage's world tick reaches a_frames
// or a tick hands over another scene; the last tick's result.
tslCScene* tslStage_FastForward(tslCStage* a_stage, int32_t a_frames);

// The pulsing demo sign, drawn last over the whole frame while demo settings or a replay exist:
// the "DEMO" strip of the HUD sheet (shared animation 26, page 4, layer 2), screen-blended in
// the grey below.
void tslStage_DrawDemoSign(tslCStage* a_stage);
// The sign's grey: 0 at frame 0, 120, 240 ..., 255 at frame 60, 180 ..., scaled by the screen
// tween's value (0..255), which falls to 0 as the demo ends.
int32_t tslStage_DemoSignGrey(int32_t a_frameCount, int32_t a_screenTween);
