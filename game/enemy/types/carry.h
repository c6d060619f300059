// The Carry: a weak flyer that crosses the view on a sine wave in a snake of ten, spent when it
// touches the player. Its generator, placed by the map, releases the snakes in bursts.
#pragma once

#include <cstdint>

#include "game/enemy/enemy2.h"

// Creation flags: colour (0xF: 0 "carry_a.edg" scoring 50, else "carry_b.edg" scoring 10), enter
// type (0xF0: 0x00 at the generator, 0x10 from the left of the view, 0x20 from its right) and
// trigger (0xF000, the generators' trigger test).
class CCarry : public tslCEnemy2 {
public:
    // a_phase is the wave's offset in cycles; a cycle below 1 frame counts as 1.
    CCarry(float a_x, float a_y, int32_t a_flags, float a_phase, float a_xspeed, int32_t a_cycle);

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    int32_t m_waveCounter = 0; // frames flown
    float m_phase;
    float m_baseY; // the centre of its wave
    int32_t m_createFlags;
    int32_t m_state = 0; // 0 new, 1 start, 2 flying
    float m_xspeed;
    int32_t m_cycle; // frames of one wave
};

// The hidden map object that releases "count" bursts of ten Carrys (at least one burst), interval
// + 2 frames apart, once its trigger fires.
class CCarryGenerator : public tslCChara {
public:
    // A cycle below 1 frame is reported and counts as 1.
    CCarryGenerator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval, float a_xspeed,
                    int32_t a_cycle);

    void Step() override;

    int32_t m_createFlags;
    int32_t m_bursts;
    int32_t m_interval;
    int32_t m_wait = 0;
    int32_t m_cycle;
    float m_xspeed;
    int32_t m_state = 0; // 0 waiting, 1 release a burst, 2 wait, 3 finished

private:
    void Release();
};
