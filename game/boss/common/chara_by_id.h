// Commands and questions a boss sends to the characters it keeps by id. An id outlives its
// character, so every call first looks the character up and does nothing without it.
#pragma once

#include <cstdint>

// SetAction(a_action) on the live character with that id, when there is one.
void tslChara_SetActionById(int32_t a_id, int32_t a_action);
// (int)GetParam(a_param) of the live character with that id, else a_default.
int32_t tslChara_GetParamById(int32_t a_id, int32_t a_param, int32_t a_default);
