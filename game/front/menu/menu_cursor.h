// The blinking menu cursor every menu and the game-over menu draw beside the selected row:
// page 0 of "cursor.edg" (layer 0 the body, layer 1 the glow that pulses). Owners take a
// reference when they are built and give it back when they go.
#pragma once

#include <cstdint>

// The first acquire reads "TitleMenuCursorBlinkInterval" from the settings.
void tslMenuCursor_Acquire();
void tslMenuCursor_Release();
// Draws the cursor at (x, y) in the current colour; the glow's alpha pulses with a_frame, the
// owner's frame counter. The drawing colour is left with the pulsed alpha.
void tslMenuCursor_Draw(int32_t a_x, int32_t a_y, int32_t a_frame);
