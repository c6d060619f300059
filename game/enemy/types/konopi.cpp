/*
 * Runs a one-life enemy that crosses the stage at constant horizontal speed while following a sine
 * curve, and a hidden generator that releases such enemies in waves. Each enemy's Step sets it up
 * once, then has Move turn the frame count into a velocity, and kills it once it has left the
 * view. The generator's Step is a small state machine whose ReleaseWave builds and queues the
 * enemies. Both classes store their progress in m_state, but the numbers mean different things in
 * each.
 */
#include "game/enemy/types/konopi.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/enemy/types/generator.h"
#include "game/hud/effects.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"

namespace {

// Shared by the enemy and its generator, so the type number alone does not tell them apart.
constexpr int32_t kType = 37;
constexpr int32_t kEnemySide = 2;
constexpr int32_t kUpdateGroup = 1;
constexpr int32_t kDrawLayer = 14;
constexpr uint32_t kDropsItems = 0x8000;
constexpr int32_t kAvoidedByCrouching = 0x4000;
constexpr int32_t kAnimA = 62; // "konopi_a.edg"
constexpr int32_t kAnimB = 63; // "konopi_b.edg"
constexpr int32_t kWaveSize = 10;
constexpr float kTwoPi = 6.28318f;
constexpr float kUnit = 1.0f / 2147483648.0f; // a generator output to [0, 1]

// Without a stage generator this yields 0, which in ReleaseWave means phase 0 and the shortest
// period.
float stage_unit()
{
    return g_stageRand ? static_cast<float>(qrand_next(g_stageRand)) * kUnit : 0.0f;
}

// The sine divides by the period: a wave generator's "cycle" below 1 (or a period that truncates
// to 0) would divide by zero.
int32_t checked_period(int32_t a_period)
{
    if (a_period >= 1)
        return a_period;
    // Static, so the message is logged once per run rather than once for each enemy with a bad
    // period.
    static bool reported = false;
    if (!reported) {
        reported = true;
        qerr_printf("konopi: period %d is below 1; 1 is used\n", a_period);
    }
    return 1;
}

} // namespace

CKonopi::CKonopi(float a_x, float a_y, float a_phase, float a_speed, int32_t a_period, float a_amplitude,
                 int32_t a_flags)
    : tslCEnemy2(0),
      m_phase(a_phase),
      m_baseY(a_y),
      m_createFlags(a_flags),
      m_speed(a_speed),
      m_amplitude(a_amplitude),
      m_period(checked_period(a_period))
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND | kDropsItems | TSL_CHARA_DAMAGEABLE;
    m_type = kType;
    m_collGroup = kEnemySide;
    m_updateGroup = kUpdateGroup;
    m_drawLayer = kDrawLayer;
    m_maxLife = 1;
    m_life = 1;
    m_score = 1;
    // Any colour bit selects the second animation; only a colour of zero selects the first.
    QEdge* edge = tslEdgeRes_Get((a_flags & TSL_KONOPI_COLOUR) == 0 ? kAnimA : kAnimB);
    if (m_ani->m_edge != edge || m_ani->m_page_index != -1)
        m_ani->set(edge, -1);
}

void CKonopi::Step()
{
    // Setup falls through to Move in the same step, where state 1 becomes 2. Steering therefore
    // begins with the second Step.
    if (m_state == 0) {
        if (!(m_createFlags & TSL_KONOPI_PLACED))
            tslStage_ClampBeforeWall(this);
        m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_RADAR_DOT;
        m_shadow = 1;
        m_state = 1;
    }
    if (m_life <= 0)
        return;
    Move();
    if (tslEnemy_LeftTheView(this))
        Kill();
}

void CKonopi::Move()
{
    m_ani->step();
    if (m_state == 1) {
        m_frame = 0;
        m_state = 2;
        return;
    }
    if (m_state != 2)
        return;
    m_vel.x = static_cast<float>(m_facing) * m_speed;
    // A negative phase means straight, level flight.
    if (m_phase >= 0.0f) {
        // With period 120 and phase 0.25, frame 0 gives a quarter turn, so the target is m_baseY +
        // m_amplitude; at frame 30 the half turn brings it back to about m_baseY.
        const float turn = static_cast<float>(m_frame) / static_cast<float>(m_period) + m_phase;
        // The velocity is the gap between the current height and the curve. As it is recomputed
        // from m_pos.y, a displacement is corrected instead of accumulating.
        m_vel.y = std::sin(turn * kTwoPi) * m_amplitude + m_baseY - m_pos.y;
        ++m_frame;
    } else {
        ++m_frame;
        m_vel.y = 0.0f;
    }
}

