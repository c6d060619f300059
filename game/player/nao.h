// Nao, the first playable character. Until her own class is built her creator makes the basic
// player, which moves by the shared action logic without a gun.
#pragma once

class tslCPlayer;

// A new player of type 1, not yet queued.
tslCPlayer* tslNao_Create();
