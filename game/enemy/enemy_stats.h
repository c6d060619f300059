// What the stage keeps of the enemies: how many were created and defeated in the stage, and the
// caches of enemy scripts and animations it empties when it starts and ends. Until the enemies
// are built nothing counts and the caches hold nothing.
#pragma once

#include <cstdint>

struct tslEnemyCountsRecord {
    int32_t created = 0;
    int32_t defeated = 0;
};
// Zeroed by every stage start; read by the stage-clear statistics.
extern tslEnemyCountsRecord tslEnemyCounts;

// Releases the cached enemy scripts.
void tslEnemy_ClearScriptCache();
// Empties the enemy animation cache.
void tslEnemy_ClearAnimCache();
