// The creators of the partner, companion and map NPC characters that map objects make. Each
// returns the new character, not yet queued, or null; none creates anything until those
// characters exist.
#pragma once

#include <cstdint>
#include <string>

class tslCChara;

// The companion Amavi's animation set (0 or 1), read when she is created.
extern int32_t tslAmaviCostume;

// A map NPC playing a page of an EDGE2 file.
tslCChara* CNPC_Create(float a_x, float a_y, int32_t a_xdir, const std::string& a_edge, int32_t a_page,
                       int32_t a_srcmuki);
// Rie as a map NPC.
tslCChara* CRieNPC_Create(float a_x, float a_y, int32_t a_xdir);
// The companion Amavi.
tslCChara* tslAmavi_Create();
