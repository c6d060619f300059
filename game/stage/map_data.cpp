#include "game/stage/map_data.h"

#include <strings.h>

#include "engine/io/xml.h"
#include "game/stage/stage_map.h"

int32_t g_anotherWorldLeftX = 0;
int32_t g_anotherWorldRightX = 0;

tslMapData::tslMapData(const QXmlNode* a_objList, const QXmlNode* a_proj)
    : objList(a_objList ? std::make_unique<QXmlNode>(*a_objList) : std::make_unique<QXmlNode>()),
      proj(a_proj ? std::make_unique<QXmlNode>(*a_proj) : std::make_unique<QXmlNode>())
{
    // TODO(map): build the anchors.
}

tslMapData::~tslMapData() = default;

const tslMapAnchor* tslMap_FindAnchor(const char* a_name)
{
    if (!g_stageMap || !g_stageMap->data || !a_name)
        return nullptr;
    for (const tslMapAnchor& anchor : g_stageMap->data->anchors)
        if (strcasecmp(anchor.name.c_str(), a_name) == 0)
            return &anchor;
    return nullptr;
}
