// Temporary bodies of the action entry until it is built.
#include "game/player/player.h"

void tslCPlayer::SetMotion(int32_t a_motion, bool) { m_motion = a_motion; m_framesInMotion = 0; }
void tslCPlayer::ApplyAction(int32_t) {}
void tslCPlayer::SetVelocityFromMotion() {}
void tslCPlayer::EnterLoop(int32_t) {}
