// The lightning emitter: a value block that a boss or an attack object embeds and drives from
// its own Step and Draw. It throws bolts from an origin point (moved by the owner every frame)
// down to the terrain at a slant; each bolt follows the origin, flickers through three pictures
// and fades out over ten frames. A strike can also raise an impact cloud and flash where the
// bolt meets the ground and play "@SeFolmyneLightning".
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"

class QEdge;

struct tslLightningBolt {
    QTweenI m_alpha{255, 255, 0, 255, 10, 10, 0}; // 255 -> 0 over 10 frames, linear
    int32_t m_page = 0;                           // picture shown, 0..2
    float m_angle = 0.0f;                         // radians from straight down
    float m_length = 0.0f;                        // origin to terrain (1000 when none is met)
    float m_endX = 0.0f;
    float m_endY = 0.0f;
};

struct tslLightning {
    QEdge* m_texture = nullptr;            // shared animation 21, one reference
    std::vector<tslLightningBolt> m_bolts; // in order of creation
    int32_t m_frame = 0;                   // frames since armed
    int32_t m_duration = 0;                // frames of random striking; negative: endless
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    bool m_effects = true; // a strike raises the cloud and flash and plays the sound
    int32_t m_state = 0;   // 1 armed, 0 idle
    int32_t m_maxAngle = 30;
    int32_t m_minAngle = 10;
    bool m_randomSign = true; // the slant is mirrored half of the time
};

// Empties the bolts, takes a reference to shared animation 21 and sets the starting values.
tslLightning* tslLightning_Init(tslLightning* a_block);
// Drops the animation reference and frees the bolts.
void tslLightning_Release(tslLightning* a_block);
// One frame: takes the origin, strikes while armed (endless: once at frame 30, then at random
// from frame 60; timed: at random until the duration is reached, then idle), then re-traces,
// flickers and fades every bolt, removing those whose fade has ended. a_direction is the owner's
// facing (+1 or -1).
void tslLightning_Step(tslLightning* a_block, const QVec2& a_origin, int32_t a_direction);
// One strike at a slant drawn from the stage's generator.
void tslLightning_Strike(tslLightning* a_block, int32_t a_direction);
// One strike at the slant (degrees).
void tslLightning_StrikeAt(tslLightning* a_block, float a_degrees, int32_t a_direction);
// The bolt's length and end point from the block's origin and the bolt's angle, against the
// current map's collision world (1000 long without a map or when nothing is met).
void tslLightning_TraceBolt(const tslLightning* a_block, tslLightningBolt* a_bolt);
// The end point of bolt a_index; false (and a_out untouched) past the last bolt.
bool tslLightning_GetBoltEnd(const tslLightning* a_block, int32_t a_index, QVec2* a_out);
// Draws every bolt additively, hanging from the world origin (the caller has moved it to the
// origin's screen position).
void tslLightning_Draw(tslLightning* a_block);
