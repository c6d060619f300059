// The standard, wide and homing guns: their shared volley and charge state machine.
#include <algorithm>

#include "engine/input/keystate.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects_gun.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"

namespace {

// Reset enters at kFirstShot or kWaiting, and both paths lead back to kIdle. kIdle must stay 0,
// because IsFiring in the base class tests for a state other than 0.
enum : int32_t {
    kIdle = 0,
    kFirstShot = 1,
    kRepeatWindow = 2,
    kWaiting = 3,
    kHolding = 4,
    kChargeStart = 5,
    kCharging = 6,
};

// The hold-to-charge mode: selected by game flag 6, never during a demo.
bool hold_to_charge()
{
    return !g_demo && tslGameFlags.size() > 6 && tslGameFlags[6] != 0;
}

} // namespace

// The owner must not be null here, though the base constructor accepts that: the charge settings
// are read from it. No shot can be paid for until SetMeter attaches a store.
tslCChargingGun::tslCChargingGun(tslCPlayer* a_owner, int32_t a_weapon, const char* a_mana_key,
                                 int32_t a_default_cost)
    : tslCGun(a_owner, a_weapon)
    , m_startChargeTime(a_owner->m_params.START_CHARGE_TIME)
    , m_maxCharge(a_owner->m_params.PLAYER_MAX_CHARGE)
    , m_chargeSpeed(a_owner->m_params.PLAYER_CHARGE_SPEED)
    , m_manaCost(a_default_cost)
    , m_armTimer(a_owner->m_params.ARM_TIMER)
{
    m_manaCost = tslShot_GetTableInt(a_mana_key);
}

void tslCChargingGun::SetMeter(tslManaMeter* a_meter)
{
    m_meter = a_meter;
}

void tslCChargingGun::SetMuzzleEffectScale(float a_min, float a_max)
{
    m_scaleMin = a_min;
    m_scaleMax = a_max;
}

bool tslCChargingGun::IsCharging()
{
    // The glow doubles as the charging flag: creating it turns charging on, and fading it clears
    // the id and turns charging off.
    return tslGun_FindChargeEffect(m_chargeEffectId) != nullptr;
}

bool tslCChargingGun::IsFullyCharged()
{
    return m_charge >= m_maxCharge;
}

float tslCChargingGun::GetChargeRatio()
{
    return tslGun_ChargeRatio(m_charge, m_maxCharge);
}

bool tslCChargingGun::HasMana() const
{
    return CanPay(m_meter);
}

void tslCChargingGun::Reset()
{
    m_shotCount = 0;
    m_holdCounter = m_startChargeTime;
    // The mode is chosen once per volley, so a change of the flag takes effect at the next Reset.
    // m_noShotTimer is left alone, and the pause after the last shot carries over into the new
    // volley.
    m_state = hold_to_charge() ? kWaiting : kFirstShot;
}

void tslCChargingGun::FireChargedOrVanish()
{
    if (IsMuzzleInWall()) {
        const QVec2 muzzle = MuzzlePosition();
        tslShot_CreateDisappearEffect(muzzle.x, muzzle.y);
    } else {
        FireCharged();
    }
}

void tslCChargingGun::EndCharge()
{
    FadeChargeEffect(&m_chargeEffectId, 15);
    m_charge = 0;
}

bool tslCChargingGun::FireOne()
{
    if (IsCharging()) {
        // Charging has paid for this shot already.
        FireChargedOrVanish();
        // The charge may be cleared only after firing, because FireCharged takes its strength from
        // GetChargeRatio.
        EndCharge();
    } else {
        // Without mana the method leaves before the pause, the shot count and the state change, so
        // callers cannot rely on it to end the volley.
        if (!HasMana())
            return false;
        // A muzzle in a wall fires nothing but still costs the shot's mana.
        if (!CheckMuzzleInWall())
            FireNormal();
        tslMana_Consume(m_meter, m_manaCost);
    }
    m_noShotTimer = tslSettings_GetInt("NaoNoShotTime");
    ++m_shotCount;
    m_state = kIdle;
    return true;
}

int32_t tslCChargingGun::UpdateVolley(bool a_pressed)
{
    // HasMana is read before FireOne, whose payment may empty the store. If the pause still runs,
    // the shot is queued and already reported now.
    if (m_state == kFirstShot) {
        // With an empty store no shot leaves: the volley runs on but reports no shot.
        const int32_t status = HasMana() ? tslGunStatus_Shot : tslGunStatus_Busy;
        if (m_noShotTimer > 0) {
            m_queued = true;
        } else {
            FireOne();
            m_queued = false;
        }
        // These two lines must follow FireOne, which sets the state to kIdle; otherwise there
        // would be no repeat window.
        m_repeatWindow = m_armTimer;
        m_state = kRepeatWindow;
        return status;
    }
    // Presses during the pause collapse into one queued shot. A shot fired from here leaves the
    // state at kIdle, which ends the volley after the second shot.
    if (m_noShotTimer > 0) {
        if (a_pressed)
            m_queued = true;
    } else if (a_pressed || m_queued) {
        FireOne();
        m_queued = false;
    }
    // The press is checked before the countdown: with an ARM_TIMER of 2, the window covers three
    // calls and a press on the third still fires.
    if (m_repeatWindow > 0)
        --m_repeatWindow;
    else
        m_state = kIdle;
    return tslGunStatus_Busy;
}

