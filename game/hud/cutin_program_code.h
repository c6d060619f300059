// The scrolling program-code decoration of cut-ins and the loading screen: a character with an
// alpha that its owner fades in and out. Until the cut-in screens are built it keeps its kind,
// parameter and alpha, steps the alpha and draws nothing.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class tslCCutinProgramCode : public tslCChara {
public:
    // a_kind: the text's layout (the loading screen uses 2 and 3); a_param: its scroll speed.
    tslCCutinProgramCode(int32_t a_kind, float a_param);
    ~tslCCutinProgramCode() override;

    void Step() override;
    void Draw() override;

    int32_t m_kind;
    float m_param;
    QTweenI m_alpha; // 0..255, starts at 0
};
