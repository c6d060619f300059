// The player's side of a hit and of its death: the damage voice and the screen noise, the damage
// accounting with its combo reduction and knock-down decision, the choice of the reaction with its
// actions and velocities, and the start of the death. The concrete classes' OnDamaged and Die
// call these after their own checks (invincibility, kill bits, passing over a crouch).
#include <algorithm>
#include <cmath>

#include "engine/app/random.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/noise.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"

namespace {

// Hit attribute bits the reaction choice reads.
enum : int32_t {
    kHitStrong = 0x2,         // knocks down
    kHitReaction1 = 0x80,     // reaction 1
    kHitReaction0 = 0x100,    // reaction 0
    kHitFall = 0x200,         // a fall forward or back while standing
    kHitLaunch = 0x400,       // launched high, reaction 4 or 5
    kHitThrownRight = 0x1000, // reaction 6
    kHitThrownLeft = 0x2000,  // reaction 7
};

// Game flag that keeps g_player's life whatever it is hit by.
constexpr int32_t kFlagNoLifeLoss = 24;

// The running stage scene, or null.
tslCStage* current_stage()
{
    auto* app = dynamic_cast<tslCApp*>(g_app);
    return app ? dynamic_cast<tslCStage*>(app->m_scene) : nullptr;
}

// The tick the combo window is measured in: ticks in which the world ran (0 without a stage).
int32_t world_tick()
{
    const tslCStage* stage = current_stage();
    return stage ? stage->m_worldTick : 0;
}

} // namespace

void tslPlayer_PlayDamageVoice()
{
    static const char* const kVoices[] = {"@nao_damage0", "@nao_damage1", "@nao_damage2", "@nao_damage3"};
    tslSound_Play(1, kVoices[qrand_int(&g_qrand, 4)]);
}

void tslPlayer_AddDamageNoise(tslCChara* a_chara, int32_t a_damage)
{
    if (!a_chara || a_chara != g_player)
        return;
    tslCStage* stage = current_stage();
    if (!stage || !stage->m_noise)
        return;
    tslCNoise* noise = stage->m_noise;
    noise->Pulse(noise->m_pulse.m_current + std::max(4 * a_damage, 10), 30);
}

bool tslCPlayer::TakeDamage(tslHitRecord* a_hit)
{
    bool down = (a_hit->attributes & kHitStrong) != 0;
    // The combo window runs from the combo's first hit; later hits within it do 10 % less each.
    const int32_t tick = world_tick();
    int32_t taken = a_hit->damage;
    if (m_comboStartTick + m_params.DAMAGE_TIME < tick) {
        m_comboStartTick = tick;
        m_comboDamage = a_hit->damage;
        m_comboHits = 1;
    } else {
        ++m_comboHits;
        const int32_t reduction = std::min(m_comboHits * 10, 90);
        taken = (100 - reduction) * a_hit->damage / 100;
        m_comboDamage += taken;
        if (m_comboHits > 2 || m_comboDamage >= m_params.DAMAGE_DOWN_VAL)
            down = true;
    }
    tslEffect_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    if (!(tslGameFlags[kFlagNoLifeLoss] != 0 && this == g_player))
        SetParam(4, GetParam(4) - static_cast<float>(taken));
    return down;
}

void tslCPlayer::SufferHit(tslHitRecord* a_hit)
{
    if (!(a_hit->attributes & 0x10000)) {
        tslPlayer_PlayDamageVoice();
        tslPlayer_AddDamageNoise(this, a_hit->damage);
    }
    const bool down = TakeDamage(a_hit);
    ReactToDamage(a_hit, down);
    PushBackAttacker(a_hit->attacker);
}

void tslCPlayer::ReactToDamage(tslHitRecord* a_hit, bool a_down)
{
    // The attacker's side: the way the hit's vector pushes, negated; a hit without horizontal
    // push takes the direction's x as it stands. The two disagree in sign (a still attacker on the
    // left that pushes right counts as frontal for a player facing right), but which hits are
    // frontal decides reactions and guards, and recorded demos replay only with the same answer.
    tslCChara* attacker = a_hit->attacker;
    float d = 0.0f;
    if (attacker)
        d = a_hit->vector.x != 0.0f ? -a_hit->vector.x : a_hit->direction.x;
    const bool frontal = static_cast<float>(m_facing) * d >= 0.0f;
    const int32_t attributes = a_hit->attributes;
    const int32_t away = frontal ? 0 : 1; // reaction 0 thrown back, 1 knocked down forward

    if (attributes & kHitThrownRight) {
        ApplyDamageReaction(6, attacker);
        return;
    }
    if (attributes & kHitThrownLeft) {
        ApplyDamageReaction(7, attacker);
        return;
    }
    if (IsAirborne()) {
        if (!IgnoresKnockback(attacker))
            ApplyDamageReaction(away, attacker);
        return;
    }
    if (a_down) {
        ApplyDamageReaction(away, attacker);
        return;
    }
    if (attributes & kHitFall) {
        if (m_action & 0x1000)
            ApplyDamageReaction(frontal ? 3 : 2, attacker);
        else
            ApplyDamageReaction(away, attacker);
        return;
    }
    if (attributes & kHitReaction1) {
        ApplyDamageReaction(1, attacker);
        return;
    }
    if (attributes & kHitReaction0) {
        ApplyDamageReaction(0, attacker);
        return;
    }
    if (attributes & kHitLaunch) {
        ApplyDamageReaction(frontal ? 4 : 5, attacker);
        return;
    }
    // The high jump's take-off counts as standing although its code is an airborne one.
    switch (m_action) {
    case ACT_HIGHJUMP:
    case ACT_JUMP_LANDING:
    case ACT_VERTJUMP:
    case ACT_FRONTJUMP: ReactStandingHit(attacker, frontal); break;
    default:
        if (m_action & 0x1000)
            ReactStandingHit(attacker, frontal);
        else if (m_action & 0x2000)
            ReactCrouchingHit(attacker, frontal);
        else
            return;
        break;
    }
    OnDamagedKnockback(a_hit, 0);
}

