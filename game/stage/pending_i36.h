// Temporary: the cameras' switch step and the mana density as the cameras branch declares them
// (game/stage/camera.h, game/stage/mana.h). Deleted when that branch is merged.
#pragma once

#include <cstdint>

struct tslCameraHolder;

extern float g_manaDensity;
float tslManaDensity_Get();
void tslManaDensity_Step();
void tslCameraHolder_Step(tslCameraHolder* a_holder);
