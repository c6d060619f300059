#include "game/hud/effects_dust.h"

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

int32_t sign_of(int32_t a_value)
{
    return a_value < 0 ? -1 : a_value > 0 ? 1 : 0;
}

// A player over the pages of a shared animation.
QEdgePlayer* page_player(int32_t a_anim, bool a_loops)
{
    QEdgePlayer* player = new QEdgePlayer(tslEdgeRes_Get(a_anim), -1);
    player->m_wrap = a_loops;
    return player;
}

} // namespace

CRingDustEffect::CRingDustEffect(float a_x, float a_y)
    : CRingDustEffect(a_x, a_y, 1)
{
}

CRingDustEffect::CRingDustEffect(float a_x, float a_y, int32_t a_anim)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_player = page_player(a_anim, false);
}

CRingDustEffect::~CRingDustEffect()
{
    qref_release(m_player);
}

void CRingDustEffect::Step()
{
    if (m_player->step() == QSTEP_END)
        Kill();
}

void CRingDustEffect::Draw()
{
    qvideo_scale(2.0f, 2.0f, 1.0f);
    tslEffect_SetWhite(255);
    tslEffect_SetBlend(3);
    m_player->draw(0, 0, 0);
}

CTouchDownDustEffect::CTouchDownDustEffect(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_vel.y = tslParams_Effect.TOUCHDOWN_VY;
    m_life = tslParams_Effect.TOUCHDOWN_TIME;
    m_lifeLeft = m_life;
    m_player = page_player(7, true);
}

CTouchDownDustEffect::~CTouchDownDustEffect()
{
    qref_release(m_player);
}

void CTouchDownDustEffect::Step()
{
    m_player->step();
    if (m_lifeLeft > 0)
        --m_lifeLeft;
    else
        Kill();
}

int32_t CTouchDownDustEffect::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, tslParams_Effect.TOUCHDOWN_ALPHA);
}

void CTouchDownDustEffect::Draw()
{
    const float scale = tslParams_Effect.TOUCHDOWN_SCALING;
    qvideo_scale(scale, scale, 1.0f);
    tslEffect_SetWhite(GetAlpha());
    tslEffect_SetBlend(3);
    // Three times over: the additive picture comes out three times as bright.
    for (int i = 0; i < 3; ++i)
        m_player->draw(0, 0, 0);
}

tslCShotCloudEffect::tslCShotCloudEffect(float a_x, float a_y, int32_t a_facing, int32_t a_anim, float a_scale)
    : m_scale(a_scale)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_facing = sign_of(a_facing);
    m_player = page_player(a_anim, false);
}

tslCShotCloudEffect::~tslCShotCloudEffect()
{
    qref_release(m_player);
}

void tslCShotCloudEffect::Step()
{
    if (m_player->step() == QSTEP_END) {
        m_visible = 0;
        Kill();
    }
}

tslCShotBackCloudEffect::tslCShotBackCloudEffect(float a_x, float a_y, int32_t a_facing, bool a_offset)
    : tslCShotCloudEffect(a_offset ? a_x + static_cast<float>(tslParams_Effect.CSHOT_CLOUD_BACK_X * a_facing) : a_x,
                          a_y, a_facing, 25, tslParams_Effect.CSHOT_CLOUD_BACK_SCALING)
{
}

void tslCShotBackCloudEffect::Draw()
{
    if (!m_visible)
        return;
    qvideo_scale(m_scale, m_scale, 1.0f);
    tslEffect_SetWhite(255);
    tslEffect_SetBlend(3);
    qvideo_scale(m_facing < 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
    m_player->draw(0, 0, 0);
}

tslCShotFrontCloudEffect::tslCShotFrontCloudEffect(float a_x, float a_y, int32_t a_facing)
    : tslCShotCloudEffect(a_x + static_cast<float>(tslParams_Effect.CSHOT_CLOUD_FRONT_X * a_facing), a_y, a_facing, 24,
                          tslParams_Effect.CSHOT_CLOUD_FRONT_SCALING)
{
}

void tslCShotFrontCloudEffect::Draw()
{
    if (!m_visible)
        return;
    qvideo_scale(m_scale, m_scale, 1.0f);
    qvideo_scale(m_facing < 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    tslEffect_SetWhite(255);
    tslEffect_SetBlend(3);
    m_player->draw(0, 0, 0);
}

CRingDustEffect* tslRingDust_Create(float a_x, float a_y)
{
    return new CRingDustEffect(a_x, a_y);
}

CRingDustEffect* tslRingDust_CreateAtGround(float a_x, float a_y)
{
    return new CRingDustEffect(a_x, tslGround_GetHeightBelow(a_x, a_y));
}

CTouchDownDustEffect* tslTouchDownDust_Create(float a_x, float a_y)
{
    return new CTouchDownDustEffect(a_x, a_y);
}

tslCShotBackCloudEffect* tslShotBackCloud_CreateAtChara(tslCChara* a_chara)
{
    return new tslCShotBackCloudEffect(a_chara->m_pos.x, a_chara->m_pos.y, a_chara->m_facing, true);
}

tslCShotBackCloudEffect* tslShotBackCloud_Create(float a_x, float a_y, int32_t a_facing)
{
    return new tslCShotBackCloudEffect(a_x, a_y, a_facing, true);
}

tslCShotBackCloudEffect* tslShotBackCloud_CreateAtGround(float a_x, float a_y, int32_t a_facing, uint8_t a_offset)
{
    return new tslCShotBackCloudEffect(a_x, tslGround_GetHeightBelow(a_x, a_y), a_facing, a_offset != 0);
}

tslCShotFrontCloudEffect* tslShotFrontCloud_Create(float a_x, float a_y, int32_t a_facing)
{
    return new tslCShotFrontCloudEffect(a_x, a_y, a_facing);
}

tslCShotFrontCloudEffect* tslShotCloud_CreateAtGround(tslCChara* a_chara, int32_t a_x)
{
    const float x = static_cast<float>(a_x);
    return new tslCShotFrontCloudEffect(x, tslGround_GetHeightBelow(x, a_chara->m_pos.y), a_chara->m_facing);
}

tslCShotFrontCloudEffect* tslShotCloud_CreateAtGroundXY(float a_x, float a_y, int32_t a_facing)
{
    return new tslCShotFrontCloudEffect(a_x, tslGround_GetHeightBelow(a_x, a_y), a_facing);
}

void tslTouchDownDust_QueueAround(float a_x, float a_y, int32_t a_half)
{
    const int32_t r = qrand_int(&g_qrand, 2 * a_half + 1);
    tslEffect_Queue(tslTouchDownDust_Create(a_x + static_cast<float>(r - a_half), a_y));
}

void tslEffect_SpawnDamageLandingBurst(float a_x, float a_y)
{
    tslEffect_SpawnLandingBurst(a_x, a_y, 15, 4, 4);
}

void tslEffect_SpawnLandingBurst(float a_x, float a_y, int32_t a_frames, int32_t a_width, int32_t a_height)
{
    tslCamera_Shake(tslCamera_Current(), a_frames, a_width, a_height);
    tslEffect_Queue(tslEff2_CreateFade(a_x, a_y, 1.0f, 1.0f, 1.0f, 0.3f));
    for (int i = 0; i < 8; ++i) {
        const int32_t dy = qrand_int(&g_qrand, 33) - 32;
        const int32_t dx = qrand_int(&g_qrand, 65) - 32;
        tslEffect_Queue(tslTouchDownDust_Create(a_x + static_cast<float>(dx), a_y + static_cast<float>(dy)));
    }
    tslSound_Play(1, "@nao_down");
}
