#include "game/stage/demo.h"

#include "game/core/sound.h"
#include "game/front/pause.h"
#include "game/player/partner_follow.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage.h"

bool g_demoEnded = false;

void tslStage_LoadDemo(tslDemoSettings* a_settings)
{
    a_settings->replayName = "demo_1.rep";
    a_settings->sceneId = 0;
    a_settings->fastForward = 0;
    a_settings->endFrame = 1800;
}

tslCScene* tslStage_FastForward(tslCStage* a_stage, int32_t a_frames)
{
    const bool sound = g_sound && !g_sound->m_disabled;
    if (sound)
        tslSound_SEEnabled = false;
    tslCScene* next = a_stage;
    while (a_stage->m_worldTick < a_frames && next == a_stage)
        next = tslStage_RunTicks(a_stage);
    if (sound)
        tslSound_SEEnabled = true;
    return next;
}

void tslStage_DrawDemoSign(tslCStage* a_stage)
{
    (void)a_stage;
}
