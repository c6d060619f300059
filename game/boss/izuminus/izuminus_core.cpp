#include "game/boss/izuminus/izuminus_core.h"

void tslIzuminusBlockAttack_Init(tslIzuminusBlockAttack* a_core)
{
    a_core->m_swarm = new tslIzuminusBlocks;
}

void tslIzuminusBlockAttack_Release(tslIzuminusBlockAttack* a_core)
{
    delete a_core->m_swarm;
    a_core->m_swarm = nullptr;
}

void tslIzuminusBlockAttack_Step(tslIzuminusBlockAttack*, int32_t)
{
}
void tslIzuminusBlockAttack_Draw(tslIzuminusBlockAttack*, int32_t)
{
}
bool tslIzuminusBlockAttack_IsCoreOpen(const tslIzuminusBlockAttack*)
{
    return false;
}
void tslIzuminusBlockAttack_OpenCore(tslIzuminusBlockAttack*)
{
}
void tslIzuminusBlockAttack_CloseCore(tslIzuminusBlockAttack*)
{
}
void tslIzuminusBlockAttack_StepAutoOpen(tslIzuminusBlockAttack*)
{
}
bool tslIzuminusBlockAttack_InOpenLoop(const tslIzuminusBlockAttack*)
{
    return false;
}
void tslIzuminusBlocks_Step(tslIzuminusBlocks*)
{
}
void tslIzuminusBlocks_Draw(tslIzuminusBlocks*)
{
}
void tslIzuminusBlocks_AddOrbiting(tslIzuminusBlocks*)
{
}
void tslIzuminusBlocks_AddWave(tslIzuminusBlocks*)
{
}
void tslIzuminusFx_Init(tslIzuminusPanel*)
{
}
void tslIzuminusPanel_Release(tslIzuminusPanel*)
{
}
bool tslIzuminusPanel_Step(tslIzuminusPanel*)
{
    return true;
}
void tslIzuminusPanel_Draw(tslIzuminusPanel*)
{
}
