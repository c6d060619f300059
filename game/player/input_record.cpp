#include "game/player/input_record.h"

tslInputRecord g_inputRecords[2];
tslInputRecord g_neutralInput;

void tslInputCommands_Load(tslInputRecord*)
{
}

void tslInputRecord_Record(tslInputRecord* a_record, int32_t)
{
    a_record->matchedCommand = 0;
}
