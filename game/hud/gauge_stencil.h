// The stencil mask the round HUD pieces draw their arcs through: a filled sector marks the
// stencil, and an image drawn afterwards shows only inside it.
#pragma once

#include <cstdint>

class QImg;

// Enables the stencil test.
void tslGaugeStencil_Begin();
// Marks the sector of radius 60 around (cx, cy) from a_start to a_end (radians, steps of pi/4)
// with colour writes off, then draws the image at (x, y) where the sector was marked.
void tslGaugeStencil_DrawSector(int32_t a_cx, int32_t a_cy, float a_start, float a_end, QImg* a_image, int32_t a_x,
                                int32_t a_y);
// Disables the stencil test.
void tslGaugeStencil_End();
