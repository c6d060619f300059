// Temporary: the mana density and the camera operations of the stage map's work, declared as that
// work declares them, until it is merged into this branch (then this file goes).
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/stage/camera.h"

extern float g_manaDensity;
extern float g_manaDensityInc;
extern QTweenF g_manaDensityEffect;
void tslManaDensity_SetLevel(float a_value);
void tslManaDensity_StartEffect(float a_from, float a_to, int32_t a_frames);
float tslManaDensity_Get();

void tslCamera_Create(tslCameraHolder* a_holder);
void tslCamera_Destroy(tslCameraHolder* a_holder);
void tslCamera_ResetToPlayer(tslCCamera* a_camera);
void tslCamera_FollowPlayer(tslCCamera* a_camera, int32_t a_frames);
