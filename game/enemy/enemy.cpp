// The enemy base: construction, parameters, boxes and the reactions to hits, walls and its own
// attacks. The per-frame state machine is in enemy_state.cpp, the defeat in enemy_defeat.cpp.
#include "game/enemy/enemy.h"

#include <cmath>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/app/ref.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_value.h"
#include "game/core/params.h"
#include "game/enemy/enemy_stats.h"
#include "game/player/player.h"
#include "game/stage/stage.h"

namespace {

// Hit attribute bits the enemies read.
constexpr int32_t kHitLethal = 0x1;
// The tests below ask for a non-zero mask, so either bit alone makes a hit a slash.
constexpr int32_t kHitSlash = 0x8 | 0x20;

// Flags every enemy of the family carries: damageable, one radar dot, map-bound, callout label.
constexpr uint32_t kEnemyFlags = 0x400203;

// An integer key, reported and 0 when missing.
int32_t int_key(QLua* a_lua, const char* a_key)
{
    return a_lua ? a_lua->getint(a_key) : 0;
}

// An integer key with a default, unreported when missing.
int32_t int_key_or(QLua* a_lua, const char* a_key, int32_t a_default)
{
    int32_t value = a_default;
    if (a_lua)
        a_lua->getglobal_int(a_key, &value);
    return value;
}

// Here 0 is both a possible value and the answer for a missing key; only the missing one is
// reported.
float float_key(QLua* a_lua, const char* a_key)
{
    float value = 0.0f;
    if (a_lua && a_lua->getglobal_float(a_key, &value))
        return value;
    qerr_printf("qis13: [%s] '%s'\n", a_lua ? a_lua->name().c_str() : "", a_key);
    return 0.0f;
}

QVec2 normalised(const QVec2& a_v)
{
    const float length = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y);
    // A vector without length has no direction; dividing by 0 would put NaN into the knockback.
    if (length == 0.0f)
        return {0.0f, 0.0f};
    return {a_v.x / length, a_v.y / length};
}

} // namespace

// The shared script fetched here is where BeginDamageRestore later reads the paralysis time.
tslCEnemy::tslCEnemy()
{
    ++tslEnemyCounts.created;
    m_shared = tslEnemyScriptCache_Get();
}

tslCEnemy::~tslCEnemy()
{
    qref_release(m_params);
    qref_release(m_ani);
}

// Puts the enemy at its place and sets its state and numbers from the parameter script. A null
// script is accepted: the integer and float keys then read 0, npc is false and the trigger
// distances are 512. With a_startNow false the enemy stays idle until Activate.
void tslCEnemy::LoadParams(QLua* a_params, int32_t a_facing, float a_x, float a_y, bool a_startNow)
{
    m_type = tslEnemy_TypeCode;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    SetDirection(a_facing);
    m_pos = {a_x, a_y};
    m_flags |= kEnemyFlags;
    SetParam(10, 1.0f);
    m_seen = 0;
    m_autoDelete = 0;
    m_floatPhase = tslStageRand_Int(100);
    m_base = {a_x, a_y};
    m_state = a_startNow ? TSL_ENEMY_START : TSL_ENEMY_IDLE;
    m_damageBlink.reset();
    // The new script is held before the old one is released, so passing the script already in use
    // cannot free it in between.
    if (a_params)
        a_params->addref();
    qref_release(m_params);
    m_params = a_params;
    m_knockbackCooldown = 0;

    const int32_t hp = int_key(a_params, "hp");
    // Parameters 4 and 3 both start at the full hit points; OnDamaged lowers 4.
    SetParam(4, static_cast<float>(hp));
    SetParam(3, static_cast<float>(hp));
    bool npc = false;
    if (a_params)
        a_params->getglobal_bool("npc", &npc);
    m_npc = npc ? 1 : 0;
    m_attackPoint = int_key(a_params, "attack_point");
    m_attackAttr = int_key(a_params, "attack_attr");
    m_defeatScore = int_key(a_params, "score");
    m_knockbackPower0 = int_key(a_params, "damage_back_pow0");
    m_knockbackPower1 = int_key(a_params, "damage_back_pow1");
    m_knockbackFrames = int_key(a_params, "damage_back_time");
    m_restoreFrames = int_key(a_params, "damage_restore_time");
    m_restoreFramesSlash = int_key(a_params, "damage_restore_time_byslash");
    m_restoreLeft = 0;
    m_restorePos = {0.0f, 0.0f};
    SetParam(13, float_key(a_params, "mana_density_gain"));
    m_triggerX = int_key_or(a_params, "trigger_xdist", 512);
    m_triggerY = int_key_or(a_params, "trigger_ydist", 512);

    m_knockback = {0.0f, 0.0f};
    m_paralysis = 0;
    m_vibrationX = 0;
    m_vibrationY = 0;
    m_alwaysAnimate = 0;
    m_autoDelete = 0;
}

