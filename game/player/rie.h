// Rie as the playable character. Until her own class is built her creator makes the basic player,
// which moves by the shared action logic without attacks.
#pragma once

class tslCPlayer;

// A new player of type 2, not yet queued.
tslCPlayer* CRiePlayer_Create();
