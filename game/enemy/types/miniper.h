// The Miniper: a hovering enemy that keeps a fixed height over the ground below it and cruises
// the way it faces. It turns about when stuck, slows down and raises dust when the ground under
// it changes height, recoils after touching the player and, in its shooting kind, stops every 180
// frames to flash and fire at the player. It shows up at once, fades in, or waits
// half-transparent until the player comes near.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/enemy/enemy2.h"

class QEdge;

// Creation flags.
enum : int32_t {
    MINIPER_ACTION_MASK = 0xF, // 0 low and fast, 1 high and fastest, 2 high, slow and shooting
    MINIPER_ACTION_SHOOTS = 0x2,
    MINIPER_ENTER_MASK = 0xF0, // 0x00 fade in, 0x10 left, 0x20 right, 0x30 wait, 0x40 at once
    MINIPER_ENTER_LEFT = 0x10,
    MINIPER_ENTER_RIGHT = 0x20,
    MINIPER_ENTER_WAIT = 0x30,
    MINIPER_ENTER_NOW = 0x40,
    MINIPER_TRIGGER_MASK = 0xF00, // 0 at once, 0x100 by the player's position, 0x200 on screen
    MINIPER_TRIGGER_PLAYER = 0x100,
    MINIPER_TRIGGER_SCREEN = 0x200,
    MINIPER_COLOUR_MASK = 0xF000, // 0 "miniper_a.edg", other "miniper_b.edg"
};

class CMiniper : public tslCEnemy2 {
public:
    enum State : int32_t {
        WAITING = 0,
        HALF_SHOWN = 1, // 1-2: half-transparent until the player is within 200 px
        WAIT_NEAR = 2,
        FADE_START = 3, // 3-4: fading in
        FADING = 4,
        CRUISE_START = 5, // 5-6: cruising
        CRUISING = 6,
        SHOOT_START = 7, // 7-10: the shooting stop
        SHOOT_BRAKE = 8,
        SHOOT_WAIT_START = 9,
        SHOOTING = 10,
        HEIGHT_START = 11, // 11-14: a change of the ground's height
        HEIGHT_BRAKE = 12,
        DUST = 13,
        HEIGHT_SLOW = 14,
        TURN_START = 15, // 15-16: turning about
        TURNING = 16,
        RECOIL_START = 17, // 17-18: recoil from a touch
        RECOILING = 18,
    };

    CMiniper(float a_x, float a_y, int32_t a_flags);
    ~CMiniper() override;

    // "CreateShot": a shot at the player from its position (its own behaviour never asks).
    void OnCommand(const char* a_command) override;
    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;

    int32_t m_timer = 0;
    int32_t m_createFlags;
    QEdge* m_edge = nullptr; // counted reference
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
    int32_t m_hoverHeight;
    float m_cruiseSpeed;
    int32_t m_state = WAITING;

private:
    bool Triggered();
    void Start();
    void Move();
    // Attaches the page unless it is attached already, and sets its looping.
    void ShowPage(int32_t a_page, bool a_loop);
    void Shoot();
};
