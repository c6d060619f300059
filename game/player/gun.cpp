/*
 * Gives the guns their shared muzzle handling, their effects and the factories that build them.
 * The muzzle is kept as an offset from the owner: SetMuzzle stores where it should be, StepMuzzle
 * eases it there, and MuzzlePosition adds the owner's position for whatever is spawned. The flash
 * and the charge glow are handed to the character manager and remembered by id alone, so each use
 * looks them up again and copes when they have gone. An id of 0 means no effect is held.
 */
#include "game/player/gun.h"

#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/hud/effects_gun.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/attack_obj.h"
#include "game/stage/stage_map.h"

namespace {

// The character with that id while it lives (found and not killed).
tslCChara* find_live(int32_t a_id)
{
    tslCChara* chara = a_id ? tslChara_FindById(a_id) : nullptr;
    return tslChara_IsKilled(chara) ? nullptr : chara;
}

int32_t add_to_manager(tslCChara* a_chara)
{
    // The id is read before Add, so nothing here touches the character once the manager has it.
    if (!a_chara)
        return 0;
    const int32_t id = a_chara->m_id;
    g_charaManager->Add(a_chara);
    return id;
}

} // namespace

float tslGun_ChargeRatio(int32_t a_charge, int32_t a_max)
{
    // A maximum of 0 (or less) would divide by zero: such a gun never charges.
    if (a_max <= 0)
        return 0.0f;
    return static_cast<float>(a_charge) / static_cast<float>(a_max);
}

tslCChargeMuzzleEffect* tslGun_FindChargeEffect(int32_t a_id)
{
    // The cast gives null for an unknown id and also for a character of another type.
    return dynamic_cast<tslCChargeMuzzleEffect*>(a_id ? tslChara_FindById(a_id) : nullptr);
}

tslCGun::tslCGun(tslCPlayer* a_owner, int32_t a_weapon)
    : m_facing(a_owner ? a_owner->m_facing : 1)
    , m_owner(a_owner)
    , m_weapon(a_weapon)
{
    tslShot_GetMuzzleAttackRect(&m_muzzleAttackRect);
}

void tslCGun::SetMeter(tslManaMeter* a_meter)
{
    (void)a_meter;
}

void tslCGun::SetMuzzleEffectScale(float a_min, float a_max)
{
    (void)a_min;
    (void)a_max;
}

bool tslCGun::IsFiring()
{
    return m_state != 0;
}

bool tslCGun::CanPay(const tslManaMeter* a_meter)
{
    // Any positive amount will do, as the price is not compared here; an emptied store is refused
    // even if it holds some mana again.
    return a_meter && !a_meter->emptied && a_meter->amount > 0;
}

bool tslCGun::IsCharging()
{
    return false;
}

bool tslCGun::IsFullyCharged()
{
    return false;
}

float tslCGun::GetChargeRatio()
{
    return 0.0f;
}

void tslCGun::Draw()
{
}

bool tslCGun::IsSpent()
{
    return false;
}

float tslCGun::GetPower()
{
    return 0.0f;
}

// The targets are stored in every case; only the jump is conditional. The x offset is mirrored by
// the facing, so gliding through a turn would drag the muzzle across the owner's body.
void tslCGun::SetMuzzle(int32_t a_facing, int32_t a_x, int32_t a_y, int32_t a_angle)
{
    m_targetX = static_cast<float>(a_x);
    m_targetY = static_cast<float>(a_y);
    m_targetAngle = static_cast<float>(a_angle);
    if (m_smoothing && a_facing == m_facing && m_shotCount >= 1)
        return;
    m_facing = a_facing;
    m_muzzleX = m_targetX;
    m_muzzleY = m_targetY;
    m_angle = m_targetAngle;
}

void tslCGun::StepMuzzle()
{
    // The flash is placed before the glide, so it sits at the offset the muzzle had before this
    // step.
    if (m_muzzleFlashId) {
        if (tslCChara* flash = find_live(m_muzzleFlashId))
            flash->m_pos = MuzzlePosition();
        else
            m_muzzleFlashId = 0;
    }
    if (m_smoothing) {
        // Each step leaves 60% of the distance: from 10 away the muzzle is 6 away, then 3.6.
        m_angle += (m_targetAngle - m_angle) * 0.4f;
        m_muzzleX += (m_targetX - m_muzzleX) * 0.4f;
        m_muzzleY += (m_targetY - m_muzzleY) * 0.4f;
    }
}

QVec2 tslCGun::MuzzlePosition() const
{
    return {m_owner->m_pos.x + m_muzzleX, m_owner->m_pos.y + m_muzzleY};
}

