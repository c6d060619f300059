// The Izuminus beam set: three beam parts, each a small ring of cube cells with a charging glow,
// appear one after another on a circle below and left of the boss, aim at the player and fire two
// short beams each, then line up in front of the boss, turn to the left together and fire one long
// combined beam before they break. A plain record the boss embeds, resets, steps and draws; the
// boss reports the boxes of the current frame as its attack boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "game/boss/common/cell.h"
#include "game/hud/items/mana_emitter.h"

class QEdge;
class tslCCellRingElement;
class tslCChargeMuzzleEffect;

// States of a beam part (16 and 17 are never entered).
enum : int32_t {
    TSL_IBEAM_START = 0,
    TSL_IBEAM_DELAY = 1,
    TSL_IBEAM_AIM = 2,
    TSL_IBEAM_SPREADING = 3,
    TSL_IBEAM_SPIN_UP = 4,
    TSL_IBEAM_SPINNING = 5,
    TSL_IBEAM_CHARGE = 6,
    TSL_IBEAM_CHARGING = 7,
    TSL_IBEAM_FIRE = 8,
    TSL_IBEAM_BEAM = 9,
    TSL_IBEAM_SPARKS = 10,
    TSL_IBEAM_BREAK = 11,
    TSL_IBEAM_BREAKING = 12,
    TSL_IBEAM_WAIT_ALL = 13,
    TSL_IBEAM_LINE_UP = 14,
    TSL_IBEAM_LINING_UP = 15,
    TSL_IBEAM_COMBINE = 18,
    TSL_IBEAM_COMBINED = 19,
    TSL_IBEAM_FADE = 20,
    TSL_IBEAM_FADING = 21,
    TSL_IBEAM_FINAL_BREAK = 22,
    TSL_IBEAM_FINAL_BREAKING = 23,
    TSL_IBEAM_DONE = 24,
};

struct tslIzuminusBeamPart {
    int32_t m_state = TSL_IBEAM_START;
    tslCChargeMuzzleEffect* m_muzzle = nullptr; // owned, stepped and drawn here, never queued
    tslCellGlow m_glow;
    tslCManaEmitter m_emitter;
    tslCCellRingElement* m_cells = nullptr; // owned: 15 + 3 x index cells, radius 50 + 16 x index
    QTweenF m_charge;                       // scale of the charge glow
    QEdge* m_lightning = nullptr;           // shared animation 21, one reference
    int32_t m_lightningAlpha = 0;
    int32_t m_lightningPage = 0;
    int32_t m_lightningDuration = 0;
    int32_t m_lightningFrame = 0;
    int32_t m_index = 0;   // slot 0..2; advances with each aim
    int32_t m_counter = 0; // frames left in the state
    float m_x = 0.0f;      // where the part is drawn
    float m_y = 0.0f;
    float m_targetX = 0.0f; // where it heads in the line-up
    float m_targetY = 0.0f;
    float m_angle = 0.0f;    // its place on the circle, radians
    float m_distance = 0.0f; // radius of that circle
    QTweenF m_aim;           // beam direction, radians
    int32_t m_repeats = 0;   // further beams before the line-up
    float m_originX = 0.0f;  // centre of the circle
    float m_originY = 0.0f;
    float m_bossX = 0.0f; // the boss position given at creation
    float m_bossY = 0.0f;
    bool m_linedUp = false; // takes part in the combined beam
};

struct tslIzuminusBeam {
    std::vector<QRect> m_boxes; // attack boxes of the current frame, relative to the boss point
    tslIzuminusBeamPart* m_parts[3] = {nullptr, nullptr, nullptr}; // owned
};

// Creates the three parts around the boss point (x, y) and resets them.
void tslIzuminusBeam_Init(tslIzuminusBeam* a_beam, float a_x, float a_y);
// Deletes the parts with what they hold and frees the boxes.
void tslIzuminusBeam_Release(tslIzuminusBeam* a_beam);
// Every part back to state 0 with a new muzzle effect and cell ring.
void tslIzuminusBeam_Reset(tslIzuminusBeam* a_beam);
// One frame of the three parts; moves them on together from state 13, then rebuilds the boxes.
void tslIzuminusBeam_Step(tslIzuminusBeam* a_beam);
// One frame of one part.
void tslIzuminusBeam_StepPart(tslIzuminusBeamPart* a_part);
// Draws the parts in world coordinates.
void tslIzuminusBeam_Draw(tslIzuminusBeam* a_beam);
// True when every part takes part in the combined beam.
bool tslIzuminusBeam_AllLinedUp(const tslIzuminusBeam* a_beam);
// True when every part is in state 24.
bool tslIzuminusBeam_AllDone(const tslIzuminusBeam* a_beam);
