// The repulsion field: its descent, fade and ring.
#include "game/boss/izuminus/repulsion_field.h"

CRepulsionField::CRepulsionField(float a_x, float a_y)
{
    m_pos = {a_x, a_y};
}

CRepulsionField::~CRepulsionField() = default;

void CRepulsionField::Step()
{
}

void CRepulsionField::Draw()
{
}
