// The stage's mana density, a level in 0..1 that a per-map increment drains or fills every world
// step and a timed offset dips for a while; and taking mana from a player's store.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/player/mana_meter.h"

// The level (kept within 0..1 by the step), the increment added every world step and the
// temporary offset added when the density is read.
extern float g_manaDensity;
extern float g_manaDensityInc;
extern QTweenF g_manaDensityEffect;

// Sets the level; a negative value becomes 0 (values above 1 stay until the next step).
void tslManaDensity_SetLevel(float a_value);
// Starts the offset at a_from and moves it linearly to a_to over a_frames frames (at once when
// a_frames is below 1).
void tslManaDensity_StartEffect(float a_from, float a_to, int32_t a_frames);
// The density as read: the level plus the offset, clamped to 0..1.
float tslManaDensity_Get();
// One world step: the offset advances, then the increment is added and the level clamped.
void tslManaDensity_Step();

// Takes a_cost from the store for a shot or a charge. What is left restarts the recovery delay
// after use; a store that runs out empties, waits the longer delay and is marked emptied.
void tslMana_Consume(tslManaMeter* a_meter, int32_t a_cost);
// Sets the store to a_amount the same way: above 0 it restarts the delay after use, else the
// store empties, waits the longer delay and is marked emptied.
void tslMana_SetAmount(tslManaMeter* a_meter, int32_t a_amount);
