// The cut-in's light ball: after a delay it plays its sound, grows from the minimum to the
// maximum radius while its opacity rises, stays, fades back to the minimum opacity and kills
// itself. Drawn additively as a textured disc around its position. Timing and ranges come from
// "cutin.lua".
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class tslCCutinBallEffect : public tslCChara {
public:
    tslCCutinBallEffect(float a_x, float a_y);

    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_state = 0; // 0 start, 1 delay, 2 growth, 3 stay, 4 fade-out, 5 end, -1 over
    int32_t m_framesLeft = 0;
    int32_t m_phaseFrames = 0;
    int32_t m_alpha = 0;
    float m_radius = 0.0f;
};
