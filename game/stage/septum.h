// The walls that bar the way until their enemies are gone, as the rest of the game finds them:
// walls are the characters of collision group 4.
#pragma once
#include <array>
#include <cstdint>
#include <string>

class tslCChara;

// The wall with the smallest x (the first of equals), or null when none stands.
tslCChara* tslSeptum_GetLeftmost();

// Set when a wall opens because its time ran out; cleared by a wall's construction and when a
// wall's conditions are met.
extern bool g_septumTimedOut;

// A new wall at (a_x, a_y) waiting for the usergroups of a_conditions (those above 0); on opening
// it starts a_callText in the stage script and triggers the event boxes of a_link. a_openDelay is
// the time-out in seconds (0 none). The caller queues it.
tslCChara* tslSeptum_Create(int32_t a_x, int32_t a_y, const std::string& a_name,
                            const std::array<int32_t, 8>& a_conditions, const std::string& a_callText,
                            const std::string& a_link, bool a_gosign, int32_t a_openDelay);
// The first wall whose name equals a_name exactly, or null.
tslCChara* tslSeptum_FindByName(const std::string& a_name);
// Whether a wall stands strictly beyond a_x: to the right for a_dir >= 0, else to the left.
bool tslSeptum_ExistsBeyond(float a_x, int32_t a_dir);
