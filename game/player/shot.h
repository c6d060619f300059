// The player's shots as the rest of the game sees them: the shot class with the angle it flies
// at, the shot parameter table "shot.lua" and the effect of a shot that vanishes.
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QLua;

// A player shot (type code 3).
class tslCShot : public tslCChara {
public:
    float m_angle = 0.0f; // radians; the direction it flies and is drawn in
};

// The shot parameter table, loaded by the gun factory; null until then.
extern QLua* g_shotTable;

// The stage's start loads the table and its end releases it. Until the shots are built there is
// no table to load.
void tslShot_LoadTable();
void tslShot_ReleaseTable();

// An integer of the shot table (a missing key is reported and reads 0); 0 without a table.
int32_t tslShot_GetTableInt(const char* a_key);

// A hit effect and "DisapperNumSparks" sparks at (x, y), and the sound "@shot_hitmap".
void tslShot_CreateDisappearEffect(float a_x, float a_y);
