#include "game/player/rie.h"

#include "game/player/player.h"

tslCPlayer* CRiePlayer_Create()
{
    return tslPlayer_CreateBare(2);
}
