#include "game/stage/stage.h"

QRandom* g_stageRand = nullptr;
