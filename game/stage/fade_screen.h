// The stage's full-screen fade: one character per stage scene that covers the screen with a
// colour at an alpha. The stage owns it, steps and draws it itself; it never joins the character
// manager. It draws nothing while its alpha is 4 or less. Beside it, the two black alphas that the
// black screen draws, and the fill both screens use.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class tslCFadeScreen : public tslCChara {
public:
    tslCFadeScreen();
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;
    // Clear (alpha 0) at once.
    void Reset();
    // Covers the screen with a_color (ARGB) moving to alpha a_alpha over a_frames frames (at once
    // for fewer than 1).
    void Start(uint32_t a_color, int32_t a_alpha, int32_t a_frames);

    uint32_t m_color = 0xFF000000;
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
};

// The black screen's alpha as the stage script sets it; 0 after a stage start and a map reset.
extern int32_t g_scriptBlackAlpha;
// The black screen's second alpha (the stage command and the bosses set it); 0 at the same times.
extern int32_t g_secondBlackAlpha;
// The larger of the two black alphas.
int32_t tslStage_BlackAlpha();

// Fills the whole 640 x 480 screen with an RGB colour at an alpha, with normal alpha blending.
void tslStage_FillScreen(uint32_t a_rgb, int32_t a_alpha);
