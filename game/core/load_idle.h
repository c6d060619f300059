// The loading scene's idle flag as the character manager's end-of-tick clean-up reads it.
#pragma once

#include <cstdint>

// 1 while no loading worker runs a scene's start (1 at program load); the end-of-tick character
// clean-up of the stage and the title runs only then. Until the loading scene is linked in, the
// stand-in in load_idle.cpp holds 1: no load is running.
extern int32_t tslLoadIdle;
