// Weak stand-ins for the sound manager's dispatcher, the settings table's float getter and the
// loading scene's idle flag: the real definitions, when linked, take their place.
#include "game/core/chara_services.h"

__attribute__((weak)) void tslSound_Play(int32_t a_kind, const char* a_name) {}

__attribute__((weak)) float tslSettings_GetFloat(const char* a_key)
{
    return 0.0f;
}

__attribute__((weak)) int32_t tslLoadIdle = 1;
