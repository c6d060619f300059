// Temporary bodies of the player base's operations until they are built.
#include "game/player/player.h"

// Gives the player base's operations minimal answers: some hand the call to tslCChara, a few
// return stored fields or fixed values, and others do nothing. The forwarding bodies name
// tslCChara explicitly, because a plain call would come back to the same override and recurse
// without end.
tslCPlayer::tslCPlayer(int32_t) {}
tslCPlayer::~tslCPlayer() = default;
void tslCPlayer::SetDirection(int32_t a_dir) { tslCChara::SetDirection(a_dir); }
float tslCPlayer::GetParam(int32_t a_id) { return tslCChara::GetParam(a_id); }
void tslCPlayer::Step() {}
void tslCPlayer::Draw() {}
void tslCPlayer::OnHitHead() {}
int32_t tslCPlayer::GetAction() { return m_action; }
bool tslCPlayer::ShouldClearHitSet() { return false; }
int32_t tslCPlayer::GetAlpha() { return m_alpha; }
bool tslCPlayer::IsDead() { return tslCChara::IsDead(); }
int32_t tslCPlayer::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) { return tslCChara::GetBox(a_rect, a_kind, a_index); }
bool tslCPlayer::GetLocalPoint(QVec2* a_point, int32_t a_id) { return tslCChara::GetLocalPoint(a_point, a_id); }
void tslCPlayer::OnAttackHit(tslHitRecord* a_hit) { tslCChara::OnAttackHit(a_hit); }
void tslCPlayer::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) { tslCChara::OnTerrainCollision(a_lines, a_count); }
void tslCPlayer::OnLanding() { tslCChara::OnLanding(); }
void tslCPlayer::OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) { tslCChara::OnAttackResult(a_hit, a_victim, a_damaged); }
bool tslCPlayer::IgnoresKnockback(tslCChara*) { return false; }
void tslCPlayer::StartDeath() {}
bool tslCPlayer::HasBodySpace() { return true; }
// A negative result means no ground was found, since 0 has to remain usable as a real distance.
float tslCPlayer::ProbeGroundBelow() { return -1.0f; }
