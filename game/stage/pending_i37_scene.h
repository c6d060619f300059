// Temporary: what the stage scene's branch declares (game/stage/stage_sequence_states.h,
// game/stage/demo.h). Deleted when that branch is merged.
#pragma once

#include <cstdint>
#include <string>

class tslCScene;
class tslCStage;

tslCScene* tslStage_Sequence(tslCStage* a_stage);
void tslStage_StartGameOver(tslCStage* a_stage, int32_t a_cause);
tslCScene* tslStage_FastForward(tslCStage* a_stage, int32_t a_frames);

struct tslDemoSettings {
    std::string replayName;
    int32_t fastForward = 0;
    int32_t endFrame = -1;
    int32_t sceneId = 0;
};
extern bool g_demoEnded;

struct tslMapChangeRequest {
    std::string mapName;
    std::string anchorName;
    bool pending = false;
    bool reset = false;
    bool backgroundOnly = false;
};
extern tslMapChangeRequest g_mapChange;
