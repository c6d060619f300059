// The stage's Lua library: the C functions that stage scripts, enemy scripts and the item script
// call as globals.
#pragma once

#include <cstdint>

struct lua_State;
class tslCStage;

// Registers the library's 60 functions as globals of the state, in their fixed order, then the
// engine's matrix functions.
void tslStage_RegisterLua(lua_State* a_ls);

// The calls the library makes into the sound groups and the player's items, replaceable so tests
// can record them.
struct tslStageLuaServices {
    // Fades sound group a_group to a_volume (0..255) over the frames; a negative volume fades it
    // out and stops it.
    void (*fadeSoundGroup)(int32_t a_group, int32_t a_volume, int32_t a_frames);
    void (*changePlayerHP)(int32_t a_value, bool a_add, bool a_percent, bool a_clamp);
    void (*changePlayerMana)(int32_t a_value, bool a_add, bool a_percent, bool a_clamp);
};
// The services in use (the real ones unless a test replaced them) and the real ones.
tslStageLuaServices& tslStageLua_Services();
const tslStageLuaServices& tslStageLua_DefaultServices();

// The running stage scene, or null when the application shows another scene (or none).
tslCStage* tslStageLua_RunningStage();
