#include "game/hud/cutin_program_code.h"

tslCCutinProgramCode::tslCCutinProgramCode(int32_t a_kind, float a_param)
    : m_kind(a_kind),
      m_param(a_param)
{
    m_alpha.start(0, 0);
}

tslCCutinProgramCode::~tslCCutinProgramCode() = default;

void tslCCutinProgramCode::Step()
{
    m_alpha.step();
}

void tslCCutinProgramCode::Draw()
{
}
