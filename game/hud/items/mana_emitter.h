// A small particle system of mana sparkles that an owner (a boss, a boss-fight object, the mana
// sprinkler) embeds by value and drives itself: every frame the owner calls Update and, inside
// its own world transform, Draw. The sparkles are spawned in one of seven modes, moved, and
// removed when they arrive or fade. Positions are local to the owner's drawing origin, in pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/app.h"

// One sparkle, copied by value.
struct tslManaSparkle {
    float vx = 0.0f; // impulses from pulls and pushes
    float vy = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float kx = 0.0f; // share of the way to the target made per frame
    float ky = 0.0f;
    float tx = 0.0f; // target
    float ty = 0.0f;
    float driftX = 0.0f; // target drift per frame (mode 4)
    float driftY = 0.0f;
    float brightness = 0.0f; // 0..1
    float angle = 0.0f;      // radians
    float spin = 0.0f;       // radians per frame
};

// Modes: 0 and 1 sucked into the origin from the rectangle, 2 thrown out from the origin to the
// rectangle, 3 burst into an ellipse around (centre offset x, 0), 4 a fading fountain, 5 spark
// pairs gathering on an ellipse around the call's point, 6 scattered (spawns nothing).
class tslCManaEmitter {
public:
    // The initial values, then kind 0.
    tslCManaEmitter();

    // The rectangle and the centre offset of a kind 0..5; nothing else changes.
    void SetKind(int32_t a_kind);
    // One frame: emission (modes 0..5), motion, removal, frame counter + 1. (x, y) is the spawn
    // point of mode 5 and is not used otherwise.
    void Update(float a_x, float a_y);
    // Draws every sparkle additively in the emitter's colour under the current world transform.
    void Draw();
    // Throws every sparkle out to three times its offset from (centre offset x, 0) and spawns
    // nothing more (mode 6).
    void Scatter();
    // Pulls every sparkle toward (x, y), as a spring or as an inverse square by one draw of the
    // engine's global generator.
    void PullToward(float a_x, float a_y);
    // Pushes every sparkle away from (x, y) with a force falling with the square of the distance.
    void PushAwayInvSquare(float a_x, float a_y);

    std::vector<tslManaSparkle> m_particles;
    int32_t m_count = 0;    // sparkles per emission
    int32_t m_interval = 1; // frames between emissions; below 1 counts as 1
    int32_t m_frame = 0;    // Update calls since the last reset
    float m_centreX = 0.0f; // centre of modes 3 and 4 and of Scatter
    int32_t m_mode = 0;
    QRect m_rect;                  // spawn or target area
    uint32_t m_color = 0xFFFFFFFF; // RGB of the sparkles; the alpha byte plays no part
    float m_alpha = 1.0f;          // overall opacity 0..1

private:
    void Emit(float a_x, float a_y);
    void Move();
    void RemoveArrived();
};
