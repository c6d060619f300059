#include "game/enemy/types/enemy_bodies.h"

#include "engine/app/random.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/hit_record.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr uint32_t kDropsItems = 0x8000;

enum class GemDrop { Roll, Flagged };

bool on_damaged(tslCChara* a_self, tslHitRecord* a_hit, GemDrop a_drop)
{
    tslHitSpark_Spawn(a_hit);
    tslEnemy_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    if (!(a_hit->attributes & kHitLethal) && a_hit->damage < a_self->m_life) {
        a_self->m_life -= a_hit->damage;
        return true;
    }
    if (a_self->m_life <= 0)
        return true;
    QVec2 point = a_self->m_pos;
    a_self->GetPoint(&point, 0, 2);
    const bool gem = a_drop == GemDrop::Roll ? g_stageRand && qrand_int(g_stageRand, 100) < 80
                                             : (a_self->m_flags & kDropsItems) != 0;
    if (gem)
        tslEnemy_Queue(tslGemItem_Create(point.x, point.y, false));
    a_self->StopMotion();
    ++tslEnemyCounts.defeated;
    const float gain = (a_hit->attributes & kHitNoManaGain) ? 0.0f : a_self->GetParam(13);
    tslEnemy_OnDefeated(point.x, point.y, static_cast<int32_t>(a_self->GetParam(14)), gain, &a_hit->vector);
    a_self->m_life = 0;
    a_self->Kill();
    return true;
}

} // namespace

void tslEnemy_Queue(tslCChara* a_chara)
{
    if (!a_chara)
        return;
    if (g_charaManager)
        g_charaManager->Add(a_chara);
    else
        a_chara->release();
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
    return (v.x < 0.0f && p.x < left - 80.0f) || (v.y < 0.0f && p.y < top - 80.0f)
           || (v.x > 0.0f && p.x > left + 720.0f) || (v.y > 0.0f && p.y > top + 560.0f);
}
