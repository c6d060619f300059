// The defeat of an enemy: the base class's sequence, its item drop, and the crediting every kind
// of enemy and boss calls when it dies.
#include <algorithm>

#include "engine/app/log.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/hud/effects.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_counter.h"
#include "game/hud/items/item_factory.h"
#include "game/stage/mana.h"

namespace {

// The game flag entry holding the score total.
constexpr size_t kScoreFlag = 35;
// A hit that gives no mana density.
constexpr int32_t kHitNoManaGain = 0x40;

} // namespace

void tslCEnemy::Defeat(tslHitRecord* a_hit, const QVec2* a_velocity)
{
    m_defeated = 1;
    if (!m_counted) {
        ++tslEnemyCounts.defeated;
        m_counted = 1;
    }
    SetParam(4, 0.0f);
    m_attackBoxOn = 0;
    m_damageBoxOn = 0;
    if (m_damageBlink) {
        m_damageBlink->blink = 0;
        m_damageBlink->alpha = 0;
        m_damageBlink.reset();
    }
    DropItem();
    SpawnDefeatEffects(a_velocity);
    const float gain = (a_hit && (a_hit->attributes & kHitNoManaGain)) ? 0.0f : GetParam(13);
    tslEnemy_OnDefeated(m_pos.x, m_pos.y, m_defeatScore, gain, a_velocity);
    Kill();
}

void tslCEnemy::DropItem()
{
    if (m_flags & TSL_ENEMY_DROPS_ITEMS)
        tslItem_CreateByEnemy(tslTrunc(m_pos.x), tslTrunc(m_pos.y));
}

void tslCEnemy::PlayDeadSound()
{
    char name[260] = {};
    if (m_params && m_params->getglobal_strbuf("dead_se", name)) {
        tslSound_Play(1, name);
        return;
    }
    qerr_printf("qis08: [%s] '%s'\n", m_params ? m_params->name().c_str() : "", "dead_se");
}

void tslEnemy_OnDefeated(float a_x, float a_y, int32_t a_score, float a_gain, const QVec2* a_velocity)
{
    tslGameFlags[kScoreFlag] += a_score;
    if (tslGaugeCounter* counter = tslGauge_ScoreCounter())
        tslGaugeCounter_RollTo(counter, tslGameFlags[kScoreFlag]);
    g_manaDensity = std::clamp(g_manaDensity + a_gain, 0.0f, 1.0f);
    tslSound_Play(1, "@enemy_dead_S");
    const QVec2 drift = a_velocity ? QVec2{0.2f * a_velocity->x, 0.2f * a_velocity->y} : QVec2{};
    if (g_charaManager)
        g_charaManager->Add(tslDeadEffect_Create(a_x, a_y, drift.x, drift.y));
    // Outside a stage there is no manager to hand the burst to, so none is made.
}
