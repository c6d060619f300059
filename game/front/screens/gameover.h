// The game over: the screen a stage shows over play when the player is down, the mana density
// runs out or the time is up, and the game-over scene of the stage sequence, which shows the same
// screen with only the way back to the title.
//
// The screen fades the music out, raises a screen noise, closes two black belts in from the top
// and bottom, tells the reason in the stage's conversation window (mana density or time), removes
// the enemies and fades in a glowing heading, the menu rows, the blinking cursor and the logo.
// Its timing and layout come from "gameover.lua".
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/ref.h"
#include "game/core/scene.h"

class QLua;
class QTexRenderTarget;
class tslCNoise;

// What the screen's step answers.
enum : int32_t {
    TSL_GAMEOVER_RUNNING = 0,
    TSL_GAMEOVER_CONTINUE = 1, // play the map again from its entry
    TSL_GAMEOVER_TITLE = 2,    // back to the title
};

// The causes: 0 the player is down, 1 the mana density ran out, 2 the time ran out, 3 the
// sequence's game-over scene (title only).
class tslCGameover : public QRef {
public:
    explicit tslCGameover(int32_t a_cause);
    ~tslCGameover() override;
    tslCGameover(const tslCGameover&) = delete;
    tslCGameover& operator=(const tslCGameover&) = delete;

    // One frame; a TSL_GAMEOVER_ answer. The caller does not step it again after a result.
    virtual int32_t Step();
    // The whole screen over what was drawn before it.
    virtual void Draw();

    // The seven tweens, in the order they are stepped.
    enum Tween { kBeltTop, kBeltBottom, kHeading, kRow0, kRow1, kCursor, kLogo, kTweens };

    int32_t m_state = 0; // 0..11
    int32_t m_timer = 0;
    QLua* m_params = nullptr;
    QTweenI m_tweens[kTweens]{};
    tslCNoise* m_noise = nullptr;
    int32_t m_frame = 0;
    int32_t m_cursor = 0;
    int32_t m_cause = 0;
    QTexRenderTarget* m_target = nullptr;
    bool m_headingReported = false; // the heading's missing target has been reported

protected:
    // A screen that loads and makes nothing, for stand-ins that answer their own Step and Draw.
    struct Bare {};
    tslCGameover(int32_t a_cause, Bare);

private:
    int32_t Param(const char* a_key);
    // Counts the timer down: true once it has run out.
    bool Waited();
    int32_t StepState();
    void StartTold();
    void RemoveEnemies();
    void ReadMenu();
    void DrawHeading();
    void DrawMenu();

    bool m_bare = false;
};

// The sequence's game-over scene (id 201): the screen with cause 3 on a black screen.
class tslCGameoverScene : public tslCScene {
public:
    ~tslCGameoverScene() override;
    tslCScene* Step() override;
    void Draw() override;
    void Start() override;
    void End() override;
    void OnDisplayChange() override {}

    int32_t m_frame = 0;
    tslCGameover* m_gameover = nullptr;
};

// Makes the screen for a cause. Tests put their own maker here; null restores the default.
using tslGameoverCreator = tslCGameover* (*)(int32_t a_cause);
void tslGameover_SetCreator(tslGameoverCreator a_creator);
tslCGameover* tslGameover_Create(int32_t a_cause);
