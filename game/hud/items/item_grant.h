// What a power-up item hands on when it is taken: the flying light carries it to the HUD and
// gives it to the player on arrival, which starts the download of the weapon.
#pragma once

#include <cstdint>

class tslCChara;

struct tslItemGrantInfo {
    tslCChara* owner = nullptr; // the character that took the item
    int32_t weapon = -1;        // weapon index; -1 for none
    int32_t icon = -1;          // cell of the item icon sheet
    int32_t download = 0;       // frames of the download
    int32_t duration = 0;       // frames of the power-up
    uint8_t flag = 1;
    int32_t itemId = 0;
};
