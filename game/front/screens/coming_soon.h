// The coming-soon scene that follows a cleared stage (argument 0) or the end of the idle demo
// (argument 1). Until the screen is built it draws nothing and stays current.
#pragma once

#include <cstdint>

#include "game/core/scene.h"

class tslCComingSoon : public tslCScene {
public:
    explicit tslCComingSoon(int32_t a_arg) : m_arg(a_arg) {}
    tslCScene* Step() override { return this; }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}

    int32_t m_arg = 0;
};

tslCScene* tslComingSoon_Create(int32_t a_arg);
