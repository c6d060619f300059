// The stage's conversation host as the HUD sees it: it exists from the stage's start to its end
// (null otherwise); whether a conversation window is open is the stage's messageOpen hold.
#pragma once

struct tslMessageHost;

extern tslMessageHost* g_messageHost;
