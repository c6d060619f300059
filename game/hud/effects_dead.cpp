// The damage flash, the death burst of small objects and the boss explosion.
#include <cmath>

#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/hud/effects.h"

// ---- damage flash -------------------------------------------------------------------------------

tslCDamageEffect::tslCDamageEffect(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_life = tslParams_Effect.DAM_TIME;
    m_lifeLeft = m_life;
    m_scale = tslParams_Effect.DAM_SCALING_START;
    m_rotation = static_cast<float>(qrand_int(&g_qrand, 361) * 3.14159 / 180.0);
}

void tslCDamageEffect::Step()
{
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    m_scale
        = tslEffect_ByLifeF(m_lifeLeft, m_life, tslParams_Effect.DAM_SCALING_START, tslParams_Effect.DAM_SCALING_END);
}

void tslCDamageEffect::Draw()
{
    if (!g_qvideo)
        return;
    qvideo_rotate_z(m_rotation);
    qvideo_scale(tslParams_Effect.DAM_SCALING_X * m_scale, tslParams_Effect.DAM_SCALING_Y * m_scale, 1.0f);
    g_color = (static_cast<uint32_t>(GetAlpha()) << 24) | 0xFF0000;
    g_specular = 0;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(23, 0);
}

tslCDamageEffect* tslDamageEffect_Create(float a_x, float a_y)
{
    return new tslCDamageEffect(a_x, a_y);
}

// ---- death burst --------------------------------------------------------------------------------

tslCDeadEffect::tslCDeadEffect(float a_x, float a_y, float a_vx, float a_vy)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_vel = {a_vx, a_vy};
    m_life = tslParams_Effect.DEAD_TIME;
    m_lifeLeft = m_life;
    m_scale = tslParams_Effect.DEAD_SCALING;
}

void tslCDeadEffect::Step()
{
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    m_scale += tslParams_Effect.DEAD_SCALING_ADD;
}

int32_t tslCDeadEffect::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, 255);
}

void tslCDeadEffect::Draw()
{
    if (!g_qvideo)
        return;
    qvideo_scale(m_scale, m_scale, 1.0f);
    g_color = (static_cast<uint32_t>(GetAlpha()) << 24) | 0xFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(2, tslParams_Effect.DEAD_PAGE);
}

tslCDeadEffect* tslDeadEffect_Create(float a_x, float a_y, float a_vx, float a_vy)
{
    return new tslCDeadEffect(a_x, a_y, a_vx, a_vy);
}

// ---- boss explosion -----------------------------------------------------------------------------

CBossDeadEffect::CBossDeadEffect(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
}

void CBossDeadEffect::Step()
{
    ++m_frame;
    if (m_frame >= 40) {
        Kill();
        return;
    }
    const float p = static_cast<float>(m_frame) / 40.0f;
    m_innerScale = std::sin(p * 3.14159f) + 0.5f;
    m_innerAlpha = 20 + static_cast<int32_t>(160.0f * (1.0f - p));
    m_outerScale = 0.5f + 6.0f * p;
    m_outerAlpha = static_cast<int32_t>(255.0f * (1.0f - p));
}

void CBossDeadEffect::Draw()
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(3);
    g_specular = 0;
    const struct {
        int32_t alpha;
        float scale;
        int32_t anim;
    } layers[] = {{m_innerAlpha, m_innerScale, 17}, {m_outerAlpha, m_outerScale, 18}};
    for (const auto& layer : layers) {
        if (g_world_stack)
            g_world_stack->push();
        g_color = (static_cast<uint32_t>(layer.alpha) << 24) | 0xFFFFFF;
        qvideo_scale(layer.scale, layer.scale, 1.0f);
        tslEffect_DrawFirstImage(layer.anim, 0);
        qvideo_pop_world();
    }
}

CBossDeadEffect* CBossDeadEffect_Create(float a_x, float a_y)
{
    CBossDeadEffect* effect = new CBossDeadEffect(a_x, a_y);
    return tslEffect_Queue(effect) ? effect : nullptr;
}
