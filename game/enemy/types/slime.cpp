/*
 * Runs a ground enemy steered jointly by its animation and its Lua script. On each living frame
 * Step advances the animation, reads the frame's vectors, lets the script's "main" change them,
 * processes the frame's events and then applies gravity or a landing. SetAction chooses the
 * stretch of "MAIN" to play, and Step calls it again when the attack runs out.
 */
#include "game/enemy/types/slime.h"

#include <strings.h>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects_dust.h"
#include "game/player/action_codes.h"

namespace {

constexpr int32_t kActAttack = 0x1046;
constexpr uint32_t kSlimeFlags = TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN
                                 | TSL_CHARA_RADAR_DOT | TSL_CHARA_DAMAGEABLE | 0x800000 | 0x2000000;
constexpr int32_t kPictureA = 41; // "slime_a.edg"
constexpr int32_t kPictureB = 42; // "slime_b.edg"
constexpr float kGravity = 0.2f;
constexpr float kBounceSpeed = 2.0f; // landing faster than this bounces

} // namespace

CSlime::CSlime(int32_t a_actionType, int32_t a_attackInterval, int32_t a_colour)
    : tslCEnemy2(a_actionType)
{
    m_flags |= kSlimeFlags;
    m_type = 25;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_score = a_colour == 0 ? 200 : 100;
    // Stored before the script is loaded, so that "init" can already read it.
    m_varsB[0] = static_cast<float>(a_attackInterval);
    m_actionDoc = tslData_LoadXmlbin("slime.jml");
    if (!m_watchers.count(1))
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(10);
    m_ani->set(tslEdgeRes_Get((a_colour & 0xF) == 0 ? kPictureA : kPictureB), -1);
    LoadScript("slime.lua");
    if (m_thread)
        Execute("init");
}

void CSlime::SetAction(int32_t a_action)
{
    m_action = a_action;
    if (a_action != kActAttack && a_action != ACT_STAND)
        return;
    SetActionAnimation("MAIN");
    const int32_t loop = m_ani->find_loop_start(1, 0);
    if (loop >= 0) {
        // Both actions rewind to the loop's start, and the attack then skips past the loop: in the
        // test's animation standing shows frame 0 and the attack starts on frame 2.
        m_ani->setframe(loop);
        if (a_action == kActAttack)
            m_ani->leave_loop();
    }
    // Without wrapping the attack frames reach an end, which Step needs to see to return to
    // standing.
    m_ani->m_wrap = a_action == ACT_STAND;
}

void CSlime::OnCommand(const char* a_command)
{
    // Case is ignored, and any other command does nothing. Y grows downwards, so a Slime at y 400
    // fires from 368.
    if (strcasecmp(a_command, "CreateShot") == 0)
        tslChara_Queue(tslEnemy_ShootAtPlayer(m_pos.x, m_pos.y - 32.0f, 0.0f, 4.0f));
}

void CSlime::Step()
{
    if (m_life <= 0)
        return;
    if (m_ani->step() == QSTEP_END && m_action == kActAttack)
        SetAction(ACT_STAND);
    ReadFrameVector("vec", &m_vel.x, &m_vel.y);
    ReadFrameVector("acc", &m_acc.x, &m_acc.y);
    // Runs after the frame's vectors are read, so the script can override the velocity they gave.
    if (m_thread)
        Execute("main");
    ProcessFrameEvents();
    // Without the terrain flag the velocity stays as given: no gravity and no bounce.
    if (!(m_flags & TSL_CHARA_TERRAIN))
        return;
    if (!CheckGround()) {
        m_vel.y += kGravity;
    } else if (m_vel.y > kBounceSpeed) {
        // The sign turns the fall into a rise: 6.0 becomes -1.2. It falls back at about that
        // speed, under the threshold, so the next landing rests.
        m_vel.y *= -0.2f;
        tslChara_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y));
    } else {
        m_vel.y = 0.0f;
    }
}

void CSlime::Draw()
{
    if (!g_qvideo)
        return;
    // Colour and specular are globals shared by the drawing code, so they are set here rather than
    // left from an earlier draw.
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
}

int32_t CSlime::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // A non-zero parameter 11 removes just this box; the attack and body boxes stay.
        if (GetParam(11) != 0.0f)
            return 0;
        box = {-32, -32, 32, 0};
        break;
    case TSL_BOX_ATTACK: box = {-12, -24, 12, 0}; break;
    case TSL_BOX_BODY: box = {-16, -32, 16, 0}; break;
    default: return 0;
    }
    // A null rectangle only asks whether the box exists.
    if (a_rect)
        *a_rect = box;
    return 1;
}

void CSlime::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHitSpent(this, a_hit);
}

void CSlime::OnTerrainCollision(const QMapLine*, int32_t)
{
    ResolveTerrainCollision(0.0f);
}

bool CSlime::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamaged(this, a_hit);
}

void CSlime::OnLanding()
{
    m_vel.y = 0.0f;
}

tslCChara* CSlime_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_attackInterval, int32_t a_color)
{
    auto* slime = new CSlime(a_actionType, a_attackInterval, a_color);
    slime->m_pos = {a_x, a_y};
    return slime;
}
