// A player's mana store: what the guns draw from, refilled by the player's step.
#pragma once

#include <cstdint>

struct tslManaMeter {
    int32_t amount = 0;
    int32_t maximum = 0;
    int32_t recoveryWait = 0;
    int32_t waitAfterUse = 0;
    int32_t waitAfterEmpty = 0;
    int32_t gain = 0;
    int32_t quickGain = 0;
    bool emptied = false;
};
