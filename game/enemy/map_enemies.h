// The creators of the enemies that map objects and the stage library make. Each returns the new
// enemy, not yet queued, or null; none creates anything until the enemies exist.
#pragma once

#include <cstdint>
#include <string>

class tslCChara;

// A data-driven enemy from an enemy Lua file (the constructor's form, with its final argument).
tslCChara* tslPresetEnemy_New(const std::string& a_file, float a_x, float a_y, int32_t a_xdir, int32_t a_enter,
                              int32_t a_motion, int32_t a_last);
tslCChara* tslPresetEnemy_Create(float a_x, float a_y, int32_t a_xdir, const std::string& a_file, int32_t a_enter,
                                 int32_t a_motion);
tslCChara* CCoveredCore_Create(float a_x, float a_y, int32_t a_xdir, int32_t a_kind);
tslCChara* CCarryGenerator_Create(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval,
                                  float a_xspeed, int32_t a_cycle);
tslCChara* CKonopiWaveGenerator_Create(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval,
                                       float a_xspeed, int32_t a_cycle);
tslCChara* CKonopiWave_Create(float a_x, float a_y, int32_t a_packed, int32_t a_n);
tslCChara* CChalazi_Create(float a_x, float a_y, int32_t a_packed, float a_angle);
tslCChara* CHornet_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_color);
tslCChara* CEboshi_Create(float a_x, float a_y, int32_t a_packed);
tslCChara* CBatalapos_Create(float a_x, float a_y, int32_t a_color);
tslCChara* CKarikinosGenerator_Create(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval);
tslCChara* CMinijara_Create(float a_x, float a_y, int32_t a_packed);
tslCChara* CMiniper_Create(float a_x, float a_y, int32_t a_packed);
tslCChara* CSlime_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_attackInterval, int32_t a_color);
tslCChara* CSpinner_Create(float a_x, float a_y, int32_t a_color);
tslCChara* CToken_Create(int32_t a_param, float a_x, float a_y, int32_t a_n);
tslCChara* CToken_CreateToken2(float a_x, float a_y);
tslCChara* CToken_CreateToken3(float a_x, float a_y);
tslCChara* CToken_CreateReflector(float a_x, float a_y);
tslCChara* CWalker_Create(float a_x, float a_y, int32_t a_attackInterval, int32_t a_color);
tslCChara* CBalloon_Create(float a_x, float a_y, int32_t a_attackInterval);
tslCChara* CTank_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_attackInterval, int32_t a_color);
tslCChara* CTrooperGenerator_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_packed, int32_t a_count,
                                    int32_t a_interval);
tslCChara* CWindmill_Create(float a_x, float a_y, int32_t a_packed);
// The stage library's own enemies: a walker that moves in depth, a walker generator whose
// walkers get a_kind as their kind id, a trooper (action type, position, creation flags) and the
// dummy Konopi group.
tslCChara* CWalker_CreateZMove(float a_x, float a_y);
tslCChara* CWalkerGenerator_Create(float a_x, float a_y, int32_t a_kind);
tslCChara* CTrooper_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_flags);
tslCChara* CDummyKonopiGroup_Create();
// Creates the boss and queues it and its parts itself; returns the boss.
tslCChara* CBoss_Create(float a_x, float a_y, int32_t a_xdir, int32_t a_kind);
