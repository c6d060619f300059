// Services of the game sound manager, the settings table and the loading scene that the
// character framework uses. Until those are linked in, the stand-ins in chara_services.cpp
// answer: no sound plays, a setting reads 0 as for a missing key, and no load is running.
#pragma once

#include <cstdint>

// 1 while no loading worker runs a scene's start; the end-of-tick character clean-up waits for it.
extern int32_t tslLoadIdle;
// The sound dispatcher: kind 1 queues a sound effect for the next frame.
void tslSound_Play(int32_t a_kind, const char* a_name);
// A float of the settings table; 0 when missing.
float tslSettings_GetFloat(const char* a_key);
