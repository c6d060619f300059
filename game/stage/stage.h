// The in-game scene, and the stage-wide objects that the stage's start creates and its end
// releases.
#pragma once

#include <cstdint>

#include "engine/app/random.h"
#include "game/core/scene.h"

// The stage's play generator: every random choice that changes play draws from it. Null while
// no stage runs.
extern QRandom* g_stageRand;

// The scene of a stage-sequence scene id (0..19). It wants loading, so the application starts it
// behind the loading scene. Until the stage is built it draws nothing and stays current.
class tslCStage : public tslCScene {
public:
    // a_demo bit 0: the title's idle demo.
    tslCStage(int32_t a_sceneid, int32_t a_demo);
    tslCScene* Step() override;
    void Draw() override;
    void Start() override;
    void End() override;
    void OnDisplayChange() override;

    int32_t m_sceneid;
    int32_t m_demo;
};
