#include "game/boss/setsu/setsu_ai.h"

void tslSetsuAI_Init(tslSetsuAI* a_ai)
{
    *a_ai = tslSetsuAI{};
    a_ai->m_blackAlpha.m_frames_left = -1;
    a_ai->m_carouselSpeed.m_frames_left = -1;
}

void tslSetsuAI_FreeVectors(tslSetsuAI* a_ai)
{
    std::vector<int32_t>().swap(a_ai->m_rings);
    std::vector<int32_t>().swap(a_ai->m_sequence);
}

void tslSetsuAI_RaiseWalls(tslSetsuAI*)
{
}
void tslSetsuAI_LowerWalls(tslSetsuAI*)
{
}
void tslSetsuAI_SpawnKonopiRing(tslSetsuAI*, int32_t)
{
}
void tslSetsuAI_StepCarousel(tslSetsuAI*)
{
}
void tslSetsu_SpawnFallingBlocks(tslSetsuAI*)
{
}
bool tslSetsu_PlayBlocksSound(tslSetsuAI*)
{
    return false;
}

void tslSetsuAI::Run()
{
}
