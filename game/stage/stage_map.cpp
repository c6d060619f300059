#include "game/stage/stage_map.h"

#include <strings.h>

#include "engine/coll/vectormap.h"
#include "engine/gfx/texpack.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/player/motion_ani_set.h"

tslStageMap* g_stageMap = nullptr;

QVectorMap* tslStageMap_World()
{
    return g_stageMap ? g_stageMap->world : nullptr;
}

int32_t tslStageMap_Muki()
{
    return g_stageMap ? g_stageMap->muki : 1;
}

float tslGround_GetHeightBelow(float a_x, float a_y)
{
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return 0.0f;
    const float start_y = a_y - 1.0f;
    float distance = 0.0f;
    if (!world->hit_segment({a_x, start_y}, {0.0f, 1.0f}, 0.0f, 1000.0f, &distance, nullptr))
        return 0.0f;
    return start_y + distance;
}

void tslStage_ReleaseMapData()
{
    qtexpack_release_textures();
    tslEdgeRes_Clear();
    tslMotionAni_ClearBoth();
    tslData_ClearXmlCache();
    tslData_ClearLuabinCache();
}

const tslMapAnchor* tslMap_FindAnchor(const char* a_name)
{
    if (!g_stageMap || !a_name)
        return nullptr;
    for (const tslMapAnchor& anchor : g_stageMap->anchors)
        if (strcasecmp(anchor.name.c_str(), a_name) == 0)
            return &anchor;
    return nullptr;
}

void tslMap_CreateUserGroup(tslStageMap*, int32_t, int32_t, int32_t)
{
}

void tslStage_CreateMap(const char*, const char*, int32_t)
{
}
