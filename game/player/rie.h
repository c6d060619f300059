// Rie as the playable character. Until she is built her creator makes a bare player that stands
// still.
#pragma once

class tslCPlayer;

// A new player of type 2, not yet queued.
tslCPlayer* CRiePlayer_Create();
