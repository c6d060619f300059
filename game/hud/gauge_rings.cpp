/*
 * Builds one ring effect per call from freshly read values and passes it through as_hud_effect for
 * the settings both kinds share. The gauge ring takes scales and duration from gauge.lua and has
 * fixed alpha arguments of 255 and 0, while the downloading ring takes these and both alphas from
 * the settings.
 */
#include "game/hud/gauge_rings.h"

#include "engine/script/lua_binding.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/gauge_layout.h"

namespace {

// Adds the flag without clearing others and returns the same effect, so it can wrap the create
// call.
tslCEff2* as_hud_effect(tslCEff2* a_effect)
{
    a_effect->m_flags |= TSL_CHARA_SCREEN_SPACE;
    a_effect->m_updateGroup = 5;
    a_effect->m_drawLayer = 30;
    return a_effect;
}

} // namespace

tslCEff2* tslGaugeRing_CreateEffect(int32_t a_x, int32_t a_y)
{
    QLua* lua = tslGauge_OpenLua();
    const float s0 = tslGaugeLua_Float(lua, "dlr_s0");
    const float s1 = tslGaugeLua_Float(lua, "dlr_s1");
    const int32_t frames = tslGaugeLua_Int(lua, "dlr_t");
    // The values are already copied into locals, so the script can be released before the effect
    // is made.
    lua->release();
    return as_hud_effect(
        tslEff2_Create(frames, 255, static_cast<float>(a_x), static_cast<float>(a_y), 0, s0, s1, 1.0f, 1.0f, 6, -1));
}

tslCEff2* tslGaugeRing_CreateDownloadingEffect(float a_x, float a_y)
{
    const int32_t alpha0 = tslSettings_GetInt("DownloadingRingEffectAlphaStart");
    const int32_t alpha1 = tslSettings_GetInt("DownloadingRingEffectAlphaEnd");
    const int32_t frames = tslSettings_GetInt("DownloadingRingEffectTime");
    const float s0 = tslSettings_GetFloat("DownloadingRingEffectScalingStart");
    const float s1 = tslSettings_GetFloat("DownloadingRingEffectScalingEnd");
    return as_hud_effect(tslEff2_Create(frames, alpha0, a_x, a_y, alpha1, s0, s1, 1.0f, 1.0f, 6, -1));
}
