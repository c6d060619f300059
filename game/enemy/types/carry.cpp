// The Carry and its generator.
#include "game/enemy/types/carry.h"
#include "game/core/chara_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/enemy/types/generator.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_step.h"

namespace {

// Flies a weak enemy along a sine wave and releases such enemies in tail-to-head chains. The
// generator's Step waits for its trigger, then alternates between Release and a countdown until
// its bursts are used up. Release gives each Carry its own start position and wave phase, so the
// chain needs no links between members: each one's Step works out its velocity alone. kDropsGem
// ties the two classes together, since the Carry constructor sets it and Release strips it from
// those that must not drop a gem.
constexpr uint32_t kDropsGem = 0x8000;
constexpr int32_t kPictureA = 60; // "carry_a.edg"
constexpr int32_t kPictureB = 61; // "carry_b.edg"
constexpr int32_t kPerBurst = 10;
constexpr float kSpacing = 48.0f;
constexpr float kAmplitude = 64.0f;
constexpr float kTwoPi = 6.28318f;

} // namespace

// ---- Carry --------------------------------------------------------------------------------------

CCarry::CCarry(float a_x, float a_y, int32_t a_flags, float a_phase, float a_xspeed, int32_t a_cycle)
    : tslCEnemy2(0),
      m_phase(a_phase),
      m_baseY(a_y),
      m_createFlags(a_flags),
      m_xspeed(a_xspeed),
      m_cycle(std::max(a_cycle, 1))
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_DAMAGEABLE | kDropsGem | TSL_CHARA_MAP_BOUND;
    m_type = 35;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 0;
    m_maxLife = 1;
    m_life = 1;
    // In a released burst only the gem carrier has colour 0, so it also scores 50 while the other
    // members score 10.
    const bool colour0 = (a_flags & 0xF) == 0;
    m_score = colour0 ? 50 : 10;
    m_ani->set(tslEdgeRes_Get(colour0 ? kPictureA : kPictureB), -1);
}

void CCarry::Step()
{
    // States 0 and 1 both pass within the first Step, so the first velocity is set on the second
    // Step, with the wave counter at 0.
    if (m_state == 0) {
        tslStage_ClampBeforeWall(this);
        m_flags |= TSL_CHARA_RADAR_DOT | TSL_CHARA_APPEAR_GUIDE;
        m_shadow = 1;
        m_state = 1;
    }
    if (m_life <= 0)
        return;
    m_ani->step();
    if (m_state == 1) {
        m_waveCounter = 0;
        m_state = 2;
    } else if (m_state == 2) {
        // The velocity takes it onto the wave where it stands this frame: the y it reaches
        // follows the sine one frame behind.
        m_vel.x = static_cast<float>(m_facing) * m_xspeed;
        // Both counters become floats before dividing, as an integer quotient would stay 0 for a
        // whole cycle. With cycle 120, counter 30 and phase 1.0, t is 1.25 and the sine peaks, 64
        // pixels below m_baseY.
        const float t = static_cast<float>(m_waveCounter) / static_cast<float>(m_cycle) + m_phase;
        // Taking the difference from the present position, not the last wave value, keeps rounding
        // or a push from adding up over the flight.
        m_vel.y = (m_baseY + kAmplitude * std::sin(kTwoPi * t)) - m_pos.y;
        ++m_waveCounter;
    }
    // Leaving the view the way it moves removes it without reward.
    if ((m_state == 1 || m_state == 2) && tslEnemy_LeftTheView(this))
        Kill();
}

