#include "game/stage/stage_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/background.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/texpack.h"
#include "engine/io/xml.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/player/motion_ani_set.h"
#include "game/player/player.h"
#include "game/stage/map_objects.h"

tslStageMap* g_stageMap = nullptr;

namespace {

// The default map, for a map without a readable background: 4096 x 1024 with its floor at y 900.
constexpr QRectF kDefaultBounds{0.0f, 0.0f, 4096.0f, 1024.0f};
constexpr QMapLine kDefaultFloor{0, 900, 4096, 900};

// How far a line running through a side limit is continued past its end point.
constexpr int64_t kEdgeRun = 640;

// The first child of the element whose tag equals a_tag without regard to case, or null.
std::unique_ptr<QXmlNode>* first_child(QXmlNode* a_node, const char* a_tag)
{
    if (!a_node)
        return nullptr;
    const int32_t index = a_node->find_child_index(a_tag, 0);
    return index < 0 ? nullptr : &a_node->m_children[static_cast<size_t>(index)];
}

QXmlNode* child_of(QXmlNode* a_node, const char* a_tag)
{
    std::unique_ptr<QXmlNode>* child = first_child(a_node, a_tag);
    return child ? child->get() : nullptr;
}

// That first child taken out of the element (its place is left empty), or null.
std::unique_ptr<QXmlNode> take_child(QXmlNode* a_node, const char* a_tag)
{
    std::unique_ptr<QXmlNode>* child = first_child(a_node, a_tag);
    return child ? std::move(*child) : nullptr;
}

int32_t clamp_to_int32(int64_t a_value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a_value, INT32_MIN, INT32_MAX));
}

// Moves (x, y) by kEdgeRun units along (dx, dy) (sign -1 backwards): the step is truncated
// towards zero in each axis. Worked in 64 bits and clamped, so coordinates near the integer
// limits neither overflow nor wrap.
void run_along(int32_t* a_x, int32_t* a_y, int64_t a_dx, int64_t a_dy, int64_t a_sign)
{
    const auto length = static_cast<int64_t>(std::hypot(static_cast<double>(a_dx), static_cast<double>(a_dy)));
    if (length <= 0)
        return; // only a line of no length; one that crosses a limit is at least 1 long
    *a_x = clamp_to_int32(*a_x + a_sign * (a_dx * kEdgeRun / length));
    *a_y = clamp_to_int32(*a_y + a_sign * (a_dy * kEdgeRun / length));
}

QRectF bounds_of(const QBackground* a_background)
{
    return {a_background->m_left, a_background->m_top, a_background->m_right, a_background->m_bottom};
}

} // namespace

