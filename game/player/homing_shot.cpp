// The homing shot: a shot that flies a Bezier path onto its target and flies free once the
// target is gone. The finisher ignores walls, comes down onto its target and throws it up dead.
#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_query.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/homing.h"
#include "game/stage/camera.h"

namespace {

constexpr float kPi = 3.14159f;

} // namespace

CHomingShot::CHomingShot(tslCChara* a_owner, float a_x, float a_y, tslCChara* a_target, bool a_ignoreWalls)
    : tslCShot(a_owner)
{
    m_pos = {a_x, a_y};
    m_flags |= 0x4012;
    m_type = 3;
    m_collGroup = a_owner ? a_owner->m_collGroup : 0;
    m_updateGroup = 1;
    m_drawLayer = 22;
    m_targetId = a_target ? a_target->m_id : 0;
    m_anim = new QEdgePlayer(tslEdgeRes_Get(3), 6);
    m_damage = tslShot_GetTableInt("StdShotAttack");
    m_attr = 4;
    m_pierce = 0;
    m_clouds = 0;
    m_attackBox = {-16, -16, 16, 16};
    m_bodyBox = {-4, -4, 4, 4};
    float end_angle = 0.0f;
    // Without a target the wall-ignoring request falls back to an ordinary shot, so a finisher
    // always starts with a target.
    if (a_target && a_ignoreWalls) {
        m_flags &= ~0x10u;
        m_finisher = 1;
        // For a random value from 0 to 1 this is -135 to -45 degrees, so the end control point is
        // at least about 283 pixels above the target and the finisher drops from there.
        end_angle = tslRand_Float() * 1.5707950f - 2.3561925f;
    } else {
        m_finisher = 0;
        end_angle = tslRand_Float() * kPi - kPi;
    }
    tslHoming_StartPath(this, a_target, &m_path, end_angle);
}

void CHomingShot::Step()
{
    // A finisher skips the follow call, so its path still ends where the target was at creation.
    if (!m_finisher && !tslHoming_FollowTarget(this, &m_path)) {
        FlyFree();
        return;
    }
    // An ordinary shot returns here even when its path is used up, and then flies on with its last
    // velocity. For a finisher the constructor took step 1 and 58 calls take the rest; the 59th
    // call goes on below.
    if (tslHoming_TakeStep(this, &m_path) || !m_finisher)
        return;
    tslSound_Play(1, "@boss_dead");
    CBossDeadEffect_Create(m_pos.x, m_pos.y);
    // Looked up again by id, as the target may have gone during the flight; sound and effect play
    // either way.
    if (tslCChara* target = tslChara_FindById(m_targetId)) {
        target->SetAction(ACT_DEAD);
        // Set after the action, so these values stand whatever the action does to the motion.
        target->m_vel.y = -15.0f;
        target->m_acc.y = 0.5f;
    }
    Kill();
}

// Without a target: gone once out of the widened view; else drifting up from a standstill and
// speeding up to 12 pixels a frame.
void CHomingShot::FlyFree()
{
    if (!tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 100.0f, 100.0f)) {
        Kill();
        return;
    }
    // A zero velocity would stay zero under the scaling below, so it needs this push first.
    if (std::fabs(m_vel.x) < 0.01f && std::fabs(m_vel.y) < 0.01f)
        m_vel.y = -1.0f;
    // From 1 pixel a frame this takes 126 frames to reach 12. A faster shot is not slowed down.
    if (std::sqrt(m_vel.x * m_vel.x + m_vel.y * m_vel.y) < 12.0f) {
        m_vel.x *= 1.02f;
        m_vel.y *= 1.02f;
    }
}

void CHomingShot::OnTerrainCollision(const QMapLine* /*a_lines*/, int32_t /*a_count*/)
{
    if (!m_finisher)
        Kill();
}

void CHomingShot::Draw()
{
    if (!g_qvideo)
        return;
    tslEffect_SetBlend(3);
    if (m_finisher) {
        tslEffect_SetWhite(255);
        qvideo_scale(2.0f, 2.0f, 1.0f);
        tslEffect_DrawFirstImage(8, 1);
        return;
    }
    g_color = 0xFFB4B4FFu;
    g_specular = 0;
    tslEffect_PushWorld();
    // The added half turn means a shot flying left is drawn as stored and one flying right is
    // turned by 180 degrees.
    qvideo_rotate_z(std::atan2(m_vel.y, m_vel.x) + kPi);
    qvideo_scale(1.5f, 1.5f, 1.0f);
    if (m_anim)
        m_anim->draw(0, 0, 0);
    tslEffect_PopWorld();
}

CHomingShot* CHomingShot_Create(tslCChara* a_owner, float a_x, float a_y, tslCChara* a_target)
{
    return new CHomingShot(a_owner, a_x, a_y, a_target, false);
}

CHomingShot* CHomingShot_CreateIgnoringWalls(tslCChara* a_owner, float a_x, float a_y, tslCChara* a_target)
{
    return new CHomingShot(a_owner, a_x, a_y, a_target, true);
}
