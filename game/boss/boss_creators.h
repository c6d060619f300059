// The creators of the bosses and boss-made characters that map objects make. Each returns the new
// character, not yet queued, or null; none creates anything until the bosses exist. Those without
// a position are placed by the caller.
#pragma once

#include <cstdint>

class tslCChara;

tslCChara* tslRieBoss_Create();
tslCChara* tslSetsu_Create();
// Faces left.
tslCChara* tslMatsurika_Create();
tslCChara* tslTouya_Create();
// Collision group 2.
tslCChara* tslKousei_CreateBoss();
// Collision group 0.
tslCChara* tslKousei_CreateNPC();
tslCChara* CIzuminus_Create(float a_x, float a_y);
tslCChara* CFolmyne_Create(int32_t a_x, int32_t a_y);
tslCChara* CFolpam_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_packed);
tslCChara* CIzuminusKonopiRingCharaFreq_Create(float a_x, float a_y, int32_t a_attackInterval);
tslCChara* CStellarClocks_Create(float a_x, float a_y, bool a_flag);
