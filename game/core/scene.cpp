/*
 * Picks the next scene by testing the id against each range in turn; ids in the gaps, such as 20
 * to 99 or 200, and negative ones fall through to the title.
 */
#include "game/core/scene.h"

#include <string>

#include "game/core/stage_sequence.h"
#include "game/front/screens/gameover.h"
#include "game/front/screens/intermission.h"
#include "game/front/title/title.h"
#include "game/stage/stage.h"

tslCScene* tslScene_CreateNext(tslStageSequence* a_sequence)
{
    const int32_t id = tslStageSeq_GetSceneId(a_sequence);
    if (id == 201)
        return new tslCGameoverScene;
    if (id >= 100 && id <= 199) {
        // Id 103 gives "intermission3.txt".
        const std::string file = "intermission" + std::to_string(id - 100) + ".txt";
        return new tslCIntermission(file.c_str());
    }
    if (id >= 0 && id <= 19)
        return new tslCStage(id, 0);
    return new tslCTitle;
}
