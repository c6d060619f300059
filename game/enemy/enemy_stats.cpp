#include "game/enemy/enemy_stats.h"

tslEnemyCountsRecord tslEnemyCounts;

void tslEnemy_ClearScriptCache()
{
}

void tslEnemy_ClearAnimCache()
{
}
