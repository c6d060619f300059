// The rapid gun: while the button is held, a shot every "RapidShotInterval" + 1 frames.
#include "engine/input/keystate.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/player/gun.h"
#include "game/player/shot.h"
#include "game/stage/mana.h"

// Repeats single shots while the button is held, with no charging. Reset arms state 1, and each
// Update there either counts the interval down or calls FireOne, which pays for the shot that Fire
// makes. Letting go or an empty store puts the gun back to idle until the next Reset.
tslCRapidGun::tslCRapidGun(tslCPlayer* a_owner)
    : tslCGun(a_owner, tslGun_Rapid)
{
    m_interval = tslShot_GetTableInt("RapidShotInterval");
    m_manaCost = tslShot_GetTableInt("RapidShotMana");
}

void tslCRapidGun::SetMeter(tslManaMeter* a_meter)
{
    m_meter = a_meter;
}

void tslCRapidGun::Reset()
{
    m_shotCount = 0;
    // Zero lets the first Update fire without waiting.
    m_intervalCounter = 0;
    m_state = 1;
}

void tslCRapidGun::Release()
{
    m_muzzleFlashId = 0;
    m_state = 0;
    m_shotCount = 0;
}

int32_t tslCRapidGun::Update(const QKeyState& a_pad)
{
    StepMuzzle();
    if (m_state == 0)
        return tslGunStatus_Idle;
    if (m_state != 1)
        return tslGunStatus_Busy;
    if (a_pad.counter[0] <= 0) {
        m_state = 0;
        return tslGunStatus_Busy;
    }
    if (m_intervalCounter > 0) {
        --m_intervalCounter;
        return tslGunStatus_Busy;
    }
    // With an interval of 2, shots leave in frames 0, 3 and 6: two frames count down and the third
    // fires.
    m_intervalCounter = m_interval;
    if (FireOne()) {
        // FireOne has set the state to 0, so it is armed again here or the volley would end after
        // one shot.
        m_state = 1;
        return tslGunStatus_Shot;
    }
    Release();
    return tslGunStatus_Busy;
}

bool tslCRapidGun::FireOne()
{
    bool fired = false;
    if (CanPay(m_meter)) {
        Fire();
        tslMana_Consume(m_meter, m_manaCost);
        fired = true;
    }
    ++m_shotCount;
    m_state = 0;
    return fired;
}

void tslCRapidGun::Fire()
{
    tslSound_Play(1, "@nao_gun_rapid");
    CreateMuzzleFlash();
    // The sound and flash come even in a wall, and FireOne still takes the mana.
    if (CheckMuzzleInWall())
        return;
    g_charaManager->Add(CRapidShot_Create(this));
}
