#include "game/stage/map_objects.h"

namespace {
bool s_ambientOn = false;
} // namespace

void tslMap_OpenObjects(tslStageMap*, int32_t)
{
}

void tslMap_CreateUserGroup(tslStageMap*, int32_t, int32_t, int32_t)
{
}

int32_t tslMap_CountUserGroup(tslStageMap*, int32_t, int32_t, int32_t)
{
    return 0;
}

void tslMap_SetAmbientSoundsOn(bool a_on)
{
    s_ambientOn = a_on;
}

bool tslMap_AmbientSoundsOn()
{
    return s_ambientOn;
}

void tslMap_StepAmbientSound(float)
{
}

void tslMap_StepCreationRules(int32_t)
{
}

void tslMap_RemoveUserGroup(int32_t)
{
}
