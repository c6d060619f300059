/*
 * Drifting, swaying sparkles that live for a while, fade out and are replaced. A particle belongs
 * either to the stage, where tslStageManaParticle_Fill tops up its kind through the character
 * manager, or to a layer, which steps, draws and releases its own list in screen coordinates. Both
 * sorts share the class, the settings keyed by a kind's letter, the wind and the live counters.
 * Birth places a particle, Step runs its states and motion, and Draw combines its fade with the
 * layer's.
 */
#include "game/hud/items/mana_particle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/params.h"
#include "game/hud/items/mana_sprite.h"
#include "game/player/player.h"
#include "game/stage/camera.h"

// Raised by the constructor and lowered by the destructor, so particles held by layers count here
// as well.
int32_t tslStageManaParticle_Live[tslStageManaParticle_KindCount] = {};
int32_t tslStageManaWind = 0;
int32_t tslStageManaWindB = 0;
bool tslStageManaSuppress = false;

namespace {

// The letter ends the settings key, and its character code is also the number of particles that
// tslStageManaParticle_Fill aims for.
constexpr char kLetters[tslStageManaParticle_KindCount] = {'0', '1', 'T', 'P', 'F'};
// Draw layers in the stage; the layers' kinds 2 and 3 are never filed by the manager.
constexpr int32_t kDrawLayers[tslStageManaParticle_KindCount] = {24, 5, 0, 0, 24};
// Particles born or kept this far above and below the view.
constexpr int32_t kVerticalMargin = 80;
// The margin ahead of the player.
constexpr int32_t kAheadMargin = 640;
// The peak of the fade on a scale of 255, so a particle is never fully opaque.
constexpr int32_t kFullOpacity = 180;

bool valid_kind(int32_t a_kind)
{
    return a_kind >= 0 && a_kind < tslStageManaParticle_KindCount;
}

// One key of the kind's settings group, e.g. "ManaEffectLifeTime_0".
struct KindKey {
    // Indexes the letters without a check, so the kind must already be valid.
    KindKey(const char* a_name, int32_t a_kind)
    {
        std::snprintf(text, sizeof text, "ManaEffect%s_%c", a_name, kLetters[a_kind]);
    }
    char text[64];
};

float setting_f(const char* a_name, int32_t a_kind)
{
    // The temporary key lives until the end of the full expression, so its text is valid during
    // the call.
    return tslSettings_GetFloat(KindKey(a_name, a_kind).text);
}

int32_t setting_i(const char* a_name, int32_t a_kind)
{
    return tslSettings_GetInt(KindKey(a_name, a_kind).text);
}

// A float in [a, b) of the engine's global generator.
float rand_between(float a_a, float a_b)
{
    return qrand_range_f(a_a, a_b);
}

// The rectangle particles are born in and kept in: the stage's view, or the 640 x 480 screen
// for a layer; widened by 640 pixels ahead of player 1 and 80 above and below.
struct SpawnArea {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

SpawnArea spawn_area(bool a_in_stage)
{
    const QRect view = a_in_stage ? tslCamera_GetViewRect() : QRect{0, 0, 640, 480};
    int32_t margin_left = 0;
    int32_t margin_right = 0;
    if (g_player) {
        if (g_player->m_facing > 0)
            margin_right = kAheadMargin;
        else
            margin_left = kAheadMargin;
    }
    // For a layer with the player facing right this gives x from 0 to 1280 and y from -80 to 560;
    // facing left, x runs from -640 to 640. Without a player there is no side margin.
    return {view.left - margin_left, view.top - kVerticalMargin, view.right + margin_right,
            view.bottom + kVerticalMargin};
}

} // namespace

char tslStageManaParticle_Letter(int32_t a_kind)
{
    return valid_kind(a_kind) ? kLetters[a_kind] : 0;
}

CStageManaParticle::CStageManaParticle(int32_t a_kind, bool a_in_stage)
{
    // An unknown kind becomes 0. The corrected value is stored because the destructor lowers the
    // counter by the same index.
    const int32_t kind = valid_kind(a_kind) ? a_kind : 0;
    m_particleKind = kind;
    m_inStage = a_in_stage ? 1 : 0;
    ++tslStageManaParticle_Live[kind];

    m_type = 36;
    m_collGroup = 0;
    m_updateGroup = 3;
    m_drawLayer = kDrawLayers[kind];
    m_flags |= TSL_CHARA_MAP_BOUND;

    m_phase = qrand_float() * std::numbers::pi_v<float>;
    const float range_min = setting_f("MotionRangeMin", kind);
    const float range_max = setting_f("MotionRangeMax", kind);
    m_ampX = rand_between(range_min, range_max);
    m_ampY = rand_between(range_min, range_max);
    const float param_min = setting_f("MotionParamMin", kind);
    const float param_max = setting_f("MotionParamMax", kind);
    m_freqX = rand_between(param_min, param_max);
    m_freqY = rand_between(param_min, param_max);
    m_scale = setting_f("Scaling", kind);
    m_driftX = setting_f("BaseSpeedX", kind);
    m_driftY = setting_f("BaseSpeedY", kind);
    m_fadeOutFrames = setting_i("FadeOutTime", kind);

    // Faster scrolling particles are nearer and brighter.
    const float scroll_min = setting_f("ScrollRateMin", kind);
    const float scroll_max = setting_f("ScrollRateMax", kind);
    m_scroll.x = rand_between(scroll_min, scroll_max);
    const float bright_min = static_cast<float>(setting_i("BrightnessMin", kind));
    const float bright_max = static_cast<float>(setting_i("BrightnessMax", kind));
    // The mask keeps the grey within one byte, so it cannot spill into the neighbouring channel
    // when it is copied to red, green and blue.
    const auto grey
        = static_cast<uint32_t>(tslTrunc(qmath_map_range_f(m_scroll.x, scroll_min, scroll_max, bright_min, bright_max)))
          & 0xFFu;
    m_color = 0xFF000000u | grey << 16 | grey << 8 | grey;

    // Comes after the kind and the stage flag are set, since Birth reads both.
    Birth();
}

CStageManaParticle::~CStageManaParticle()
{
    --tslStageManaParticle_Live[m_particleKind];
}

void CStageManaParticle::Birth()
{
    const SpawnArea area = spawn_area(m_inStage != 0);
    const int32_t x = tslManaRand_Int(area.left, area.right);
    // A lowest birth line above the area gives an empty range: the particle is born on that line.
    const int32_t pos_max_y = setting_i("PosMaxY", m_particleKind);
    const int32_t y = pos_max_y < area.top ? pos_max_y : tslManaRand_Int(area.top, std::min(pos_max_y, area.bottom));
    m_baseX = static_cast<float>(x);
    m_baseY = static_cast<float>(y);
    m_pos = {m_baseX, m_baseY};

    const int32_t life = setting_i("LifeTime", m_particleKind);
    // At least half of the set life plus a random part of the rest, so particles born together do
    // not vanish together: 120 gives 60 plus a draw from 0 to 60.
    m_lifeLeft = life / 2 + tslManaRand_Int(0, life - life / 2);
    m_fade.m_current = 0;
    m_fade.start(kFullOpacity, setting_i("FadeInTime", m_particleKind));
}

bool CStageManaParticle::IsInRange() const
{
    const SpawnArea area = spawn_area(m_inStage != 0);
    const int32_t x = tslTrunc(m_pos.x);
    const int32_t y = tslTrunc(m_pos.y);
    return area.left <= x && x <= area.right && area.top <= y && y <= area.bottom;
}

void CStageManaParticle::Step()
{
    switch (m_state) {
    case 0:
        if (IsInRange()) {
            // Life runs down only while the particle is inside the area; leaving it starts the
            // fade early. State 1 takes effect on the next Step.
            if (--m_lifeLeft <= 0)
                m_state = 1;
        } else {
            m_state = 1;
        }
        break;
    case 1:
        // Started once, on entry; state 2 then only waits for it to end.
        m_fade.start(0, m_fadeOutFrames);
        m_state = 2;
        [[fallthrough]];
    case 2:
        // Tested before this frame's fade step, so the particle is killed on the Step after the
        // fade has run out. The motion below still runs after Kill.
        if (m_fade.m_frames_left <= 0)
            Kill();
        break;
    default: break;
    }

    m_fade.step();
    m_phase += 0.1f;

    // The first wind takes precedence over the second. Wind multiplies the drift, so 0.5 at wind 3
    // moves 1.5 per frame and a negative wind reverses it; with both at 0 the plain drift remains.
    const int32_t wind = tslStageManaWind != 0 ? tslStageManaWind : tslStageManaWindB;
    if (wind != 0) {
        m_baseX += m_driftX * static_cast<float>(wind);
        m_baseY += m_driftY * static_cast<float>(wind);
    } else {
        m_baseX += m_driftX;
        m_baseY += m_driftY;
    }

    // The sway is added to the base afresh each frame instead of piling up, so the particle stays
    // within its amplitude of the drifting base.
    m_pos.x = m_baseX + std::sin(m_phase * m_freqX) * m_ampX;
    m_pos.y = m_baseY + std::cos(m_phase * m_freqY) * m_ampY;
}

void CStageManaParticle::Draw()
{
    if (tslStageManaSuppress || !g_qvideo)
        return;
    // A fade of 180 in a layer at 128 gives 90.
    const int32_t alpha = m_fade.m_current * m_layerAlpha / 255;
    if (alpha < 4)
        return;
    QImg* sprite = tslManaSprite_Get();
    if (!sprite)
        return;
    g_color = static_cast<uint32_t>(alpha & 0xFF) << 24 | (m_color & 0x00FFFFFFu);
    g_specular = m_additive;
    g_qvideo->setblend(3);
    // Changes the current transform without restoring it, so the caller has to save it first, as
    // tslManaParticleLayer_Draw does.
    qvideo_scale(m_scale, m_scale, 1.0f);
    sprite->draw(0, 0);
}

void tslStageManaParticle_Fill(int32_t a_kind)
{
    if (!valid_kind(a_kind) || !g_charaManager)
        return;
    const int32_t target = static_cast<unsigned char>(kLetters[a_kind]);
    // Each construction raises the counter, which is what ends this loop. For kind 0 the target is
    // 48, the code of '0'.
    while (tslStageManaParticle_Live[a_kind] < target)
        g_charaManager->Add(new CStageManaParticle(a_kind, true));
}

void tslManaParticleLayer_Step(tslManaParticleLayer* a_layer)
{
    a_layer->m_fade.step();
    std::vector<CStageManaParticle*>& particles = a_layer->m_particles;
    size_t kept = 0;
    for (CStageManaParticle* particle : particles) {
        // Survivors move forward over the gaps in their old order. A particle that kills itself in
        // Step stays listed until the next call, which releases it.
        if (tslChara_IsKilled(particle)) {
            if (particle)
                particle->release();
            continue;
        }
        particle->Step();
        particles[kept++] = particle;
    }
    particles.resize(kept);
    // A negative count is treated as 0. A lowered count removes nothing by itself: the surplus
    // dies out and is not replaced.
    const auto count = static_cast<size_t>(std::max(a_layer->m_count, 0));
    while (particles.size() < count)
        particles.push_back(new CStageManaParticle(a_layer->m_kind, false));
}

void tslManaParticleLayer_Draw(tslManaParticleLayer* a_layer)
{
    if (!g_world_stack)
        return;
    qvideo_push_transform();
    qvideo_reset_screen();
    for (CStageManaParticle* particle : a_layer->m_particles) {
        if (!particle)
            continue;
        qvideo_push_transform();
        qvideo_translate(particle->m_pos.x, particle->m_pos.y, 0.0f);
        // Passed on before each draw so that the particle follows the layer's current fade.
        particle->m_layerAlpha = a_layer->m_fade.m_current;
        particle->Draw();
        qvideo_pop_transform();
    }
    qvideo_pop_transform();
}

void tslManaParticleLayer_Release(tslManaParticleLayer* a_layer)
{
    for (CStageManaParticle* particle : a_layer->m_particles)
        if (particle)
            particle->release();
    // Swapping with an empty vector also frees the storage, and no released pointer stays behind,
    // so a second call does nothing.
    std::vector<CStageManaParticle*>().swap(a_layer->m_particles);
}
