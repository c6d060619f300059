// The sprites of the Stellar clocks fight: images of the layers of shared animations, drawn at
// the origin of the current world transform.
#pragma once

#include <cstdint>

class QEdge;

// The clock face, the cogs and the face debris (page 0), the arm joints (page 1).
inline constexpr int32_t tslClockSprite_Anim = 52;
inline constexpr int32_t tslClockSprite_FacePage = 0;
inline constexpr int32_t tslClockSprite_ArmPage = 1;

// Layer a_layer of page a_page of the animation at (0, 0), when that page and layer carry an
// image that can be drawn.
void tslClockSprite_DrawEdge(QEdge* a_edge, int32_t a_page, int32_t a_layer);
// The same for a shared animation by id.
void tslClockSprite_DrawShared(int32_t a_anim, int32_t a_page, int32_t a_layer);
// The same for the clocks' own animation.
void tslClockSprite_Draw(int32_t a_page, int32_t a_layer);
