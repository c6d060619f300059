// Weak stand-in for the loading scene's idle flag: its real definition, when linked, takes its place.
#include "game/core/load_idle.h"

__attribute__((weak)) int32_t tslLoadIdle = 1;
