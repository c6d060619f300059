// The map objects: the factory that turns one "obj" element of the map document into a
// character (or a sound record, or nothing), the map-open pass, the creation rules that create
// the deferred ("pending") objects, the usergroup operations and the map's ambient sound.
//
// Every creator the factory calls goes through one table, tslMapCreators, which defaults to the
// real creators; tests swap in recorders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/app.h"

class QXmlNode;
class tslCChara;
class tslMapData;
struct tslMapSound;
struct tslStageMap;
class QBGLayer;

// Creation flags: bit 1 the map-open pass (deferrable types wait in the pending set), 2 no items
// and item stands, 4 no walls, 8 no blocks.
enum : int32_t {
    kMapCreateOpenPass = 1,
    kMapCreateNoItems = 2,
    kMapCreateNoWalls = 4,
    kMapCreateNoBlocks = 8,
};

// What the factory made of one element.
struct tslMapObjectResult {
    tslCChara* chara = nullptr; // the object, or null
    bool addedElsewhere = false; // the creator queued the character itself: do not queue it again
    bool deferred = false;       // the element is to wait in the pending set
    int32_t x = 0;               // the element's x, the key it waits under
};

// The creators the factory and the map-open pass call, one entry per creator. Each returns the
// new character (not queued) or null.
struct tslMapCreators {
    // The stage's own objects.
    tslCChara* (*eventBox)(const QRect& a_world, int32_t a_action, const std::vector<std::string>& a_args,
                           int32_t a_repeat, int32_t a_delay, int32_t a_trigger, int32_t a_lag, bool a_impassable,
                           const std::string& a_name, const std::string& a_link, int32_t a_muki);
    tslCChara* (*damageBox)(int32_t a_attr, int32_t a_damage, const QRect& a_world);
    tslCChara* (*septum)(int32_t a_x, int32_t a_y, const std::string& a_name,
                         const std::array<int32_t, 8>& a_conditions, const std::string& a_callText,
                         const std::string& a_link, bool a_gosign, int32_t a_openDelay);
    bool (*septumExistsBeyond)(float a_x, int32_t a_dir);
    tslCChara* (*block)(const QRect& a_world);
    tslCChara* (*restrictAction)(const QRect& a_world, int32_t a_kind);
    tslCChara* (*movie)(float a_x, float a_y, const std::string& a_file);
    tslCChara* (*bgLayer)(bool a_front, int32_t a_depth, QBGLayer* a_layer);
    tslCChara* (*blackScreen)();

    // Items.
    tslCChara* (*item)(int32_t a_id, int32_t a_x, int32_t a_y, bool a_onStand, const char* a_message);
    tslCChara* (*itemStand)(int32_t a_x, int32_t a_y);
    tslCChara* (*manaSprinkler)(float a_x, float a_y, float a_angle, int32_t a_count, int32_t a_interval);

    // Enemies.
    tslCChara* (*presetEnemyNew)(const std::string& a_file, float a_x, float a_y, int32_t a_xdir, int32_t a_enter,
                                 int32_t a_motion, int32_t a_last);
    tslCChara* (*presetEnemy)(float a_x, float a_y, int32_t a_xdir, const std::string& a_file, int32_t a_enter,
                              int32_t a_motion);
    tslCChara* (*coveredCore)(float a_x, float a_y, int32_t a_xdir, int32_t a_kind);
    tslCChara* (*carryGenerator)(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval,
                                 float a_xspeed, int32_t a_cycle);
    tslCChara* (*konopiWaveGenerator)(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval,
                                      float a_xspeed, int32_t a_cycle);
    tslCChara* (*konopiWave)(float a_x, float a_y, int32_t a_packed, int32_t a_n);
    tslCChara* (*chalazi)(float a_x, float a_y, int32_t a_packed, float a_speed);
    tslCChara* (*hornet)(int32_t a_actionType, float a_x, float a_y, int32_t a_color);
    tslCChara* (*eboshi)(float a_x, float a_y, int32_t a_packed);
    tslCChara* (*batalapos)(float a_x, float a_y, int32_t a_color);
    tslCChara* (*karikinosGenerator)(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval);
    tslCChara* (*minijara)(float a_x, float a_y, int32_t a_packed);
    tslCChara* (*miniper)(float a_x, float a_y, int32_t a_packed);
    tslCChara* (*slime)(int32_t a_actionType, float a_x, float a_y, int32_t a_attackInterval, int32_t a_color);
    tslCChara* (*spinner)(float a_x, float a_y, int32_t a_color);
    tslCChara* (*token)(int32_t a_param, float a_x, float a_y, int32_t a_n);
    tslCChara* (*token2)(float a_x, float a_y);
    tslCChara* (*token3)(float a_x, float a_y);
    tslCChara* (*reflector)(float a_x, float a_y);
    tslCChara* (*walker)(float a_x, float a_y, int32_t a_attackInterval, int32_t a_color);
    tslCChara* (*balloon)(float a_x, float a_y, int32_t a_attackInterval);
    tslCChara* (*tank)(int32_t a_actionType, float a_x, float a_y, int32_t a_attackInterval, int32_t a_color);
    tslCChara* (*trooperGenerator)(int32_t a_actionType, float a_x, float a_y, int32_t a_packed, int32_t a_count,
                                   int32_t a_interval);
    tslCChara* (*windmill)(float a_x, float a_y, int32_t a_packed);
    // Queues the boss and its parts itself.
    tslCChara* (*boss)(float a_x, float a_y, int32_t a_xdir, int32_t a_kind);

