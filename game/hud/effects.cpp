#include "game/hud/effects.h"

#include "engine/app/random.h"
#include "game/core/chara_manager.h"

namespace {

// Hands a new effect to the manager; without one (no world) it is released at once.
void queue(tslCChara* a_chara)
{
    if (g_charaManager)
        g_charaManager->Add(a_chara);
    else
        a_chara->release();
}

} // namespace

void tslEffect_InitChara(tslCChara* a_chara, float a_x, float a_y)
{
    a_chara->m_type = 36;
    a_chara->m_collGroup = 7;
    a_chara->m_updateGroup = 1;
    a_chara->m_drawLayer = 21;
    a_chara->m_flags |= TSL_CHARA_MAP_BOUND;
    a_chara->m_pos = {a_x, a_y};
}

void tslCEff2::Step()
{
    if (m_lifeLeft < 1) {
        Kill();
        return;
    }
    m_scale.step();
    m_alpha.step();
    --m_lifeLeft;
}

int32_t tslCEff2::GetAlpha()
{
    return m_alpha.m_current;
}

tslCEff2* tslEff2_Create(int32_t a_frames, int32_t a_alpha0, float a_x, float a_y, int32_t a_alpha1, float a_s0,
                         float a_s1, float a_scale_x, float a_scale_y, int32_t a_anim, int32_t a_selection)
{
    tslCEff2* effect = new tslCEff2;
    tslEffect_InitChara(effect, a_x, a_y);
    effect->m_life = a_frames;
    effect->m_lifeLeft = a_frames;
    effect->m_scaleX = a_scale_x;
    effect->m_scaleY = a_scale_y;
    effect->m_animId = a_anim;
    effect->m_selection = a_selection;
    effect->m_scale.m_current = a_s0;
    effect->m_alpha.m_current = a_alpha0;
    effect->m_scale.start(a_s1, a_frames);
    effect->m_alpha.start(a_alpha1, a_frames);
    return effect;
}

tslCDamageEffect::tslCDamageEffect(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_rotation = static_cast<float>(qrand_int(&g_qrand, 361) * 3.14159 / 180.0);
}

void tslCDamageEffect::Step()
{
    Kill();
}

tslCDamageEffect* tslDamageEffect_Create(float a_x, float a_y)
{
    return new tslCDamageEffect(a_x, a_y);
}

CHitEffect::CHitEffect(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
}

void CHitEffect::Step()
{
    Kill();
}

void tslHitEffect_Create(float a_x, float a_y)
{
    queue(new CHitEffect(a_x, a_y));
}

CSpark::CSpark(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
}

void CSpark::Step()
{
    Kill();
}

void tslSpark_SpawnRandom(int32_t a_count, float a_x, float a_y)
{
    for (int32_t i = 0; i < a_count; ++i)
        queue(new CSpark(a_x, a_y));
}
