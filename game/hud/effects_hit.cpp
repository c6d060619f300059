// The hit flash, the item-get flash and the sparks that fly off hits and bounce off the map.
#include <cmath>

#include "engine/app/random.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/player/shot.h"
#include "game/stage/stage_map.h"

namespace {

// The flashes' shared drawing: scaled, white with their alpha, additive.
void draw_flash(tslCChara* a_flash, float a_scale, int32_t a_anim)
{
    if (!g_qvideo)
        return;
    qvideo_scale(a_scale, a_scale, 1.0f);
    // The alpha fills the top byte over full white, so an alpha of 127 gives 0x7FFFFFFF. GetAlpha
    // has to stay within 0 to 255 for this to hold.
    g_color = (static_cast<uint32_t>(a_flash->GetAlpha()) << 24) | 0xFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(a_anim, 0);
}

} // namespace

// ---- hit flash ----------------------------------------------------------------------------------

CHitEffect::CHitEffect(float a_x, float a_y)
    : CHitEffect(a_x, a_y, tslParams_Effect.HITEFF_TIME)
{
}

CHitEffect::CHitEffect(float a_x, float a_y, int32_t a_life)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_life = a_life;
    m_lifeLeft = a_life;
    m_scale = tslParams_Effect.HITEFF_SCALING_START;
}

// Life is tested before it is counted down, so a life of 6 survives six steps, the sixth at alpha
// 0, and is killed in the seventh.
void CHitEffect::Step()
{
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    // Worked out after the countdown: with 3 of 6 ticks left, a scaling from 0.5 to 2.0 gives
    // 1.25.
    m_scale = tslEffect_ByLifeF(m_lifeLeft, m_life, tslParams_Effect.HITEFF_SCALING_START,
                                tslParams_Effect.HITEFF_SCALING_END);
}

int32_t CHitEffect::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, 255);
}

void CHitEffect::Draw()
{
    draw_flash(this, m_scale, 4);
}

// Queues the flash itself, so the caller must not queue it again. Null means there was no manager
// and the flash has already been released.
CHitEffect* tslHitEffect_Create(float a_x, float a_y)
{
    CHitEffect* effect = new CHitEffect(a_x, a_y);
    return tslEffect_Queue(effect) ? effect : nullptr;
}

// Not queued, unlike the result of tslHitEffect_Create: the caller has to hand it to the manager.
// The life is 2 ticks whatever HITEFF_TIME says.
CHitEffect* tslHitEffect_CreateShort(float a_x, float a_y)
{
    return new CHitEffect(a_x, a_y, 2);
}

// ---- item-get flash -----------------------------------------------------------------------------

CItemGetEffect::CItemGetEffect(float a_x, float a_y)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_life = tslParams_Effect.ITEMGET_TIME;
    m_lifeLeft = m_life;
    m_scale = tslParams_Effect.ITEMGET_SCALING_START;
}

void CItemGetEffect::Step()
{
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    // With a life of 5 and a scaling from 1.0 to 3.5, the first step leaves 4 ticks and gives 1.5.
    m_scale = tslEffect_ByLifeF(m_lifeLeft, m_life, tslParams_Effect.ITEMGET_SCALING_START,
                                tslParams_Effect.ITEMGET_SCALING_END);
}

int32_t CItemGetEffect::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, 255);
}

void CItemGetEffect::Draw()
{
    draw_flash(this, m_scale, 6);
}

// Reads the item's position once, so the flash does not follow the item afterwards. a_item must
// not be null, and the caller queues the result.
CItemGetEffect* tslItemGetEffect_Create(tslCChara* a_item)
{
    return new CItemGetEffect(a_item->m_pos.x, a_item->m_pos.y);
}

// ---- sparks -------------------------------------------------------------------------------------

CSpark::CSpark(float a_x, float a_y)
    : CSpark(a_x, a_y, 0.0f, 0.0f)
{
}

