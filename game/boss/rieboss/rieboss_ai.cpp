#include "game/boss/rieboss/rieboss_ai.h"

#include "game/boss/rieboss/rieboss.h"

void tslRieBoss_StepAI(tslCRieBoss* a_boss)
{
    int32_t before = a_boss->m_ai.m_state;
    a_boss->RunAI();
    for (int32_t rerun = 0; rerun < 5 && a_boss->m_ai.m_state != before; ++rerun) {
        before = a_boss->m_ai.m_state;
        a_boss->RunAI();
    }
}

void tslCRieBoss::RunAI()
{
}