void CCarry::Draw()
{
    if (m_state == 0 || !g_qvideo || !g_world_stack)
        return;
    g_world_stack->push();
    // The picture faces left.
    if (m_facing > 0)
        qvideo_scale_x(-1.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    // Layers 3 to 1 go down first in one blend mode; layer 0 must come last, as it is blended over
    // them in another.
    g_qvideo->setblend(1);
    for (int32_t layer : {3, 2, 1})
        m_ani->draw_layer(layer);
    g_qvideo->setblend(2);
    m_ani->draw_layer(0);
    qvideo_pop_world();
}

int32_t CCarry::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // Until its first Step a Carry has no box, so it can neither hit nor be hit.
    if (a_index != 0 || m_state == 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    int32_t r = 0;
    if (a_kind == TSL_BOX_DAMAGE && GetParam(11) == 0.0f)
        r = 24;
    else if (a_kind == TSL_BOX_ATTACK)
        r = 12;
    else
        return 0;
    // A null a_rect asks only whether the box exists.
    if (a_rect)
        *a_rect = QRect{-r, -r, r, r};
    return 1;
}

void CCarry::OnAttackHit(tslHitRecord* a_hit)
{
    // Contact bypasses OnDamaged, so a Carry spent on the player gives neither score nor gem.
    tslEnemyBody_OnAttackHit(a_hit);
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    tslEnemy_OnDefeated(m_pos.x, m_pos.y, 0, 0.0f, nullptr);
    m_life = 0;
    Kill();
}

bool CCarry::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamagedFlaggedGem(this, a_hit);
}

// ---- generator ----------------------------------------------------------------------------------

CCarryGenerator::CCarryGenerator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval,
                                 float a_xspeed, int32_t a_cycle)
    : m_createFlags(a_flags),
      m_bursts(a_count),
      m_interval(a_interval),
      m_cycle(a_cycle),
      m_xspeed(a_xspeed)
{
    // Corrected here, the bad value is reported once per generator; the Carry's own clamp is
    // silent.
    if (m_cycle < 1) {
        // The wave divides by its cycle.
        qerr_printf("carry cycle %d is below 1; 1 is used\n", m_cycle);
        m_cycle = 1;
    }
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_HIDDEN | TSL_CHARA_MAP_BOUND;
    m_type = 35;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 0;
}

void CCarryGenerator::Step()
{
    switch (m_state) {
    case 0:
        if (tslGenerator_IsTriggered(this, m_createFlags & 0xF000))
            m_state = 1;
        break;
    case 1:
        Release();
        // The burst precedes the countdown, so a count of 0 still releases one. With interval 60,
        // a release on frame 1 is followed by 60 decrements, one frame to change state and the
        // next release on frame 63.
        if (--m_bursts > 0) {
            m_wait = m_interval;
            m_state = 2;
        } else {
            m_state = 3;
        }
        break;
    case 2:
        if (m_wait > 0)
            --m_wait;
        else
            m_state = 1;
        break;
    case 3: Kill(); break;
    default: break;
    }
}

// A snake of ten, 48 pixels apart behind the first, each a tenth of a cycle later on the wave;
// the last of a colour-0 burst carries the gem.
void CCarryGenerator::Release()
{
    const float left = tslCamera_ViewLeft();
    QVec2 base = m_pos;
    switch (m_createFlags & 0xF0) {
    case 0x10:
        base.x = left - 80.0f;
        SetDirection(1);
        break;
    case 0x20:
        base.x = left + 720.0f;
        SetDirection(-1);
        break;
    // The direction must be settled before the loop, which spaces the members by m_facing. A
    // player level with the generator, or none at all, gives 1.
    default: SetDirection(g_player && g_player->m_pos.x - m_pos.x < 0.0f ? -1 : 1); break;
    }
    const bool colour0 = (m_createFlags & 0xF) == 0;
    for (int32_t i = 0; i < kPerBurst; ++i) {
        const bool gem = colour0 && i == kPerBurst - 1;
        // Clears trigger, enter type and colour, then sets the new colour: 0x0310 becomes 0x0301,
        // or 0x0300 for the gem carrier.
        const int32_t flags = (m_createFlags & ~0xF0F0 & ~0xF) | (gem ? 0 : 1);
        // Entering from the left, the first stands at left - 80 and the tenth at left - 512.
        const float x = base.x - kSpacing * static_cast<float>(m_facing) * static_cast<float>(i);
        auto* carry = new CCarry(x, m_pos.y, flags, 1.0f - static_cast<float>(i) / 10.0f, m_xspeed, m_cycle);
        if (!gem)
            carry->m_flags &= ~kDropsGem;
        tslGenerator_PassOn(this, carry);
        tslChara_Queue(carry);
    }
}

tslCChara* CCarryGenerator_Create(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval,
                                  float a_xspeed, int32_t a_cycle)
{
    // Only constructs the generator; unlike Release, it does not queue what it makes.
    return new CCarryGenerator(a_x, a_y, a_packed, a_count, a_interval, a_xspeed, a_cycle);
}
