// The covered core: a floating armoured core that fades in, hovers with a small wobble and, once
// the player has moved 200 pixels away, runs a cycle: drift, approach the player, open with
// screen noise, fire a burst and a rotating spray of shots, close and back away. Tough (life 120),
// hard on contact (damage 20) and worth 1000 points.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/anim/tween.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"

class QEdgePlayer;

class CCoveredCore : public tslCChara {
public:
    CCoveredCore(float a_x, float a_y, int32_t a_xdir);
    ~CCoveredCore() override;
    CCoveredCore(const CCoveredCore&) = delete;
    CCoveredCore& operator=(const CCoveredCore&) = delete;

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;

    // One step of the attack cycle (state 3, while no knockback runs).
    void Think();

    int32_t m_ai = 0;
    QEdgePlayer* m_ani = nullptr; // counted reference
    std::unique_ptr<tslDamageBlink> m_damageBlink;
    int32_t m_timer = 0;
    int32_t m_wobble = 0;
    float m_wobbleX = 0.0f;
    float m_wobbleY = 0.0f;
    QTweenF m_shakeX{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_shakeY{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenI m_fade{0, 0, 0, 0, -1, 0, 0};
    int32_t m_state = 0; // 0 appear check, 1 fade-in, 2 waiting for the player to move off, 3 active

private:
    void Damp();
    bool OnScreen() const;
    void Shoot(float a_offset);
    void StepShake();
};