tslStageMap::tslStageMap(const char* a_name)
{
    std::unique_ptr<QXmlNode> doc;
    if (a_name && *a_name) {
        background = tslData_LoadBackground(a_name);
        const std::string doc_name = std::string(a_name) + ".xml";
        doc = tslData_LoadXmlbin(doc_name.c_str());
    }
    // The document is ours alone: its two elements move into the map data rather than being
    // copied.
    std::unique_ptr<QXmlNode> obj_list = take_child(child_of(doc.get(), "ext"), "obj_list");
    std::unique_ptr<QXmlNode> proj = take_child(doc.get(), "proj");
    doc.reset();
    data = std::make_unique<tslMapData>(nullptr, nullptr);
    if (obj_list)
        data->objList = std::move(obj_list);
    if (proj)
        data->proj = std::move(proj);
    tslMapData_BuildAnchors(data.get());

    attributes = tslMapAttributes{};
    tslMap_ReadAttributes(data.get(), &attributes);

    if (background) {
        const QRectF bounds = bounds_of(background);
        VwLINELIST* lines = background->m_lines;
        tslStageMap_TrimLines(lines, bounds.left, bounds.top, bounds.right, bounds.bottom);
        world = new QVectorMap(lines->first(), lines->count(), bounds);
        if (VwLINELIST* floor = background->m_lines2) {
            tslStageMap_KeepRightwardLines(floor);
            floorWorld = new QVectorMap(floor->first(), floor->count(), bounds);
        }
        return;
    }
    background = new QBackground;
    background->reset();
    background->m_left = kDefaultBounds.left;
    background->m_top = kDefaultBounds.top;
    background->m_right = kDefaultBounds.right;
    background->m_bottom = kDefaultBounds.bottom;
    world = new QVectorMap(&kDefaultFloor, 1, kDefaultBounds);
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

void tslStageMap_TrimLines(VwLINELIST* a_list, float a_left, float a_top, float a_right, float a_bottom)
{
    const double l = static_cast<double>(a_left) + 1.0;
    const double r = static_cast<double>(a_right) - 1.0;
    const double t = static_cast<double>(a_top) + 1.0;
    const double b = static_cast<double>(a_bottom) - 1.0;
    // Lines wholly outside one side go.
    for (int32_t i = a_list->count() - 1; i >= 0; --i) {
        const QMapLine& line = a_list->m_lines[static_cast<size_t>(i)];
        const double x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
        if ((x1 < l && x2 < l) || (x1 > r && x2 > r) || (y1 < t && y2 < t) || (y1 > b && y2 > b))
            a_list->remove(i);
    }
    // Lines through the left or right limit run on past it, so the ground does not end at the
    // map's edge. Each test sees the line as the one before left it.
    for (int32_t i = a_list->count() - 1; i >= 0; --i) {
        QMapLine& line = a_list->m_lines[static_cast<size_t>(i)];
        const auto dx = [&] { return int64_t{line.x2} - line.x1; };
        const auto dy = [&] { return int64_t{line.y2} - line.y1; };
        if (line.x1 < l && l < line.x2)
            run_along(&line.x1, &line.y1, dx(), dy(), -1);
        if (line.x2 < l && l < line.x1)
            run_along(&line.x2, &line.y2, -dx(), -dy(), -1);
        if (line.x1 < r && r < line.x2)
            run_along(&line.x2, &line.y2, dx(), dy(), 1);
        if (line.x2 < r && r < line.x1)
            run_along(&line.x1, &line.y1, -dx(), -dy(), 1);
    }
}

void tslStageMap_KeepRightwardLines(VwLINELIST* a_list)
{
    for (int32_t i = a_list->count() - 1; i >= 0; --i) {
        const QMapLine& line = a_list->m_lines[static_cast<size_t>(i)];
        if (line.x1 >= line.x2)
            a_list->remove(i);
    }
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

bool tslMap_IsPointInBounds(float a_x, float a_y)
{
    const QVectorMap* world = tslStageMap_World();
    if (!world)
        return false;
    constexpr int64_t kReach = 80;
    const QRectF& bounds = world->bounds();
    const auto within = [](float a_v, float a_low, float a_high) {
        const double v = a_v;
        return static_cast<double>(int64_t{tslTrunc(a_low)} - kReach) <= v
               && v <= static_cast<double>(int64_t{tslTrunc(a_high)} + kReach);
    };
    return within(a_x, bounds.left, bounds.right) && within(a_y, bounds.top, bounds.bottom);
}

void tslStageMap_AddSolidRect(const QRect& a_rect)
{
    QVectorMap* world = tslStageMap_World();
    if (!(a_rect.left < a_rect.right && a_rect.top < a_rect.bottom) || !world)
        return;
    const auto [l, t, r, b] = a_rect;
    world->lock();
    std::vector<QMapLine>& lines = world->lines();
    lines.push_back({l, t, r, t});
    lines.push_back({r, t, r, b});
    lines.push_back({r, b, l, b});
    lines.push_back({l, b, l, t});
    world->unlock();
}

void tslStageMap_RemoveSolidRect(const QRect& a_rect)
{
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return;
    const auto [l, t, r, b] = a_rect;
    // The outer lock keeps the four removals from rebuilding the tree one by one.
    world->lock();
    world->remove_line(l, t, r, t);
    world->remove_line(r, t, r, b);
    world->remove_line(r, b, l, b);
    world->remove_line(l, b, l, t);
    world->unlock();
}

float tslStageMap_DropDistance(tslCChara* a_chara, float a_x, float a_y)
{
    QRect box;
    QVectorMap* world = tslStageMap_World();
    if (!world || !a_chara->GetBox(&box, TSL_BOX_BODY, 0))
        return 0.0f;
    a_chara->TransformRect(&box, 1);
    const QRectF rect{static_cast<float>(box.left), static_cast<float>(box.top), static_cast<float>(box.right),
                      static_cast<float>(box.bottom)};
    float depth = 0.0f;
    return world->hit_rect_ex(rect, a_x, a_y, 0.0f, 9999.0f, &depth, nullptr) ? depth : 0.0f;
}

void tslStageMap_PlaceOnGround(tslCChara* a_chara, float a_x, float a_y)
{
    a_chara->m_pos = {a_x, a_y + tslStageMap_DropDistance(a_chara, a_x, a_y)};
}

void tslStageMap_PlacePlayer(const char* a_anchor, int32_t a_flags)
{
    tslStageMap* map = g_stageMap;
    if (!map)
        return;
    tslMap_OpenObjects(map, a_flags);
    if (a_anchor)
        map->data->entryAnchor = a_anchor;
    const tslMapAnchor* anchor = tslMap_FindAnchor(a_anchor);
    const float x = anchor ? static_cast<float>(anchor->x) : 0.0f;
    const float y = anchor ? static_cast<float>(anchor->y) : 0.0f;
    tslCPlayer* player = g_player;
    if (!player)
        return;
    tslStageMap_PlaceOnGround(player, x, y);
    player->SetAction(0);
    player->SetDirection(map->attributes.muki >= 0 ? 1 : -1);
    player->ResetGroundContact();
}

void tslStage_ReleaseMapData()
{
    qtexpack_release_textures();
    tslEdgeRes_Clear();
    // The motions' files read at the stage's start stay for the next map's first uses.
    tslMotionAni_ClearBoth(true);
    tslData_ClearXmlCache();
    tslData_ClearLuabinCache();
}
