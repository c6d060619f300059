// What the mana particles and the mana emitter share: their sprite and the uniform whole-number
// draw of the engine's global generator.
#pragma once

#include <cstdint>

class QImg;

// The first layer image of page 0 of shared animation 75 ("effect28.edg"); null when the
// animation has no such layer or the image is not a texture.
QImg* tslManaSprite_Get();

// A whole number in [a, b] from the engine's global generator (one draw); a itself, without a
// draw, when the range is empty.
int32_t tslManaRand_Int(int32_t a_a, int32_t a_b);
