#include "game/boss/folmyne/folmyne.h"

void CFolmyne::RunAttack()
{
}

void CFolmyne::RunTokenSpawner()
{
}

bool CFolmyne::RunTurn()
{
    return false;
}
