// The pause screen's two decorations: the backdrop (a dark belt across the screen and a scrolling
// texture that glows through drifting particles) and the pause figure, the partner drawn large
// beside the menu.
#pragma once

#include <cstdint>
#include <list>

#include "engine/anim/tween.h"

class tslCEff2;
class QEdge;
class QImg;
class QLua;
class QTexRenderTarget;

// One glow particle of the backdrop: it drifts right and wraps round off the left edge.
struct tslPauseParticle {
    float x = 0.0f, y = 0.0f;
    float speed = 0.0f;
    float scale = 0.0f;
};

inline constexpr int32_t kPauseParticleCount = 30;

// The backdrop, made when the pause's opening fade has finished.
struct tslPauseBackdrop {
    int32_t total = 0, countdown = 0; // frames of the belt's opening or closing
    int32_t beltHeight = 0, beltStart = 0, beltEnd = 256;
    int32_t overlayFadeTime = 0;
    QTweenI overlayFade;
    float overlayX = -640.0f;
    QLua* title = nullptr; // "title.lua", read every frame for the overlay's speed
    tslPauseParticle particles[kPauseParticleCount];
    QEdge* overlay = nullptr; // a reference on "title_tex00.edg"
    QTexRenderTarget* target = nullptr;
    // The particle sprite, owned by the pause screen, which sets it after making the backdrop and
    // keeps it until the backdrop is released; without it the particles are not drawn.
    QImg* particleSprite = nullptr;
    bool overlayReported = false; // the overlay image was found unusable (said once)
    bool targetReported = false;  // the render target's surface was unavailable (said once)
};

// Makes the backdrop; null when it cannot be made.
tslPauseBackdrop* tslPauseBackdrop_Create();
// Releases the overlay resource, the title table and the render target, and frees the backdrop.
void tslPauseBackdrop_Release(tslPauseBackdrop* a_bd);
// One frame: the belt's opening or closing, the particles, the overlay's scroll and fade.
void tslPauseBackdrop_Step(tslPauseBackdrop* a_bd);
// Starts closing the belt and fading the overlay out.
void tslPauseBackdrop_StartClose(tslPauseBackdrop* a_bd);
// Draws the glowing overlay, then (after it) the belt.
void tslPauseBackdrop_DrawOverlay(tslPauseBackdrop* a_bd);
void tslPauseBackdrop_DrawBelt(tslPauseBackdrop* a_bd);

// The pause figure.
class CPauseAmavi {
public:
    CPauseAmavi();
    virtual ~CPauseAmavi();
    void Step();
    // Draws the figure under the caller's world translation; a_hint_alpha (0-255) is the hint
    // bubble's alpha while the message log page is open.
    void Draw(int32_t a_hint_alpha);
    // Releases the steam puffs (the pause's clean-up and closing).
    void ReleasePuffs();

    float targetX = 0.0f, targetY = 0.0f;
    float motionRate = 0.0f;
    int32_t pose = 0;
    int32_t expression = 0; // layer: 0 normal, 1 while the leave confirmation is up
    int32_t frame = 0;
    float x = 0.0f, y = 0.0f;
    std::list<tslCEff2*> puffs;
};
