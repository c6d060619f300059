#include "game/stage/fade_screen.h"

int32_t g_scriptBlackAlpha = 0;

tslCFadeScreen::tslCFadeScreen()
{
    m_type = 36;
    m_flags = TSL_CHARA_SCREEN_SPACE | TSL_CHARA_MAP_BOUND;
}

void tslCFadeScreen::Step()
{
    m_alpha.step();
}

void tslCFadeScreen::Draw()
{
}

int32_t tslCFadeScreen::GetAlpha()
{
    return m_alpha.m_current;
}

void tslCFadeScreen::Reset()
{
    m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
}
