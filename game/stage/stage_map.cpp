#include "game/stage/stage_map.h"

#include "engine/anim/background.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/texpack.h"
#include "engine/io/xml.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/player/motion_ani_set.h"

tslStageMap* g_stageMap = nullptr;

tslStageMap::tslStageMap(const char* a_name)
{
    // TODO(map): read the background and the document of a named map.
    (void)a_name;
    data = std::make_unique<tslMapData>(nullptr, nullptr);
    attributes.muki = 1;
    background = new QBackground;
    background->reset();
    background->m_left = 0.0f;
    background->m_top = 0.0f;
    background->m_right = 4096.0f;
    background->m_bottom = 1024.0f;
    const QMapLine floor{0, 900, 4096, 900};
    world = new QVectorMap(&floor, 1, {0.0f, 0.0f, 4096.0f, 1024.0f});
}

tslStageMap::~tslStageMap()
{
    qref_release(world);
    qref_release(floorWorld);
    qref_release(background);
}

void tslStageMap_Release(tslStageMap* a_map)
{
    if (g_charaManager) {
        g_charaManager->RemoveFlagged(TSL_CHARA_MAP_BOUND);
        g_charaManager->DropPendingMapCharas();
        g_charaManager->DropScheduledMapCharas();
    }
    if (!a_map)
        return;
    a_map->data.reset();
    qref_release(a_map->world);
    qref_release(a_map->floorWorld);
    qref_release(a_map->background);
    a_map->mapName.clear();
    a_map->anchorName.clear();
}

QVectorMap* tslStageMap_World()
{
    return g_stageMap ? g_stageMap->world : nullptr;
}

int32_t tslStageMap_Muki()
{
    return g_stageMap ? g_stageMap->attributes.muki : 1;
}

int32_t tslStageMap_BaseHeight()
{
    return g_stageMap && g_stageMap->data ? g_stageMap->data->baseHeight : 0;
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
