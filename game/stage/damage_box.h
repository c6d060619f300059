// A fixed attack rectangle of the map that hurts the player side (damage and kill areas).
#pragma once
#include <cstdint>
#include "engine/app/app.h"
#include "game/core/chara.h"

class tslCDamageBox : public tslCChara {
public:
    // a_attr is written into each hit (1 makes it lethal); a_world in world units.
    tslCDamageBox(int32_t a_attr, int32_t a_damage, const QRect& a_world);
};
