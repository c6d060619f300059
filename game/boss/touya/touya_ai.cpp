#include "game/boss/touya/touya_ai.h"

void tslTouyaAI::Run()
{
}
