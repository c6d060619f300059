// Stage-wide objects that the stage's start creates and its end releases.
#pragma once

#include "engine/app/random.h"

// The stage's play generator: every random choice that changes play draws from it. Null while
// no stage runs.
extern QRandom* g_stageRand;
