// The Chalazi: a small flying enemy that travels along a heading, usually homing on the player.
// The map places it, and many enemies and bosses throw it as a projectile-like enemy. One packed
// flag word picks how it enters the view, what starts it and which of eight movement programs
// it runs; its damage and defeat are its own.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"
#include "game/enemy/enemy2.h"

// Creation flags.
enum : int32_t {
    CHALAZI_ENTER_MASK = 0xF, // 0 in place, 1 above, 2 left, 3 right of the view, 4 active at once
    CHALAZI_ENTER_ACTIVE = 4,
    CHALAZI_ACTION_MASK = 0xF0,   // action type x 16
    CHALAZI_TRIGGER_MASK = 0xF00, // 0 at once, 0x100 by the player's position, 0x200 on screen
    CHALAZI_TRIGGER_PLAYER = 0x100,
    CHALAZI_TRIGGER_SCREEN = 0x200,
};

class CChalazi : public tslCEnemy2 {
public:
    enum State : int32_t { WAITING = 0, APPEAR_STARTED = 1, APPEARING = 2, ACTIVE = 3 };

    // At (x, y) with the creation flags and the heading in radians (0 along +x, pi/2 down).
    CChalazi(float a_x, float a_y, int32_t a_flags, float a_angle);

    // 53: the creation flags; others: the character's own (not the animated enemy's).
    float GetParam(int32_t a_id) override;
    // 55: repelled (the value truncated, then tested against 0); others: the character's own.
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    // The action type 0-7 (higher values move as type 0).
    int32_t ActionType() const { return (m_createFlags & CHALAZI_ACTION_MASK) >> 4; }

    float m_maxSpeed = 6.0f;
    float m_speed = 0.0f;
    float m_heading;
    int32_t m_frame = 0;   // frames stepped since the trigger
    int32_t m_createFlags; // the creation flags
    QTweenF m_turnRate{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_appear{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QVec2 m_approach;
    uint8_t m_repelled = 0;
    uint8_t m_screenExit = 1; // 0: leaving by the left, top or right does not remove it
    int32_t m_state = WAITING;

private:
    bool Triggered();
    // At the trigger: the entry's placement and heading, the too-close removal and the start.
    void Start();
    void Move();
    void MoveStraight();
    void MoveDart();
    void MoveFadeInDash();
    void MoveHoming(int32_t a_type);
    // The homing turn towards the point, the repelled byte honoured when asked; false (no turn)
    // when the point is the Chalazi's own position.
    bool Turn(const QVec2& a_target, bool a_repelledApplies);
    void EmitParticle();
    bool LeftTheView();
};

// CChalazi_Create (map_enemies.h) makes one for the map, the enemies and the bosses; the caller
// queues it.
