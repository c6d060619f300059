// The spinner: an enemy of the Lua-configured family ("enemy_spinner.lua") that stays hidden and
// harmless until the player comes within 200 pixels horizontally, then fades in, drops to hover
// 200 pixels above the player and follows the player's height with a slow sine bob.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/enemy/enemy.h"

class QEdgePlayer;

class CSpinner : public tslCEnemy {
public:
    enum Phase : int32_t { kHidden = 0, kDescending = 1, kHovering = 2 };

    // Colour 0 plays the shared animation 46, any other colour 47.
    CSpinner(float a_x, float a_y, int32_t a_color);
    ~CSpinner() override;

    void Draw() override;
    void SpawnDefeatEffects(const QVec2*) override {}
    void StepActive() override;
    void PreStep() override;

    int32_t m_phase = kHidden;
    QEdgePlayer* m_anim = nullptr;   // looping, counted reference
    QTweenI m_fade;                  // the drawing alpha
    int32_t m_counter = 0;
};

// The colour in the low four bits of the packed flags; the caller queues the spinner.
tslCChara* CSpinner_Create(float a_x, float a_y, int32_t a_color);
