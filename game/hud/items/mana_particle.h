// The faint glowing dots that show the mana in the air. Five kinds, each tuned by its own group
// of "settings.lua" keys ending in the kind's letter: kinds 0 and 1 fill the stage's view while
// the map asks for them, kind 4 is filled by bosses during their attacks, and kinds 2 and 3 live
// in the particle layers that the title and the pause screens own, in screen coordinates.
//
// Every random value of a particle comes from the engine's global generator: the particles are
// decoration and never change what happens in play.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

inline constexpr int32_t tslStageManaParticle_KindCount = 5;

// Live particles of each kind: a particle's constructor adds one, its destructor takes it away.
extern int32_t tslStageManaParticle_Live[tslStageManaParticle_KindCount];

// Drift multipliers: A is written by one boss (and cleared when its attack ends), B by another
// and cleared by the stage's decoration step. A non-zero A wins over B; both 0 mean no multiplier.
extern int32_t tslStageManaWind;
extern int32_t tslStageManaWindB;
// While set, no mana particle draws itself (the pause screen sets it while it draws the stage
// behind itself).
extern bool tslStageManaSuppress;

// The key letter of a kind ('0', '1', 'T', 'P', 'F'); its character code is the kind's target
// count. 0 outside 0..4.
char tslStageManaParticle_Letter(int32_t a_kind);

class CStageManaParticle : public tslCChara {
public:
    // A particle of a kind 0..4, born at once at a random place of its spawn rectangle; in the
    // stage it is a character of the manager, otherwise it belongs to a particle layer.
    CStageManaParticle(int32_t a_kind, bool a_in_stage);
    ~CStageManaParticle() override;
    void Step() override;
    void Draw() override;

    // Whether the particle lies in its spawn rectangle widened by the margins.
    bool IsInRange() const;

    float m_phase = 0.0f; // radians
    float m_ampX = 0.0f;  // wobble amplitudes
    float m_ampY = 0.0f;
    float m_freqX = 0.0f; // wobble frequencies
    float m_freqY = 0.0f;
    float m_scale = 1.0f;
    QTweenI m_fade{0, 0, 0, 0, -1, 0, 0}; // opacity 0..180
    float m_baseX = 0.0f;                 // the drifting centre of the wobble
    float m_baseY = 0.0f;
    float m_driftX = 0.0f; // pixels per frame
    float m_driftY = 0.0f;
    int32_t m_lifeLeft = 0; // frames left while in range
    int32_t m_state = 0;    // 0 alive, 1 start fading out, 2 fading out
    int32_t m_fadeOutFrames = 0;
    uint8_t m_inStage = 0;
    int32_t m_particleKind = 0;    // 0..4
    int32_t m_layerAlpha = 255;    // written by a particle layer before each draw
    uint32_t m_color = 0xFF000000; // opaque grey, brighter for faster scrolling particles
    uint32_t m_additive = 0;       // the additive colour of the draw

private:
    void Birth();
};

// Creates stage particles of the kind and queues them with the character manager while the
// kind's live count is below its target count. Nothing without a manager or for another kind.
void tslStageManaParticle_Fill(int32_t a_kind);

// A screen-owned layer of particles outside the character manager (title: kind 2, 84 particles;
// pause screen: kind 3, 80 particles). Its fade multiplies the particles' own opacity.
struct tslManaParticleLayer {
    QTweenI m_fade{255, 255, 255, 255, -1, 0, 0};
    std::vector<CStageManaParticle*> m_particles; // one reference each
    int32_t m_count = 0;
    int32_t m_kind = 0;
};

// Steps the fade; releases the particles that are gone, steps the others, then tops the layer up
// to its count with new particles of its kind.
void tslManaParticleLayer_Step(tslManaParticleLayer* a_layer);
// Draws the particles at their positions in screen pixels of the current render target, each with
// the layer's fade.
void tslManaParticleLayer_Draw(tslManaParticleLayer* a_layer);
// Releases every particle and frees the vector; the layer itself stays with its owner.
void tslManaParticleLayer_Release(tslManaParticleLayer* a_layer);
