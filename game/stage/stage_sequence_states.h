// The stage's state machine: the opening of a map, play, map changes, the game over with its
// continue, the stage clear with its intermission and the end of a demo; the pending map change
// and the operations that carry it out.
//
// States: 0 start; 17..22 the opening of a map, 23 the first frame of play, 24 play; 13..16 a map
// change; 26..28 the game over and the continue; 29, 30 the stage-clear screen; 3..12 the ways
// out of a cleared stage (next scene, intermission); 31, 32 and 25 the end of a demo and the
// hand-over of g_nextScene. 1, 2 and numbers above 32 do nothing.
#pragma once

#include <cstdint>
#include <string>

class tslCScene;
class tslCStage;

// The pending map change. Every request, every completed map open and every stage start clear
// it first.
struct tslMapChangeRequest {
    std::string mapName;
    std::string anchorName;     // where the player enters the map
    bool pending = false;       // a change waits; the frame step turns it into state 13
    bool reset = false;         // refill the player and the countdown, drop the clear screen
    bool backgroundOnly = false; // a backdrop for an intermission: no objects, player hidden
};
extern tslMapChangeRequest g_mapChange;

void tslMapChange_Clear();

// One step of the machine; the next scene (the stage itself to stay).
tslCScene* tslStage_Sequence(tslCStage* a_stage);

void tslStage_RequestMapChange(const char* a_map, const char* a_anchor, bool a_reset, bool a_background_only);
// Carries out the pending change.
void tslStage_OpenMap(tslCStage* a_stage);
// The reset that precedes every map open: the map's characters and the play state of the map
// go, every hold is cleared, the checkpoints are taken.
void tslStage_ResetForMapChange(tslCStage* a_stage);
// Cause 0 the player is down, 1 the mana density reached 0, 2 the countdown ran out. Several
// causes in one frame: the last one's screen shows, the replaced ones are released and the time
// is counted once.
void tslStage_StartGameOver(tslCStage* a_stage, int32_t a_cause);
// The stage is cleared; nothing outside states 23 and 24.
void tslStage_StartClear(tslCStage* a_stage);
// Creates the pending map objects of usergroup 0.
void tslStage_SpawnMapObjects();
// Plays the map's music, or fades the music out when the map names none.
void tslStage_ApplyMapBgm();
// Puts the partner on the map's "anc-rie" anchor, or just behind the player.
void tslStage_PlacePartner();
// Puts the camera on the player and has it follow; the player camera becomes current.
void tslStage_ResetCameraToPlayer();
