// The logo stamped on snapshots: the texture "logo.tex", loaded by the first acquire and kept
// while anyone holds it (the count lives beside the texture), drawn with alpha blending.
#pragma once

#include <cstdint>

// Raises the count; the first acquire loads the texture. Without the file there is no logo, and
// drawing it does nothing.
void tslLogo_Acquire();
// Lowers the count and releases the texture at 0; a count below 0 is reset to 0.
void tslLogo_Release();
// Draws the logo with its origin at (x, y) in pixels, alpha blended, in the current colours.
void tslLogo_Draw(int32_t a_x, int32_t a_y);
