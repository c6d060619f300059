// The pause screen's module-wide state, shared by its step and its drawing (and read by tests).
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

class CPauseAmavi;
class QTex;
class tslCOptionMenuInPause;
struct tslManaParticleLayer;
struct tslPauseBackdrop;
struct tslPauseLog;
struct tslPauseLogoMover;
struct tslPauseMenu;

struct tslPauseModule {
    int32_t state = 0; // 0 not paused; 1 opening; 2-8 open; 9-11 closing
    int32_t countdown = 0;
    int32_t total = 0;
    int32_t fadeStart = 0;
    int32_t fadeEnd = 0;
    bool capturePending = false;
    int32_t savedBgmVolume = 0;
    QTweenI bgm;

    tslPauseBackdrop* backdrop = nullptr;
    CPauseAmavi* figure = nullptr;
    tslPauseMenu* mainMenu = nullptr;
    tslPauseMenu* confirm = nullptr;
    tslPauseLog* log = nullptr;
    tslPauseLogoMover* logo = nullptr;
    tslManaParticleLayer* particles = nullptr;
    bool logoHeld = false; // the logo reference taken at the opening

    QTex* sharp = nullptr;          // the stage picture as it was when the pause opened
    QTex* blurred = nullptr;        // the same, blurred
    QTex* particleSprite = nullptr; // the backdrop's glow particle
};

extern tslPauseModule g_pause;

// The fade alpha of the opening or closing: the countdown mapped from [total, 0] onto
// [fade start, fade end].
int32_t tslPause_FadeAlpha();

// The blur passes of the stage picture: "blur" of the pause settings, held to a limit (reported
// when above it).
int32_t tslPause_BlurPasses();
