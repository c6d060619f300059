// The player's boxes and points, and the bookkeeping of its attacks.
#include <algorithm>

#include "engine/anim/ani.h"
#include "game/core/game_flags.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/player.h"

namespace {


// The attack data of a page of the playing animation: its rectangle and attack value.
bool page_attack(const QAniPlay* a_play, int32_t a_page, QAniInfo* a_info)
{
    // ShouldClearHitSet asks for the page before the current one, so page -1 does arrive here and
    // simply counts as a page without an attack.
    if (!a_play || !a_play->m_ani || a_page < 0 || a_page >= a_play->m_ani->page_count())
        return false;
    return a_play->m_ani->m_pages[static_cast<size_t>(a_page)]->get_info(0, a_info);
}

bool current_attack(const QAniPlay* a_play, QAniInfo* a_info)
{
    return a_play && page_attack(a_play, a_play->m_page, a_info);
}

// The damage rectangle of the stance an action stands for; null while the action has none
// (getting up, rolling, sliding, damage and death actions).
const QRect* stance_rect(const tslCPlayer& a_player)
{
    const int32_t action = a_player.m_action;
    // These codes are settled before the bit tests below, so whatever bits they contain cannot
    // give them another rectangle.
    switch (action) {
    case ACT_INIT:
    case ACT_ROLLING:
    case ACT_GETUP_BACK:
    case ACT_GETUP_FRONT:
    case ACT_GETUPJUMP_BACK:
    case ACT_GETUPJUMP_BACK_LOOP:
    case ACT_GETUPJUMP_FRONT:
    case ACT_FALL_SUDDENLY_BACK2:
    case ACT_FALL_SUDDENLY_FRONT2:
    case ACT_SLIDING:
    case ACT_SLIDING_LOOP: return nullptr;
    case ACT_FALL_SUDDENLY_BACK:
    case ACT_FALL_SUDDENLY_FRONT: return &a_player.m_damageRectJump;
    default: break;
    }
    // The order of the tests is a priority: 0x800 or 0x400 rules out a rectangle whatever else is
    // set, and 0x80000 wins over the standing and crouching bits.
    if (action & (0x800 | 0x400))
        return nullptr;
    if (action & 0x80000)
        return &a_player.m_damageRectJump;
    if (action & 0x1000)
        return &a_player.m_damageRectStand;
    if (action & 0x2000)
        return &a_player.m_damageRectCrouch;
    return nullptr;
}

int32_t put_box(QRect* a_out, const QRect& a_box)
{
    if (a_out)
        *a_out = a_box;
    return 1;
}

} // namespace

// Returns 1 with the box copied out, or 0 with a_rect left untouched. A null a_rect merely asks
// whether the box exists.
int32_t tslCPlayer::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if ((m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    switch (a_kind) {
    case TSL_BOX_DAMAGE: {
        // Param 4 is the life that TakeDamage lowers and StartDeath sets to zero; a nonzero param
        // 11 also makes StartDeath return early.
        if (m_protectionBarrier || GetParam(4) == 0.0f || GetParam(11) != 0.0f)
            return 0;
        const QRect* rect = stance_rect(*this);
        return rect ? put_box(a_rect, *rect) : 0;
    }
    case TSL_BOX_ATTACK: {
        QAniInfo info;
        if (GetParam(4) == 0.0f || m_hitStop > 0 || !current_attack(m_aniPlay, &info))
            return 0;
        const QAni* ani = m_aniPlay->m_ani;
        // Page coordinates become offsets from the animation's origin at double size: a left edge
        // of 50 with an origin of 30 gives 40.
        QRect box{(info.v[0] - ani->m_ox) * 2, (info.v[1] - ani->m_oy) * 2, (info.v[2] - ani->m_ox) * 2,
                  (info.v[3] - ani->m_oy) * 2};
        // Mirroring swaps the edges as well as negating them, so left stays below right: 40..100
        // becomes -100..-40.
        if (ani->m_facing < 0)
            box = QRect{-box.right, box.top, -box.left, box.bottom};
        return put_box(a_rect, box);
    }
    case TSL_BOX_BODY: {
        QRect box = ((m_action & 0x2000) || m_motion == MOTION_SLIDING) ? kPlayerBodyLow : kPlayerBodyStand;
        box.top += m_shadowOffsetY;
        box.bottom += m_shadowOffsetY;
        return put_box(a_rect, box);
    }
    default: return 0;
    }
}

bool tslCPlayer::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    switch (a_id) {
    case 0:
    case 2: *a_point = {0.0f, (m_action & (0x2000 | 0x4000)) ? -30.0f : -80.0f}; return true;
    case 1: *a_point = {0.0f, 0.0f}; return true;
    case 3: *a_point = {0.0f, -80.0f}; return true;
    case 4: *a_point = {0.0f, -120.0f}; return true;
    default: return false;
    }
}

// True only as an attack page starts after a page without one, so consecutive attack pages share
// one hit set. An attack on page 0 also qualifies.
bool tslCPlayer::ShouldClearHitSet()
{
    QAniInfo info;
    if (!m_aniPlay || !m_aniPlay->is_page_start() || !current_attack(m_aniPlay, &info))
        return false;
    return !page_attack(m_aniPlay, m_aniPlay->m_page - 1, &info);
}

void tslCPlayer::OnAttackHit(tslHitRecord* a_hit)
{
    QAniInfo info;
    // Without attack data on the current page, the record keeps the damage and attributes it came
    // with.
    if (current_attack(m_aniPlay, &info)) {
        a_hit->damage = m_attackBoost ? info.v[4] * 5 : info.v[4];
        a_hit->attributes = m_attackBoost ? 0x40008 : 0x8;
    }
    // Only the first hit while this is zero sets the hit stops; later ones still get their damage.
    if (m_attackHitThisFrame == 0) {
        m_attackHitThisFrame = 1;
        if (tslCChara* victim = a_hit->victim) {
            // A blow below the victim's whole life stops both longer than a finishing one.
            const int32_t stop = static_cast<float>(a_hit->damage) < victim->GetParam(3) ? 5 : 3;
            // A longer stop already running on the victim is kept, while the attacker's own is
            // overwritten.
            victim->m_hitStop = std::max(victim->m_hitStop, stop);
            m_hitStop = stop;
        }
    }
    // Applied after the stop is chosen, so 30 damage against 100 life still gives the 5 stop
    // although the record ends at 300.
    if (tslGameFlags[24] != 0 && this == g_player)
        a_hit->damage *= 10;
}
