/*
 * Holds the one conversation host pointer, null until it is set.
 */
#include "game/hud/message_host.h"

tslMessageHost* g_messageHost = nullptr;
