// The pad-vibration table: the Lua state of "vib.lua", run on the first vibration of a player,
// and whether it is loaded. Nothing is loaded until a player vibrates the pad; the application
// drops the table at every scene switch and at exit, so the next vibration reads it again.
#pragma once

#include <cstdint>

class QLua;

extern QLua* tslVib_Lua;
extern bool tslVib_Loaded;

// Vibrates the first pad, when there is one, with the table's entry for the kind: 0 "damage",
// 1 "down", 2 "landing", each {strength, seconds}. Other kinds do nothing. The first call loads
// the table.
void tslPlayer_Vibrate(int32_t a_kind);

// When the table is loaded: releases the state (one reference) and clears the loaded flag.
void tslVib_Release();
