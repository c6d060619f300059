#include "game/hud/cutin_bg.h"

#include "engine/anim/ani.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/hud/cutin_decor.h"
#include "platform/gpu/gpu_types.h"

QAni* g_cutinBgAni = nullptr;

namespace {

// The alpha of a fade from a_from to a_to with a_left of a_total frames to go. A phase of no
// frames (its key missing from "cutin.lua") is over at once.
// A phase can last as long as an int holds.
int32_t fade_alpha(int32_t a_left, int32_t a_total, bool a_in)
{
    if (a_total == 0)
        return a_in ? 255 : 0;
    const int32_t part = qmath_muldiv_i(a_left, 255, a_total);
    return a_in ? 255 - part : part;
}

} // namespace

tslCCutinBG::tslCCutinBG()
{
    tslCutin_InitChara(this);
}

void tslCCutinBG::Step()
{
    const tslParamsCutin& p = tslParams_Cutin;
    // The speed is taken by whole screen widths first, so that any speed keeps the offset in
    // 0..639, where the two quads cover the screen, and the sum cannot overflow.
    m_scroll = (m_scroll + p.CUTIN_BG_SCROLL_SPEED % 640 + 640) % 640;
    if (m_framesLeft > 0)
        --m_framesLeft;
    switch (m_state) {
    case 0:
        m_phaseFrames = m_framesLeft = p.CUTIN_BG_FADEIN_TIME;
        m_state = 1;
        break;
    case 1:
        m_alpha = fade_alpha(m_framesLeft, m_phaseFrames, true);
        if (m_framesLeft < 1) {
            m_alpha = 255;
            m_phaseFrames = m_framesLeft = p.CUTIN_BG_WAIT_TIME;
            m_state = 2;
        }
        break;
    case 2:
        if (m_framesLeft < 1) {
            m_phaseFrames = m_framesLeft = p.CUTIN_BG_FADEOUT_TIME;
            m_state = 3;
        }
        break;
    case 3:
        m_alpha = fade_alpha(m_framesLeft, m_phaseFrames, false);
        if (m_framesLeft < 1)
            Kill();
        break;
    default: break;
    }
}

void tslCCutinBG::Draw()
{
    if (!g_qvideo || !g_cutinBgAni || g_cutinBgAni->m_pages.empty())
        return;
    const QAniPage* page = g_cutinBgAni->m_pages[0];
    if (!page || page->m_layers.empty() || !page->m_layers[0] || !page->m_layers[0]->m_tex)
        return;
    QImg* picture = page->m_layers[0]->m_tex;
    g_qvideo->setblend(1);
    tslCutin_SetColour(m_alpha);
    if (!g_qvideo->settexture(picture))
        return;
    // Both quads show the same 256 x 256 texel square; side by side they always fill the width.
    const auto w = static_cast<float>(picture->getwidth());
    const auto h = static_cast<float>(picture->getheight());
    for (const int32_t left : {m_scroll - 640, m_scroll}) {
        QVertex q[4];
        qvideo_make_quad(q, static_cast<float>(left), 0.0f, static_cast<float>(left + 640), 480.0f, 0.0f, 0.0f, 256.0f,
                         256.0f, w, h);
        qvideo_draw_up(plat::prim::triangle_strip, 2, q);
    }
}

int32_t tslCCutinBG::GetAlpha()
{
    return m_alpha;
}
