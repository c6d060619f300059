// The pad-vibration table: the Lua state of "vib.lua", run on the first vibration of a player,
// and whether it is loaded. Nothing is loaded until a player vibrates the pad; the application
// drops the table at every scene switch and at exit, so the next vibration reads it again.
#pragma once

class QLua;

extern QLua* tslVib_Lua;
extern bool tslVib_Loaded;

// When the table is loaded: releases the state (one reference) and clears the loaded flag.
void tslVib_Release();