CSpark::CSpark(float a_x, float a_y, float a_vx, float a_vy)
{
    tslEffect_InitChara(this, a_x, a_y);
    m_vel = {a_vx, a_vy};
    // Gravity, life and bounce count are copied from the parameters here, so changing the
    // parameters later does not touch sparks already flying.
    m_acc = {0.0f, tslParams_Effect.SHOTSPARK_GRAV};
    m_life = tslParams_Effect.SHOTSPARK_TIME;
    m_lifeLeft = m_life;
    m_bouncesLeft = tslParams_Effect.SHOTSPARK_BOUNCE;
    m_rotation = qrand_int(&g_qrand, 360);
    // Page 1 or 2, kept for the spark's whole life.
    m_page = qrand_int(&g_qrand, 2) + 1;
}

// Handles life, spin and the wall test. Adding the velocity to the position is left to the
// character's movement outside this method.
void CSpark::Step()
{
    if (m_lifeLeft <= 0) {
        Kill();
        return;
    }
    --m_lifeLeft;
    m_rotation = (m_rotation + 4) % 360;
    // With its bounces used up a spark skips the map test and passes through walls until its life
    // ends.
    if (m_bouncesLeft <= 0)
        return;
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return;
    // Looks twice the velocity ahead, cut to whole pixels: a velocity of (1, 2) probes (2, 4), and
    // a component below 0.5 probes 0.
    const QArrow arrow{0, 0, tslTrunc(m_vel.x * 2.0f), tslTrunc(m_vel.y * 2.0f)};
    QVec2 point;
    QMapLine line;
    if (!world->hit_arrow(m_pos.x, m_pos.y, arrow, &point, &line))
        return;
    // Mirror the velocity at the wall line: add twice its offset to the foot on the line.
    m_pos = point;
    --m_bouncesLeft;
    const QVec2 dir{static_cast<float>(line.x2 - line.x1), static_cast<float>(line.y2 - line.y1)};
    // For a velocity of (1, 2) on a level floor the foot is (1, 0) and the offset (0, -2), so the
    // new velocity is (1, -2).
    const QVec2 foot = qmath_line_foot_offset(m_vel, dir);
    m_vel = {m_vel.x + 2.0f * foot.x, m_vel.y + 2.0f * foot.y};
}

void CSpark::Draw()
{
    if (!g_qvideo)
        return;
    const float scale = tslParams_Effect.SHOTSPARK_SCALING;
    qvideo_scale(scale, scale, 1.0f);
    qvideo_rotate_z(static_cast<float>(m_rotation * 3.14159 / 180.0));
    g_color = (static_cast<uint32_t>(tslEffect_AlphaByLife(m_lifeLeft, m_life, 255)) << 24) | 0xFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(2, m_page);
}

CSpark* tslSpark_Create(float a_x, float a_y, float a_angle, float a_speed)
{
    // The angle is in degrees and y grows downwards, so 90 sends the spark straight down.
    const double theta = a_angle * 3.14159 / 180.0;
    return new CSpark(a_x, a_y, static_cast<float>(a_speed * std::cos(theta)),
                      static_cast<float>(a_speed * std::sin(theta)));
}

CSpark* tslSpark_CreateWithVelocity(float a_x, float a_y, float a_vx, float a_vy)
{
    return new CSpark(a_x, a_y, a_vx, a_vy);
}

void tslSpark_SpawnRandom(int32_t a_count, float a_x, float a_y)
{
    for (int32_t i = 0; i < a_count; ++i) {
        const int32_t angle = qrand_int(&g_qrand, 360);
        // Ten possible speeds, from 0.2 to 2.0 pixels a tick in steps of 0.2.
        const float speed = static_cast<float>(qrand_int(&g_qrand, 10) + 1) * 0.2f;
        tslEffect_Queue(tslSpark_Create(a_x, a_y, static_cast<float>(angle), speed));
    }
}

// The flash comes whatever the shot table holds; a count of 0 just leaves out the sparks.
void tslHitSpark_Spawn(const tslHitRecord* a_hit)
{
    tslHitEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y);
    tslSpark_SpawnRandom(tslShot_GetSparkCount("AttackNumSparks"), a_hit->hitPoint.x, a_hit->hitPoint.y);
}
