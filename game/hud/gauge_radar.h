// The radar of the top HUD panel: a small view of the current map centred on player 1, with the
// map's lines, a pulsing dot per enemy-side character (several for those that report radar
// points), a pulsing red disc around flagged enemies off screen and an icon for each player
// character and Amavi. The frame goes into the panel; the view is drawn on the screen, masked by
// the stencil buffer to the layout's two view rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/draw.h"

class QLua;
struct tslRadarLayout;

struct tslRadar {
    std::vector<QVertex> lines; // two per map line
    float pivotX = 0.5f;        // r_pp
    float pivotY = 0.5f;
    int32_t frameCounter = 0;
    int32_t iconY = 0; // r_py
    int32_t page = 5;
    int32_t pointSize = 0; // r_es
    int32_t ringCycle = 0;
    int32_t ringAlpha0 = 0;
    int32_t ringAlpha1 = 0;
    float ringScale0 = 0.0f;
    float ringScale1 = 0.0f;
    float scale = 0.0f;             // r_sc
    uint32_t enemyColor = 0;        // r_ec
    uint32_t lineColor = 0;         // r_c0
    uint32_t bgColor = 0;           // r_c1
    int32_t tracked[3] = {0, 0, 0}; // ids of the type-1, type-2 and type-19 characters
};

// Reads the radar keys of gauge.lua and settings.lua.
tslRadar* tslRadar_Create(QLua* a_lua);
// The active layout: L while game flag entry 2 is set, else S.
const tslRadarLayout& tslRadar_Layout();
void tslRadar_DrawFrame(tslRadar* a_radar, const tslRadarLayout& a_layout);
void tslRadar_DrawOverlay(const tslRadarLayout& a_layout, tslRadar* a_radar);
// Rebuilds the line vertices from the current map's collision lines.
void tslRadar_BuildLines(tslRadar* a_radar);
// The enemy dots' alpha at a frame: 40 to 255 and back over 120 frames.
int32_t tslRadar_DotAlpha(int32_t a_frame);
// The off-screen rings' scale and alpha now; false when the ring period is below 1 (no rings).
bool tslRadar_RingState(const tslRadar* a_radar, float* a_scale, int32_t* a_alpha);
// Records a character of type 1, 2 or 19 as tracked.
void tslRadar_Register(tslRadar* a_radar, int32_t a_type, int32_t a_id);
