// What the stage keeps of the enemies: how many were created and defeated in the stage, and the
// two caches the enemies load through, the shared "enemy.lua" state and the animations by file
// name. The stage empties both caches when it starts and when it ends.
#pragma once

#include <cstdint>

class QAni;
class QLua;

struct tslEnemyCountsRecord {
    int32_t created = 0;  // every enemy of the Lua-configured family and covered core made
    int32_t defeated = 0; // every enemy of any kind defeated, each once
};
// Zeroed by every stage start; read by the stage-clear statistics.
extern tslEnemyCountsRecord tslEnemyCounts;

// A Lua file run into a state of its own, named after the file; a file that fails to run gives a
// state-less one in which every key is missing. A missing file ends the program.
QLua* tslEnemy_RunScript(const char* a_file);

// The shared "enemy.lua" state, run on the first request and kept until the cache is emptied (a
// missing file ends the program). The caller does not own it.
QLua* tslEnemyScriptCache_Get();
// Closes every cached state.
void tslEnemyScriptCache_Clear();

// The animation of the file, with one reference added for the caller: loaded on the first
// request and shared afterwards; a file that fails to load is kept and handed out as null.
QAni* tslEdgeCache_Get(const char* a_name);
// Releases the cache's reference of every animation, then empties the script cache too.
void tslEdgeCache_Clear();
