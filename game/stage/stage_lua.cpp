#include "game/stage/stage_lua.h"

void tslStage_RegisterLua(lua_State* a_ls)
{
    (void)a_ls;
}