void tslCEnemy::Step()
{
    // The state goes first, so the knockback is applied under the state this frame has arrived at.
    UpdateState();
    ApplyKnockback();
}

int32_t tslCEnemy::GetAlpha()
{
    return m_alpha;
}

// Returns 1 when the box is in force and 0 otherwise, leaving a_rect untouched. There is at most
// one box of each kind, so any index but 0 finds none, as does an enemy without life or marked
// killed.
int32_t tslCEnemy::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    const QRect* rect = nullptr;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // The damage box needs both its switch and parameter 11 at 0; any other value there hides
        // it.
        if (GetParam(11) == 0.0f && m_damageBoxOn)
            rect = &m_damageRect;
        break;
    case TSL_BOX_ATTACK:
        if (m_attackBoxOn)
            rect = &m_attackRect;
        break;
    case TSL_BOX_BODY:
        rect = &m_bodyRect;
        break;
    default:
        break;
    }
    // A rectangle whose left edge is not left of its right one counts as no box, so it need not be
    // switched off.
    if (!rect || rect->left >= rect->right)
        return 0;
    // a_rect may be null when the caller only wants to know whether the box is there.
    if (a_rect)
        *a_rect = *rect;
    return 1;
}

void tslCEnemy::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = m_attackPoint;
    a_hit->attributes = m_attackAttr;
}

void tslCEnemy::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    if (m_motion)
        m_motion->OnTerrainCollision();
    QVec2 point;
    ResolveWallContact(a_lines, a_count, &point);
    // The base and the position both take the corrected point, so neither is left at the old place
    // by the wall.
    m_base = point;
    m_pos = point;
    m_knockback.y = -m_knockback.y;
    // The knockback and the horizontal speed turn back from the wall, at least 2 strong.
    if (std::fabs(m_knockback.x) >= 2.0f)
        m_knockback.x *= -2.0f;
    else
        m_knockback.x = -2.0f * static_cast<float>(tslMath_SignF(m_vel.x));
    // The speed is changed last, because the knockback above may read the sign it had on contact.
    // A speed of 3 becomes -6 and one of 0.5 becomes -2.
    if (std::fabs(m_vel.x) >= 2.0f)
        m_vel.x *= -2.0f;
    else
        m_vel.x = -2.0f * static_cast<float>(tslMath_SignF(m_vel.x));
}

// A hit weaker than the life left wounds; one that equals it, or carries the lethal bit, defeats.
// With life 10, damage 4 leaves 6 and a reaction, while damage 10 goes on to the defeat.
bool tslCEnemy::OnDamaged(tslHitRecord* a_hit)
{
    const int32_t life = static_cast<int32_t>(GetParam(4));
    if (!(a_hit->attributes & kHitLethal) && a_hit->damage < life) {
        SetParam(4, static_cast<float>(life - a_hit->damage));
        BeginDamageRestore(a_hit);
        m_state = TSL_ENEMY_HIT;
        const QVec2 dir = ComputeKnockback(a_hit);
        m_knockReverse = 1;
        StartReaction(a_hit, m_knockbackFrames, dir, 0.0f);
        return true;
    }
    // An enemy already defeated is not defeated again by a further hit; only its horizontal
    // movement is stopped.
    if (!m_defeated) {
        const QVec2 velocity = a_hit->vector;
        Defeat(a_hit, &velocity);
        SetParam(4, 0.0f);
        m_state = TSL_ENEMY_DYING;
    }
    m_vel.x = 0.0f;
    m_acc.x = 0.0f;
    return true;
}

// A defeat without a hit: Defeat gets neither record nor velocity and has to cope with null for
// both.
void tslCEnemy::Die()
{
    Defeat(nullptr, nullptr);
}

void tslCEnemy::OnLanding()
{
    m_vel.y = 0.0f;
}

