// Services of the game sound manager and the settings table that the character framework uses.
// Until those are linked in, the stand-ins in chara_services.cpp answer: no sound plays and a
// setting reads 0, as for a missing key.
#pragma once

#include <cstdint>

// The sound dispatcher: kind 1 queues a sound effect for the next frame.
void tslSound_Play(int32_t a_kind, const char* a_name);
// A float of the settings table; 0 when missing.
float tslSettings_GetFloat(const char* a_key);
