#include "game/boss/kousei/kousei_ai.h"

void tslKouseiAI::Run()
{
}
