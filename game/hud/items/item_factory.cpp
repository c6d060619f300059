#include "game/hud/items/item_factory.h"

#include <strings.h>

#include <cmath>
#include <vector>

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "game/core/chara_manager.h"
#include "game/core/data_limits.h"
#include "game/core/params.h"
#include "game/hud/effects_support.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/item_table.h"
#include "game/hud/items/powerup_item.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

// The items of one defeat are made at once. A list's length is Lua's border of the table, which a
// few sparse keys can make huge, so it is held to this.
constexpr int32_t kMaxDropsPerDefeat = 1000;

// Hands the character to the manager; without one it is released and null is returned.
tslCChara* queue(tslCChara* a_chara)
{
    return tslEffect_Queue(a_chara) ? a_chara : nullptr;
}

// Element i of the table on top of the stack as an item id: a number or numeric text to the
// nearest integer; any other value is id 0.
int32_t drop_id(lua_State* a_ls, int32_t a_index)
{
    lua_rawgeti(a_ls, -1, a_index);
    int32_t id = 0;
    if (lua_isnumber(a_ls, -1)) {
        const double value = std::nearbyint(lua_tonumber(a_ls, -1));
        if (value >= -2147483648.0 && value <= 2147483647.0)
            id = static_cast<int32_t>(value);
    }
    lua_pop(a_ls, 1);
    return id;
}

// Calls "GetEnemyItem" of the raw state and creates the items of the ids it returns; the stack
// is left to the caller to restore.
void drop_items(lua_State* a_ls, int32_t a_x, int32_t a_y)
{
    lua_checkstack(a_ls, 3);
    lua_getfield(a_ls, LUA_GLOBALSINDEX, "GetEnemyItem");
    if (qlua_pcall(a_ls, 0, 1) != 0) {
        qlua_report_error(a_ls, "%s\n", "tslItem_CreateByEnemy");
        return;
    }
    const int32_t length = lua_istable(a_ls, -1) ? static_cast<int32_t>(lua_objlen(a_ls, -1)) : 0;
    const int32_t n = tslData_LimitCount(length, kMaxDropsPerDefeat, "item.lua", "GetEnemyItem");
    const int32_t delay = tslParams_Enemy.item_delay;
    for (int32_t i = 1; i <= n; ++i) {
        tslCChara* item = tslItem_CreateById(drop_id(a_ls, i), a_x, a_y, false, "");
        if (!item)
            continue;
        // A single item comes a little after the defeat; several come at once.
        if (n == 1 && delay > 0 && g_charaManager)
            g_charaManager->Schedule(item, delay);
        else
            queue(item);
    }
}

// A place in the view for an item that has no anchor: across the view from player 1 (toward
// where the map leads when the player stands in the middle), 100 pixels above the ground below.
void auto_place(int32_t* a_x, int32_t* a_y)
{
    const int32_t left = tslTrunc(tslCamera_ViewLeft());
    const int32_t right = tslTrunc(tslCamera_ViewRight());
    const int32_t w = right - left;
    const tslCCamera* camera = tslCamera_Current();
    const QVec2 centre = camera ? camera->position : QVec2{0.0f, 0.0f};
    const QVec2 player = g_player ? g_player->m_pos : centre;
    const int32_t px = tslTrunc(player.x);
    int32_t x;
    if (px < left)
        x = (left + right) / 2;
    else if (px < left + w / 3)
        x = left + 2 * w / 3;
    else if (px < left + 2 * w / 3)
        x = tslStageMap_Muki() >= 0 ? left + 3 * w / 4 : left + w / 4;
    else if (px < right)
        x = left + w / 3;
    else
        x = (left + right) / 2;
    *a_x = x;
    *a_y = tslTrunc(tslGround_GetHeightBelow(static_cast<float>(x), player.y - 400.0f)) - 100;
}

} // namespace

tslCChara* tslItem_CreateById(int32_t a_id, int32_t a_x, int32_t a_y, bool a_on_stand, const char* a_message)
{
    if (a_id / 200 == 1)
        return new tslCCoinItem(a_x, a_y, a_id);
    if (a_id == 108 || a_id == 109)
        return tslGemItem_Create(static_cast<float>(a_x), static_cast<float>(a_y), a_id == 109);
    if (a_id < 100)
        return new tslCStaticItem(a_x, a_y, a_id, a_on_stand, a_message);
    return new tslCItem(a_x, a_y, a_id);
}

tslCChara* tslItemStand_Create(int32_t a_x, int32_t a_y)
{
    auto* stand = new tslCItemStand;
    stand->m_pos = {static_cast<float>(a_x), static_cast<float>(a_y)};
    return stand;
}

void tslItem_CreateByEnemy(int32_t a_x, int32_t a_y)
{
    tslItem_AcquireTable();
    if (lua_State* ls = tslItem_RawState()) {
        const int height = lua_gettop(ls);
        drop_items(ls, a_x, a_y);
        lua_settop(ls, height);
    }
    tslItem_ReleaseTable();
}

void tslItem_CreateWithStand(int32_t a_id, int32_t a_x, int32_t a_y, const char* a_message, tslCChara** a_item,
                             tslCChara** a_stand)
{
    tslCChara* item = nullptr;
    if (a_id >= 0)
        item = queue(tslItem_CreateById(a_id, a_x, a_y, true, a_message));
    if (a_item)
        *a_item = item;
    tslCChara* stand = queue(tslItemStand_Create(a_x, a_y));
    if (a_stand)
        *a_stand = stand;
}

void tslItem_CreateAtAnchor(const char* a_anchor, int32_t a_id, const char* a_message, tslCChara** a_item,
                            tslCChara** a_stand)
{
    const char* name = a_anchor ? a_anchor : "";
    int32_t x = 0;
    int32_t y = 0;
    if (const tslMapAnchor* anchor = tslMap_FindAnchor(name)) {
        x = anchor->x;
        y = anchor->y;
    } else {
        if (strcasecmp(name, "@auto") != 0)
            qlog_printf("no ancher named %s\n", name);
        auto_place(&x, &y);
    }
    tslItem_CreateWithStand(a_id, x, y, a_message, a_item, a_stand);
}
