// Screen noise: grey static laid over a screen rectangle. Its opacity is a steady base level
// plus short pulses, its grey level can be faded. Every noise object of a scene draws random
// 32 x 32 windows of one shared 128 x 128 black-and-white texture, so the static flickers.
//
// The noise is a screen-space character that never joins the character manager: its owner (the
// stage, the game-over and stage-clear screens, the face panels, a boss) keeps it, steps it once
// per frame, draws it where it wants the static and deletes it.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "game/core/chara.h"

class QTex;

// The scene's noise texture, held from the scene's start to its end; null outside.
extern QTex* tslNoise_Texture;

// A new 128 x 128 32-bit texture whose pixels are opaque white or black by bit 1 of successive
// outputs of the engine's global generator (row by row, left to right); null when it cannot be
// made. The caller keeps it as tslNoise_Texture.
QTex* tslNoise_CreateTexture();

class tslCNoise : public tslCChara {
public:
    // Over the whole 640 x 480 screen.
    tslCNoise();
    explicit tslCNoise(const QRect& a_rect);

    // Pulse 0, base alpha 0, brightness 255, at once.
    void Reset();
    // The base alpha at once, limited to 0..255.
    void SetAlpha(int32_t a_alpha);
    // The pulse jumps to a_value and falls linearly to 0 over a_frames (at once for a_frames < 1).
    void Pulse(int32_t a_value, int32_t a_frames);
    // The base alpha moves to a_target over a_frames; asking again for the target it already
    // moves to changes nothing.
    void FadeAlpha(int32_t a_target, int32_t a_frames);
    // The grey level moves to a_target over a_frames.
    void FadeBrightness(int32_t a_target, int32_t a_frames);

    void Step() override;
    void Draw() override;
    // Pulse plus base alpha, limited to 0..255.
    int32_t GetAlpha() override;

    QRect m_rect{0, 0, 640, 480};
    QTweenI m_pulse{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_base{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_brightness{255, 255, 255, 255, -1, 0, 0};

private:
    void InitChara();
};
