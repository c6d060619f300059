#include "game/stage/stage_start_objects.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/hud/cutin_decor.h"

namespace {

constexpr int32_t kFlashEdge = 9; // "effect17.edg"

uint32_t opaque_grey(int32_t a_value)
{
    const auto v = static_cast<uint32_t>(a_value & 0xFF);
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

uint32_t white_at(int32_t a_alpha)
{
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0x00FFFFFFu;
}

// A record's alpha at a frame: it fades in over the four frames before its start frame.
int32_t fade_in_alpha(int32_t a_frame, int32_t a_start)
{
    if (a_frame < a_start - 4)
        return 0;
    if (a_frame < a_start)
        return (a_frame - a_start + 4) * 255 / 4;
    return 255;
}

} // namespace

// ---- black bars ------------------------------------------------------------------------------

tslCStageStartBlack::tslCStageStartBlack() = default;

void tslCStageStartBlack::MoveTo(int32_t a_top, int32_t a_bottom, int32_t a_frames)
{
    m_top.start_decel(a_top, a_frames);
    m_bottom.start_decel(a_bottom, a_frames);
}

void tslCStageStartBlack::SetLetterbox(int32_t a_frames)
{
    MoveTo(182, 294, a_frames);
}

void tslCStageStartBlack::SetOpen(int32_t a_frames)
{
    MoveTo(0, 480, a_frames);
}

void tslCStageStartBlack::Step()
{
    m_top.step();
    m_bottom.step();
    m_leftGrey.step();
    m_leftColor = opaque_grey(m_leftGrey.m_current);
    m_rightGrey.step();
    m_rightColor = opaque_grey(m_rightGrey.m_current);
}

void tslCStageStartBlack::Draw()
{
    if (!g_qvideo)
        return;
    g_qvideo->settexture(nullptr);
    g_qvideo->setblend(1);
    const auto bar = [this](float a_top, float a_bottom) {
        QVertex quad[4];
        qvideo_init_vertices(quad, 4, m_leftColor, 0);
        quad[0].x = 0.0f;
        quad[0].y = a_top;
        quad[1].x = 640.0f;
        quad[1].y = a_top;
        quad[1].diffuse = m_rightColor;
        quad[2].x = 0.0f;
        quad[2].y = a_bottom;
        quad[3].x = 640.0f;
        quad[3].y = a_bottom;
        quad[3].diffuse = m_rightColor;
        qvideo_draw_untextured(plat::prim::triangle_strip, 2, quad);
    };
    bar(0.0f, static_cast<float>(m_top.m_current));
    bar(static_cast<float>(m_bottom.m_current), 480.0f);
}

// ---- tiled wipe ------------------------------------------------------------------------------

void tslCStageStartTileAnimation::Start(int32_t a_frames)
{
    m_visible = true;
    m_duration = a_frames;
    m_frame = 0;
    int32_t planned[kRows][kColumns];
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 0; r < kRows; ++r) {
            planned[r][c] = (kRows * c + r) * a_frames / 280;
            m_tiles[r][c].start = planned[r][c];
        }
    for (int32_t c = 0; c <= 35; ++c)
        for (int32_t r = 0; r < kRows; ++r) {
            const int32_t j = qrand_int(&g_qrand, 4);
            if (std::abs(planned[r][c] - m_tiles[r][c + j].start) < 2)
                std::swap(m_tiles[r][c], m_tiles[r][c + j]);
        }
    const int32_t m = 3 * a_frames / 4;
    for (int32_t r = 0; r <= kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            m_lines[r][c].horizontal.start = (16 * c + 2 * r) * m / 640;
            m_lines[r][c].vertical.start = (16 * c + 2 * r + 1) * m / 640;
        }
    const auto pick = [this](int32_t a_r, int32_t a_c, int32_t a_kind) -> Cell& {
        return a_kind == 0 ? m_lines[a_r][a_c].horizontal : m_lines[a_r][a_c].vertical;
    };
    for (int32_t x = 0; x <= 36; x += 4)
        for (int32_t r = 0; r <= kRows; ++r) {
            const int32_t other = x + 1 + qrand_int(&g_qrand, 3);
            const int32_t kind_a = qrand_int(&g_qrand, 2);
            const int32_t kind_b = qrand_int(&g_qrand, 2);
            std::swap(pick(r, x, kind_a), pick(r, other, kind_b));
        }
}

void tslCStageStartTileAnimation::Step()
{
    if (m_frame >= m_duration)
        return;
    for (auto& row : m_tiles)
        for (Cell& tile : row)
            tile.alpha = fade_in_alpha(m_frame, tile.start);
    for (auto& row : m_lines)
        for (LineCell& cell : row) {
            cell.horizontal.alpha = fade_in_alpha(m_frame, cell.horizontal.start);
            cell.vertical.alpha = fade_in_alpha(m_frame, cell.vertical.start);
        }
    ++m_frame;
}

void tslCStageStartTileAnimation::Draw()
{
    if (!m_visible || !g_qvideo)
        return;
    g_world_stack->push();
    g_qvideo->setblend(1);
    qvideo_translate(0.0f, 183.0f, 0.0f);
    g_qvideo->settexture(nullptr);
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            g_color = white_at(m_tiles[r][c].alpha);
            qvideo_fill_rect(QRect{16 * c, 16 * r, 16 * c + 16, 16 * r + 16});
        }
    for (int32_t r = 0; r <= kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            const auto x = static_cast<float>(16 * c);
            const auto y = static_cast<float>(16 * r);
            g_color = white_at(m_lines[r][c].horizontal.alpha);
            qvideo_moveto(x, y);
            qvideo_lineto(x + 16.0f, y);
            if (r < kRows) {
                g_color = white_at(m_lines[r][c].vertical.alpha);
                qvideo_moveto(x, y);
                qvideo_lineto(x, y + 16.0f);
            }
        }
    qvideo_pop_world();
}

// ---- flash band ------------------------------------------------------------------------------

void tslCStageStartFlash::FadeIn(int32_t a_frames)
{
    m_strength.m_current = 0;
    m_strength.start(255, a_frames);
}

void tslCStageStartFlash::FadeOut(int32_t a_frames)
{
    m_strength.m_current = 255;
    m_strength.start(0, a_frames);
}

void tslCStageStartFlash::Step()
{
    m_strength.step();
}

void tslCStageStartFlash::Draw()
{
    if (m_strength.m_current == 0 || !g_qvideo)
        return;
    g_qvideo->setblend(3);
    g_color = white_at(m_strength.m_current);
    g_world_stack->push();
    qvideo_rotate_axis(0.0f, 0.0f, 1.0f, -1.570795f);
    qvideo_translate(-239.0f, 0.0f, 0.0f);
    qvideo_scale(0.48f, 1.0f, 1.0f);
    if (QImg* band = tslCutin_SharedImage(kFlashEdge, 0)) {
        const int32_t w = band->getwidth();
        const int32_t h = band->getheight();
        qvideo_drawimage_ex(g_qvideo, band, 1, 0, 200, 640, 0, 0, w, h);
        qvideo_scale(-1.0f, 1.0f, 1.0f);
        qvideo_drawimage_ex(g_qvideo, band, 0, 0, 200, 640, 0, 0, w, h);
    }
    qvideo_pop_world();
}
