// The two pieces of the bottom HUD panel: the boss life bar, which follows one character's life
// and is shown, grown and hidden by the stage script, and the mana density meter. Characters in
// form, but owned, stepped and drawn by the gauge, never queued.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"
#include "game/hud/gauge_bars.h"

class tslCBossLifeBar : public tslCChara {
public:
    // At (x, y) of size w x h, bound to the character id (0 none); out of view, not grown.
    tslCBossLifeBar(int32_t a_x, int32_t a_y, int32_t a_width, int32_t a_height, int32_t a_bound);
    void Step() override;
    void Draw() override;
    // Grows the body to full width linearly over the frames (at once below 1).
    void Glow(int32_t a_frames);

    QTweenF m_glow{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    int32_t m_bound = 0;
    float m_lifeRatio = 0.0f;
    int32_t m_width = 100;
    int32_t m_height = 12;
    QTweenI m_hide{100, 100, 100, 100, -1, 0, 0}; // 0 in view, 100 out of view
};

class tslCManaDensityMeter : public tslCChara {
public:
    tslCManaDensityMeter(int32_t a_x, int32_t a_y);
    void Step() override;
    void Draw() override;

    tslLowPulse m_pulse{0.0f, 0.5f};
    QTweenF m_value{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
};

// Moves a hide offset to the target over the frames on the sine ease-out, or at once below 1.
void tslGauge_MoveOffset(QTweenI* a_offset, int32_t a_target, int32_t a_frames);
