/*
 * Reads the HUD's layout from gauge.lua and the settings into one global, and provides the script
 * readers, sheet lookups and draw helpers that the HUD pieces share. The lookups answer null for a
 * page, layer or texture that is not there, and the draw helpers skip null, so callers pass one
 * straight into the other. tslGauge_LoadLayout has to run before code that takes a page or
 * position from the global.
 */
#include "game/hud/gauge_layout.h"

#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"

tslGaugeLayout g_gaugeLayout;

// The caller gets the script object and must release it after its last read. The stream is needed
// only while the script is opened.
QLua* tslGauge_OpenLua()
{
    QStream* stream = tslData_OpenLuabin("gauge.lua");
    lua_State* ls = qlua_open(stream);
    stream->release();
    return QLua::create(ls, "gauge.lua");
}

int32_t tslGaugeLua_Int(QLua* a_lua, const char* a_key)
{
    return a_lua->getint(a_key);
}

float tslGaugeLua_Float(QLua* a_lua, const char* a_key)
{
    float value = 0.0f;
    if (a_lua->getglobal_float(a_key, &value))
        return value;
    // A missing number is logged with script and key and reads as 0, so loading goes on.
    qerr_printf("qis13: [%s] '%s'\n", a_lua->name().c_str(), a_key);
    return 0.0f;
}

QLuaPoint tslGaugeLua_Pair(QLua* a_lua, const char* a_key)
{
    return a_lua->getvec2(a_key);
}

QRect tslGaugeLua_Rect(QLua* a_lua, const char* a_key)
{
    // Zeros first, so a read that writes nothing yields an empty rectangle.
    int32_t v[4] = {0, 0, 0, 0};
    a_lua->getrect(a_key, v);
    return QRect{v[0], v[1], v[2], v[3]};
}

namespace {

void read_radar(QLua* a_lua, tslRadarLayout* a_out, const char* a_pos, const char* a_layer, const char* a_rect,
                const char* a_rect2)
{
    const QLuaPoint pos = tslGaugeLua_Pair(a_lua, a_pos);
    a_out->x = pos.x;
    a_out->y = pos.y;
    a_out->layer = tslGaugeLua_Int(a_lua, a_layer);
    a_out->rect = tslGaugeLua_Rect(a_lua, a_rect);
    // The script gives the second rectangle relative to the top left corner of the first, and it
    // is stored in sheet coordinates. With the first at (100, 50), a second of (4, 6, 20, 22)
    // becomes (104, 56, 120, 72). This is why right and bottom are also shifted by left and top.
    QRect second = tslGaugeLua_Rect(a_lua, a_rect2);
    second.left += a_out->rect.left;
    second.right += a_out->rect.left;
    second.top += a_out->rect.top;
    second.bottom += a_out->rect.top;
    a_out->rect2 = second;
}

} // namespace

// One opened script serves all the keys and is released before the two shadow values, which come
// from the settings instead.
void tslGauge_LoadLayout()
{
    QLua* lua = tslGauge_OpenLua();
    tslGaugeLayout& g = g_gaugeLayout;
    read_radar(lua, &g.L, "LPos", "LLayer", "LRect", "LRect2");
    read_radar(lua, &g.S, "SPos", "SLayer", "SRect", "SRect2");
    g.SHIELD_X = tslGaugeLua_Int(lua, "SHIELD_X");
    g.SHIELD_Y = tslGaugeLua_Int(lua, "SHIELD_Y");
    g.MULTI_X = tslGaugeLua_Int(lua, "MULTI_X");
    g.MULTI_Y = tslGaugeLua_Int(lua, "MULTI_Y");
    g.MANA_X = tslGaugeLua_Int(lua, "MANA_X");
    g.MANA_Y = tslGaugeLua_Int(lua, "MANA_Y");
    g.MANA_PAGE = tslGaugeLua_Int(lua, "MANA_PAGE");
    g.CHAR_PAGE = tslGaugeLua_Int(lua, "CHAR_PAGE");
    g.MOVE_TIME = tslGaugeLua_Int(lua, "MOVE_TIME");
    g.mana_density_x = tslGaugeLua_Int(lua, "mana_density_x");
    g.mana_density_y = tslGaugeLua_Int(lua, "mana_density_y");
    g.ItemLight_RotRad = tslGaugeLua_Float(lua, "ItemLight_RotRad");
    g.ItemLight_FadeOutTime = tslGaugeLua_Int(lua, "ItemLight_FadeOutTime");
    g.ItemLight_MoveTime = tslGaugeLua_Int(lua, "ItemLight_MoveTime");
    g.ItemLight_MoveX = tslGaugeLua_Int(lua, "ItemLight_MoveX");
    g.ItemLight_DestX = tslGaugeLua_Int(lua, "ItemLight_DestX");
    g.ItemLight_DestY = tslGaugeLua_Int(lua, "ItemLight_DestY");
    lua->release();
    g.GaugeShadowOffset = tslSettings_GetPair("GaugeShadowOffset");
    g.GaugeShadowAlpha = tslSettings_GetInt("GaugeShadowAlpha");
}

QImg* tslEdgeRes_Image(int32_t a_id, int32_t a_page, int32_t a_layer)
{
    // Page and layer numbers can come straight from gauge.lua, so each level is checked against
    // its range and for null before it is followed.
    QEdge* edge = tslEdgeRes_Get(a_id);
    if (!edge || a_page < 0 || a_page >= static_cast<int32_t>(edge->m_pages.size()))
        return nullptr;
    QEdgePage* page = edge->m_pages[a_page];
    if (!page || a_layer < 0 || a_layer >= static_cast<int32_t>(page->m_layers.size()))
        return nullptr;
    QEdgeLayer* layer = page->m_layers[a_layer];
    // An image without the texture bit counts as missing, so callers only get one that is a
    // texture.
    if (!layer || !layer->m_img || !(layer->m_img->m_kind & QIMG_KIND_TEXTURE_BIT))
        return nullptr;
    return layer->m_img;
}

QImg* tslGauge_SheetImage(int32_t a_page, int32_t a_layer)
{
    return tslEdgeRes_Image(tslGauge_EdgeId, a_page, a_layer);
}

// Destination edges come first, then source edges, both as left, top, right, bottom with right and
// bottom exclusive. The boss bar's label, for example, takes source rows 32 to 48 to destination
// rows 0 to 16.
void tslGauge_DrawRect(QImg* a_image, int32_t a_dl, int32_t a_dt, int32_t a_dr, int32_t a_db, int32_t a_sl,
                       int32_t a_st, int32_t a_sr, int32_t a_sb)
{
    if (a_image)
        qvideo_drawimage_ex(g_qvideo, a_image, a_dl, a_dt, a_dr, a_db, a_sl, a_st, a_sr, a_sb);
}

void tslGauge_DrawImage(QImg* a_image, int32_t a_x, int32_t a_y)
{
    // A missing sheet image costs only its own piece; the rest of the HUD still draws.
    if (a_image)
        qvideo_drawimage(a_image, a_x, a_y);
}
