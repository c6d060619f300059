// The in-game scene for a stage-sequence scene id (0..19). It wants loading, so the application
// starts it behind the loading scene. Until the stage is built it draws nothing and stays
// current.
#pragma once

#include <cstdint>

#include "game/core/scene.h"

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
