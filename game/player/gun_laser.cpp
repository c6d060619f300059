// The laser gun: a beam that runs while the button is held, its power falling from 1 to 0 over
// 180 frames.
#include "engine/input/keystate.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/hud/effects_gun.h"
#include "game/player/action_codes.h"
#include "game/player/gun.h"
#include "game/player/homing.h"
#include "game/player/shot.h"
#include "game/stage/mana.h"

// Fires one beam per Reset and steers it from Update. State 1 pays the mana and makes the beam and
// its glow, state 2 keeps both on the muzzle while the power falls, and state 0 is idle. Letting
// go, running out of power or losing the glow ends in StopLaser, which the destructor also calls.
tslCLaserGun::tslCLaserGun(tslCPlayer* a_owner)
    : tslCGun(a_owner, tslGun_Laser)
{
    m_manaCost = tslShot_GetTableInt("LaserMana");
}

tslCLaserGun::~tslCLaserGun()
{
    StopLaser();
}

void tslCLaserGun::SetMeter(tslManaMeter* a_meter)
{
    m_meter = a_meter;
}

void tslCLaserGun::Reset()
{
    m_state = 1;
}

void tslCLaserGun::Release()
{
    StopLaser();
}

float tslCLaserGun::GetPower()
{
    return m_state == 2 ? m_power.m_current * 100.0f : 0.0f;
}

void tslCLaserGun::StopLaser()
{
    tslCChara* laser = m_laserId ? tslChara_FindById(m_laserId) : nullptr;
    if (!tslChara_IsKilled(laser))
        laser->SetAction(ACT_DEAD);
    m_laserId = 0;
    FadeChargeEffect(&m_chargeEffectId, 10);
    m_muzzleFlashId = 0;
    m_state = 0;
    m_shotCount = 0;
}

void tslCLaserGun::CreateLaser()
{
    // Ends an earlier beam first; this also zeroes the shot count and state, so it must come
    // before the new ids are stored.
    StopLaser();
    tslSound_Play(1, "@nao_gun_laser");
    // In a wall neither beam nor glow is made, so the ids stay 0 and Update ends the beam state in
    // the next frame.
    if (CheckMuzzleInWall())
        return;
    if (CLaser* laser = CLaser_Create(this)) {
        m_laserId = laser->m_id;
        g_charaManager->Add(laser);
    }
    m_chargeEffectId = CreateChargeEffect(false);
    ++m_shotCount;
}

bool tslCLaserGun::FireOne()
{
    const bool has_mana = CanPay(m_meter);
    if (has_mana) {
        CreateLaser();
        // Paid once for the whole beam, even when the muzzle was in a wall: with a cost of 25, a
        // store of 100 drops to 75.
        tslMana_Consume(m_meter, m_manaCost);
    }
    // Update moves the state on to 2 after a paid shot.
    m_state = 0;
    return has_mana;
}

int32_t tslCLaserGun::Update(const QKeyState& a_pad)
{
    StepMuzzle();
    tslCChara* laser = m_laserId ? tslChara_FindById(m_laserId) : nullptr;
    if (!tslChara_IsKilled(laser)) {
        laser->m_pos = MuzzlePosition();
        laser->SetDirection(m_facing);
        laser->SetParam(12, m_angle * 3.14159f / 180.0f);
    }
    switch (m_state) {
    case 0: return tslGunStatus_Idle;
    case 1:
        if (FireOne()) {
            m_power.m_current = 1.0f;
            m_power.start(0.0f, 180);
            m_state = 2;
            return tslGunStatus_Shot;
        }
        Release();
        return tslGunStatus_Busy;
    case 2: {
        tslCChargeMuzzleEffect* effect = tslGun_FindChargeEffect(m_chargeEffectId);
        if (effect) {
            effect->m_pos = MuzzlePosition();
            effect->SetDirection(m_facing);
            effect->m_scale = m_power.m_current * 1.5f;
        }
        // The beam runs while the power has frames left after this frame's step.
        m_power.step();
        // The firing frame takes no step, so a held beam reports 180 shots: that frame plus 179
        // steps with frames left.
        const bool running = m_power.m_frames_left > 0;
        if (effect && a_pad.counter[0] > 0 && running)
            return tslGunStatus_Shot;
        Release();
        return tslGunStatus_Busy;
    }
    default: return tslGunStatus_Busy;
    }
}
