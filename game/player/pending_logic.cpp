// Temporary bodies of the shared action logic until it is built.
#include "game/player/player.h"

// Keeps the action logic inert: commands go straight to tslCChara, every query or attempt answers
// false, and the remaining steps change nothing. With IsAirborne false, tslCPlayer::Step takes the
// player as grounded on every frame and restores its air jumps each time.
void tslCPlayer::OnCommand(const char* a_command) { tslCChara::OnCommand(a_command); }
bool tslCPlayer::IsAirborne() { return false; }
void tslCPlayer::UseAirJump() {}
void tslCPlayer::ProcessInput(bool) {}
bool tslCPlayer::TrySlashCommand() { return false; }
bool tslCPlayer::TryJump() { return false; }
bool tslCPlayer::TrySlide() { return false; }
void tslCPlayer::CheckFall() {}
void tslCPlayer::UpdateCommonAction(bool) {}
void tslCPlayer::AirControl() {}
void tslCPlayer::UpdateCrouchLoop() {}
void tslCPlayer::UpdateLookupLoop() {}
bool tslCPlayer::SlopeEndsSlide() { return false; }
bool tslCPlayer::CanHighJump() { return false; }
bool tslCPlayer::CanJump() { return false; }
bool tslCPlayer::CanSlide() { return false; }
bool tslCPlayer::CanSlash() { return false; }
void tslCPlayer::LandHard() {}
void tslCPlayer::HitHeadImpact() {}
void tslCPlayer::JumpTakeoffEffect() {}
void tslCPlayer::SpawnMuzzlePowder(float, float) {}
