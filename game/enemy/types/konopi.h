// The Konopi: a small, weak flyer that crosses the view along a sine curve (or straight, with a
// negative phase). It deals no damage: touching a player who is not crouching it bursts and pushes
// the player back through the hit; a shot destroys it. The map places it in waves of ten through
// its wave generator; the bosses create single ones through CKonopi_Create.
#pragma once

#include <cstdint>

#include "game/enemy/enemy2.h"

// Creation flags of the Konopi and its generators.
enum : int32_t {
    TSL_KONOPI_PLACED = 0x1,     // placed by the map: not kept before the leftmost wall
    TSL_KONOPI_COLOUR = 0xF0,    // 0 "konopi_a.edg", anything else "konopi_b.edg"
    TSL_KONOPI_ENTER = 0xF00,    // read by the generators: 0 in place, 0x100 left, 0x200 right
    TSL_KONOPI_TRIGGER = 0xF000, // read by the generators: 0 at once, 0x1000 near, 0x2000 on screen
};

class CKonopi : public tslCEnemy2 {
public:
    // A period below 1 frame counts as 1 (the sine divides by it).
    CKonopi(float a_x, float a_y, float a_phase, float a_speed, int32_t a_period, float a_amplitude, int32_t a_flags);

    void Step() override;
    void Draw() override;
    // Damage box (-24, -24, 24, 24) while not invincible, attack box (-12, -12, 12, 12); none
    // before it has entered, at life 0 or once killed.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // Damage 0 with attribute 0x4000; a victim that is not crouching makes it burst without score.
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    // The flight of one frame: the animation steps, and from the frame after it entered the
    // velocity follows the sine (or stays level).
    void Move();

    int32_t m_frame = 0; // frames moved; the sine's argument
    float m_phase;       // in whole periods; negative: straight flight
    float m_baseY;       // the sine's centre line
    int32_t m_createFlags;
    int32_t m_state = 0; // 0 waiting, 1 entered, 2 moving
    float m_speed;       // pixels a frame; the facing gives the direction
    float m_amplitude;
    int32_t m_period; // frames
};

// A Konopi of colour "konopi_b.edg", not placed by the map, with a period of 120 frames. The
// caller sets its facing (the direction of flight) and queues it.
CKonopi* CKonopi_Create(float a_x, float a_y, float a_phase, float a_speed, float a_amplitude);

// Releases waves of ten Konopi from the map's place or the view's edges, one wave every interval
// frames once triggered, "count" waves (0: without end); the last of each wave carries a gem.
class CKonopiWaveGenerator : public tslCChara {
public:
    CKonopiWaveGenerator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval, float a_xspeed,
                         int32_t a_cycle);

    void Step() override;

    int32_t m_createFlags;
    int32_t m_waveCount;
    int32_t m_released = 0;
    int32_t m_interval;
    int32_t m_countdown = 0;
    int32_t m_cycle; // the base period of the wave's Konopi, in frames
    float m_xspeed;
    int32_t m_state = 0; // 0 waiting, 1 release, 2 counting down, 3 finished

private:
    void ReleaseWave();
};
