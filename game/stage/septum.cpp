#include "game/stage/septum.h"

#include "game/core/chara.h"
#include "game/core/chara_manager.h"

namespace {

constexpr int32_t kWallGroup = 4;

} // namespace

tslCChara* tslSeptum_GetLeftmost()
{
    if (!g_charaManager)
        return nullptr;
    tslCChara* leftmost = nullptr;
    tslCharaIter it;
    for (tslCharaIter_Begin(g_charaManager, kWallGroup, &it); it.current; tslCharaIter_Next(&it))
        if (!leftmost || it.current->m_pos.x < leftmost->m_pos.x)
            leftmost = it.current;
    return leftmost;
}
