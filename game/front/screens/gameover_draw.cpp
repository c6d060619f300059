// Drawing of the game-over screen: the noise, the belts, the conversation that tells the cause,
// the heading composed in its own render target, the menu rows, the cursor and the logo; and the
// black screen of the game-over scene.
#include <algorithm>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/front/logo.h"
#include "game/front/menu/menu_cursor.h"
#include "game/front/screens/gameover.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/message/message.h"
#include "game/hud/noise.h"
#include "platform/gpu/device.h"

namespace {

constexpr int32_t kGameoverEdge = 30; // "gameover.edg"
constexpr int32_t kBlendNormal = 0;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 3;
constexpr int32_t kBlendReverseSubtract = 4;
constexpr int32_t kLogoX = 413;
constexpr int32_t kLogoY = 379;

uint32_t white_at(int32_t a_alpha)
{
    return (static_cast<uint32_t>(std::clamp(a_alpha, 0, 255)) << 24) | 0x00FFFFFFu;
}

void draw_page(int32_t a_page, int32_t a_x, int32_t a_y)
{
    if (QImg* image = tslEdgeRes_Image(kGameoverEdge, a_page, 0))
        qvideo_drawimage(image, a_x, a_y);
}

} // namespace

void tslCGameover::Draw()
{
    if (!g_qvideo)
        return;
    qvideo_push_transform();
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    if (m_noise)
        m_noise->Draw();

    g_qvideo->setblend(kBlendNormal);
    g_color = 0xFF000000u;
    g_specular = 0;
    qvideo_fill_rect(QRect{0, 0, 640, m_tweens[kBeltTop].m_current});
    qvideo_fill_rect(QRect{0, m_tweens[kBeltBottom].m_current, 640, 480});

    if (m_state == 4)
        if (tslMessageHost* host = tslMessage_StageHost(); host && host->window)
            tslMessage_Draw(host->window, host->bodyFont, host->rubyFont);

    DrawHeading();
    DrawMenu();
    qvideo_pop_transform();
}

// The heading glows: its light page is added into the target (cleared by the push) and its shade page taken away
// from that at half strength, and the result is added over the screen.
void tslCGameover::DrawHeading()
{
    plat::Surface* surface = nullptr;
    if (!m_target || !m_target->m_d3dtex || plat::gpu_failed(m_target->m_d3dtex->get_surface_level(0, &surface))
        || !surface) {
        // Left out for the frame, with nothing pushed; said once for the screen's life.
        if (!m_headingReported)
            qerr_printf("サーフェスを取得できません\n");
        m_headingReported = true;
        return;
    }
    qvideo_push_rendertarget_surface(surface);
    qvideo_push_transform();
    qvideo_set_screen(m_target->getwidth(), m_target->getheight());
    const int32_t y = Param("gameover_y") - 32;
    g_specular = 0;
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(kBlendAdd);
    draw_page(1, 64, y);
    g_color = white_at(127);
    g_qvideo->setblend(kBlendReverseSubtract);
    draw_page(0, 64, y);
    qvideo_pop_transform();
    qvideo_pop_rendertarget();
    surface->release();

    g_color = white_at(m_tweens[kHeading].m_current);
    g_qvideo->setblend(kBlendAdd);
    qvideo_drawimage(m_target, 0, 0);
}

void tslCGameover::DrawMenu()
{
    const int32_t x = Param("menu_x");
    const int32_t row_y[2] = {Param("menu0_y"), Param("menu1_y")};
    g_specular = 0;
    g_qvideo->setblend(kBlendAlpha);
    if (m_cause == 3) {
        g_color = white_at(m_tweens[kRow1].m_current);
        draw_page(3, x, row_y[0]);
    } else {
        g_color = white_at(m_tweens[kRow0].m_current);
        draw_page(2, x, row_y[0]);
        g_color = white_at(m_tweens[kRow1].m_current);
        draw_page(3, x, row_y[1]);
    }
    const int32_t row = m_cause == 3 ? 0 : m_cursor;
    g_color = white_at(m_tweens[kCursor].m_current);
    tslMenuCursor_Draw(x + Param("cursor_xoff"), row_y[row] + Param("cursor_yoff"), m_frame);
    g_color = white_at(m_tweens[kLogo].m_current);
    tslLogo_Draw(kLogoX, kLogoY);
}

void tslCGameoverScene::Draw()
{
    if (!g_qvideo)
        return;
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    const plat::GpuResult hr = g_qvideo->m_device->clear(0, nullptr, plat::clear_flag::target, 0xFF000000u, 1.0f, 0);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(hr, "the game-over scene could not clear its render target\n");
    if (m_gameover)
        m_gameover->Draw();
}
