// The Minijara: a slow enemy gliding sideways with three Chalazis riding just above it. At the
// end of its first glide it stops and throws them one by one; each flies up, then homes on the
// player.
#pragma once

#include <array>
#include <cstdint>

#include "engine/app/mathutil.h"
#include "game/enemy/enemy2.h"

class CChalazi;

// Creation flags.
enum : int32_t {
    MINIJARA_ENTER_MASK = 0xF0, // 0x00 in place, 0x10 from the left, 0x20 from the right of the view
    MINIJARA_ENTER_LEFT = 0x10,
    MINIJARA_ENTER_RIGHT = 0x20,
    MINIJARA_TRIGGER_MASK = 0xF000, // 0 at once, 0x1000 by the player's position, 0x2000 on screen
    MINIJARA_TRIGGER_PLAYER = 0x1000,
    MINIJARA_TRIGGER_SCREEN = 0x2000,
};

class CMinijara : public tslCEnemy2 {
public:
    enum State : int32_t { WAITING = 0, GLIDE_START = 1, GLIDING = 2, STOP = 3, THROWING = 4 };

    CMinijara(float a_x, float a_y, int32_t a_flags);
    // Lets go of the Chalazis it still carries: they never appear.
    ~CMinijara() override;

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;

    // Where slot 0-2 rides, from the Minijara's position (not mirrored by its facing).
    static QVec2 CarriedOffset(int32_t a_slot);

    int32_t m_timer = 0;
    int32_t m_createFlags;
    std::array<CChalazi*, 3> m_carried{}; // one reference each until thrown
    int32_t m_state = WAITING;

private:
    bool Triggered();
    void Start();
    void Throw(int32_t a_slot);
};
