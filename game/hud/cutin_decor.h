// What every cut-in decoration shares: a screen-space character of type 36 in collision group,
// update group and draw layer 0 that never joins the character manager. Its owner (the player's
// cut-in, the loading screen, the stage-clear screen) keeps it, calls Step and Draw itself and
// releases it; Kill only marks it for the owner to see.
#pragma once

#include <cstdint>

class QImg;
class tslCChara;

// Type 36, flags 0x2 and 0x8, groups and layer 0, at (0, 0).
void tslCutin_InitChara(tslCChara* a_chara);

// Diffuse white with the alpha (low byte), specular 0.
void tslCutin_SetColour(int32_t a_alpha);

// The image of layer 0 of page a_page of shared animation a_id, or null when the animation, the
// page or the layer is missing.
QImg* tslCutin_SharedImage(int32_t a_id, int32_t a_page);
