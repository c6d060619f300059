// The map document: what the stage keeps of a map's "%s.xml" (its object list, its attributes
// element, the objects not created yet, the anchors and the ambient sounds), the anchors
// themselves and the reading of the map attributes into the stage map and the game flags.
//
// Layout: the root (any tag) holds "ext" > "obj_list" > "obj" elements (the map objects) and a
// "proj" element whose attributes are the map attributes; only the first of each counts, and
// names are compared without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QXmlNode;

// A named point of the map ("obj" of type "ANCHER"): where the player enters, where warps,
// items and conversations place things. An empty name is the map's default entry point.
struct tslMapAnchor {
    std::string name;    // "name", empty when absent
    std::string message; // "message", empty when absent
    int32_t x = 0;       // 0 when missing or unreadable
    int32_t y = 0;
};

// One ambient sound of the map's "SOUND" objects, filled by the map object factory.
struct tslMapSound {
    std::string name;
    std::string file;
    int32_t rangeInner = 0;
    int32_t rangeOuter = 0;
    int32_t volMax = 0; // 0..255
    int32_t volMin = 0; // 0..255
    int32_t x = 0;
};

// Map objects keyed by their "x", ascending, and for equal x in document order. The elements
// belong to the map data's object list.
using tslMapObjectQueue = std::multimap<int32_t, QXmlNode*>;

// The map attributes of the document's "proj" element.
struct tslMapAttributes {
    int32_t muki = 0;          // the map's facing: 0 or more faces right, negative left
    float manaIncrement = 0.0f; // per-frame change of the mana density
    float manaLevel = 0.0f;     // the mana density when the map opens
    std::string bgm;            // the map's music name
};

class tslMapData {
public:
    // Copies both elements (a null one becomes an empty element) and builds the anchors.
    tslMapData(const QXmlNode* a_objList, const QXmlNode* a_proj);
    ~tslMapData();
    tslMapData(const tslMapData&) = delete;
    tslMapData& operator=(const tslMapData&) = delete;

    std::string entryAnchor;           // the entry anchor name last used to place the player
    std::unique_ptr<QXmlNode> objList; // deep copy of "obj_list" (never null)
    std::unique_ptr<QXmlNode> proj;    // deep copy of "proj" (never null)
    tslMapObjectQueue pending;         // objects whose creation was deferred
    std::vector<tslMapAnchor> anchors; // in document order
    int32_t baseHeight = 0;            // y of the last unnamed anchor; 0 when there is none
    std::vector<tslMapSound> sounds;   // in the order the map opened them
};

// The other-world limits the draw modes read: the x of the anchors named by
// "anotherworld_ancher_l" and "anotherworld_ancher_h", or both 0.
extern int32_t g_anotherWorldLeftX;
extern int32_t g_anotherWorldRightX;

// Rebuilds the anchor list and the base height from the "obj" children of type "ANCHER".
void tslMapData_BuildAnchors(tslMapData* a_data);

// Inserts every "obj" child of the object list into a_queue keyed by its "x" (reported and keyed
// 0 when missing or unreadable); true when there was at least one "obj".
bool tslMapData_CollectObjects(tslMapData* a_data, tslMapObjectQueue* a_queue);

// Reads the "proj" attributes of a_data into a_out (muki first set to 1) and applies their side
// effects: the game flags 16 and 20..23, the rain and the other-world limits. Runs at map
// construction and again from the map-music step, side effects included.
bool tslMap_ReadAttributes(const tslMapData* a_data, tslMapAttributes* a_out);

// The first anchor of the map data whose name equals a_name without regard to case; null for a
// null name. The empty name finds the first unnamed anchor.
const tslMapAnchor* tslMapData_FindAnchor(const tslMapData* a_data, const char* a_name);
// The same in the current map; null without a map.
const tslMapAnchor* tslMap_FindAnchor(const char* a_name);
