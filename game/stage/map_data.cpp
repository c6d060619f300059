#include "game/stage/map_data.h"

#include <strings.h>

#include "engine/io/xml.h"
#include "game/core/game_flags.h"
#include "game/hud/rain.h"
#include "game/stage/stage_map.h"

int32_t g_anotherWorldLeftX = 0;
int32_t g_anotherWorldRightX = 0;

namespace {

bool tag_is(const QXmlNode& a_node, const char* a_tag)
{
    return strcasecmp(a_node.m_tag.c_str(), a_tag) == 0;
}

std::string text_or_empty(QXmlNode& a_node, const char* a_name)
{
    const char* text = a_node.getattr(a_name);
    return text ? text : "";
}

// A float attribute counts only when its whole text is a number; an empty text is none, so it
// takes the default as a missing one does.
float float_attr(QXmlNode& a_node, const char* a_name, float a_default)
{
    const char* text = a_node.getattr(a_name);
    if (!text || !*text)
        return a_default;
    return a_node.getattr_floatdef(a_name, a_default);
}

} // namespace

tslMapData::tslMapData(const QXmlNode* a_objList, const QXmlNode* a_proj)
    : objList(a_objList ? std::make_unique<QXmlNode>(*a_objList) : std::make_unique<QXmlNode>()),
      proj(a_proj ? std::make_unique<QXmlNode>(*a_proj) : std::make_unique<QXmlNode>())
{
    tslMapData_BuildAnchors(this);
}

// The pending set points into the object list, so it goes before the list does.
tslMapData::~tslMapData()
{
    sounds.clear();
    pending.clear();
    anchors.clear();
    objList.reset();
    proj.reset();
    entryAnchor.clear();
}

void tslMapData_BuildAnchors(tslMapData* a_data)
{
    a_data->anchors.clear();
    a_data->baseHeight = 0;
    for (const std::unique_ptr<QXmlNode>& child : a_data->objList->m_children) {
        QXmlNode& obj = *child;
        const char* type = obj.getattr("type");
        if (!tag_is(obj, "obj") || !type || strcasecmp(type, "ANCHER") != 0)
            continue;
        tslMapAnchor anchor;
        anchor.name = text_or_empty(obj, "name");
        anchor.message = text_or_empty(obj, "message");
        anchor.x = obj.getattr_intdef("x", 0);
        anchor.y = obj.getattr_intdef("y", 0);
        if (anchor.name.empty())
            a_data->baseHeight = anchor.y;
        a_data->anchors.push_back(std::move(anchor));
    }
}

bool tslMapData_CollectObjects(tslMapData* a_data, tslMapObjectQueue* a_queue)
{
    bool any = false;
    for (const std::unique_ptr<QXmlNode>& child : a_data->objList->m_children) {
        if (!tag_is(*child, "obj"))
            continue;
        any = true;
        // A multimap inserts an equal key after those already there: document order holds.
        a_queue->emplace(child->getattr_int("x"), child.get());
    }
    return any;
}

const tslMapAnchor* tslMapData_FindAnchor(const tslMapData* a_data, const char* a_name)
{
    if (!a_data || !a_name)
        return nullptr;
    for (const tslMapAnchor& anchor : a_data->anchors)
        if (strcasecmp(anchor.name.c_str(), a_name) == 0)
            return &anchor;
    return nullptr;
}

const tslMapAnchor* tslMap_FindAnchor(const char* a_name)
{
    return g_stageMap ? tslMapData_FindAnchor(g_stageMap->data.get(), a_name) : nullptr;
}

bool tslMap_ReadAttributes(const tslMapData* a_data, tslMapAttributes* a_out)
{
    QXmlNode& proj = *a_data->proj;
    a_out->muki = proj.getattr_intdef("muki", 1);
    a_out->manaLevel = static_cast<float>(float_attr(proj, "mana_def_percent", 100.0f) * 0.01);
    a_out->manaIncrement = static_cast<float>(float_attr(proj, "mana_inc_percent", -0.01f) * 0.01);
    tslGameFlags[16] = proj.getattr_intdef("mana_eff", 0);
    a_out->bgm = text_or_empty(proj, "bgm");

    // Rain is only ever switched on here; a map without rain leaves it as the last map set it.
    if (proj.getattr_intdef("rain", 0) != 0) {
        g_rain.on = 1;
        g_rain.accumulator = 0;
    }
    tslRain_SetRate(static_cast<uint32_t>(proj.getattr_intdef("rain_per_second", 180)), 0);

    tslGameFlags[20] = proj.getattr_intdef("anotherworld_type", 0);
    tslGameFlags[21] = proj.getattr_intdef("anotherworld_num", 0);
    tslGameFlags[22] = proj.getattr_intdef("anotherworld_shot", 0);
    tslGameFlags[23] = proj.getattr_intdef("anotherworld_doublemask", 0);

    // A missing name is the empty one, which finds the first unnamed anchor.
    const tslMapAnchor* left = tslMapData_FindAnchor(a_data, text_or_empty(proj, "anotherworld_ancher_l").c_str());
    const tslMapAnchor* right = tslMapData_FindAnchor(a_data, text_or_empty(proj, "anotherworld_ancher_h").c_str());
    g_anotherWorldLeftX = left && right ? left->x : 0;
    g_anotherWorldRightX = left && right ? right->x : 0;
    return true;
}
