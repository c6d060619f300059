/*
 * Installs the width, step and draw callbacks through which the text layout drives its inline
 * objects, each casting the object to a frame player first.
 */
#include "engine/anim/layout_objects.h"

#include "engine/anim/edge_player.h"
#include "engine/gfx/layout.h"

namespace {

QEdgePlayer* player_of(QRef* a_object)
{
    // The cast gives null for a null pointer or an object of another type; the callbacks then
    // answer width 0 or do nothing.
    return dynamic_cast<QEdgePlayer*>(a_object);
}

} // namespace

void qanim_register_layout_objects()
{
    qlayout_object_ops.getwidth = [](QRef* a_object) {
        QEdgePlayer* player = player_of(a_object);
        return player ? player->getwidth() : 0;
    };
    qlayout_object_ops.step = [](QRef* a_object) {
        if (QEdgePlayer* player = player_of(a_object))
            player->step();
    };
    qlayout_object_ops.draw = [](QRef* a_object, int32_t a_x, int32_t a_y, int32_t a_flags) {
        if (QEdgePlayer* player = player_of(a_object))
            player->draw(a_x, a_y, static_cast<uint32_t>(a_flags));
    };
}
