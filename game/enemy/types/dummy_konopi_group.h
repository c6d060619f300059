// A harmless background swarm of Konopi: two bands of a tiled animation scrolling at two fixed
// heights, fading in when the stage script creates it and fading out when told ACT_DEAD. Its
// facing gives the scroll direction.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdgePlayer;

class CDummyKonopiGroup : public tslCChara {
public:
    CDummyKonopiGroup();
    ~CDummyKonopiGroup() override;

    // ACT_DEAD (0x80837) starts the fade-out from the alpha reached; other codes do nothing.
    void SetAction(int32_t a_action) override;
    void Step() override;
    void Draw() override;

    // 0 fade in, 1 fading in, 2 shown, 3 fade out, 4 fading out, 5 gone.
    int32_t m_state = 0;
    float m_u = 0.0f; // the two bands' scroll offsets
    float m_v = 0.0f;
    QEdgePlayer* m_ani = nullptr;
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};

private:
    void DrawBand(float a_offset, float a_y);
};
