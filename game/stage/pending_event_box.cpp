// Stand-ins until event boxes and damage boxes are built.
#include "game/stage/damage_box.h"
#include "game/stage/event_box.h"

tslCEventBox::tslCEventBox(const QRect&, int32_t, const std::vector<std::string>&, int32_t, int32_t, int32_t,
                           int32_t, bool, const std::string&, const std::string&, int32_t) {}
// Every name gives null, even that of a box constructed just before.
tslCEventBox* tslEventBox_FindByName(const std::string&) { return nullptr; }
void tslEventBox_TriggerList(const std::string&) {}
// Returns 0 and writes nothing through the pointer, so whatever the caller had there stays.
int32_t tslEventBox_ParseIntList(const std::string&, int32_t*) { return 0; }
void tslStage_ShowGoSign(int32_t) {}
tslCDamageBox::tslCDamageBox(int32_t, int32_t, const QRect&) {}