int32_t tslCChargingGun::Update(const QKeyState& a_pad)
{
    // The pause and the muzzle glide advance before the state is looked at, so they also run while
    // the gun is idle.
    if (m_noShotTimer > 0)
        --m_noShotTimer;
    StepMuzzle();
    const bool held = a_pad.counter[0] > 0;
    const bool pressed = a_pad.counter[0] == 1;
    switch (m_state) {
    case kIdle: return tslGunStatus_Idle;
    case kFirstShot:
    case kRepeatWindow: return UpdateVolley(pressed);
    case kWaiting:
        if (m_noShotTimer > 0)
            return tslGunStatus_Busy;
        m_state = kHolding;
        [[fallthrough]];
    case kHolding:
        if (!held) {
            FireOne();
            // Set explicitly, because FireOne leaves the state unchanged when there is no mana.
            m_state = kIdle;
            return tslGunStatus_Shot;
        }
        // With a START_CHARGE_TIME of 3, three held frames count down and the fourth starts the
        // charge. Letting go earlier gives a normal shot.
        if (m_holdCounter > 0) {
            --m_holdCounter;
            return tslGunStatus_Busy;
        }
        m_state = kChargeStart;
        [[fallthrough]];
    case kChargeStart:
        m_chargeEffectId = CreateChargeEffect(true);
        m_state = kCharging;
        [[fallthrough]];
    case kCharging:
        // The glow is scaled before this frame's charge is added, so it shows the ratio of the
        // frame before.
        PlaceChargeEffect(m_chargeEffectId, m_scaleMin, m_scaleMax);
        if (HasMana()) {
            // The store pays every frame the button is held, also at full charge.
            tslMana_Consume(m_meter, m_chargeSpeed);
            // With a speed of 30 and a maximum of 100, the charge runs 30, 60, 90, 100. Once the
            // store runs out, the charge reached is kept.
            m_charge = std::min(m_charge + m_chargeSpeed, m_maxCharge);
        }
        // Tested last, so the frame of the release still adds its charge before the shot leaves.
        if (!held) {
            FireOne();
            return tslGunStatus_ChargedShot;
        }
        return tslGunStatus_Busy;
    default: return tslGunStatus_Busy;
    }
}

// A running charge is fired rather than dropped, and m_charge is cleared only afterwards. The
// flash is forgotten without being killed, so it merely stops following the muzzle. m_noShotTimer
// is kept, so a new pull still waits out the pause.
void tslCChargingGun::Release()
{
    if (IsCharging()) {
        FireChargedOrVanish();
        FadeChargeEffect(&m_chargeEffectId, 15);
    }
    m_muzzleFlashId = 0;
    m_state = kIdle;
    m_holdCounter = 0;
    m_charge = 0;
    m_shotCount = 0;
}

// ---- the standard and wide guns ----

CStandardGun::CStandardGun(tslCPlayer* a_owner)
    : tslCChargingGun(a_owner, tslGun_Standard, "StdShotMana", 0)
{
}

void CStandardGun::FireNormal()
{
    if (CNormalShot* shot = CNormalShot_Create(this)) {
        // The values for the sparks are copied before Add, so the shot is not touched once the
        // manager has it. The sound and the flash come even if no shot was created.
        const QVec2 pos = shot->m_pos;
        const QVec2 vel = shot->m_vel;
        const float angle = shot->m_angle;
        const int32_t facing = shot->m_facing;
        g_charaManager->Add(shot);
        tslShot_SpawnMuzzleSparks(pos.x, pos.y, facing, angle, vel.x, vel.y);
    }
    tslSound_Play(1, "@nao_gun_std");
    CreateMuzzleFlash();
}

void CStandardGun::FireCharged()
{
    CreateMuzzleFlash();
    CreateSonicRing();
    tslSound_Play(1, "@nao_gun_std_c1");
    g_charaManager->Add(CNormalChargeShot_Create(this, GetChargeRatio()));
}

CWideGun::CWideGun(tslCPlayer* a_owner)
    : tslCChargingGun(a_owner, tslGun_Wide, "WideShotMana", 0)
{
}

void CWideGun::FireNormal()
{
    g_charaManager->Add(CWideShot_Create(this));
    tslSound_Play(1, "@nao_gun_wide");
    CreateMuzzleFlash();
}

void CWideGun::FireCharged()
{
    CreateMuzzleFlash();
    CreateSonicRing();
    tslSound_Play(1, "@nao_gun_wide_c1");
    // The ratio is passed at creation, while the charge still stands; FireOne and Release clear it
    // right after this returns.
    g_charaManager->Add(CWideChageShot_Create(this, GetChargeRatio()));
}
