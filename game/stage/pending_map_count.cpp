// Counting of pending map objects by usergroup, kept apart until the object factory holds it.
#include "engine/io/xml.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"

namespace {

// The collision group a map object's "group" attribute puts it in, or -1.
int32_t collision_group_of(int32_t a_group)
{
    switch (a_group) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return -1;
    }
}

} // namespace

int32_t tslMap_CountUserGroup(const tslMapData* a_data, int32_t a_group, int32_t a_filter, int32_t a_limit)
{
    if (!a_data)
        return 0;
    int32_t count = 0;
    for (const auto& [x, node] : a_data->pending) {
        if (node->getattr_intdef("usergroup", 0) != a_group)
            continue;
        if (a_filter != -1 && collision_group_of(node->getattr_intdef("group", 1)) != a_filter)
            continue;
        ++count;
        if (a_limit > 0 && count >= a_limit)
            break;
    }
    return count;
}
