// The logo drawn on the pause screen, the game-over screen and snapshots: the texture
// "logo.tex", loaded by the first owner and kept until the last one lets it go. Every owner
// takes a reference when it is built (or, for a snapshot, for the one frame it draws) and gives
// it back when it goes.
#pragma once

#include <cstdint>

// Raises the count; the first acquire loads the texture. A missing "logo.tex" ends the program
// as every missing data file does; a file that does not make a texture leaves no logo, and
// drawing it does nothing.
void tslLogo_Acquire();
// Lowers the count and releases the texture at 0; a count below 0 is reset to 0.
void tslLogo_Release();
// Draws the logo with its top-left corner at (x, y), alpha blended, in the current colours.
void tslLogo_Draw(int32_t a_x, int32_t a_y);
