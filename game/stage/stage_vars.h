// The stage scripts' keyed integers: one stage-wide map from int32 keys to int32 values that
// scripts write and read; emptied when a stage starts, so values survive the map changes of a
// stage.
#pragma once

#include <cstdint>
#include <map>

extern std::map<int32_t, int32_t> g_stageVars;

void tslStageVars_Clear();
