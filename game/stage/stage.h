// The in-game scene, and the stage-wide objects that the stage's start creates and its end
// releases.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/random.h"
#include "game/core/scene.h"

class tslCChara;
class tslCNoise;
class tslCFadeScreen;
class tslCGameover;
class QReplayPlayer;
class QTex;
struct tslStageSequence;

// The stage's play generator: every random choice that changes play draws from it (its draw
// counter counts them). Null while no stage runs.
extern QRandom* g_stageRand;
// A play draw in [0, a_n) from g_stageRand; 0 while no stage runs.
int32_t tslStageRand_Int(int32_t a_n);

// The computer-controlled partner; null until the stage script creates one. The character
// manager owns it.
extern tslCChara* g_partner;

// The scene that sequence state 25 hands over (the coming-soon scene, or the one "l_end" made);
// null when none.
extern tslCScene* g_nextScene;

// The demo settings of a stage made for the title's idle demo, from the stage's construction
// until its end; null in play (and while no stage exists).
struct tslDemoSettings;
extern tslDemoSettings* g_demo;

// The mask texture of the draw modes ("test_mask.tex"), read by the stage's start; null while no
// stage runs.
extern QTex* g_stageMaskTex;

// The stage sequence the stage plays from: the application's, or the one a test set (null
// restores the application's).
tslStageSequence* tslStage_GetSequence();
void tslStage_SetSequence(tslStageSequence* a_sequence);

// The scene of a stage-sequence scene id (0..19). It wants loading, so the application starts it
// behind the loading scene.
class tslCStage : public tslCScene {
public:
    // a_demo bit 0: the title's idle demo, which plays the scene its settings name. A negative
    // scene id plays scene 0.
    tslCStage(int32_t a_sceneid, int32_t a_demo);
    ~tslCStage() override;
    // One frame of play (the tick and its skip loop).
    tslCScene* Step() override;
    void Draw() override;
    // Loads the stage and makes the stage-wide objects, writing the load progress as it goes; runs
    // on the loading worker. A second start before the end does nothing.
    void Start() override;
    // Releases everything the start made; every stage-wide object is null again. A stage that
    // never started only has the character manager emptied.
    void End() override;
    // Releases what a display change does not keep (the draw modes' screen copy, the pause
    // screen's and the stage-start screen's textures).
    void OnDisplayChange() override;
    // True when game flags 31 and 32 are 0 and the state is 21..24 (nothing calls it).
    bool Query() override;

    int32_t m_state = 0;                // the sequence state, 0..32
    tslCNoise* m_noise = nullptr;       // the noise overlay (counted reference)
    QReplayPlayer* m_replay = nullptr;  // the demo's replay (counted reference); null in play
    tslCFadeScreen* m_fade = nullptr;   // the full-screen fade, owned, never in the manager
    bool m_opened = false;              // Start has run and End has not
    int32_t m_frameCount = 0;           // frames stepped; -1 after Start
    int32_t m_tickCount = 0;            // ticks run; -1 after Start
    int32_t m_sceneId = 0;              // the sequence scene id played (never negative)
    int32_t m_waitCount = 0;            // frames counted by states 10, 27 and 28
    int32_t m_nextBackBlockTick = 0;    // world ticks of the block rain's next spawns
    int32_t m_nextFrontBlockTick = 0;
    float m_furthestX = 0.0f;           // the furthest player x reached in the map's direction
    QTweenI m_screenTween{0, 0, 0, 0, -1, 0, 0}; // the demo sign's brightness 0..255
    tslCGameover* m_gameover = nullptr; // the game-over screen while one runs (counted reference)
    int32_t m_worldTick = 0;            // ticks in which the world ran; -1 after Start
    int32_t m_demo = 0;                 // the constructor's flags
};
