// The Izuminus rotating ring: a ring of 20 cube cells that spreads around the boss, spins up while
// mana flows into its muzzle, fires a beam to the left across the screen and breaks apart. It
// switches the block rain (game flag 25) on as it spreads and off as it breaks. A plain record the
// boss embeds, resets, steps and draws; the boss reads its state (5 while the beam is live, 11
// when the run is over).
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/cell.h"
#include "game/hud/items/mana_emitter.h"

class tslCCellRingElement;
class tslCChargeMuzzleEffect;

// States of the ring (7 and 8 are never entered).
enum : int32_t {
    TSL_IRING_SPREAD = 0,
    TSL_IRING_WAIT_SPREAD = 1,
    TSL_IRING_CHARGE = 2,
    TSL_IRING_CHARGING = 3,
    TSL_IRING_FIRE = 4,
    TSL_IRING_BEAM = 5,
    TSL_IRING_SPARKS = 6,
    TSL_IRING_BREAK = 9,
    TSL_IRING_BREAKING = 10,
    TSL_IRING_DONE = 11,
};

struct tslIzuminusRing {
    tslCellGlow m_glow;
    tslCCellRingElement* m_cells = nullptr; // owned: 20 cells, radius 100
    QTweenF m_muzzleGlow;                   // scale of the muzzle glow
    int32_t m_counter = 0;                  // frames left in the state
    float m_x = 0.0f;                       // centre, the boss's position (set every frame)
    float m_y = 0.0f;
    QTweenF m_recoil;                           // x offset of the ring while it fires
    tslCChargeMuzzleEffect* m_muzzle = nullptr; // owned, stepped and drawn here, never queued
    tslCManaEmitter m_emitter;                  // works in the ring's local coordinates
    int32_t m_state = TSL_IRING_SPREAD;
};

// Takes a renderer user, creates the cells and resets. Released with tslIzuminusRing_Release.
void tslIzuminusRing_Init(tslIzuminusRing* a_ring);
// Deletes the cells and the muzzle effect, drops the renderer user and frees the sparkles.
void tslIzuminusRing_Release(tslIzuminusRing* a_ring);
// Tweens, glow and position zeroed, state 0, counter 80.
void tslIzuminusRing_Reset(tslIzuminusRing* a_ring);
// One frame of the run.
void tslIzuminusRing_Step(tslIzuminusRing* a_ring);
// Draws the ring in world coordinates.
void tslIzuminusRing_Draw(tslIzuminusRing* a_ring);
