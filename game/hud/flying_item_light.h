// The light that carries a taken power-up item to the HUD: it flies in screen space from the item
// to the weapon badge along a straight path, swung sideways on its way, leaving a trail of
// glittering powder; on arrival it hands the item's grant record to the player (which starts the
// download), spawns the gauge ring there and fades out. Both are effect-like characters of the
// HUD's draw layer that the caller queues.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"
#include "game/hud/items/item_grant.h"

class tslCFlyingItemLight : public tslCChara {
public:
    enum : int32_t { kFlying = 0, kFading = 1 };

    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_alpha = 255;
    float m_powderScale = 0.0f;
    float m_lightScale = 0.0f;
    float m_angle = 0.0f; // radians
    int32_t m_framesLeft = 0;
    int32_t m_total = 0;
    QTweenF m_pathX;
    QTweenF m_pathY;
    tslItemGrantInfo m_grant;
    int32_t m_state = kFlying;

private:
    void DropPowder();
    void Arrive();
};

// A light for an item at the world position (x, y) carrying the grant record. Its flight comes
// from the gauge layout's ItemLight_* values (a negative flight or fade time counts as 0), its
// two scales from "flying_item_light_powder_scale" and "flying_item_light_scale" of gauge.lua.
// The caller queues it and slides the HUD's weapon panel in.
tslCFlyingItemLight* tslFlyingItemLight_Create(float a_x, float a_y, const tslItemGrantInfo* a_grant);

// A grain of the light's trail: it drifts with its velocity, falls at 0.1 a frame, blinks now and
// then and fades out over its life.
class tslCPowder : public tslCChara {
public:
    tslCPowder(float a_x, float a_y, float a_vx, float a_vy, float a_scale, int32_t a_life);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    int32_t m_blink = 0;
    float m_scale = 0.0f;
};
