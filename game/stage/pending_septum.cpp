// Stand-ins until walls are built.
#include "game/stage/septum.h"
#include "game/core/chara.h"

bool g_septumTimedOut = false;

// The arguments are ignored: each call gives a new plain character, and tslSeptum_FindByName will
// not find it, since that returns null for every name.
tslCChara* tslSeptum_Create(int32_t, int32_t, const std::string&, const std::array<int32_t, 8>&,
                            const std::string&, const std::string&, bool, int32_t)
{
    return new tslCChara();
}
tslCChara* tslSeptum_FindByName(const std::string&) { return nullptr; }
bool tslSeptum_ExistsBeyond(float, int32_t) { return false; }
