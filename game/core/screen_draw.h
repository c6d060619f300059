// The shared 2D setup of the stage, the HUD and the title: 640 x 480 screen pixels, origin at the
// top left, y downwards, landing exactly on the pixel grid.
#pragma once

// An orthographic 640 x 480 projection and the 640 x 480 viewport (depth 0 to 1).
void tslDraw_SetScreenProjection();
// World = identity, scaled (1, -1, 1), moved by (-320, -240) and by half a pixel; then the
// screen projection.
void tslDraw_SetScreenTransform();
