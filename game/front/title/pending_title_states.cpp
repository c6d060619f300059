#include "game/front/title/title.h"

// Stand-ins until the title's state machine exists: the title stays and nothing appears.
tslCScene* tslCTitle::StepStates()
{
    return this;
}

void tslCTitle::RunTimeline() {}
