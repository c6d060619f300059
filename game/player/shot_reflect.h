// Turning the opposing side's shots back: finding the shots inside a character's attack box (or
// a given rectangle) and sending them upward, away from the reflector, with a flash at each. Rie
// reflects with her slashes; other characters may use the same operations.
#pragma once

#include <vector>

#include "engine/app/app.h"

class tslCChara;

// Appends to a_out every character of the side opposing a_chara's collision group with type code
// 3 or 5 whose attack box 0 in world coordinates meets the rectangle. Without a rectangle the
// character's own attack box (kind 1, index 0) in world coordinates is used, and false is
// returned when it has none. Otherwise: whether the list holds anything afterwards.
bool tslShot_CollectInAttackBox(std::vector<tslCChara*>* a_out, tslCChara* a_chara, const QRect* a_rect);

// Reflects the opposing shots in the world rectangle (or the reflector's attack box): each keeps
// its speed and flies 30 to 60 degrees upward (one draw of g_stageRand per shot), away from the
// reflector's point 0; a player shot also faces away and takes the angle. Each gets a flash, and
// the reflector recoils against it. The first shot is stored through a_first when that is given
// and still null. True when any shot was found.
bool tslShot_ReflectInAttackBox(tslCChara* a_reflector, const QRect* a_rect, tslCChara** a_first);
