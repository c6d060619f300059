// The game over: the game-over scene of the stage sequence, and the game-over screen a stage
// shows over play when the player is down, the mana density runs out or the time is up.
#pragma once

#include <cstdint>

#include "engine/app/ref.h"
#include "game/core/scene.h"

// The game-over scene: the scene base and two words the factory sets to 0. Until the screen is
// built it draws nothing and stays current.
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

// The game-over screen over a stage (counted reference). Cause 0 the player is down, 1 the mana
// density ran out, 2 the time ran out. Until the screen is built it draws nothing and answers
// nothing: the player can neither continue nor quit.
class tslCGameover : public QRef {
public:
    explicit tslCGameover(int32_t a_cause) : m_cause(a_cause) {}
    // 1 continue, 2 quit to the title, otherwise 0.
    virtual int32_t Step() { return 0; }
    virtual void Draw() {}

    int32_t m_cause = 0;
};

// Makes the screen for a cause. Tests put their own maker here; null restores the default.
using tslGameoverCreator = tslCGameover* (*)(int32_t a_cause);
void tslGameover_SetCreator(tslGameoverCreator a_creator);
tslCGameover* tslGameover_Create(int32_t a_cause);
