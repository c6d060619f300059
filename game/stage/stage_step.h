// The stage's per-frame logic: the scene's step with the run of ticks and its event skip, the
// tick that feeds the players' input and runs the sequence, and the frame step that the running
// states call, which steps, collides and clamps every character in a fixed order. Also the small
// stage queries other parts of the game ask, and the drawing of the draw layers.
//
// Tests step a world without a stage scene: with a null stage the frame step and the tick run
// only the characters (the update groups, the attack and contact passes, the player area and the
// end-of-tick clean-up), as in play, and return null.
#pragma once

#include <cstdint>
#include <climits>

class tslCChara;
class tslCScene;
class tslCStage;

// Runs one tick, or, while the script asks to skip an event (game flag 28), ticks until the
// player is in control again, play stops, another scene comes or 1000 ms have passed (then the
// skip goes on in the next frame). Returns the next scene.
tslCScene* tslStage_RunTicks(tslCStage* a_stage);
// One tick: the overlays and signs step, the players' input is fed, the sequence runs (again
// while it changes the state), the HUD's density meter follows, update group 5 steps and the
// character manager settles its lists. Returns the next scene.
tslCScene* tslStage_Tick(tslCStage* a_stage);
// The frame step of the running sequence states; returns the stage, or a new title scene when
// the pause screen quits.
tslCScene* tslStage_OnFrameStep(tslCStage* a_stage);
// Steps every character of one update group.
void tslStage_StepUpdateGroup(int32_t a_group);
// One character's step as its update group runs it: groups 1 and 3 move with landing and terrain
// (appear guide, hit set, watchers, Step, the default movement); every other group integrates freely.
void tslStage_StepChara(tslCChara* a_chara, int32_t a_group);

// False while the sequence, the cut-in or the script holds the world; in slow motion (game flag
// 11) true only in every fourth tick.
bool tslStage_IsWorldRunning(const tslCStage* a_stage);
// False while an event or a cut-in holds the player or the script locks the keys.
bool tslStage_IsPlayerInControl();
// Whether the character is player 1.
bool tslStage_IsMainPlayer(const tslCChara* a_chara);
// The characters with the kind id, of one collision group (all for a negative group), active
// ones first and then those waiting to join; with a_max >= 1 counting stops at a_max.
int32_t tslStage_CountCharas(int32_t a_kind, int32_t a_group, int32_t a_max);
// The live character the script named as the boss, or null.
tslCChara* tslStage_GetBoss();
// Kills the enemy-side characters (active or waiting) of the kind id (all for a negative one)
// and drops the pending map objects of that usergroup.
void tslStage_KillEnemyGroup(int32_t a_kind);
// Kills the shots (flag 0x4000) of a collision group.
void tslStage_KillGroup(int32_t a_group);
// Keeps the character 80 units before the leftmost wall, when a wall stands.
void tslStage_ClampBeforeWall(tslCChara* a_chara);
// Recomputes the player's horizontal movement range from the blocker nearest the map's start
// (with or without the characters still waiting to join).
void tslStage_SetPlayerArea(bool a_include_waiting);

// The clamps of the frame step. Map bounds: the character's point 1 within the collision world's
// bounds less 32 at the sides and 80 at the top. Scroll area: its x within the current camera's
// scroll area less 32 at each side. Player view (player-area mode 3 only): its x within 288 of the
// camera and its y within the map's top + 80 and bottom; true when it moved the character.
void tslStage_ClampToMapBounds(tslCChara* a_chara);
void tslStage_ClampToScrollArea(tslCChara* a_chara);
bool tslStage_ClampPlayerToView(tslCChara* a_chara);

// What one step of the block rain spawned: a background and a foreground block, each when its
// next tick had come, at the positions drawn.
struct tslBlockRainSpawn {
    bool back = false;
    int32_t backX = 0;
    int32_t backY = 0;
    bool front = false;
    int32_t frontX = 0;
    int32_t frontY = 0;
};
// One step of the block rain around the rain's reference point (game flags 26 and 27): the
// blocks due are drawn from the stage's generator, queued, and their next ticks set, the later
// the further the player stays behind the reference x.
tslBlockRainSpawn tslStage_StepBlockRain(tslCStage* a_stage);

// Tests: while set, the frame step's game-over tests call it instead of tslStage_StartGameOver.
extern void (*tslStage_StartGameOverHook)(tslCStage* a_stage, int32_t a_cause);

// Tests and the demo recorder: while set, called for every recorded frame a demo tick plays, with
// the frame's stored user value and the stage generator's draw count when the tick began (the
// value the recording stores there). The playback itself does nothing with the user value.
extern void (*tslStage_ReplayFrameHook)(uint32_t a_user, int32_t a_draws);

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
