// The Batalapos: a small ground enemy that hops. It waits until it comes near the view, then
// stands for a short random time and hops forward the way it faces, again and again; a threat
// while it stands makes it jump forward at once. It turns at walls, recoils after hitting the
// player and is removed once it stands beyond the view edge it faces when its wait runs out.
#pragma once

#include <cstdint>

#include "game/enemy/enemy2.h"

class QEdge;

class CBatalapos : public tslCEnemy2 {
public:
    enum State : int32_t { kWaitNearView = 0, kWaitNearView2 = 1, kChooseWait = 2, kStanding = 3 };

    // a_flags & 0xF: 1 the variant "batalapos_a.edg" with 30 life, any other value
    // "batalapos_b.edg" with 1 life.
    explicit CBatalapos(int32_t a_flags);
    ~CBatalapos() override;

    void SetAction(int32_t a_action) override;
    void Step() override;
    void Draw() override;
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;

    QEdge* m_edge = nullptr; // the shared picture (one reference held)
    int32_t m_wait = 0;
    int32_t m_state = kWaitNearView;

private:
    void Pass();
    void Fall();
    void LandingTest();
};

// Places a new Batalapos at (x, y); the caller queues it.
tslCChara* CBatalapos_Create(float a_x, float a_y, int32_t a_flags);
