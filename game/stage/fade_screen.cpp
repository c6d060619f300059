/*
 * Start aims a tween at a target alpha, Step advances it and Draw paints its current value through
 * the shared fill. The two black alphas are plain globals, combined by taking the larger.
 */
#include "game/stage/fade_screen.h"

#include <algorithm>

#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"

int32_t g_scriptBlackAlpha = 0;
int32_t g_secondBlackAlpha = 0;

int32_t tslStage_BlackAlpha()
{
    return std::max(g_scriptBlackAlpha, g_secondBlackAlpha);
}

void tslStage_FillScreen(uint32_t a_rgb, int32_t a_alpha)
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(1);
    // Only the low byte of the alpha survives, so 256 would wrap to 0; the colour's own top byte
    // is dropped.
    g_color = (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | (a_rgb & 0xFFFFFF);
    qvideo_fill_rect(QRect{0, 0, 640, 480});
}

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
    const int32_t alpha = GetAlpha();
    if (alpha > 4)
        tslStage_FillScreen(m_color, alpha);
}

int32_t tslCFadeScreen::GetAlpha()
{
    return m_alpha.m_current;
}

void tslCFadeScreen::Reset()
{
    m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
}

void tslCFadeScreen::Start(uint32_t a_color, int32_t a_alpha, int32_t a_frames)
{
    m_color = a_color;
    m_alpha.start(a_alpha, a_frames);
}
