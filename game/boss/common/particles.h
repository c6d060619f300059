// Boss particle streams: a value block a boss embeds, a list of glowing puffs that fly out from
// the stream's centre along one axis tilted about x while they grow and fade. The owner adds
// puffs with the presets, steps the stream once a frame and draws it with the world matrix at
// the stream's centre.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"

struct tslParticle {
    QTweenF m_travel; // distance along the stream's axis
    QTweenF m_size;   // picture scale, times the stream's scale
    QTweenI m_alpha;  // 0..255
};

struct tslParticleStream {
    std::vector<tslParticle> m_particles; // in order of creation
    int32_t m_tilt = 0;                   // degrees about x of the puffs' axis
    float m_scale = 1.0f;
};

// Each preset appends one puff with its own travel, size and fade.
void tslParticles_AddIzuminus(tslParticleStream* a_stream);
void tslParticles_AddFolmyne(tslParticleStream* a_stream);
void tslParticles_AddFolpam(tslParticleStream* a_stream);
void tslParticles_AddStellarClocks(tslParticleStream* a_stream);
// Starts at the outer distance and speeds back through the centre to the far side, swelling.
void tslParticles_AddFolmyneBurst(tslParticleStream* a_stream);

// Steps every puff (alpha, travel, size) and removes a puff once both its alpha and its travel
// had finished before the step.
void tslParticles_Step(tslParticleStream* a_stream);
// Every puff fades from its present alpha to 0 over 20 frames; travel and size run on.
void tslParticles_FadeOutAll(tslParticleStream* a_stream);
// Draws every puff additively with the first picture of shared animation 6.
void tslParticles_Draw(const tslParticleStream* a_stream);
