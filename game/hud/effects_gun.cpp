#include "game/hud/effects_gun.h"

#include <cmath>

#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_value.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/stage/stage.h"
#include "game/stage/stage_start.h"

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;

int32_t sign_of(int32_t a_value)
{
    return a_value < 0 ? -1 : a_value > 0 ? 1 : 0;
}

// A number of the effect state read with the strict reader; 0 while no scene holds the state.
float effect_number(const char* a_name)
{
    return g_effectLuaState ? qlua::getglobal_float(g_effectLuaState, a_name) : 0.0f;
}

} // namespace

// ---- muzzle flash ----------------------------------------------------------------------------

tslCMuzzleEffect::tslCMuzzleEffect(int32_t a_facing, float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_facing = sign_of(a_facing);
    m_scale = tslParams_Effect.MUZZLE_SCALING;
    m_life = tslParams_Effect.MUZZLE_TIME;
    m_lifeLeft = m_life;
}

void tslCMuzzleEffect::Step()
{
    if (m_lifeLeft > 0)
        --m_lifeLeft;
    else
        Kill();
}

int32_t tslCMuzzleEffect::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, 255);
}

void tslCMuzzleEffect::Draw()
{
    qvideo_scale(m_scale, m_scale, 1.0f);
    tslEffect_SetWhite(GetAlpha());
    tslEffect_SetBlend(3);
    tslEffect_DrawFirstImage(8, m_page);
}

// ---- charged-shot ring -----------------------------------------------------------------------

tslCChargeShotSonicEffect::tslCChargeShotSonicEffect(int32_t a_facing, float a_x, float a_y, float a_angle_deg)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_facing = sign_of(a_facing);
    m_life = tslParams_Effect.CSHOT_TIME;
    m_lifeLeft = m_life;
    m_scale = tslParams_Effect.CSHOT_SCALING_START;
    m_rotation = a_angle_deg * kDegToRad;
}

void tslCChargeShotSonicEffect::Step()
{
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    const float start = tslParams_Effect.CSHOT_SCALING_START;
    const float end = tslParams_Effect.CSHOT_SCALING_END;
    m_scale = end + (start - end) * static_cast<float>(m_lifeLeft) / static_cast<float>(m_life);
}

int32_t tslCChargeShotSonicEffect::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, 255);
}

void tslCChargeShotSonicEffect::Draw()
{
    qvideo_scale(static_cast<float>(m_facing), 1.0f, 1.0f);
    qvideo_rotate_z(m_rotation);
    qvideo_scale(tslParams_Effect.CSHOT_SCALING_X * m_scale, tslParams_Effect.CSHOT_SCALING_Y * m_scale, 1.0f);
    tslEffect_SetWhite(GetAlpha());
    tslEffect_SetBlend(3);
    tslEffect_DrawFirstImage(5, 0);
}

// ---- charge glow -----------------------------------------------------------------------------

tslCChargeMuzzleEffect::tslCChargeMuzzleEffect(int32_t a_facing, float a_x, float a_y, bool a_charged)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_facing = sign_of(a_facing);
    if (a_charged) {
        m_raysPerFrame = 2;
        m_rayDistanceMin = tslParams_Effect.CMUZZLE_RADIUS_MIN;
        m_rayDistanceMax = tslParams_Effect.CMUZZLE_RADIUS_MAX;
    } else {
        m_raysPerFrame = 0;
        m_rayDistanceMin = 60;
        m_rayDistanceMax = 200;
    }
}

void tslCChargeMuzzleEffect::FadeOut(int32_t a_frames)
{
    if (m_state != kGlowing)
        return;
    m_fadeLength = a_frames;
    m_state = kFadeRequested;
}

void tslCChargeMuzzleEffect::Step()
{
    switch (m_state) {
    case kGlowing:
        m_rotation += tslParams_Effect.CMUZZLE_ROTATE_DEG;
        for (int32_t i = 0; i < m_raysPerFrame; ++i) {
            const int32_t r = qrand_int(&g_qrand, m_rayDistanceMax - m_rayDistanceMin + 1) + m_rayDistanceMin;
            const float a = static_cast<float>(qrand_int(&g_qrand, 360)) * kDegToRad;
            const float rate = static_cast<float>(qrand_int(&g_qrand, 20) + 1) * 0.01f;
            const float x = m_pos.x + std::cos(a) * static_cast<float>(r);
            const float y = m_pos.y + std::sin(a) * static_cast<float>(r);
            tslEffect_Queue(new tslCChargeRayEffect(x, y, this, m_pos.x, m_pos.y, rate));
        }
        break;
    case kFadeRequested:
        // A fade of no length has nothing to show: the glow goes at once.
        if (m_fadeLength <= 0) {
            Kill();
            break;
        }
        m_fadeLeft = m_fadeLength;
        m_state = kFading;
        break;
    case kFading:
        if (m_fadeLength <= 0) {
            Kill();
            break;
        }
        m_alpha = tslEffect_AlphaByLife(m_fadeLeft, m_fadeLength, 255);
        if (m_fadeLeft > 0)
            --m_fadeLeft;
        else
            Kill();
        break;
    default: break;
    }
}

int32_t tslCChargeMuzzleEffect::GetAlpha()
{
    return m_alpha;
}

