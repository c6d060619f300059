#include "game/player/nao.h"

#include "game/player/basic_player.h"

tslCPlayer* tslNao_Create()
{
    return new tslCBasicPlayer(0);
}
