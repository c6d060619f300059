// The order in which the stage's tick drives the character manager: the world step (the update
// passes and the attack and contact passes), the rest of the tick with its end-of-tick clean-up,
// the drawing of the draw layers and the map's teardown. Until the stage's sequence, pause screen
// and map are built, the world always runs and counts as in play, nothing is paused, there is
// no player area to recompute, no background to draw, and the scene returned is the
// stage passed in (which may be null: tests step a world without a stage scene).
#pragma once

#include <cstdint>
#include <climits>

class tslCScene;
class tslCStage;

// Steps every character of one update group.
void tslStage_StepUpdateGroup(int32_t a_group);
// The world step; returns the next scene.
tslCScene* tslStage_OnFrameStep(tslCStage* a_stage);
// The rest of the tick after the world step and the end-of-tick clean-up; returns the next scene.
tslCScene* tslStage_Tick(tslCStage* a_stage);
// Recomputes the player's horizontal movement range (with or without the characters still
// waiting to join).
void tslStage_SetPlayerArea(bool a_include_waiting);
// Draws the live, visible characters of the draw layers first .. last in ascending order; when
// it reaches layer 8 it first draws the characters' shadows with the stage's shadow drawer.
void tslStage_DrawLayers(int32_t a_first, int32_t a_last);

// The noise overlay's base-alpha target for a mana density (level plus effect, 0..1): 255 x f
// truncated, f falling linearly from 0.7 at density 0 to 0 at 0.5, and 0 above.
int32_t tslStage_NoiseTargetAlpha(float a_density);

// The player-area mode: 3 (keep the player in view) after a stage starts; the stage script's
// area command sets others.
extern int32_t g_playerAreaMode;
// The player's horizontal movement range; unlimited when nothing blocks.
struct tslPlayerRange {
    int32_t left = INT32_MIN;
    int32_t right = INT32_MAX;
};
extern tslPlayerRange g_playerRange;

// The id of the character the stage script named as the boss; 0 for none.
extern int32_t g_stageBossId;
