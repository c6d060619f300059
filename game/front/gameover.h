// The game-over scene: the scene base and two words the factory sets to 0. Until the screen is
// built it draws nothing and stays current.
#pragma once

#include <cstdint>

#include "game/core/scene.h"

class tslCGameoverScene : public tslCScene {
public:
    tslCScene* Step() override { return this; }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}

    int32_t m_word0 = 0;
    int32_t m_word1 = 0;
};