void tslCPlayer::ApplyDamageReaction(int32_t a_n, tslCChara* a_attacker)
{
    if (!IgnoresKnockback(a_attacker))
        StartDamageReaction(a_n);
    ProcessInput(false);
}

void tslCPlayer::StartDamageReaction(int32_t a_n)
{
    struct Reaction {
        int32_t action;
        int32_t direction; // 0 keeps the facing
    };
    static constexpr Reaction kReactions[] = {
        {ACT_JUMP_DAMAGE, 0},         {ACT_DOWN_FRONT, 0},  {ACT_FALL_SUDDENLY_BACK2, 0},
        {ACT_FALL_SUDDENLY_FRONT2, 0}, {ACT_JUMP_DAMAGE, 0}, {ACT_JUMP_DAMAGE, 0},
        {ACT_DAMAGE_THREW, 1},        {ACT_DAMAGE_THREW, -1},
    };
    if (a_n < 0 || a_n > 7)
        return;
    m_acc.x = 0.0f;
    m_damageCountdown = m_params.DAMAGE_CHANGE_ANI_TIME;
    m_acc.y = m_params.ACCEL_GRAV_Y;
    m_recoveryInvinciblePending = true;
    const Reaction& reaction = kReactions[a_n];
    if (reaction.direction != 0)
        SetDirection(reaction.direction);
    SetAction(reaction.action);
    ResetKnockback();
    const float facing = static_cast<float>(m_facing);
    const float vx = std::fabs(m_params.DAMAGE_VX);
    switch (a_n) {
    case 0: m_vel = {-facing * vx, m_params.DAMAGE_VY}; break;
    case 1: m_vel = {facing * vx, m_params.DAMAGE_VY}; break;
    case 2: m_vel = {facing * -4.0f, -10.0f}; break;
    case 3: m_vel = {facing * 4.0f, -10.0f}; break;
    case 4: m_vel = {facing * vx * -2.0f, -20.0f}; break;
    case 5: m_vel = {facing * vx * 2.0f, -20.0f}; break;
    case 6: m_vel = {-10.0f, -20.0f}; break;
    default: m_vel = {10.0f, -20.0f}; break;
    }
}

namespace {

// The flinch's knockback speed: against the facing when the hit came from the front; twice as
// fast when a player character (type 1 or 2) struck.
float flinch_speed(int32_t a_facing, tslCChara* a_attacker, bool a_frontal)
{
    const float magnitude = a_attacker && (a_attacker->m_type == 1 || a_attacker->m_type == 2) ? 12.0f : 6.0f;
    return static_cast<float>(a_facing) * (a_frontal ? -1.0f : 1.0f) * magnitude;
}

} // namespace

void tslCPlayer::ReactStandingHit(tslCChara* a_attacker, bool a_frontal)
{
    if (IgnoresKnockback(a_attacker)) {
        ProcessInput(false);
        return;
    }
    SetAction(a_frontal ? ACT_STAND_DAMAGE : ACT_STAND_DAMAGE_BEHIND);
    ProcessInput(false);
    StartKnockbackX(flinch_speed(m_facing, a_attacker, a_frontal), 12);
}

void tslCPlayer::ReactCrouchingHit(tslCChara* a_attacker, bool a_frontal)
{
    if (IgnoresKnockback(a_attacker)) {
        ProcessInput(false);
        return;
    }
    SetAction(ACT_CROUCH_DAMAGE);
    ProcessInput(false);
    StartKnockbackX(flinch_speed(m_facing, a_attacker, a_frontal), 8);
}

void tslCPlayer::StartDeath()
{
    if (GetParam(11) != 0.0f)
        return;
    SetParam(4, 0.0f);
    m_mana->recoveryWait = m_mana->waitAfterEmpty;
    m_mana->amount = 0;
    m_mana->emptied = true;
    m_vel = {static_cast<float>(m_facing) * m_params.DEAD_VX, m_params.DEAD_VY};
    m_acc = {0.0f, m_params.ACCEL_GRAV_Y};
    SetAction(ACT_DEAD);
    ProcessInput(false);
}