// The recoil after the enemy's own attack. An attack that did no damage leaves the state as it
// was.
void tslCEnemy::OnAttackResult(tslHitRecord* a_hit, tslCChara*, bool a_damaged)
{
    if (!a_damaged)
        return;
    const int32_t frames = tslSettings_GetInt("EnemyAttackKnockbackTime");
    const int32_t distance = tslSettings_GetInt("EnemyAttackKnockbackDist");
    // The hit vector turned round, so the reaction runs against the direction of the blow.
    const QVec2 away{-a_hit->vector.x, -a_hit->vector.y};
    StartReaction(a_hit, frames, away, static_cast<float>(distance));
    // The base at this moment is kept as the restore position, with the number of frames for the
    // restore beside it.
    m_restorePos = m_base;
    m_restoreLeft = tslSettings_GetInt("EnemyAttackKnockbackRestoreTime");
    m_paralysis = 0;
    m_state = TSL_ENEMY_RECOIL;
}

void tslCEnemy::Activate()
{
    // Only an idle enemy is woken, so a repeated call cannot restart one that is already acting.
    if (m_state == TSL_ENEMY_IDLE)
        m_state = TSL_ENEMY_START;
}

bool tslCEnemy::ShouldAnimate()
{
    if (!m_ani || m_state == TSL_ENEMY_IDLE || m_state == TSL_ENEMY_DYING)
        return false;
    // The range relies on the order of the state values: a state placed between these two would
    // also stand still unless m_alwaysAnimate is set.
    if (m_state >= TSL_ENEMY_RECOIL && m_state <= TSL_ENEMY_RETURNING)
        return m_alwaysAnimate != 0;
    return true;
}

void tslCEnemy::StepActive()
{
}

void tslCEnemy::PreStep()
{
}

void tslCEnemy::BeginDamageRestore(const tslHitRecord* a_hit)
{
    // A slash has its own restore time and also paralyses, for a time read from the shared script
    // at each hit. Any other hit sets the paralysis to 0, even one still running.
    if (a_hit->attributes & kHitSlash) {
        m_restoreLeft = m_restoreFramesSlash;
        m_paralysis = qlua::getglobal_int(m_shared->state(), "paralyze_time");
    } else {
        m_restoreLeft = m_restoreFrames;
        m_paralysis = 0;
    }
    m_restorePos = m_base;
}

QVec2 tslCEnemy::ComputeKnockback(const tslHitRecord* a_hit)
{
    // While the cooldown runs the knockback is zero, but OnDamaged has already taken the damage
    // and still starts the reaction.
    if ((m_flags & TSL_CHARA_NO_KNOCKBACK) || m_knockbackCooldown > 0) {
        m_knockback = {0.0f, 0.0f};
        return m_knockback;
    }
    // Set even when the direction below comes out as zero, so such a hit uses up the knockback
    // too.
    m_knockbackCooldown = 120;
    // Only the direction of the sum counts, not its length: (3, 0) and (0, 4) give (0.6, 0.8), and
    // a power of 10 makes that (6, 8).
    const QVec2 dir = normalised({a_hit->vector.x + a_hit->direction.x, a_hit->vector.y + a_hit->direction.y});
    const float power = static_cast<float>((a_hit->attributes & kHitSlash) ? m_knockbackPower1 : m_knockbackPower0);
    m_knockback = {dir.x * power, dir.y * power};
    // Where a push by the player would carry the enemy is worked out and compared with the
    // settings, though nothing follows from them: the game was tuned that way.
    if (a_hit->attacker && a_hit->attacker == g_player) {
        QVec2 from;
        QVec2 to;
        GetPoint(&from, 1, TSL_SPACE_WORLD);
        ComputePushDestination(from, {from.x + m_knockback.x, from.y + m_knockback.y}, &to);
        const float moved = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y));
        if (moved < tslSettings_GetFloat("PlayerAttackKnockbackCheckDist"))
            tslSettings_GetFloat("PlayerAttackKnockbackInitSpeed");
    }
    return m_knockback;
}

void tslCEnemy::StartReaction(const tslHitRecord* a_hit, int32_t a_frames, const QVec2& a_dir, float a_distance)
{
    // A new reaction replaces one still running. The hit point is floored to whole coordinates
    // before it is passed on.
    m_damageBlink = std::make_unique<tslDamageBlink>();
    tslDamageBlink_Start(m_damageBlink.get(), static_cast<float>(tslFloor(a_hit->hitPoint.x)),
                         static_cast<float>(tslFloor(a_hit->hitPoint.y)), a_frames, &a_dir, a_distance,
                         tslParams_Enemy.damage_blink_time);
}

// Only the horizontal distance is looked at, so a player far above or below still lets the motion
// run. At exactly 512 it rests, as it does without a player.
void tslCEnemy::StepMotionNearPlayer()
{
    if (m_motion && g_player && std::fabs(g_player->m_pos.x - m_pos.x) < 512.0f)
        m_motion->Move(this);
}
