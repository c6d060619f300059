/*
 * Drives small floating enemies by a state number that Step works through. The entry flight (0 to
 * 2) or placing (3) leads to hovering at a target point (4, 5). From there a token goes on to hold
 * its height as a solid one (6, 7), or to a launched fall out of view (8, 9), while 10 removes it.
 * Commands and defeats mostly just set the state, and the effect follows in the next Step that
 * reaches the switch. Boxes and drawing both depend on the solid mark.
 */
#include "game/enemy/types/token.h"

#include <cmath>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/player/shot_reflect.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitStrong = 0x8;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr int32_t kHitBoosted = 0x40000;
constexpr uint32_t kAiOff = 0x4000000;
constexpr int32_t kReflectorHitsFlag = 40;

const int32_t kScores[4] = {10, 20, 30, 400};

} // namespace

void tslToken_CountPlayerHit(const tslCChara* a_attacker)
{
    if (!a_attacker || !g_player)
        return;
    // GetParam is not const, hence the cast; nothing is written to the attacker here.
    tslCChara* attacker = const_cast<tslCChara*>(a_attacker);
    if (attacker == g_player || tslTrunc(attacker->GetParam(60)) == g_player->m_id)
        ++tslGameFlags[kReflectorHitsFlag];
}

// The two offsets are drawn whether or not the token follows an owner, so each creation calls the
// play generator twice.
CToken::CToken(int32_t a_kind, int32_t a_ownerId, float a_x, float a_y, int32_t a_flags)
    : m_ownerId(a_ownerId),
      m_solid((a_flags & TSL_TOKEN_SOLID) ? 1 : 0),
      m_home{a_x, a_y},
      m_tokenFlags(a_flags),
      m_tokenKind(a_kind & 3),
      m_state((a_flags & TSL_TOKEN_PLACED) ? 3 : 0)
{
    // The mask on a_kind keeps this resource number in 11..14 and the index into kScores in 0..3.
    m_anim = new QEdgePlayer(tslEdgeRes_Get(11 + m_tokenKind), -1);
    m_pos = {a_x, a_y};
    // Both offsets from the play generator, x first.
    m_offset.x = (a_flags & TSL_TOKEN_WIDE) ? tslRand_Range(-160.0f, 160.0f) : tslRand_Range(-200.0f, 10.0f);
    m_offset.y = tslRand_Range(-80.0f, -30.0f);
    m_maxLife = 5;
    m_life = 5;
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_RADAR_DOT | TSL_CHARA_DAMAGEABLE;
    m_type = 21;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 15;
    m_score = kScores[m_tokenKind];
}

CToken::~CToken()
{
    qref_release(m_anim);
}

float CToken::GetParam(int32_t a_id)
{
    if (a_id == 56)
        return IsReflector() ? 1.0f : 0.0f;
    return tslCChara::GetParam(a_id);
}

void CToken::SetAction(int32_t a_action)
{
    // A command replaces the state whatever it was: a token told to launch during its entry flight
    // drops its tweens and flies from where it is.
    switch (a_action) {
    case TSL_TOKEN_RELEASE:
        m_released = 1;
        m_state = 6;
        break;
    case TSL_TOKEN_LAUNCH: m_state = 8; break;
    case TSL_TOKEN_REMOVE: m_state = 10; break;
    case TSL_TOKEN_BURST: Burst(); break;
    default: break;
    }
}

int32_t CToken::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // States 0..3 have no box at all, so even a token made solid can neither hit, be hit nor
    // reflect until it has flown in or been placed.
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED) || m_state <= 3 || a_index != 0)
        return 0;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (!m_solid || GetParam(11) != 0.0f)
            return 0;
        box = {-16, -16, 16, 16};
        break;
    case TSL_BOX_ATTACK:
        if (!m_solid)
            return 0;
        box = {-8, -8, 8, 8};
        break;
    // Does not ask for m_solid. Step takes this box as the zone in which a reflector catches
    // shots.
    case TSL_BOX_SENSOR: box = {-40, -40, 40, 40}; break;
    default: return 0;
    }
    if (a_rect)
        *a_rect = box;
    return 1;
}

void CToken::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    if (IsReflector())
        return;
    // A solid token is spent on the player it touches.
    tslEnemy_OnDefeated(m_pos.x, m_pos.y, 0, 0.0f, nullptr);
    // Unlike a defeat by damage, being spent on a touch drops no gem and leaves tslEnemyCounts
    // alone.
    m_life = 0;
    Kill();
}

