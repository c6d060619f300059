#include "game/hud/flying_item_light.h"

#include <algorithm>
#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/gauge_rings.h"
#include "game/player/player.h"
#include "game/stage/camera.h"

namespace {

// Shared animations the light and its powder draw.
constexpr int32_t kLightAnim = 8;  // "effect09.edg", page 1
constexpr int32_t kPowderAnim = 2; // "effect06.edg", pages 0 (blink) and 1

// Pixels between two places along the light's last move where a grain may drop.
constexpr int32_t kPowderSpacing = 8;
constexpr float kMaxPowderReach = 640.0f + 480.0f;

void init_hud_chara(tslCChara* a_chara, float a_x, float a_y)
{
    a_chara->m_type = 36;
    a_chara->m_collGroup = 0;
    a_chara->m_updateGroup = 1;
    a_chara->m_drawLayer = 30;
    a_chara->m_flags |= TSL_CHARA_SCREEN_SPACE;
    a_chara->m_pos = {a_x, a_y};
}

} // namespace

// ---- the light --------------------------------------------------------------------------------

tslCFlyingItemLight* tslFlyingItemLight_Create(float a_x, float a_y, const tslItemGrantInfo* a_grant)
{
    auto* light = new tslCFlyingItemLight;
    // The item's place on the screen, by the view's integer corner.
    const QRect view = tslCamera_GetViewRect();
    const float sx = a_x - static_cast<float>(view.left);
    const float sy = a_y - static_cast<float>(view.top);
    init_hud_chara(light, sx, sy);
    light->m_flags |= TSL_CHARA_MAP_BOUND;

    const tslGaugeLayout& g = g_gaugeLayout;
    const int32_t move_time = std::max(g.ItemLight_MoveTime, 0);
    light->m_framesLeft = move_time;
    light->m_total = move_time;
    // Without a flight time both paths stand at the destination and the light arrives at once.
    light->m_pathX.m_current = sx;
    light->m_pathX.start(static_cast<float>(g.ItemLight_DestX), move_time);
    light->m_pathY.m_current = sy;
    light->m_pathY.start(static_cast<float>(g.ItemLight_DestY), move_time);

    QLua* lua = tslGauge_OpenLua();
    light->m_powderScale = tslGaugeLua_Float(lua, "flying_item_light_powder_scale");
    light->m_lightScale = tslGaugeLua_Float(lua, "flying_item_light_scale");
    lua->release();
    if (a_grant)
        light->m_grant = *a_grant;
    return light;
}

void tslCFlyingItemLight::DropPowder()
{
    const float d = std::sqrt(m_vel.x * m_vel.x + m_vel.y * m_vel.y);
    // Powder is strewn along the last step, but no farther back than a screen's width and
    // height: a step longer than that (from a layout far off the screen) is off it anyway.
    const float reach = std::min(d, kMaxPowderReach);
    for (int32_t s = 0; static_cast<float>(s) < reach; s += kPowderSpacing) {
        if (qrand_int(&g_qrand, 100) >= 60)
            continue;
        const float back = static_cast<float>(s) / d;
        const float r = qrand_range_f(0.0f, 0.2f);
        const int32_t life = 10 + qrand_int(&g_qrand, 31);
        tslEffect_Queue(new tslCPowder(m_pos.x - m_vel.x * back, m_pos.y - m_vel.y * back, r * m_vel.x, 0.0f,
                                       m_powderScale, life));
    }
}

void tslCFlyingItemLight::Arrive()
{
    m_pos = {m_pathX.m_current, m_pathY.m_current};
    StopMotion();
    tslEffect_Queue(tslGaugeRing_CreateEffect(tslTrunc(m_pos.x), tslTrunc(m_pos.y)));
    tslPlayer_GrantItemPowerUp(&m_grant);
    // A negative fade time counts as none: the light goes at its next step.
    const int32_t fade = std::max(g_gaugeLayout.ItemLight_FadeOutTime, 0);
    m_framesLeft = fade;
    m_total = fade;
    m_state = kFading;
}

void tslCFlyingItemLight::Step()
{
    DropPowder();
    m_angle += g_gaugeLayout.ItemLight_RotRad;
    if (m_state == kFlying) {
        if (m_framesLeft > 0) {
            m_pathX.step();
            m_pathY.step();
            const float t = 3.14159f * static_cast<float>(m_framesLeft) / static_cast<float>(m_total);
            --m_framesLeft;
            // The default movement puts the light on its path, pushed sideways most at mid-flight.
            m_vel = {std::sin(t) * static_cast<float>(g_gaugeLayout.ItemLight_MoveX) + m_pathX.m_current - m_pos.x,
                     m_pathY.m_current - m_pos.y};
        } else {
            Arrive();
        }
    } else if (m_state == kFading) {
        if (m_framesLeft > 0) {
            m_alpha = qmath_muldiv_i(255, m_framesLeft, m_total); // any fade time the layout gives
            --m_framesLeft;
        } else {
            Kill();
        }
    }
}

int32_t tslCFlyingItemLight::GetAlpha()
{
    return m_alpha;
}

void tslCFlyingItemLight::Draw()
{
    const int32_t a = m_alpha;
    if (a <= 3)
        return;
    tslEffect_SetWhite(a);
    tslEffect_SetBlend(3);
    for (const float angle : {m_angle, -m_angle}) {
        tslEffect_PushWorld();
        qvideo_scale(m_lightScale, m_lightScale, 1.0f);
        qvideo_rotate_z(angle);
        tslEffect_DrawFirstImage(kLightAnim, 1);
        tslEffect_PopWorld();
    }
}

// ---- the powder -------------------------------------------------------------------------------

tslCPowder::tslCPowder(float a_x, float a_y, float a_vx, float a_vy, float a_scale, int32_t a_life)
{
    init_hud_chara(this, a_x, a_y);
    m_vel = {a_vx, a_vy};
    m_acc = {0.0f, 0.1f};
    m_scale = a_scale;
    m_life = a_life;
    m_lifeLeft = a_life;
}

void tslCPowder::Step()
{
    if (m_blink > 0)
        --m_blink;
    else if (qrand_int(&g_qrand, 10) == 0)
        m_blink = 4;
    if (m_lifeLeft > 0)
        --m_lifeLeft;
    else
        Kill();
}

int32_t tslCPowder::GetAlpha()
{
    return tslEffect_AlphaByLife(m_lifeLeft, m_life, 255);
}

void tslCPowder::Draw()
{
    const int32_t page = m_blink > 0 && m_lifeLeft % 2 == 0 ? 0 : 1;
    QImg* img = tslEffect_FirstImage(kPowderAnim, page);
    if (!img)
        return;
    qvideo_scale(m_scale, m_scale, 1.0f);
    tslEffect_SetWhite(GetAlpha());
    tslEffect_SetBlend(3);
    img->draw(0, 0);
}
