// The Balloon: a floating enemy that hangs in the air, now and then drops a Chalazi while it is
// in view, falls to the ground when the player comes within 120 pixels, shaking the camera and
// raising a ring of dust, rests a second and floats slowly back up to its height. Touching the
// player hurts the player and destroys it.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdgePlayer;

class CBalloon : public tslCChara {
public:
    static constexpr int32_t kActRun = 0x1008;
    static constexpr int32_t kActStand = 0x101001;

    // The attack interval is kept but plays no part in what the balloon does.
    CBalloon(float a_x, float a_y, int32_t a_attackInterval);
    ~CBalloon() override;
    CBalloon(const CBalloon&) = delete;
    CBalloon& operator=(const CBalloon&) = delete;

    void Step() override;
    void Draw() override;
    // ACT_RUN plays the falling frames once, ACT_STAND loops the hanging ones; both stop the
    // motion. Other codes are ignored.
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    // A small bounce.
    void OnLanding() override;

    QTweenF m_rise{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    int32_t m_state = 0; // 0, 1 stand, 2 hang, 3 fall start, 4 falling, 5 landed, 6 resting, 7 rising
    int32_t m_homeY;
    int32_t m_timer = 0;
    int32_t m_attackInterval;
    QEdgePlayer* m_ani = nullptr; // counted reference
};
