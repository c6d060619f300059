// Drawing the items share: an item fading in or out is washed toward white.
#pragma once

#include <cstdint>

class QEdgePlayer;

// Alpha blending (blend mode 1), white at a_alpha (limited to 0..255) with the additive grey
// min((255 - a_alpha) x 2, 255): the fainter the item, the whiter it draws. Needs the video object.
void tslItem_SetWashedColors(int32_t a_alpha);

// The animation's current frame at twice its size at the origin, washed as above, inside its own
// push and pop of the world matrix. Needs the video object.
void tslItem_DrawWashedSprite(QEdgePlayer* a_anim, int32_t a_alpha);
