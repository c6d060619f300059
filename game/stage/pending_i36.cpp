// Temporary definitions until the stage map's work is merged (see pending_i36.h).
#include "game/stage/pending_i36.h"

#include <algorithm>

float g_manaDensity = 0.0f;
float g_manaDensityInc = 0.0f;
QTweenF g_manaDensityEffect;

void tslManaDensity_SetLevel(float a_value)
{
    // Just the lower end is limited here; a level of 1.5 is stored as it is.
    g_manaDensity = a_value < 0.0f ? 0.0f : a_value;
}

void tslManaDensity_StartEffect(float a_from, float a_to, int32_t a_frames)
{
    // start receives only the target and the length, so the starting value has to be in place
    // first.
    g_manaDensityEffect.m_current = a_from;
    g_manaDensityEffect.start(a_to, a_frames);
}

float tslManaDensity_Get()
{
    // The sum is limited, not its parts: level 0.8 with effect 0.5 gives 1, and level 1.5 with
    // effect -0.5 also gives 1.
    return std::clamp(g_manaDensity + g_manaDensityEffect.m_current, 0.0f, 1.0f);
}

namespace {

class PendingCamera : public tslCCamera {
public:
    void Update() override {}
};

} // namespace

void tslCamera_Create(tslCameraHolder* a_holder)
{
    a_holder->playerCamera = new PendingCamera;
    a_holder->standardCamera = new PendingCamera;
    // An alias of the player camera, which is why tslCamera_Destroy deletes two cameras and not
    // three.
    a_holder->current = a_holder->playerCamera;
}

void tslCamera_Destroy(tslCameraHolder* a_holder)
{
    if (!a_holder)
        return;
    delete a_holder->playerCamera;
    delete a_holder->standardCamera;
    delete a_holder;
}

void tslCamera_ResetToPlayer(tslCCamera*)
{
}

void tslCamera_FollowPlayer(tslCCamera*, int32_t)
{
}

#include "game/player/player.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_map.h"

void tslStageMap_PlacePlayer(const char* a_anchor, int32_t a_flags)
{
    if (!g_stageMap)
        return;
    tslMap_OpenObjects(g_stageMap, a_flags);
    // A null anchor keeps the entry anchor already in the map data.
    if (a_anchor)
        g_stageMap->data->entryAnchor = a_anchor;
}

bool tslMap_ReadAttributes(const tslMapData*, tslMapAttributes*)
{
    return true;
}
