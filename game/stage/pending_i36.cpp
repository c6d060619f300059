// Temporary definitions until the cameras branch is merged.
#include "game/stage/pending_i36.h"

#include <algorithm>

#include "game/stage/camera.h"

float g_manaDensity = 1.0f;

float tslManaDensity_Get()
{
    return std::clamp(g_manaDensity, 0.0f, 1.0f);
}

void tslManaDensity_Step()
{
}

void tslCameraHolder_Step(tslCameraHolder* a_holder)
{
    if (!a_holder)
        return;
    if (a_holder->switchDelay > 0)
        --a_holder->switchDelay;
    if (a_holder->switchDelay == 0) {
        a_holder->currentId = a_holder->pendingId;
        a_holder->current = a_holder->currentId == 1 ? a_holder->standardCamera : a_holder->playerCamera;
        a_holder->switchDelay = -1;
    }
}
