#include "game/stage/stage_commands.h"

// Stand-ins until the multiplexers' op tables exist: every op does nothing.
int tslStage_LuaStage(lua_State*)
{
    return 0;
}

int tslStage_LuaObjFunc(lua_State*)
{
    return 0;
}
