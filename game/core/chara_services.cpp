// Weak stand-ins for the sound manager's dispatcher and the settings table's float getter: the
// real definitions, when linked, take their place.
#include "game/core/chara_services.h"

__attribute__((weak)) void tslSound_Play(int32_t a_kind, const char* a_name) {}

__attribute__((weak)) float tslSettings_GetFloat(const char* a_key)
{
    return 0.0f;
}
