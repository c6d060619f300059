// The Minijara: its trigger, its glide and stop, the throws of its Chalazis and its drawing.
#include "game/enemy/types/minijara.h"
#include "game/core/chara_manager.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// Runs one enemy from its trigger to its removal, holding three Chalazis that it draws itself
// until they are handed to the manager. Step waits for the trigger, then cycles through a timed
// glide, a one-frame stop and a throwing phase before gliding again. While m_state is WAITING it
// is not drawn and offers no boxes. A null slot in m_carried marks a Chalazi already thrown, so
// only the first throwing phase has anything to throw.
constexpr int32_t kEdgeMinijara = 59;
constexpr int32_t kCarriedFlags = 0x44; // thrown kind, active at once
constexpr float kUp = -1.570795f;
constexpr float kGlideSpeed = 0.8f;

} // namespace

CMinijara::CMinijara(float a_x, float a_y, int32_t a_flags)
    : tslCEnemy2(0),
      m_createFlags(a_flags)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_DAMAGEABLE | TSL_CHARA_MAP_BOUND | TSL_CHARA_APPEAR_GUIDE;
    m_type = 34;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 0;
    m_maxLife = 1;
    m_life = 1;
    m_ani->set(tslEdgeRes_Get(kEdgeMinijara), 0);
    for (int32_t slot = 0; slot < 3; ++slot) {
        const QVec2 offset = CarriedOffset(slot);
        m_carried[static_cast<size_t>(slot)] = new CChalazi(offset.x, offset.y, kCarriedFlags, kUp);
    }
}

CMinijara::~CMinijara()
{
    for (CChalazi*& chalazi : m_carried)
        qref_release(chalazi);
}

// Each slot sits 8 right of and 2 above the one before: (-10, -12), (-2, -14), (6, -16).
QVec2 CMinijara::CarriedOffset(int32_t a_slot)
{
    return {static_cast<float>(8 * a_slot - 10), static_cast<float>(-12 - 2 * a_slot)};
}

bool CMinijara::Triggered()
{
    const int32_t trigger = m_createFlags & MINIJARA_TRIGGER_MASK;
    // The negative margins shrink the view, so it must be 20 pixels inside before it starts.
    if (trigger == MINIJARA_TRIGGER_SCREEN)
        return tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, -20.0f, -20.0f);
    if (trigger != MINIJARA_TRIGGER_PLAYER)
        return true;
    return tslEnemy_PlayerTriggerByEntry(this, m_createFlags & MINIJARA_ENTER_MASK);
}

void CMinijara::Start()
{
    // This may move it to a side of the view, so it has to follow Triggered, which judges the
    // creation position.
    tslEnemy_EnterBySide(this, m_createFlags & MINIJARA_ENTER_MASK);
    m_flags |= TSL_CHARA_RADAR_DOT;
    m_shadow = 1;
    m_state = GLIDE_START;
}

void CMinijara::Throw(int32_t a_slot)
{
    CChalazi*& chalazi = m_carried[static_cast<size_t>(a_slot)];
    if (!chalazi)
        return;
    const QVec2 offset = CarriedOffset(a_slot);
    chalazi->m_pos = {m_pos.x + offset.x, m_pos.y + offset.y};
    // The manager takes over the reference the slot held.
    tslChara_Queue(chalazi);
    // The empty slot keeps the destructor from releasing a reference that now belongs to the
    // manager.
    chalazi = nullptr;
}

void CMinijara::Step()
{
    if (m_state == WAITING) {
        if (!Triggered())
            return;
        Start();
    }
    if (m_life <= 0)
        return;
    m_ani->step();
    switch (m_state) {
    case GLIDE_START:
        // A draw of 0 to 120 gives a timer of 120 to 240; GLIDING lasts one frame longer, as the
        // frame that finds 0 ends it.
        m_timer = 120 + tslStageRand_Int(121);
        m_state = GLIDING;
        break;
    case GLIDING:
        m_vel.x = static_cast<float>(m_facing) * kGlideSpeed;
        if (m_timer > 0)
            --m_timer;
        else
            m_state = STOP;
        break;
    case STOP:
        m_timer = 60;
        m_state = THROWING;
        break;
    case THROWING:
        // It keeps gliding while it throws: only the glide sets the velocity.
        if (m_timer == 30)
            Throw(2);
        else if (m_timer == 20)
            Throw(1);
        else if (m_timer == 10)
            Throw(0);
        if (m_timer > 0)
            --m_timer;
        else
            m_state = GLIDE_START;
        break;
    default: break;
    }
    // When the throwing phase ends, the state is already GLIDE_START here, so a Minijara that
    // drifted out meanwhile goes in that same frame.
    if (m_state != GLIDE_START && m_state != GLIDING)
        return;
    if (tslEnemy_LeftTheView(this))
        Kill();
}

void CMinijara::Draw()
{
    if (m_state == WAITING || !g_world_stack || !g_qvideo)
        return;
    g_color = 0xFFFFFFFF;
    g_qvideo->setblend(1);
    for (int32_t slot = 0; slot < 3; ++slot) {
        CChalazi* chalazi = m_carried[static_cast<size_t>(slot)];
        if (!chalazi)
            continue;
        const QVec2 offset = CarriedOffset(slot);
        // The push and pop confine the offset to this Chalazi, and drawing them before the scaling
        // below keeps them unmirrored and undoubled.
        g_world_stack->push();
        qvideo_translate(offset.x, offset.y, 0.0f);
        chalazi->Draw();
        qvideo_pop_world();
    }
    // The picture faces left.
    if (m_facing > 0)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFF;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
}

int32_t CMinijara::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return tslEnemyBody_GetBox(this, m_state != WAITING, a_rect, a_kind, a_index);
}

void CMinijara::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

bool CMinijara::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamaged(this, a_hit);
}

void CMinijara::OnLanding()
{
    m_vel.y = 0.0f;
}

// The packed value holds both creation fields: 0x1010 waits for the player and enters from the
// left.
tslCChara* CMinijara_Create(float a_x, float a_y, int32_t a_packed)
{
    return new CMinijara(a_x, a_y, a_packed);
}
