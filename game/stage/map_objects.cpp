#include "game/stage/map_objects.h"

void tslMap_OpenObjects(tslStageMap*, int32_t)
{
}

void tslMap_CreateUserGroup(tslStageMap*, int32_t, int32_t, int32_t)
{
}