float tslCGun::WorldAngle() const
{
    // Facing left, 30 degrees becomes -210, the same direction as 150.
    return m_facing == -1 ? -180.0f - m_angle : m_angle;
}

bool tslCGun::IsMuzzleInWall()
{
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return false;
    const QVec2 muzzle = MuzzlePosition();
    const int32_t y = static_cast<int32_t>(muzzle.y);
    // The test line is horizontal, from the owner's x to the muzzle's x, in whole units. The hit
    // point and line are required outputs that go unused.
    const QArrow arrow{static_cast<int32_t>(m_owner->m_pos.x), y, static_cast<int32_t>(muzzle.x), y};
    QVec2 point;
    QMapLine line;
    return world->hit_arrow(0.0f, 0.0f, arrow, &point, &line);
}

bool tslCGun::CheckMuzzleInWall()
{
    if (!IsMuzzleInWall())
        return false;
    const QVec2 muzzle = MuzzlePosition();
    tslShot_CreateDisappearEffect(muzzle.x, muzzle.y);
    return true;
}

void tslCGun::CreateMuzzleFlash()
{
    // The previous flash is killed first, since only one id is kept for StepMuzzle to move.
    if (tslCChara* old = find_live(m_muzzleFlashId))
        old->Kill();
    m_muzzleFlashId = 0;
    const QVec2 muzzle = MuzzlePosition();
    m_muzzleFlashId = add_to_manager(new tslCMuzzleEffect(m_facing, muzzle.x, muzzle.y));
    auto* attack = new tslCAttackObj(WorldAngle(), muzzle.x, muzzle.y, tslShot_GetTableInt("MuzzleAttack"),
                                     m_muzzleAttackRect);
    attack->m_collGroup = 1;
    attack->m_updateGroup = 1;
    attack->m_drawLayer = 21;
    add_to_manager(attack);
}

void tslCGun::CreateSonicRing()
{
    const QVec2 muzzle = MuzzlePosition();
    add_to_manager(new tslCChargeShotSonicEffect(m_facing, muzzle.x, muzzle.y, m_angle));
}

int32_t tslCGun::CreateChargeEffect(bool a_charged)
{
    const QVec2 muzzle = MuzzlePosition();
    return add_to_manager(new tslCChargeMuzzleEffect(m_facing, muzzle.x, muzzle.y, a_charged));
}

void tslCGun::PlaceChargeEffect(int32_t a_id, float a_min, float a_max)
{
    tslCChargeMuzzleEffect* effect = tslGun_FindChargeEffect(a_id);
    if (!effect)
        return;
    effect->m_pos = MuzzlePosition();
    effect->SetDirection(m_facing);
    // With a range of 1 to 2, half a charge gives a scale of 1.5. GetChargeRatio is virtual, so
    // the concrete gun's charge counts.
    effect->m_scale = a_min + (a_max - a_min) * GetChargeRatio();
}

void tslCGun::FadeChargeEffect(int32_t* a_id, int32_t a_frames)
{
    // FadeOut leaves a glow that already fades alone.
    if (tslCChargeMuzzleEffect* effect = tslGun_FindChargeEffect(*a_id))
        effect->FadeOut(a_frames);
    *a_id = 0;
}

// ---- factories ----

CStandardGun* CStandardGun_Create(tslCPlayer* a_owner)
{
    return new CStandardGun(a_owner);
}

tslCGun* tslShot_CreateGun(int32_t a_index, tslCPlayer* a_owner)
{
    tslSound_Play(1, "@change_weapon");
    switch (a_index) {
    case tslGun_Standard: return new CStandardGun(a_owner);
    case tslGun_Wide: return new CWideGun(a_owner);
    case tslGun_Rapid: return new tslCRapidGun(a_owner);
    case tslGun_Homing: return new tslCHomingGun(a_owner);
    case tslGun_Laser: return new tslCLaserGun(a_owner);
    case tslGun_Formatter: return new tslCFormatterGun(a_owner);
    default: return nullptr;
    }
}

tslCGun* tslShot_CreatePlayerGun(tslCPlayer* a_owner, int32_t a_index)
{
    tslCGun* gun = tslShot_CreateGun(a_index, a_owner);
    // An unknown index gives no gun: nothing to attach.
    if (!gun)
        return nullptr;
    // The gun only borrows the store, which must outlive it. Guns without use for a store or a
    // scale fall back on the empty base methods.
    gun->SetMeter(a_owner->m_mana.get());
    gun->SetMuzzleEffectScale(a_owner->m_params.MUZZLE_EFF_MINSCALING, a_owner->m_params.MUZZLE_EFF_MAXSCALING);
    return gun;
}