bool CToken::OnDamaged(tslHitRecord* a_hit)
{
    // State 10 lasts until a later Step removes the token. Hits in between are refused, or one
    // defeat could count and drop a gem twice.
    if (m_state == 10)
        return false;
    if (IsReflector()) {
        tslToken_CountPlayerHit(a_hit->attacker);
        // A reflector gives way to a hit marked kHitNoManaGain, or to one from collision group 1
        // that is both strong and boosted. Other hits are still counted for the player but do no
        // damage.
        const bool boostedMelee = a_hit->attacker && a_hit->attacker->m_collGroup == 1
                                  && (a_hit->attributes & kHitStrong) && (a_hit->attributes & kHitBoosted);
        if (!(a_hit->attributes & kHitNoManaGain) && !boostedMelee) {
            tslShot_CreateDisappearEffect(a_hit->hitPoint.x, a_hit->hitPoint.y);
            return false;
        }
    }
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    // With 5 life, a hit of 4 leaves 1 and a hit of 5 goes on to the defeat below.
    if (!(a_hit->attributes & kHitLethal) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        OnDamagedKnockback(a_hit, 1);
        m_knockReverse = 1;
        return true;
    }
    QVec2 p = m_pos;
    GetPoint(&p, 0, TSL_SPACE_WORLD);
    const int32_t chance = (m_tokenFlags & TSL_TOKEN_RICH_GEM) ? 80 : 20;
    // The draw is 0..99, so a chance of 20 wins on 0..19.
    if (tslStageRand_Int(100) < chance)
        tslChara_Queue(tslGemItem_Create(p.x, p.y, false));
    ++tslEnemyCounts.defeated;
    const float gain = (a_hit->attributes & kHitNoManaGain) ? 0.0f : GetParam(13);
    tslEnemy_OnDefeated(p.x, p.y, tslTrunc(GetParam(14)), gain, &a_hit->vector);
    // Zero life shuts the boxes at once, while the Kill itself is left to Step.
    m_life = 0;
    m_state = 10;
    return true;
}

// Unlike a defeat in OnDamaged, this adds nothing to the defeated count, drops no gem and does not
// call tslEnemy_OnDefeated.
void CToken::Burst()
{
    QVec2 p = m_pos;
    GetPoint(&p, 0, TSL_SPACE_WORLD);
    tslSound_Play(1, "@enemy_dead_S");
    tslHitEffect_Create(p.x, p.y);
    tslSpark_SpawnRandom(tslShot_GetSparkCount("AttackNumSparks"), p.x, p.y);
    tslChara_Queue(tslDamageEffect_Create(p.x, p.y));
    tslChara_Queue(tslDeadEffect_Create(p.x, p.y, 0.0f, 0.0f));
    Kill();
}

