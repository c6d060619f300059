// The records the attack and contact passes hand to the characters: one attack box meeting one
// damage box, and one sensor box meeting another character's box.
#pragma once

#include <cstdint>

#include "engine/app/app.h"
#include "engine/app/mathutil.h"

class tslCChara;

struct tslHitRecord {
    QVec2 vector;    // the attacker's velocity at the hit; OnAttackHit may replace it
    QVec2 direction; // unit vector from the attacker's point 2 to the victim's point 0
    int32_t damage = 0;
    int32_t attributes = 0; // bits 0x08 and 0x20 make a strong hit
    tslCChara* attacker = nullptr;
    QRect attackerBox;
    int32_t attackerBoxValue = 0;
    int32_t attackerBoxIndex = 0;
    tslCChara* victim = nullptr;
    QRect victimBox;
    int32_t victimBoxValue = 0;
    int32_t victimBoxIndex = 0;
    QVec2 hitPoint;
};

struct tslContactRecord {
    QRect selfBox;
    QRect otherBox;
    int32_t selfCode = 3;
    int32_t otherCode = 0; // 2 body box, 0 attack box, 1 damage box
    int32_t selfIndex = 0;
    int32_t otherIndex = 0;
};
