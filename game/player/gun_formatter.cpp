// The formatter gun: once started it charges to the end by itself and starts the cut-in.
#include <algorithm>

#include "game/player/formatter_cutin.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/stage/holds.h"
#include "game/hud/effects_gun.h"

tslCFormatterGun::tslCFormatterGun(tslCPlayer* a_owner)
    : tslCGun(a_owner, tslGun_Formatter)
    , m_maxCharge(a_owner->m_params.PLAYER_MAX_CHARGE)
    , m_chargeSpeed(a_owner->m_params.PLAYER_CHARGE_SPEED)
{
}

void tslCFormatterGun::SetMuzzleEffectScale(float a_min, float a_max)
{
    m_scaleMin = a_min;
    m_scaleMax = a_max;
}

bool tslCFormatterGun::IsCharging()
{
    return tslGun_FindChargeEffect(m_chargeEffectId) != nullptr;
}

bool tslCFormatterGun::IsFullyCharged()
{
    return m_charge >= m_maxCharge;
}

float tslCFormatterGun::GetChargeRatio()
{
    return tslGun_ChargeRatio(m_charge, m_maxCharge);
}

void tslCFormatterGun::Reset()
{
    m_shotCount = 0;
    m_state = 1;
}

int32_t tslCFormatterGun::Update(const QKeyState& a_pad)
{
    (void)a_pad; // once started the formatter charges to the end by itself
    StepMuzzle();
    switch (m_state) {
    case 0: return tslGunStatus_Idle;
    case 1:
        tslFormatterCutin_Prepare();
        m_chargeEffectId = CreateChargeEffect(true);
        m_state = 2;
        [[fallthrough]];
    case 2:
        PlaceChargeEffect(m_chargeEffectId, m_scaleMin, m_scaleMax);
        if (IsCharging())
            m_charge = std::min(m_charge + m_chargeSpeed, m_maxCharge);
        // A spent formatter never starts the cut-in again, even when no charge is needed.
        if (!m_spent && IsFullyCharged()) {
            if (tslCChara* effect = tslGun_FindChargeEffect(m_chargeEffectId))
                effect->Kill();
            m_chargeEffectId = 0;
            tslFormatterCutin_Start();
            m_spent = true;
            m_charge = 0;
            return tslGunStatus_FormatterCharged;
        }
        return tslGunStatus_Busy;
    default: return tslGunStatus_Busy;
    }
}

void tslCFormatterGun::Release()
{
    if (m_state == 0)
        return;
    m_muzzleFlashId = 0;
    m_state = 0;
    m_charge = 0;
    m_shotCount = 0;
    FadeChargeEffect(&m_chargeEffectId, 15);
    // The prepare step raised these holds; without a running cut-in nothing else clears them.
    if (!tslFormatterCutin_IsRunning()) {
        g_holds.cutinHold = false;
        g_holds.cutinRunning = false;
    }
}
