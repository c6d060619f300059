// The stage's drawing: the scene by draw mode (the plain scene, or scenes seen through a moving
// light mask in a copy of the screen), the view transform that turns the scene about the screen
// centre, and the appear-guide labels that point at characters coming into play.
#pragma once

#include <cstdint>

#include "engine/app/mathutil.h"

class QTexRenderTarget;

// The scene by draw mode (game flag 20), then the appear-guide labels of collision groups 0, 7
// and 2. Modes 1 to 3 draw no scene while the screen copy is missing.
void tslStage_DrawScene();
// The world matrix of the view transform becomes the current world transform.
void tslStage_SetViewTransform();
// Draw layers a_first .. a_last under the view transform (pushed and popped).
void tslStage_DrawLayersInView(int32_t a_first, int32_t a_last);
// The screen pixel of a world point at a scroll factor, turned by the view angle.
void tslStage_WorldToScreen(float a_x, float a_y, const QVec2& a_factor, int32_t* a_sx, int32_t* a_sy);

// The 640 x 480 copy of the screen the draw modes compose in: made on first use in a draw mode
// above 0. Null before that and after its release.
QTexRenderTarget* tslStage_ScreenCopy();
// Makes the screen copy when it does not exist; whether it can be drawn into.
bool tslStage_EnsureScreenCopy();

// A light's intensity 0..255 at world x: 255 when the light range is empty (both anchors 0),
// else x mapped from the range to 0..255, held at the ends.
int32_t tslStage_LightIntensity(float a_x);

// Where an appear-guide label goes for a character at screen point (sx, sy).
struct tslGuideLabel {
    int32_t glyph = 0; // 0: no label
    int32_t width = 0;
    int32_t x = 0;
    int32_t y = 0;
};
// The label glyph of a type code in a collision group (0 none), and its placement.
int32_t tslStage_GuideGlyph(int32_t a_type, int32_t a_coll_group);
tslGuideLabel tslStage_PlaceGuideLabel(int32_t a_glyph, int32_t a_sx, int32_t a_sy);
