// Event boxes: named sensor rectangles of the map that act when the player meets their trigger,
// mostly by starting a call in the stage script; boxes arm and fire each other by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/app/app.h"
#include "game/core/chara.h"

class tslCEventBox : public tslCChara {
public:
    // a_world in world units; a_args the argument texts (the first five count).
    tslCEventBox(const QRect& a_world, int32_t a_action, const std::vector<std::string>& a_args,
                 int32_t a_repeat, int32_t a_delay, int32_t a_trigger, int32_t a_lag, bool a_impassable,
                 const std::string& a_name, const std::string& a_link, int32_t a_muki);
};

// The first event box whose name equals a_name without regard to case, or null.
tslCEventBox* tslEventBox_FindByName(const std::string& a_name);
// Triggers the event boxes named in a list separated by commas or blanks.
void tslEventBox_TriggerList(const std::string& a_list);
// Reads up to 8 integers separated by commas or blanks; the count read.
int32_t tslEventBox_ParseIntList(const std::string& a_text, int32_t* a_out);
// Shows the stage's go sign for player 1, pointing the map's way.
void tslStage_ShowGoSign(int32_t a_n);
