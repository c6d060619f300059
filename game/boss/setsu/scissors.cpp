// The Setsu fight's flying blades.
#include "game/boss/setsu/scissors.h"

CScissors_::CScissors_() = default;

void CScissors_::Step()
{
}

void CScissors_::Draw()
{
}

int32_t CScissors_::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}

CParentScissors::CParentScissors(float a_x, float a_y, int32_t a_mode)
{
    m_pos = {a_x, a_y};
    m_centreX = a_x;
    m_centreY = a_y;
    m_mode = a_mode;
}

void CParentScissors::Step()
{
}

CCopyScissors::CCopyScissors(float a_x, float a_y, int32_t a_delay, float a_sideOffset, int32_t a_mode,
                             int32_t a_facing)
{
    m_pos = {a_x, a_y};
    m_delay = a_delay;
    m_sideOffset = a_sideOffset;
    m_mode = a_mode;
    m_facing = a_facing;
}

void CCopyScissors::Step()
{
}

void CCopyScissors::SetAction(int32_t)
{
}

CParentScissors* CParentScissors_Create(float a_x, float a_y)
{
    return new CParentScissors(a_x, a_y, 0);
}

CParentScissors* CParentScissors_CreateMode1(float a_x, float a_y)
{
    return new CParentScissors(a_x, a_y, 1);
}
