/*
 * Shared hit handling, boxes and view tests for ordinary enemies. Damage goes through on_damaged,
 * which either lowers m_life or hands over to defeat; the two public variants differ only in how
 * the gem is decided. Life 0 is the common mark of a finished enemy: defeat and the spent-on-touch
 * path both set it before Kill, GetBox then reports no boxes, and on_damaged won't run a second
 * defeat. The remaining functions compare positions with the camera view or the player.
 */
#include "game/enemy/types/enemy_bodies.h"

#include <cmath>

#include "engine/app/random.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/hit_record.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr uint32_t kDropsItems = 0x8000;

enum class GemDrop { Roll, Flagged };

// The defeat at the character's point 0: the gem, the motion stopped, the defeat counted and
// credited with score parameter 14 and gain parameter 13 (none for a 0x40 hit), life 0, killed.
void defeat(tslCChara* a_self, const tslHitRecord* a_hit, GemDrop a_drop)
{
    QVec2 point = a_self->m_pos;
    a_self->GetPoint(&point, 0, 2);
    // Without a stage generator the roll counts as failed, so no gem drops. The flagged case draws
    // no random number and leaves the generator's sequence untouched.
    const bool gem = a_drop == GemDrop::Roll ? g_stageRand && qrand_int(g_stageRand, 100) < 80
                                             : (a_self->m_flags & kDropsItems) != 0;
    if (gem)
        tslChara_Queue(tslGemItem_Create(point.x, point.y, false));
    a_self->StopMotion();
    ++tslEnemyCounts.defeated;
    const float gain = (a_hit->attributes & kHitNoManaGain) ? 0.0f : a_self->GetParam(13);
    tslEnemy_OnDefeated(point.x, point.y, tslTrunc(a_self->GetParam(14)), gain, &a_hit->vector);
    a_self->m_life = 0;
    a_self->Kill();
}

bool on_damaged(tslCChara* a_self, tslHitRecord* a_hit, GemDrop a_drop)
{
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    // With life 3, a hit of 2 leaves 1; a second hit of 2 is not below 1 and falls through to the
    // defeat. Damage equal to the life is therefore lethal.
    if (!(a_hit->attributes & kHitLethal) && a_hit->damage < a_self->m_life) {
        a_self->m_life -= a_hit->damage;
        return true;
    }
    // Keeps a further lethal hit on an enemy already at life 0 from dropping another gem or being
    // counted and credited twice. The spark and damage effect have still been spawned.
    if (a_self->m_life <= 0)
        return true;
    defeat(a_self, a_hit, a_drop);
    return true;
}

} // namespace

void tslEnemyBody_Defeat(tslCChara* a_self, const tslHitRecord* a_hit)
{
    defeat(a_self, a_hit, GemDrop::Roll);
}

bool tslEnemyBody_OnDamaged(tslCChara* a_self, tslHitRecord* a_hit)
{
    return on_damaged(a_self, a_hit, GemDrop::Roll);
}

bool tslEnemyBody_OnDamagedFlaggedGem(tslCChara* a_self, tslHitRecord* a_hit)
{
    return on_damaged(a_self, a_hit, GemDrop::Flagged);
}

void tslEnemyBody_OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 2;
    a_hit->attributes = 0;
}

void tslEnemyBody_OnAttackHitSpent(tslCChara* a_self, tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
    // Bypasses defeat, so no gem is queued and tslEnemyCounts.defeated is not raised here.
    tslEnemy_OnDefeated(a_self->m_pos.x, a_self->m_pos.y, 0, 0.0f, nullptr);
    a_self->m_life = 0;
    a_self->Kill();
}

int32_t tslEnemyBody_GetBox(tslCChara* a_self, bool a_active, QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (!a_active || a_self->m_life == 0 || (a_self->m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect rect;
    if (a_kind == TSL_BOX_DAMAGE && a_self->GetParam(11) == 0.0f)
        rect = {-24, -24, 24, 24};
    else if (a_kind == TSL_BOX_ATTACK)
        rect = {-12, -12, 12, 12};
    else
        return 0;
    if (a_rect)
        *a_rect = rect;
    return 1;
}

bool tslEnemy_LeftTheView(const tslCChara* a_chara)
{
    const QRect view = tslCamera_GetViewRect();
    const float left = static_cast<float>(view.left);
    const float top = static_cast<float>(view.top);
    const QVec2& p = a_chara->m_pos;
    const QVec2& v = a_chara->m_vel;
    // Only the edge ahead of the motion counts, so an enemy still outside but moving inwards is
    // kept, and one at rest never qualifies. With left at 100, moving right, it has left once x
    // exceeds 820.
    return (v.x < 0.0f && p.x < left - 80.0f) || (v.y < 0.0f && p.y < top - 80.0f)
           || (v.x > 0.0f && p.x > left + 720.0f) || (v.y > 0.0f && p.y > top + 560.0f);
}

bool tslEnemy_PlayerTriggerByEntry(tslCChara* a_self, int32_t a_enter)
{
    if (!g_player)
        return false;
    const float d = g_player->m_pos.x - a_self->m_pos.x;
    const float s = tslStageMap_Muki() >= 0 ? 1.0f : -1.0f;
    switch (a_enter) {
    case 0x00:
        if (!(std::fabs(d) < 160.0f))
            return false;
        a_self->SetDirection(d < 0.0f ? -1 : 1);
        return true;
    case 0x10:
    case 0x20:
        // Multiplying by the map's direction lets one test serve both ways. With the enemy at 500
        // and the player at 480, d is -20: not yet reached when s is 1, already passed when s is
        // -1.
        if (!(s * d >= 0.0f))
            return false;
        a_self->SetDirection(a_enter == 0x10 ? 1 : -1);
        return true;
    default: return true;
    }
}

void tslEnemy_EnterBySide(tslCChara* a_self, int32_t a_enter)
{
    if (a_enter != 0x10 && a_enter != 0x20)
        return;
    const float left = static_cast<float>(tslCamera_GetViewRect().left);
    // With the view's left at 200, entry is at 120 or 920. The wall clamp follows so that it acts
    // on this new position.
    a_self->m_pos.x = a_enter == 0x10 ? left - 80.0f : left + 720.0f;
    a_self->SetDirection(a_enter == 0x10 ? 1 : -1);
    tslStage_ClampBeforeWall(a_self);
}
