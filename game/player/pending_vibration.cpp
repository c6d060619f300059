// Temporary body of the pad vibration until it is built.
#include "game/player/vibration.h"

void tslPlayer_Vibrate(int32_t) {}