void CKonopi::Draw()
{
    if (m_state == 0 || !g_qvideo || !g_world_stack)
        return;
    // Paired with qvideo_pop_world below; an early return added between them would leave the
    // scaling on the stack.
    g_world_stack->push();
    // The pictures face left.
    qvideo_scale(m_facing > 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFF;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
    qvideo_pop_world();
}

int32_t CKonopi::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // There is one box of each kind, and none before setup or after death.
    if (a_index != 0 || m_state == 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    int32_t half = 0;
    if (a_kind == TSL_BOX_DAMAGE) {
        // A nonzero parameter 11 removes only the 48-pixel damage box; the 24-pixel attack box
        // stays active.
        if (GetParam(11) != 0.0f)
            return 0;
        half = 24;
    } else if (a_kind == TSL_BOX_ATTACK) {
        half = 12;
    } else {
        return 0;
    }
    if (a_rect)
        *a_rect = QRect{-half, -half, half, half};
    return 1;
}

void CKonopi::OnAttackHit(tslHitRecord* a_hit)
{
    // Written before the crouch test, so these values also apply when the hit is ignored. Contact
    // itself deals no damage here.
    a_hit->damage = 0;
    a_hit->attributes = kAvoidedByCrouching;
    // Parameter 19 is 1 while a player crouches; the Konopi passes over a crouching player.
    const float crouching = a_hit->victim ? a_hit->victim->GetParam(19) : 0.0f;
    if (crouching != 0.0f)
        return;
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    tslEnemy_OnDefeated(m_pos.x, m_pos.y, 0, 0.0f, nullptr);
    // Zero life makes GetBox refuse further boxes and Step stop moving.
    m_life = 0;
    Kill();
}

bool CKonopi::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamagedFlaggedGem(this, a_hit);
}

// The enemy is returned without being queued, unlike those made by ReleaseWave.
CKonopi* CKonopi_Create(float a_x, float a_y, float a_phase, float a_speed, float a_amplitude)
{
    return new CKonopi(a_x, a_y, a_phase, a_speed, 120, a_amplitude, 0x10);
}

// ---- wave generator -----------------------------------------------------------------------------

CKonopiWaveGenerator::CKonopiWaveGenerator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval,
                                           float a_xspeed, int32_t a_cycle)
    : m_createFlags(a_flags),
      m_waveCount(a_count),
      m_interval(a_interval),
      m_cycle(a_cycle),
      m_xspeed(a_xspeed)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_HIDDEN;
    m_shadow = 0;
    m_type = kType;
    m_collGroup = kEnemySide;
    m_updateGroup = kUpdateGroup;
    m_drawLayer = kDrawLayer;
}

// State 0 waits for the trigger, 1 releases a wave, 2 counts down and 3 removes the generator.
// Changing state takes a step of its own, so an interval of 3 puts successive waves 5 steps apart.
void CKonopiWaveGenerator::Step()
{
    switch (m_state) {
    case 0:
        if (tslGenerator_IsTriggered(this, m_createFlags & TSL_KONOPI_TRIGGER))
            m_state = 1;
        break;
    case 1:
        ReleaseWave();
        ++m_released;
        // A count of 0 releases waves without end.
        if (m_waveCount != 0 && m_released >= m_waveCount) {
            m_state = 3;
        } else {
            m_countdown = m_interval;
            m_state = 2;
        }
        break;
    case 2:
        if (m_countdown > 0)
            --m_countdown;
        else
            m_state = 1;
        break;
    case 3: Kill(); break;
    default: break;
    }
}

void CKonopiWaveGenerator::ReleaseWave()
{
    const QVec2 start = tslGenerator_GetStartPoint(this, m_createFlags);
    float x = start.x;
    for (int32_t i = 0; i < kWaveSize; ++i) {
        const bool last = i == kWaveSize - 1;
        // These two bits concern only the generator; the others, such as TSL_KONOPI_PLACED, reach
        // the enemy.
        int32_t flags = m_createFlags & ~(TSL_KONOPI_ENTER | TSL_KONOPI_TRIGGER);
        // Only the last of a wave of colour 0 keeps "konopi_a.edg".
        if (!(last && (flags & TSL_KONOPI_COLOUR) == 0))
            flags = (flags & ~TSL_KONOPI_COLOUR) | 0x10;
        // Separate locals fix the order of the random draws; as constructor arguments they could
        // be evaluated in any order.
        const float u1 = stage_unit();
        const float u2 = stage_unit();
        const int32_t r = tslStageRand_Int(61);
        // A cycle of 120 gives periods from 84 to 168 frames, so members of a wave drift out of
        // step.
        const int32_t period = tslTrunc(static_cast<float>(m_cycle) * (0.7f + 0.7f * u1));
        auto* konopi = new CKonopi(x, m_pos.y + static_cast<float>(r - 30), u2, m_xspeed, period, 64.0f, flags);
        // The next one follows 84 to 256 pixels behind.
        x -= static_cast<float>((84 + tslStageRand_Int(173)) * m_facing);
        // The constructor gives every enemy kDropsItems; here all but the last lose it, before
        // being queued.
        if (last)
            konopi->m_flags |= kDropsItems;
        else
            konopi->m_flags &= ~kDropsItems;
        tslGenerator_PassOn(this, konopi);
        tslChara_Queue(konopi);
    }
}

tslCChara* CKonopiWaveGenerator_Create(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval,
                                       float a_xspeed, int32_t a_cycle)
{
    return new CKonopiWaveGenerator(a_x, a_y, a_packed, a_count, a_interval, a_xspeed, a_cycle);
}
