// The one current stage map as the character framework sees it: its collision world of line
// segments, and the ground query over it. Null while no stage map exists.
#pragma once

class QVectorMap;

struct tslStageMap {
    QVectorMap* world = nullptr;      // terrain, ground heights and bounds (counted reference)
    QVectorMap* floorWorld = nullptr; // the shadow floor, or null (counted reference)
};

extern tslStageMap* g_stageMap;

// The collision world of the current map, or null.
QVectorMap* tslStageMap_World();

// The y of the first collision-world line met by a ray cast 1000 units down from (x, y - 1); 0
// when no line lies there or there is no map.
float tslGround_GetHeightBelow(float a_x, float a_y);

// What a map change drops before the new map is made, so the new map loads it again: the
// texture packs' page textures, the shared animations, the players' motion animations, the
// cached documents and the compiled scripts, in that order. Objects their users still hold stay
// valid.
void tslStage_ReleaseMapData();