    // Bosses.
    tslCChara* (*folpam)(int32_t a_actionType, float a_x, float a_y, int32_t a_packed);
    tslCChara* (*konopiRing)(float a_x, float a_y, int32_t a_attackInterval);
    tslCChara* (*stellarClocks)(float a_x, float a_y, bool a_flag);
    tslCChara* (*rieBoss)();
    tslCChara* (*setsu)();
    tslCChara* (*matsurika)();
    tslCChara* (*touya)();
    tslCChara* (*kouseiBoss)();
    tslCChara* (*kouseiNpc)();
    tslCChara* (*izuminus)(float a_x, float a_y);
    tslCChara* (*folmyne)(int32_t a_x, int32_t a_y);

    // Partner, companion and map NPCs.
    tslCChara* (*npc)(float a_x, float a_y, int32_t a_xdir, const std::string& a_edge, int32_t a_page,
                      int32_t a_srcmuki);
    tslCChara* (*rieNpc)(float a_x, float a_y, int32_t a_xdir);
    tslCChara* (*amavi)();
};

// The table in use (the real creators unless a test replaced them) and the real one.
tslMapCreators& tslMap_Creators();
const tslMapCreators& tslMap_DefaultCreators();

// The object types the factory knows, as the map names them, in the order of its table.
std::vector<std::string> tslMap_ObjectTypes();

// Turns one "obj" element into its object under the creation flags.
tslMapObjectResult tslMap_CreateObject(tslMapData* a_data, QXmlNode* a_element, int32_t a_flags);

// The "CHARA" name table: creates the character a name stands for (names compared without
// regard to case); an unknown name is reported and creates nothing. *a_addedElsewhere is set
// when the creator queued the character itself.
tslCChara* tslEnemy_CreateByName(const std::string& a_name, float a_x, float a_y, int32_t a_xdir, int32_t a_enter,
                                 int32_t a_motion, int32_t a_usergroup, bool* a_addedElsewhere);

// The map-open pass: the background-layer characters, the black screen, every "obj" in ascending
// x (deferrable ones into the pending set), then one creation-rule check.
void tslMap_OpenObjects(tslStageMap* a_map, int32_t a_flags);

// The creation-rule check over the pending set: creates (with a_flags) and drops the pending
// elements whose rule is met.
void tslMap_SpawnByCreateRule(tslStageMap* a_map, int32_t a_flags);

// Creates the objects of usergroup a_usergroup: from the pending set, or with a_fromDocument
// from every "obj" of the document (the pending set left alone). With a_staggered the first
// joins at once and each later one 4 frames after the one before. The first character created,
// or null.
tslCChara* tslMap_CreateUserGroup(tslStageMap* a_map, int32_t a_usergroup, bool a_fromDocument = false,
                                  bool a_staggered = false);

// The number of pending elements of a usergroup; a_groupFilter other than -1 counts only those
// whose "group" maps to that collision group; a_limit above 0 stops counting there.
int32_t tslMap_CountUserGroup(tslStageMap* a_map, int32_t a_usergroup, int32_t a_groupFilter = -1,
                              int32_t a_limit = 0);

// Drops the pending elements of a usergroup (every pending element for a negative number).
void tslMap_RemoveUserGroup(tslStageMap* a_map, int32_t a_usergroup);

// "x" and "y" of the pending element with the smallest x; (0, 0) when none is pending.
struct tslMapPoint {
    int32_t x = 0;
    int32_t y = 0;
};
tslMapPoint tslMap_GetFirstPendingPosition(tslStageMap* a_map);

// The map's ambient sounds ("SOUND" objects): switched off while a map changes, stepped every
// world frame with the player's x while on.
void tslMap_SetAmbientSoundsOn(bool a_on);
bool tslMap_AmbientSoundsOn();
// Updates the ambient sound from the map's first sound record (nothing without one).
void tslMap_StepAmbientSound(tslStageMap* a_map, float a_listenerX);
// One ambient sound update; a null sound fades the ambient sound out.
void tslMap_UpdateAmbientSound(const tslMapSound* a_sound, float a_listenerX);
