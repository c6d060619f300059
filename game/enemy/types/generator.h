// The routines the enemy generators share: when a generator starts releasing, and where what it
// releases starts.
#pragma once

#include <cstdint>

#include "engine/app/mathutil.h"

class tslCChara;

// The trigger test by the trigger bits a_trigger (the 0xF000 nibble of the creation flags): 0
// always; 0x1000 while the player is less than 60 pixels away horizontally; 0x2000 while the
// generator lies in the view shrunk by 30 pixels at the left and right; anything else never.
// The Trooper's generator keeps its trigger one nibble higher and passes it shifted down.
bool tslGenerator_IsTriggered(const tslCChara* a_generator, int32_t a_trigger);

// The start point by the enter-type bits (the 0xF00 nibble of a_flags): in place, facing the
// player; 80 pixels left of the view, facing right; 80 pixels right of it, facing left. The
// facing is set on the generator, which passes it on.
QVec2 tslGenerator_GetStartPoint(tslCChara* a_generator, int32_t a_flags);

// What a generator passes on to each enemy it releases: its facing, kind id, collision group,
// draw layer, life and maximum life (the map object's settings are the generator's).
void tslGenerator_PassOn(const tslCChara* a_generator, tslCChara* a_released);
