// The homing gun: volleys of homing lasers at the enemies on screen.
#include <vector>

#include "engine/app/random.h"
#include "game/core/chara_manager.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/player/gun.h"
#include "game/player/homing.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"

namespace {

// The enemies a volley can aim at: on screen and with a damage box. One list for the program's
// life, emptied before each volley.
std::vector<tslCChara*>& collect_targets()
{
    static std::vector<tslCChara*> targets;
    targets.clear();
    if (!g_charaManager || !g_charaManager->m_byCollGroup)
        return targets;
    const tslCCamera* camera = tslCamera_Current();
    int32_t count = 0;
    tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(2, &count);
    if (!run)
        return targets;
    for (int32_t i = 0; i < count; ++i) {
        tslCChara* chara = run[i];
        if (camera && tslCamera_IsOnScreen(camera, chara->m_pos.x, chara->m_pos.y, 0.0f, 0.0f) &&
            chara->GetBox(nullptr, 0, 0) != 0)
            targets.push_back(chara);
    }
    g_charaManager->m_byCollGroup->Unlock();
    return targets;
}

} // namespace

// The number of lasers a volley holds plus one: 3, or with a charge up to 3 + 32.
int32_t tslHomingGun_VolleySize(bool a_charged, int32_t a_charge, int32_t a_max)
{
    // A maximum of 0 would divide by zero: the volley is then an uncharged one.
    if (!a_charged || a_max <= 0)
        return 3;
    return 3 + a_charge * 32 / a_max;
}

tslCHomingGun::tslCHomingGun(tslCPlayer* a_owner)
    : tslCChargingGun(a_owner, tslGun_Homing, "HomingLaserMana", 10)
{
}

void tslCHomingGun::Fire(bool a_charged)
{
    CreateMuzzleFlash();
    const std::vector<tslCChara*>& targets = collect_targets();
    const int32_t n = tslHomingGun_VolleySize(a_charged, m_charge, m_maxCharge);
    for (int32_t i = 0; i < n - 1; ++i) {
        const int32_t offset = (1 - n / 2) * 10 + 10 * i;
        tslCChara* target = nullptr;
        if (!targets.empty())
            target = targets[static_cast<size_t>(qrand_int(g_stageRand, static_cast<int32_t>(targets.size())))];
        g_charaManager->Add(CHomingLaser_Create(this, offset, target, 1.0f));
    }
    tslSound_Play(1, "@nao_gun_hominglaser_c1");
}

bool tslCHomingGun::FireOne()
{
    // A press during the no-shot time is forgotten.
    if (m_noShotTimer > 0)
        return false;
    bool fired = false;
    if (IsCharging()) {
        Fire(true);
        EndCharge();
        fired = true;
    } else if (HasMana()) {
        Fire(false);
        tslMana_Consume(m_meter, m_manaCost);
        fired = true;
    }
    m_noShotTimer = tslSettings_GetInt("NaoNoShotTime");
    ++m_shotCount;
    m_state = 0;
    return fired;
}

int32_t tslCHomingGun::UpdateVolley(bool a_pressed)
{
    if (m_state == 1) {
        // With an empty store no volley leaves: report no shot.
        const int32_t status = HasMana() ? tslGunStatus_Shot : tslGunStatus_Busy;
        FireOne();
        m_repeatWindow = m_armTimer;
        m_state = 2;
        return status;
    }
    if (a_pressed)
        FireOne();
    if (m_repeatWindow > 0)
        --m_repeatWindow;
    else
        m_state = 0;
    return tslGunStatus_Busy;
}
