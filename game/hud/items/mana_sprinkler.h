// A decorative map object that sprays a fountain of mana sparkles in a fixed direction; the
// player's shots blow the sparkles aside. It has no boxes and never ends by itself: it goes with
// its map.
#pragma once

#include <cstdint>

#include "game/core/chara.h"
#include "game/hud/items/mana_emitter.h"

class CManaSprinkler : public tslCChara {
public:
    CManaSprinkler(float a_x, float a_y, float a_angle, int32_t a_count, int32_t a_interval);
    void Step() override;
    void Draw() override;

    tslCManaEmitter m_emitter; // a fading fountain (mode 4, kind 4)
    float m_angle = 0.0f;      // radians: the turn of the whole fountain about Z
};

// A new sprinkler at (x, y), turned by the angle, emitting count sparkles every interval frames;
// the caller queues it.
CManaSprinkler* CManaSprinkler_Create(float a_x, float a_y, float a_angle, int32_t a_count, int32_t a_interval);

// The turn of a map object's "deg" attribute: (deg - 90) degrees in radians, so that 90 sprays
// along the emitter's own axes and the default 0 turns it by a quarter turn back.
float tslManaSprinkler_AngleFromDeg(int32_t a_deg);
