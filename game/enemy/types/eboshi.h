// The Eboshi: a ground enemy with a hat that is drawn and hit on its own. It waits until it comes
// into view, faces the player, settles onto the ground, then pauses, inches forward 100 px (the
// body first, the hat after a pause) or throws two Chalazis. A zone in front of it sends the
// player's shots back; only attacks coming down on it from above hurt the body, and the hat can
// be shot off. The broken hat falls away as a short-lived effect.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdge;

class CEboshi : public tslCChara {
public:
    explicit CEboshi(int32_t a_kind);
    ~CEboshi() override;

    void Step() override;
    void Draw() override;
    int32_t GetAction() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    // Whether an attacker is turned away rather than let through: all but those it remembers
    // and those coming down within 45 degrees of straight down.
    bool Deflects(const tslCChara* a_attacker) const;

    int32_t m_action = 0x101001;
    QEdge* m_edge = nullptr;
    int32_t m_frame = 0;
    int32_t m_timer = 0;
    QTweenF m_drop{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenI m_flash{0, 0, 0, 0, -1, 0, 0};
    int32_t m_state = 0;
    float m_hatX = 0.0f;
    float m_hatTargetX = 0.0f;
    float m_moveTargetX = 0.0f;
    float m_flashAngle = 0.0f; // radians
    int32_t m_throwCooldown = 0;
    int32_t m_backOff = 0; // 0 idle, 1 start, 2 moving
    int32_t m_hatLife = 1;
    int32_t m_resourceId = 67;
    uint8_t m_walking = 0;
    int32_t m_eboKind = 0; // bits 0-3 colour, bits 4-7 type (1: no hat)
    int32_t m_lastDeflected = 0;
    int32_t m_deflectMemory = 0;

private:
    void StepBackOff();
    void StepState();
    void DeflectShots();
    void Deflect(const QVec2& a_velocity, int32_t a_attackerId);
    void TurnAround();
    void WalkingDust();
    void BreakHat(const tslHitRecord* a_hit);
};

// The hat knocked off an Eboshi: it drifts and falls for 20 frames while it fades, leaving a
// death burst on its first and eleventh frame.
class CEboshiDestroyedHat : public tslCChara {
public:
    CEboshiDestroyedHat(float a_x, float a_y, int32_t a_resourceId);

    void Step() override;
    void Draw() override;

    QTweenI m_fade{0, 0, 0, 0, -1, 0, 0};
    int32_t m_resourceId = 67;
    int32_t m_lifeCounter = 20;
};
