// The Konopi ring: a spinning ring of cube cells that charges, fires a burst of Konopi in its
// facing direction with a beam flash, and then rests until it is fired again or breaks apart.
// The ring's logic is a plain record that its owner embeds, steps and draws; two characters carry
// one: a one-shot ring that bosses create, and a repeating ring placed on stage maps that fires
// while it is on screen.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/cell_ring.h"
#include "game/core/chara.h"
#include "game/hud/items/mana_emitter.h"

class tslCChargeMuzzleEffect;

// States of the ring block.
enum : int32_t {
    TSL_KRING_INACTIVE = 0,
    TSL_KRING_SLOW_SPIN = 1,
    TSL_KRING_REST = 2,
    TSL_KRING_SPREAD = 3,
    TSL_KRING_WAIT_SPREAD = 4,
    TSL_KRING_FIRE = 5, // spin up and charge
    TSL_KRING_CHARGING = 6,
    TSL_KRING_BEAM = 7,
    TSL_KRING_BURST = 8,
    TSL_KRING_REGROW = 9,
    TSL_KRING_SPARKS = 10,
    TSL_KRING_CALM = 13,
    TSL_KRING_CALMING = 14,
    TSL_KRING_BREAK = 15,
    TSL_KRING_BREAKING = 16,
    TSL_KRING_BROKEN = 17,
};

// The ring block, embedded by value in its owner. An owner starts a fire cycle by setting the
// state to TSL_KRING_FIRE (from a resting ring) or TSL_KRING_SPREAD (spread first); the cycle has
// ended when the state is back at TSL_KRING_REST (repeating) or reaches TSL_KRING_BROKEN.
struct tslKonopiRing {
    tslCCellRingElement* m_cells = nullptr;     // owned
    QTweenF m_glow;                             // scale of the muzzle glow, 0 at rest
    int32_t m_counter = 0;                      // frames left in the current state
    QTweenF m_recoil;                           // horizontal offset while firing, 0..60
    tslCChargeMuzzleEffect* m_muzzle = nullptr; // owned, stepped and drawn here, never queued
    tslCManaEmitter m_emitter;                  // works in the ring's local coordinates
    int32_t m_state = TSL_KRING_INACTIVE;
    uint8_t m_rain = 0;      // switches the block rain (game flag 25) on at the spread, off at the break
    uint8_t m_repeating = 0; // rests after firing instead of breaking
    int32_t m_facing = -1;   // negative fires toward -x, else toward +x
    float m_x = 0.0f;        // centre in world coordinates, copied from the owner every frame
    float m_y = 0.0f;
};

// Sets up a block: a ring of 20 cells of radius 100, counter 80, facing -1, state 0; a repeating
// block starts spreading and spinning down (state 1).
void tslKonopiRing_Init(tslKonopiRing* a_ring, bool a_rain, bool a_repeating);
// Back to state 0 with both tweens, x and y zeroed and the counter at 80; the cells stay.
void tslKonopiRing_Reset(tslKonopiRing* a_ring);
// One frame; nothing in state 0.
void tslKonopiRing_Step(tslKonopiRing* a_ring);
// Draws the ring at the current world origin (the owner translates to the ring's centre).
void tslKonopiRing_Draw(tslKonopiRing* a_ring);
// Deletes the cells, the muzzle effect and the emitter's sparkles.
void tslKonopiRing_Free(tslKonopiRing* a_ring);

// A one-shot ring: spreads at once, fires once, breaks and removes itself.
class CIzuminusKonopiRingChara : public tslCChara {
public:
    CIzuminusKonopiRingChara(float a_x, float a_y, int32_t a_facing);
    ~CIzuminusKonopiRingChara() override;

    void Step() override;
    void Draw() override;

    tslKonopiRing m_ring;

protected:
    CIzuminusKonopiRingChara(float a_x, float a_y, int32_t a_facing, bool a_repeating);
};

CIzuminusKonopiRingChara* CIzuminusKonopiRingChara_Create(float a_x, float a_y, int32_t a_facing);

// A ring placed on a stage map: fires once at once, then again and again, one attack interval
// after it is seen on screen each time, and only while it is on screen. Its block takes the
// character's facing every frame.
class CIzuminusKonopiRingCharaFreq : public CIzuminusKonopiRingChara {
public:
    CIzuminusKonopiRingCharaFreq(float a_x, float a_y, int32_t a_facing, int32_t a_interval);

    void Step() override;

    int32_t m_interval = 0;        // frames
    int32_t m_intervalCounter = 0; // frames left
    int32_t m_attackState = 0;     // 0 wait to be seen, 10 interval, 20 fire if seen, 30 firing
};
