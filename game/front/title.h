// The title scene. Until the title screen is built it draws nothing and stays current; its start
// and end keep the snapshot logo off while it runs.
#pragma once

#include "game/core/scene.h"

class tslCTitle : public tslCScene {
public:
    tslCTitle() = default;
    tslCScene* Step() override;
    void Draw() override {}
    void Start() override;
    void End() override;
    void OnDisplayChange() override {}
};
