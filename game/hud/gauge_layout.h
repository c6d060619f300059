// The HUD's shared layout: the gauge-wide values of "gauge.lua" and two keys of "settings.lua",
// one program-wide set read again whenever a gauge is made (the previous values stay until then),
// and the access to the HUD sheet "gauge.edg" (shared animation 26) by page and layer.
#pragma once

#include <cstdint>

#include "engine/app/app.h"
#include "engine/script/lua_binding.h"

class QImg;
class QLua;

inline constexpr int32_t tslGauge_EdgeId = 26; // "gauge.edg"
inline constexpr int32_t tslItem_EdgeId = 27;  // "item.edg"

// One radar view: frame position, frame layer of gauge.edg page 5, the first view rectangle and
// the second one (stored offset by the first one's left and top).
struct tslRadarLayout {
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    QRect rect;
    QRect rect2;
};

struct tslGaugeLayout {
    tslRadarLayout L;
    tslRadarLayout S;
    int32_t SHIELD_X = 0;
    int32_t SHIELD_Y = 0;
    int32_t MULTI_X = 0;
    int32_t MULTI_Y = 0;
    int32_t MANA_X = 0;
    int32_t MANA_Y = 0;
    int32_t MANA_PAGE = 0;
    int32_t CHAR_PAGE = 0;
    int32_t MOVE_TIME = 0;
    int32_t mana_density_x = 0;
    int32_t mana_density_y = 0;
    float ItemLight_RotRad = 0.0f;
    int32_t ItemLight_FadeOutTime = 0;
    int32_t ItemLight_MoveTime = 0;
    int32_t ItemLight_MoveX = 0;
    int32_t ItemLight_DestX = 0;
    int32_t ItemLight_DestY = 0;
    QLuaPoint GaugeShadowOffset;
    int32_t GaugeShadowAlpha = 0;
};

extern tslGaugeLayout g_gaugeLayout;

// Runs "gauge.lua" in a new state (a missing file ends the program); the caller releases it.
QLua* tslGauge_OpenLua();
// Readers that report a missing key with the engine's tag of its type and give 0.
int32_t tslGaugeLua_Int(QLua* a_lua, const char* a_key);
float tslGaugeLua_Float(QLua* a_lua, const char* a_key);
QLuaPoint tslGaugeLua_Pair(QLua* a_lua, const char* a_key);
QRect tslGaugeLua_Rect(QLua* a_lua, const char* a_key);

// Reads the whole layout again.
void tslGauge_LoadLayout();

// The image of layer a_layer of page a_page of gauge.edg (loaded on first use), or null when the
// page or layer does not exist or holds no texture.
QImg* tslGauge_SheetImage(int32_t a_page, int32_t a_layer);
// The same for any shared animation.
QImg* tslEdgeRes_Image(int32_t a_id, int32_t a_page, int32_t a_layer);

// Draws the source rectangle of an image into the destination rectangle (nothing for null).
void tslGauge_DrawRect(QImg* a_image, int32_t a_dl, int32_t a_dt, int32_t a_dr, int32_t a_db, int32_t a_sl,
                       int32_t a_st, int32_t a_sr, int32_t a_sb);
// Draws an image at (x, y) by its own origin (nothing for null).
void tslGauge_DrawImage(QImg* a_image, int32_t a_x, int32_t a_y);
