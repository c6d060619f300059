// Rain: streaks of light falling across the screen in three depth layers (draw layers 4 and 5
// behind the characters, 23 in front). A spawner run once per frame by the stage turns the rate
// (drops per second) into drops; each layer is a screen-space character that moves and draws
// its own drops and removes itself after a second without any. All randomness of the rain comes
// from the engine's global generator, so rain never changes a replay.
#pragma once

#include <cstdint>
#include <list>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

// The rain's state, one for the whole program.
struct tslRainState {
    uint8_t on = 0;                     // the stage steps the rain only while set
    QTweenI rate{0, 0, 0, 0, -1, 0, 0}; // drops per second (its current value)
    int32_t accumulator = 0;            // thousandths of a drop owed; may go below 0
    int32_t layerIds[3] = {0, 0, 0};    // the layers of draw layers 4, 5 and 23
};
extern tslRainState g_rain;

// One layer of drops.
class CRains : public tslCChara {
public:
    struct Drop {
        float x = 0.0f;
        float y = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        float angle = 0.0f; // radians
    };

    CRains(int32_t a_drawLayer, int32_t a_alpha, float a_baseSpeed);

    void Step() override;
    void Draw() override;

    std::list<Drop> m_drops; // in the order they were added
    int32_t m_dropCount = 0;
    int32_t m_idle = 60;
    int32_t m_alpha = 0;
    float m_baseSpeed = 0.0f;
};

// A rate above 6000 is ignored. Otherwise the accumulator becomes 0 and the rate moves to
// a_rate over a_seconds (linear), or at once for a_seconds < 1.
void tslRain_SetRate(uint32_t a_rate, int32_t a_seconds);
// The layer of draw layer 4, 5 or 23, created and queued when it is not alive; null for others.
CRains* tslRain_GetLayer(int32_t a_drawLayer);
// One drop in a layer picked at random: entering at the top of the screen, or (a_prewarm)
// anywhere on it.
void tslRain_SpawnDrop(bool a_prewarm);
// One frame of the spawner at the current rate.
void tslRain_Step(bool a_prewarm);
// While rain is on: 20 frames of the spawner's drops placed at random on the screen, so that
// the rain of a map that opens does not start at the top.
void tslRain_Prewarm();
