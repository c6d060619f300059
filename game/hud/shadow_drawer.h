// The stage's shadow drawer: the engine's drawer with its sizes, opacities and picture taken
// from the game's settings, and the mode that says which characters cast shadows (1 the player
// side; 2 the player side, the enemy side and the neutral map objects; others none). The stage
// makes it at its start, sets it as the engine's current drawer and deletes it at its end.
#pragma once

#include <cstdint>

#include "engine/gfx/shadow.h"

class tslCShadowDrawer : public QShadowDrawer {
public:
    // The engine's defaults, then LoadSettings.
    tslCShadowDrawer();
    // Kept in the header: code that only asks for the drawer's type does not need the loader.
    ~tslCShadowDrawer() override = default;

    // "ShadowMode", "ShadowAlphaMax", "ShadowAlphaMin", "ShadowDistMax", "ShadowWidth" and
    // "ShadowHeight" from the settings table, in that order (a missing one is reported and
    // reads 0); the picture "effect14.png" (a missing file ends the program); blend mode 1.
    void LoadSettings();

    int32_t m_mode = 0;
};