void CToken::Step()
{
    m_anim->step();
    ++m_frame;
    if (IsReflector()) {
        QRect zone;
        if (GetBox(&zone, TSL_BOX_SENSOR, 0)) {
            TransformRect(&zone, TSL_SPACE_WORLD);
            tslCChara* first = nullptr;
            if (tslShot_ReflectInAttackBox(this, &zone, &first)) {
                // One count at most is made here in a frame, however many shots were caught.
                tslToken_CountPlayerHit(first);
                tslShot_CreateDisappearEffect(m_pos.x, m_pos.y);
            }
        }
    }
    // Looked up by id each frame instead of kept as a pointer, because the owner may be gone by
    // now. Id 0 means no owner, whatever the lookup finds.
    tslCChara* owner = tslChara_FindById(m_ownerId);
    if (m_ownerId == 0)
        owner = nullptr;
    if ((m_tokenFlags & TSL_TOKEN_FOLLOWS) && !owner) {
        Kill();
        return;
    }
    // Swings 8 pixels either way, once in about 126 frames.
    const float bob = 8.0f * std::sin(static_cast<float>(m_frame) * 0.05f);
    float tx = m_home.x;
    float ty = m_home.y + bob;
    if ((m_tokenFlags & TSL_TOKEN_FOLLOWS) && owner) {
        // The facing mirrors the offset: with -100 the token hangs 100 pixels left of an owner
        // facing 1 and 100 pixels right of one facing -1.
        tx = owner->m_pos.x + static_cast<float>(owner->m_facing) * m_offset.x;
        ty = owner->m_pos.y + m_offset.y + bob;
    }
    ApplyKnockback();
    // While held, the token is pinned to its target. Its state and tweens stand still, so a
    // pending launch or removal waits as well.
    if (m_flags & kAiOff) {
        m_pos = {tx, ty};
        m_vel = {0.0f, 0.0f};
        return;
    }
    switch (m_state) {
    case 0:
        m_vel = {0.0f, 0.0f};
        m_xTween.m_current = m_pos.x;
        m_xTween.start_smooth(tx, 90);
        m_yTween.m_current = m_pos.y;
        // The climb of 20..60 pixels takes 30 frames and the glide that follows takes 60, together
        // matching the 90 of the x tween.
        m_yTween.start_decel(m_pos.y - static_cast<float>(20 + tslStageRand_Int(41)), 30);
        m_state = 1;
        break;
    case 1:
    case 2:
        m_xTween.step();
        m_yTween.step();
        m_pos = {m_xTween.m_current, m_yTween.m_current};
        if (m_yTween.m_frames_left <= 0) {
            if (m_state == 1) {
                // The height is aimed at only now, while the x target was fixed at the start. If
                // the owner has moved meanwhile, state 5 closes the gap.
                m_yTween.start_smooth(ty, 60);
                m_state = 2;
            } else {
                m_state = (m_tokenFlags & TSL_TOKEN_HOLD) ? 6 : 4;
            }
        }
        break;
    case 3: {
        m_pos = {tx, ty};
        const int32_t pages = m_anim->m_edge ? static_cast<int32_t>(m_anim->m_edge->m_pages.size()) : 0;
        // A random page and 1..5 extra steps keep tokens placed together from animating in unison.
        m_anim->setframe_ordinal(tslStageRand_Int(pages));
        for (int32_t steps = 1 + tslStageRand_Int(5); steps > 0; --steps)
            m_anim->step();
        m_state = 5;
        break;
    }
    case 4: m_state = 5; break;
    case 5:
        // The speed is a twentieth of the gap, so 40 pixels away gives 2 a frame, and it falls as
        // the token gets near.
        if (m_released)
            m_state = 6;
        else
            m_vel = {(tx - m_pos.x) * 0.05f, (ty - m_pos.y) * 0.05f};
        break;
    case 6:
        m_solid = 1;
        m_state = 7;
        break;
    // Steering sideways ends here, but ty still carries the bob and, for a follower, the owner's
    // height.
    case 7: m_vel = {0.0f, (ty - m_pos.y) * 0.05f}; break;
    case 8:
        if (owner) {
            // Separate statements fix the order of the draws, vx before vy. Without an owner the
            // token keeps the velocity it had.
            const float vx = tslRand_Range(5.0f, 7.0f) * static_cast<float>(owner->m_facing);
            const float vy = -tslRand_Range(3.0f, 4.0f);
            m_vel = {vx, vy};
        }
        m_solid = 1;
        m_state = 9;
        break;
    case 9: {
        m_vel.y += 0.1f;
        const QRect view = tslCamera_GetViewRect();
        // Each edge is tested only when the token is flying toward it, with 30 pixels to spare.
        // The top is not tested, since the growing m_vel.y brings the token back down.
        if ((m_vel.x < 0.0f && m_pos.x < static_cast<float>(view.left) - 30.0f)
            || (m_vel.x >= 0.0f && m_pos.x > static_cast<float>(view.right) + 30.0f)
            || (m_vel.y >= 0.0f && m_pos.y > static_cast<float>(view.bottom) + 30.0f))
            Kill();
        break;
    }
    case 10: Kill(); break;
    default: break;
    }
}

void CToken::Draw()
{
    int32_t alpha = 255;
    // The alpha swings between 102 and 179 once in 60 frames; at frame 0 it is 102 + 38 = 140.
    if (!m_solid)
        alpha
            = 102
              + static_cast<int32_t>(77.0f * (0.5f + 0.5f * std::sin(static_cast<float>(m_frame) * 6.28318f / 60.0f)));
    g_color = (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu;
    g_specular = 0;
    if (g_qvideo)
        g_qvideo->setblend(1);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    m_anim->draw(0, 0, 0);
}

tslCChara* CToken_Create(int32_t a_ownerId, float a_x, float a_y, int32_t a_flags)
{
    return new CToken(0, a_ownerId, a_x, a_y, a_flags);
}

// Flags 7 are placed, solid and hold, so it starts in state 3. With no owner it hovers about the
// given point.
tslCChara* CToken_CreateToken2(float a_x, float a_y)
{
    return new CToken(1, 0, a_x, a_y, 7);
}

tslCChara* CToken_CreateToken3(float a_x, float a_y)
{
    return new CToken(2, 0, a_x, a_y, 7);
}

tslCChara* CToken_CreateReflector(float a_x, float a_y)
{
    return new CToken(3, 0, a_x, a_y, 7);
}
