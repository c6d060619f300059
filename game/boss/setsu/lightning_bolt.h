// The lightning cloud of Setsu's dash: created high above her, it flashes, throws bolts straight
// down to the terrain during its first ten frames and removes itself on its 21st step. Only its
// bolts hurt.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/lightning_chara.h"

class CLightning : public tslCLightningChara {
public:
    // Armed at once; the caller queues it.
    CLightning(float a_x, float a_y);

    void Step() override;
    void Draw() override;
    // An attack box on every live bolt's ground point, 32 x 80.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;

    float m_angle = 0.0f; // radians
    QTweenF m_glow;       // scale of the flash
};
