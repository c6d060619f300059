// The stage's Lua library: the C functions that stage scripts, enemy scripts and the item script
// call as globals.
#pragma once

struct lua_State;

// Registers the stage library's functions as globals of the state. No functions are registered
// until the stage's script library exists.
void tslStage_RegisterLua(lua_State* a_ls);
