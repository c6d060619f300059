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
// The pending map objects of a usergroup, those of collision group a_coll_group alone unless it
// is -1; with a_limit >= 1 counting stops there (none while no map objects exist).
int32_t tslMap_CountUserGroup(tslStageMap* a_map, int32_t a_group, int32_t a_coll_group, int32_t a_limit);

// The map's ambient sounds ("SOUND" objects): switched off while a map changes, stepped every
// world frame with the player's x while on. Nothing sounds until the object factory exists.
void tslMap_SetAmbientSoundsOn(bool a_on);
bool tslMap_AmbientSoundsOn();
void tslMap_StepAmbientSound(float a_player_x);

// Creates the pending map objects whose creation rule is met (with creation flags 1); nothing
// while no objects are pending.
void tslMap_StepCreationRules(int32_t a_flags);
// Drops the pending map objects of a usergroup (every group for a negative number).
void tslMap_RemoveUserGroup(int32_t a_group);
