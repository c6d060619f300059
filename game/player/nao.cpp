#include "game/player/nao.h"

#include "game/player/player.h"

tslCPlayer* tslNao_Create()
{
    return tslPlayer_CreateBare(1);
}
