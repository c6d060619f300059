#include "game/player/rie.h"

#include "game/player/basic_player.h"

tslCPlayer* CRiePlayer_Create()
{
    return new tslCBasicPlayer(1);
}
