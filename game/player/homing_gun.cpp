// The gun-side creators of the homing laser and the laser: both start at the muzzle of the gun's
// owner with the gun's facing and current angle.
#include "game/player/gun.h"
#include "game/player/homing.h"
#include "game/player/player.h"

namespace {

QVec2 muzzle_of(const tslCGun* a_gun)
{
    QVec2 pos{a_gun->m_muzzleX, a_gun->m_muzzleY};
    if (a_gun->m_owner) {
        pos.x += a_gun->m_owner->m_pos.x;
        pos.y += a_gun->m_owner->m_pos.y;
    }
    return pos;
}

} // namespace

CHomingLaser* CHomingLaser_Create(const tslCGun* a_gun, int32_t a_angleOffset, tslCChara* a_target, float a_factor)
{
    const QVec2 pos = muzzle_of(a_gun);
    return CHomingLaser_CreateAt(a_gun->m_owner, pos.x, pos.y, a_gun->m_facing,
                                 a_gun->m_angle + static_cast<float>(a_angleOffset), a_target, a_factor);
}

CLaser* CLaser_Create(const tslCGun* a_gun)
{
    const QVec2 pos = muzzle_of(a_gun);
    return CLaser_CreateAt(a_gun->m_owner, a_gun->m_facing, pos.x, pos.y, a_gun->m_angle);
}
