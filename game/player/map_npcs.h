// The creators of the partner, companion and map NPC characters that map objects make. Each
// returns the new character, not yet queued, or null.
#pragma once

#include <cstdint>
#include <string>

class tslCChara;

// The companion Amavi's animation set (0 or 1), read when she is created.
extern int32_t tslAmaviCostume;

// A map NPC playing a page of an EDGE2 file (npc.h).
tslCChara* CNPC_Create(float a_x, float a_y, int32_t a_xdir, const std::string& a_edge, int32_t a_page,
                       int32_t a_srcmuki);
// Rie as the partner or a map NPC (rie_npc.h) at (x, y) with the facing; null when the allocation
// fails.
tslCChara* CRieNPC_Create(float a_x, float a_y, int32_t a_xdir);
// The companion Amavi (amavi.h).
tslCChara* tslAmavi_Create();
