// The windmill: an enemy of the Lua-configured family ("enemy_windmill.lua") that floats and, when
// its map object asks for it, now and then hops towards the player and bounces twice before
// floating again. It grows and fades in as it enters, and vanishes at once, unscored, when it
// enters too close to the player. It keeps its own copy of the enemy's frame.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/enemy/enemy.h"

class QAni;

class CWindmill : public tslCEnemy {
public:
    enum Phase : int32_t { kChooseWait = 0, kFloat = 1, kStartHop = 2, kHopping = 3 };

    // a_packed: the colour in the low four bits (0 "windmill_a.edg", 1 "windmill_b.edg"), the
    // action in the next four (1: it hops).
    CWindmill(float a_x, float a_y, int32_t a_packed);
    ~CWindmill() override;

    void Step() override;
    void Draw() override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    void StepActive() override;
    void SpawnDefeatEffects(const QVec2* a_velocity) override;

    int32_t m_phase = kChooseWait;
    QAni* m_edge = nullptr; // from the edge cache (counted reference)
    int32_t m_bouncesLeft = 0;
    int32_t m_timer = 0;
    int32_t m_packed = 0;
    int32_t m_deadEffect = 0; // 2: the boss death effect; nothing sets it
    QTweenI m_fade;           // the drawing alpha
    QTweenF m_growth;         // the drawing scale

private:
    void StepWindmillState();
    void StepEnter();
    void StepRecoilBoth();
    void StepHitBoth();
};

tslCChara* CWindmill_Create(float a_x, float a_y, int32_t a_packed);
