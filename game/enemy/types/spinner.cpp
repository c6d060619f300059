/*
 * Drives an enemy through hidden, descending and hovering, in that order and without going back.
 * m_phase links the methods: StepActive changes it and moves m_base.y, while PreStep and Draw do
 * nothing until it leaves kHidden. The reveal starts m_fade, which PreStep advances and Draw uses
 * as alpha.
 */
#include "game/enemy/types/spinner.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy_stats.h"
#include "game/player/player.h"

namespace {

// Damageable, drops items, a radar dot and the callout label: what the hidden spinner lacks.
constexpr uint32_t kRevealFlags = uint32_t{TSL_CHARA_DAMAGEABLE} | uint32_t{TSL_ENEMY_DROPS_ITEMS}
                                  | uint32_t{TSL_CHARA_RADAR_DOT} | uint32_t{TSL_CHARA_APPEAR_GUIDE};
constexpr float kDegToRad = 3.14159f / 180.0f;
constexpr float kHoverHeight = 200.0f;

} // namespace

CSpinner::CSpinner(float a_x, float a_y, int32_t a_color)
{
    QLua* params = tslEnemy_RunScript("enemy_spinner.lua");
    LoadParams(params, -1, a_x, a_y, true);
    params->release();
    // Cleared after LoadParams, so the hidden state wins over any of these flags set during
    // loading.
    m_flags &= ~kRevealFlags;
    SetParam(10, 0.0f);
    const int32_t color = a_color & 0xF;
    // The score the other kinds report; the spinner's defeat credits the file's "score".
    SetParam(14, color == 0 ? 100.0f : 50.0f);
    m_anim = new QEdgePlayer(tslEdgeRes_Get(color == 0 ? 46 : 47), -1);
    m_flags |= TSL_ENEMY_FLOATING;
    m_enterMotion.reset();
    m_autoDelete = 0;
    m_mapClip = 1;
    m_attackRect = {-16, -16, 16, 16};
    m_damageRect = {-32, -32, 32, 32};
    m_bodyRect = {0, 0, 0, 0};
}

CSpinner::~CSpinner()
{
    // Drops the reference the constructor got from new.
    qref_release(m_anim);
}

void CSpinner::PreStep()
{
    if (m_phase == kHidden)
        return;
    m_anim->step();
    m_fade.step();
}

void CSpinner::StepActive()
{
    // Counts while hidden too, so the bob can start at any point of its wave.
    ++m_counter;
    if (!g_player)
        return;
    const float target = g_player->m_pos.y - kHoverHeight;
    switch (m_phase) {
    case kHidden:
        if (std::fabs(g_player->m_pos.x - m_pos.x) < 200.0f) {
            m_flags |= kRevealFlags;
            SetParam(10, 1.0f);
            m_fade.start(255, 30);
            m_phase = kDescending;
        }
        break;
    case kDescending: {
        const float f = target - m_base.y;
        // Each step closes a twentieth of the gap: 100 pixels away it moves 5, then 4.75. Such
        // easing never quite arrives, so within 10 pixels hovering takes over.
        if (std::fabs(f) > 10.0f)
            m_base.y += 0.05f * f;
        else
            m_phase = kHovering;
        break;
    }
    case kHovering:
        // The counter serves as degrees, so a bob lasts 360 steps; at 90 it aims 40 pixels below
        // the target. Closing only 4% of the gap per step makes it trail the wave and swing
        // slightly less than 40.
        m_base.y += (target + 40.0f * std::sin(static_cast<float>(m_counter) * kDegToRad) - m_base.y) * 0.04f;
        break;
    default: break;
    }
}

void CSpinner::Draw()
{
    if (m_phase == kHidden)
        return;
    g_specular = (m_damageBlink && m_damageBlink->alpha > 0) ? 0xFFFFFFFFu : m_flashColor;
    g_world_stack->push();
    g_qvideo->setblend(1);
    qvideo_translate(static_cast<float>(m_vibrationX), static_cast<float>(m_vibrationY), 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The fade fills the top byte over white: 128 gives 0x80FFFFFF, about half opaque.
    g_color = (static_cast<uint32_t>(m_fade.m_current & 0xFF) << 24) | 0xFFFFFFu;
    m_anim->draw(0, 0, 0);
    qvideo_pop_world();
}

tslCChara* CSpinner_Create(float a_x, float a_y, int32_t a_color)
{
    return new CSpinner(a_x, a_y, a_color);
}
