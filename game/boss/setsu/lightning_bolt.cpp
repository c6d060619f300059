#include "game/boss/setsu/lightning_bolt.h"

CLightning::CLightning(float a_x, float a_y)
{
    m_pos = {a_x, a_y};
}

void CLightning::Step()
{
}

void CLightning::Draw()
{
}

int32_t CLightning::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}
