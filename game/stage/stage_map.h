// The one current stage map as the character framework sees it: its collision world of line
// segments, and the ground query over it. Null while no stage map exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QVectorMap;

// A named place of the map: where the player enters, where items and conversations are placed.
struct tslMapAnchor {
    std::string name;
    std::string message;
    int32_t x = 0;
    int32_t y = 0;
};

struct tslStageMap {
    QVectorMap* world = nullptr;       // terrain, ground heights and bounds (counted reference)
    QVectorMap* floorWorld = nullptr;  // the shadow floor, or null (counted reference)
    std::vector<tslMapAnchor> anchors; // in document order
    int32_t muki = 1;                  // the map's facing ("muki"): 0 or more rightward
};

extern tslStageMap* g_stageMap;

// The collision world of the current map, or null.
QVectorMap* tslStageMap_World();

// The current map's facing attribute "muki" (1, rightward, without a map).
int32_t tslStageMap_Muki();

// The y of the first collision-world line met by a ray cast 1000 units down from (x, y - 1); 0
// when no line lies there or there is no map.
float tslGround_GetHeightBelow(float a_x, float a_y);

// What a map change drops before the new map is made, so the new map loads it again: the
// texture packs' page textures, the shared animations, the players' motion animations, the
// cached documents and the compiled scripts, in that order. Objects their users still hold stay
// valid.
void tslStage_ReleaseMapData();

// The first anchor of the current map whose name equals a_name without regard to case; null
// without a map, for a null name or when there is none.
const tslMapAnchor* tslMap_FindAnchor(const char* a_name);

// Creates the map objects of a user group of the map (nothing while no map objects exist).
void tslMap_CreateUserGroup(tslStageMap* a_map, int32_t a_group, int32_t a_reserved1, int32_t a_reserved2);

// Switches the stage to another map entered at an anchor (nothing while no stage runs).
void tslStage_CreateMap(const char* a_map, const char* a_anchor, int32_t a_flags);
