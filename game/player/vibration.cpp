#include "game/player/vibration.h"

#include "engine/script/lua_binding.h"

QLua* tslVib_Lua = nullptr;
bool tslVib_Loaded = false;

void tslVib_Release()
{
    if (!tslVib_Loaded)
        return;
    if (tslVib_Lua)
        tslVib_Lua->release();
    tslVib_Lua = nullptr;
    tslVib_Loaded = false;
}
