// The straight shots and their creators.
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shot.h"

tslCShot::tslCShot(tslCChara* a_owner)
{
    if (a_owner) {
        m_ownerId = a_owner->m_id;
        m_baseY = a_owner->m_pos.y;
    }
}

tslCShot::~tslCShot() = default;
float tslCShot::GetParam(int32_t a_id) { return tslCChara::GetParam(a_id); }
void tslCShot::Step() {}
void tslCShot::Draw() {}
int32_t tslCShot::GetBox(QRect*, int32_t, int32_t) { return 0; }
void tslCShot::OnAttackHit(tslHitRecord*) {}
void tslCShot::OnTerrainCollision(const QMapLine*, int32_t) {}

CNormalShot::CNormalShot(tslCChara* a_owner, float, float, int32_t, float) : tslCShot(a_owner) {}
CNormalChargeShot::CNormalChargeShot(tslCChara* a_owner, float, float, int32_t, float, float) : tslCShot(a_owner) {}
CWideShot::CWideShot(tslCChara* a_owner, float, float, int32_t, float) : tslCShot(a_owner) {}
CWideChageShot::CWideChageShot(tslCChara* a_owner, float, float, int32_t, float, float) : tslCShot(a_owner) {}
CRapidShot::CRapidShot(tslCChara* a_owner, float, float, int32_t, float) : tslCShot(a_owner) {}

CNormalShot* CNormalShot_Create(tslCGun*) { return nullptr; }
CNormalChargeShot* CNormalChargeShot_Create(tslCGun*, float) { return nullptr; }
CWideShot* CWideShot_Create(tslCGun*) { return nullptr; }
CWideChageShot* CWideChageShot_Create(tslCGun*, float) { return nullptr; }
CRapidShot* CRapidShot_Create(tslCGun*) { return nullptr; }
CNormalShot* tslShot_CreateNormalAt(tslCChara*, float, float, int32_t, float) { return nullptr; }

CShotEffect::CShotEffect(float, bool, int32_t) {}
void CShotEffect::Step() {}
void CShotEffect::Draw() {}
void tslShot_SpawnMuzzleSparks(float, float, int32_t, float, float, float) {}
void tslShot_GetMuzzleAttackRect(QRect* a_out) { *a_out = QRect{0, 0, 0, 0}; }
