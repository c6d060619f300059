// The cut-in's background: a picture scrolled sideways across the whole screen that fades in,
// stays and fades out, then kills itself. Its timing comes from "cutin.lua".
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QAni;

// The scene's cut-in background animation ("effect12.edg" as a page animation), held from the
// scene's start to its end by the effect resources; null while none is loaded.
extern QAni* g_cutinBgAni;

class tslCCutinBG : public tslCChara {
public:
    tslCCutinBG();

    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_framesLeft = 0;
    int32_t m_phaseFrames = 0;
    int32_t m_alpha = 0;
    int32_t m_scroll = 0; // 0..639
    int32_t m_state = 0;  // 0 start, 1 fade-in, 2 wait, 3 fade-out
};
