// The one current stage map: the map document's data, the collision world of line segments
// (terrain, ground heights, bounds, camera limits and the solid boxes of walls and blocks), the
// shadow-floor world, the background and the map attributes; with the queries every character
// makes of it. Null while no stage map exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "game/stage/map_data.h"

class QVectorMap;
class QBackground;
class VwLINELIST;
class tslCChara;

struct tslStageMap {
    // Reads "<name>.bg" and "<name>.xml" and builds the worlds; a null or empty name gives the
    // default 4096 x 1024 map with its floor at y 900. A missing file, or one that cannot be
    // read, ends the program naming it.
    explicit tslStageMap(const char* a_name);
    // Releases whatever tslStageMap_Release has not (it does not touch the characters).
    ~tslStageMap();
    tslStageMap(const tslStageMap&) = delete;
    tslStageMap& operator=(const tslStageMap&) = delete;

    std::unique_ptr<tslMapData> data;
    QVectorMap* world = nullptr;       // the collision world (counted reference)
    QVectorMap* floorWorld = nullptr;  // the shadow floor, or null (counted reference)
    QBackground* background = nullptr; // counted reference
    tslMapAttributes attributes;
    std::string mapName;
    std::string anchorName;
};

extern tslStageMap* g_stageMap;

// Takes the map-bound characters out of the character manager (active lists, waiting list and
// schedule), deletes the map data and releases the worlds and the background. The caller then
// frees the record.
void tslStageMap_Release(tslStageMap* a_map);

// Drops the lines wholly outside one side of the bounds (shrunk by 1) and extends by 640 units,
// along itself, every line that runs through the left or right limit.
void tslStageMap_TrimLines(VwLINELIST* a_list, float a_left, float a_top, float a_right, float a_bottom);
// Removes every line whose x1 is not strictly less than its x2.
void tslStageMap_KeepRightwardLines(VwLINELIST* a_list);

// The collision world of the current map, or null.
QVectorMap* tslStageMap_World();
// The current map's facing attribute "muki" (1, rightward, without a map).
int32_t tslStageMap_Muki();
// The current map's base height (the y of its last unnamed anchor); 0 without a map.
int32_t tslStageMap_BaseHeight();

// Whether (x, y) lies within the collision world's bounds (each truncated) widened by 80.
bool tslMap_IsPointInBounds(float a_x, float a_y);

// The y of the first collision-world line met by a ray cast 1000 units down from (x, y - 1); 0
// when no line lies there or there is no map.
float tslGround_GetHeightBelow(float a_x, float a_y);

// Adds the closed box of four lines (top, right, bottom, left edges) to the collision world;
// nothing unless left < right and top < bottom. Remove takes the same four lines out again.
void tslStageMap_AddSolidRect(const QRect& a_rect);
void tslStageMap_RemoveSolidRect(const QRect& a_rect);

// How far the character's body box placed at (x, y) falls before it rests on the collision
// world; 0 without a body box or without ground below.
float tslStageMap_DropDistance(tslCChara* a_chara, float a_x, float a_y);
// Puts the character at (x, y + drop distance).
void tslStageMap_PlaceOnGround(tslCChara* a_chara, float a_x, float a_y);
// Opens the map's objects with the creation flags and puts the player at the entry anchor,
// dropped onto the ground and facing the map's way.
void tslStageMap_PlacePlayer(const char* a_anchor, int32_t a_flags);

// What a map change drops before the new map is made, so the new map loads it again: the
// texture packs' page textures, the shared animations, the players' motion animations, the
// cached documents and the compiled scripts, in that order. Objects their users still hold stay
// valid.
void tslStage_ReleaseMapData();

// Switches the stage to another map entered at an anchor (nothing while no stage runs).
void tslStage_CreateMap(const char* a_map, const char* a_anchor, int32_t a_flags);
