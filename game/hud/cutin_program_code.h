// Scrolling program code: a column of code from shared animation 10 repeated every 555 pixels
// down the screen and scrolled vertically, drawn additively. Kinds 0 (front) and 1 (back) are
// the cut-in's two layers and fade in, stay and fade out by themselves; kinds 2 and 3 are the
// loading screen's pair, whose owner sets their alpha.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class tslCCutinProgramCode : public tslCChara {
public:
    tslCCutinProgramCode(int32_t a_kind, float a_speed);

    void Init(float a_speed, int32_t a_kind);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0}; // 0..255
    int32_t m_span = 555;
    int32_t m_framesLeft = 0;
    int32_t m_phaseFrames = 0;
    int32_t m_state = 0;
    float m_offset = -555.0f; // within [-span, 0]
    float m_speed = 0.0f;     // pixels per frame
    int32_t m_page = 0;       // the page of shared animation 10: 0 for kinds 0 and 2, 1 for 1 and 3
    int32_t m_kind = 0;
};

// The cut-in's front (kind 0) and back (kind 1) layers at their "cutin.lua" speeds.
tslCCutinProgramCode* tslCutinProgramCode_CreateFront();
tslCCutinProgramCode* tslCutinProgramCode_CreateBack();