void tslCChargeMuzzleEffect::Draw()
{
    tslEffect_SetWhite(m_alpha);
    tslEffect_SetBlend(3);
    qvideo_scale(m_scale, m_scale, 1.0f);
    QImg* img = tslEffect_FirstImage(8, 1);
    for (const float angle : {m_rotation, -m_rotation}) {
        tslEffect_PushWorld();
        qvideo_rotate_z(angle);
        if (img)
            img->draw(0, 0);
        tslEffect_PopWorld();
    }
}

// ---- charge ray ------------------------------------------------------------------------------

tslCChargeRayEffect::tslCChargeRayEffect(float a_x, float a_y, tslCChara* a_target, float a_target_x, float a_target_y,
                                         float a_rate)
    : m_rate(a_rate),
      m_target{a_target_x, a_target_y}
{
    tslEffect_InitChara(this, a_x, a_y);
    if (a_target) {
        m_hasTarget = true;
        m_targetId = a_target->m_id;
    }
}

void tslCChargeRayEffect::Step()
{
    if (m_hasTarget) {
        tslCChara* target = tslChara_FindById(m_targetId);
        if (tslChara_IsKilled(target)) {
            // Gone: from the next step on the ray heads for the last point it saw.
            m_hasTarget = false;
            return;
        }
        if (m_lifeLeft > 0)
            m_target = target->m_pos;
    }
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    m_vel = {(m_target.x - m_pos.x) * m_rate, (m_target.y - m_pos.y) * m_rate};
    m_distance = std::sqrt(m_vel.x * m_vel.x + m_vel.y * m_vel.y);
    if (m_distance < 0.5f)
        Kill();
}

int32_t tslCChargeRayEffect::GetAlpha()
{
    if (m_distance >= 3.0f)
        return 255;
    return tslTrunc(m_distance * 255.0f) / 3;
}

void tslCChargeRayEffect::Draw()
{
    QVec2 v = m_vel;
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    const float limited = length < 2.0f ? 2.0f : length > 10.0f ? 10.0f : length;
    if (length > 0.0f) {
        v = {v.x * limited / length, v.y * limited / length};
    } else {
        v = {limited, 0.0f}; // no direction: along x
    }
    length = limited;
    qvideo_rotate_z(std::atan2(v.y, v.x));
    qvideo_scale(length * 0.5f, 0.5f, 1.0f);
    tslEffect_SetWhite(GetAlpha());
    tslEffect_SetBlend(3);
    tslEffect_DrawFirstImage(2, 1);
}

tslCChargeRayEffect* tslChargeRay_Create(float a_x, float a_y, float a_target_x, float a_target_y, float a_rate)
{
    return new tslCChargeRayEffect(a_x, a_y, nullptr, a_target_x, a_target_y, a_rate);
}

// ---- rising particles ------------------------------------------------------------------------

tslCRecoveryParticleEffect::tslCRecoveryParticleEffect(float a_x, float a_y, Placed)
{
    tslEffect_InitChara(this, a_x, a_y);
}

tslCRecoveryParticleEffect::tslCRecoveryParticleEffect(float a_x, float a_y)
    : tslCRecoveryParticleEffect(a_x, a_y, Placed{})
{
    const int32_t frames = qrand_int(&g_qrand, 61) + 60;
    const float vy = qrand_range_f(-6.0f, -2.0f);
    Start(255.0f, frames, vy);
}

void tslCRecoveryParticleEffect::Start(float a_alpha, int32_t a_frames, float a_vy)
{
    m_vel.y = a_vy;
    m_alpha.m_current = a_alpha;
    m_alpha.start(0.0f, a_frames);
}

void tslCRecoveryParticleEffect::Step()
{
    if (!m_alpha.step())
        Kill();
}

void tslCRecoveryParticleEffect::DrawAt(float a_scale)
{
    qvideo_scale(a_scale, a_scale, 1.0f);
    tslEffect_SetWhite(static_cast<int32_t>(std::lround(m_alpha.m_current)));
    tslEffect_SetBlend(3);
    tslEffect_DrawFirstImage(8, 0);
}

void tslCRecoveryParticleEffect::Draw()
{
    DrawAt(0.4f);
}

tslCMuzzlePowderEffect::tslCMuzzlePowderEffect(float a_x, float a_y)
    : tslCRecoveryParticleEffect(a_x, a_y, Placed{})
{
    const int32_t frames = qrand_int(&g_qrand, 31) + 30;
    const float vy = qrand_range_f(-3.0f, -1.0f);
    Start(180.0f, frames, vy);
    m_scale = effect_number("muzp_s");
}

void tslCMuzzlePowderEffect::Draw()
{
    DrawAt(m_scale);
}

tslCMuzzlePowderEffect* tslMuzzlePowder_Create(float a_x, float a_y)
{
    return new tslCMuzzlePowderEffect(a_x, a_y);
}

tslCMuzzlePowderEffect* tslMuzzlePowder_SpawnRandom(float a_x, float a_y)
{
    if (tslStageStart_IsRunning() || !g_stageRand)
        return nullptr;
    const int32_t chance = tslTrunc(effect_number("muzp_c") * 10.0f);
    if (qrand_int(g_stageRand, 1000) >= chance)
        return nullptr;
    const int32_t dx = qrand_int(g_stageRand, 7) - 3;
    return tslMuzzlePowder_Create(a_x + static_cast<float>(dx), a_y);
}
