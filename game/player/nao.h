// Nao, the first playable character. Until she is built her creator makes a bare player that
// stands still.
#pragma once

class tslCPlayer;

// A new player of type 1, not yet queued.
tslCPlayer* tslNao_Create();
