// The map objects as the rest of the stage sees them: the map-open pass and the creation of a
// usergroup's objects. Until the object factory exists a map opens with no objects.
#pragma once

#include <cstdint>

struct tslStageMap;

// Creation flags: bit 1 the map-open pass, 2 no items and item stands, 4 no walls, 8 no blocks.
// Creates the background-layer characters, the black screen and every enabled "obj" of the map
// (nothing yet).
void tslMap_OpenObjects(tslStageMap* a_map, int32_t a_flags);

// Creates the map objects of a user group of the map (nothing while no map objects exist).
void tslMap_CreateUserGroup(tslStageMap* a_map, int32_t a_group, int32_t a_reserved1, int32_t a_reserved2);
