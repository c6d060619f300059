/*
 * Covers or uncovers the render target in black, cell by cell, in a wave from the top-left corner.
 * Init sizes the grid, start gives each cell its delay, and draw turns the frames elapsed into a
 * coverage per cell. These work on g_qtransition_active and do nothing while it is null. Draw only
 * reads m_frames_left, so whoever runs the transition has to count it down.
 */
#include "engine/gfx/transition.h"

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

QTransition g_qtransition;
QTransition* g_qtransition_active = nullptr;

namespace {

constexpr int32_t kCellSize = 40;

// Black, drawn opaque over whatever is below (blend mode 0), no texture.
void select_black(uint32_t a_color)
{
    g_specular = 0;
    g_color = a_color;
    if (!g_qvideo)
        return;
    g_qvideo->setblend(0);
    g_qvideo->m_device->set_texture(0, nullptr);
    g_qvideo->m_device->set_fvf(QVERTEX_FVF);
}

} // namespace

void qtransition_clear(QTransition* a_state)
{
    *a_state = QTransition{};
}

void qtransition_init()
{
    QTransition* t = g_qtransition_active;
    if (!t)
        return;
    // The cells' colour is set here once; drawing a cell rewrites only the positions.
    qvideo_init_vertices(t->m_quad, 4, 0xFF000000, 0);
    const int32_t w = qvideo_get_target_width();
    const int32_t h = qvideo_get_target_height();
    t->m_rect = QRect{0, 0, w, h};
    // Rounded up so that a partial cell still covers the edge: a width of 810 gives 21 columns.
    t->m_cols = (w - 0 + kCellSize - 1) / kCellSize;
    t->m_rows = (h - 0 + kCellSize - 1) / kCellSize;
    t->m_cellsize = kCellSize;
    t->m_total = 0;
    t->m_frames_left = 0;
    // Only added entries become 0 and old delays survive, but start rewrites them all.
    t->m_delays.resize(static_cast<size_t>(t->m_cols) * static_cast<size_t>(t->m_rows), 0);
}

void qtransition_start(int32_t a_frames)
{
    QTransition* t = g_qtransition_active;
    if (!t)
        return;
    t->m_total = a_frames;
    t->m_frames_left = a_frames;
    // In 64 bits: (n - 10) x (c + r) overflows 32 bits for long runs. The result always lies
    // between n and 10, so it fits the 32-bit delay again.
    const int64_t span = int64_t{t->m_cols} + t->m_rows;
    // Delays grow along the diagonals. For 60 frames on 20 x 15 cells, the first gets 10 and the
    // last 50 x 33 / 35 + 10 = 57, so it finishes before the run ends.
    for (int32_t r = 0; r < t->m_rows; ++r)
        for (int32_t c = 0; c < t->m_cols; ++c)
            t->m_delays[static_cast<size_t>(r * t->m_cols + c)]
                = static_cast<int32_t>((int64_t{a_frames} - 10) * (c + r) / span + 10);
}

float qtransition_progress(const QTransition& a_state, int32_t a_col, int32_t a_row)
{
    const int32_t delay = a_state.m_delays[static_cast<size_t>(a_row * a_state.m_cols + a_col)];
    // A cell without a positive delay (a run of far fewer than 10 frames) is finished at once.
    if (delay <= 0)
        return 1.0f;
    const float p = static_cast<float>(a_state.m_total - a_state.m_frames_left) / static_cast<float>(delay);
    return p > 1.0f ? 1.0f : p;
}

void qtransition_draw()
{
    QTransition* t = g_qtransition_active;
    if (!t)
        return;
    // Once the run is over, a full cover is drawn as one rectangle, and any other end value draws
    // nothing.
    if (t->m_frames_left > 0) {
        select_black(0xFF000000);
        for (int32_t r = 0; r < t->m_rows; ++r)
            for (int32_t c = 0; c < t->m_cols; ++c)
                qtransition_draw_cell(c, r, t->m_from + (t->m_to - t->m_from) * qtransition_progress(*t, c, r));
    } else if (t->m_to == 1.0f) {
        qtransition_fill();
    }
}

void qtransition_draw_cell(int32_t a_col, int32_t a_row, float a_coverage)
{
    QTransition* t = g_qtransition_active;
    if (!t || !g_qvideo)
        return;
    const float cs = static_cast<float>(t->m_cellsize);
    // Two corners stay fixed while the other two move out from the centre, so the black widens
    // from the cell's diagonal. Coverage 0 has no area and 1 fills the cell; at 0.5, k is 0.25 and
    // a 40-pixel cell's moving corners sit at 10 and 30.
    const float k = 0.5f - 0.5f * a_coverage;
    const auto c = static_cast<float>(a_col);
    const auto r = static_cast<float>(a_row);
    QVertex* q = t->m_quad;
    q[0].x = (c + k) * cs;
    q[0].y = (r + k) * cs;
    q[1].x = (c + 1.0f) * cs;
    q[1].y = r * cs;
    q[2].x = c * cs;
    q[2].y = (r + 1.0f) * cs;
    q[3].x = (c + 1.0f - k) * cs;
    q[3].y = (r + 1.0f - k) * cs;
    for (int i = 0; i < 4; ++i)
        q[i].z = 0.0f;
    qvideo_set_world();
    g_qvideo->m_device->draw_primitive_up(plat::prim::triangle_strip, 2, q, sizeof(QVertex));
}

void qtransition_fill()
{
    QTransition* t = g_qtransition_active;
    if (!t)
        return;
    // An m_to of 1 gives alpha 255, hence 0xFF000000.
    const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(t->m_to * 255.0f));
    select_black(alpha << 24);
    qvideo_fill_rect(t->m_rect);
}
