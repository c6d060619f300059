// The stage-start screen's cut-in, black bars, tiled wipe, flash and blurred background.
#include "game/stage/stage_start_objects.h"

#include <utility>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/blur.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge_layout.h"
#include "game/player/motion_table.h"
#include "game/player/player.h"
#include "game/stage/stage_draw.h"

namespace {

constexpr float kQuarterTurn = 1.570795f;
constexpr int32_t kScreenW = 640;
constexpr int32_t kScreenH = 480;

// The engine's blend modes used here.
constexpr int32_t kBlendCopy = 0;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 3;

uint32_t opaque_grey(int32_t a_level)
{
    const auto v = static_cast<uint32_t>(a_level & 0xFF);
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

// The tween standing at a value, idle.
void set_at(QTweenI* a_tween, int32_t a_value)
{
    a_tween->start(a_value, 0);
}

// A linear run between two fixed ends, whatever the value was; at once below 1 frame.
void run_between(QTweenI* a_tween, int32_t a_from, int32_t a_to, int32_t a_frames)
{
    a_tween->m_current = a_from;
    a_tween->start(a_to, a_frames);
}

// The alpha of a record whose fade-in ends at its start frame, four frames long.
int32_t fade_in_alpha(int32_t a_frame, int32_t a_start)
{
    if (a_frame < a_start - 4)
        return 0;
    if (a_frame < a_start)
        return (a_frame - a_start + 4) * 255 / 4;
    return 255;
}

} // namespace

// ---- cut-in ----------------------------------------------------------------------------------

CStageStartCutin::CStageStartCutin(tslCPlayer* a_player)
{
    QAni* ani = a_player ? a_player->GetMotionAni(MOTION_CUTIN_STAGESTART) : nullptr;
    m_play = QAniPlay::create(ani);
}

CStageStartCutin::~CStageStartCutin()
{
    if (m_play)
        m_play->release();
}

void CStageStartCutin::Step()
{
    if (!m_running)
        return;
    if (!m_play || !m_play->m_ani || m_play->step())
        m_running = false;
}

void CStageStartCutin::Draw()
{
    if (!m_running || !m_play || !g_world_stack)
        return;
    QAni* ani = m_play->m_ani;
    if (!ani || m_play->m_page < 0 || m_play->m_page >= ani->page_count())
        return;
    QAniPage* page = ani->m_pages[static_cast<size_t>(m_play->m_page)];
    if (!page)
        return;
    g_world_stack->push();
    qvideo_translate(320.0f, 240.0f, 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    page->draw(ani->m_ox, ani->m_oy, false, 0);
    qvideo_pop_world();
}

// ---- black bars ------------------------------------------------------------------------------

tslCStageStartBlack::tslCStageStartBlack()
{
    set_at(&m_top, kScreenH / 2);
    set_at(&m_bottom, kScreenH / 2);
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

void tslCStageStartBlack::SetLetterbox(int32_t a_frames)
{
    m_top.start_decel(182, a_frames);
    m_bottom.start_decel(294, a_frames);
}

void tslCStageStartBlack::SetOpen(int32_t a_frames)
{
    m_top.start_decel(0, a_frames);
    m_bottom.start_decel(kScreenH, a_frames);
}

void tslCStageStartBlack::Draw()
{
    if (!g_qvideo)
        return;
    tslEffect_SetBlend(kBlendAlpha);
    g_qvideo->settexture(nullptr);
    const float w = static_cast<float>(kScreenW);
    const float top = static_cast<float>(m_top.m_current);
    const float bottom = static_cast<float>(m_bottom.m_current);
    const float bars[2][2] = {{0.0f, top}, {bottom, static_cast<float>(kScreenH)}};
    for (const auto& bar : bars) {
        QVertex v[4];
        qvideo_init_vertices(v, 4, m_leftColor, 0);
        v[1].diffuse = v[3].diffuse = m_rightColor;
        v[0].y = v[1].y = bar[0];
        v[2].y = v[3].y = bar[1];
        v[1].x = v[3].x = w;
        qvideo_draw_untextured(plat::prim::triangle_strip, 2, v);
    }
}

// ---- tiled wipe ------------------------------------------------------------------------------

void tslCStageStartTileAnimation::Start(int32_t a_frames)
{
    m_visible = true;
    m_duration = a_frames;
    m_frame = 0;
    // Column by column from the left, top to bottom inside a column. The length comes from a
    // script and can be as long as an int holds: its shares are worked without overflow.
    const int32_t tiles = kRows * kColumns;
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 0; r < kRows; ++r)
            m_tiles[r][c].start = qmath_muldiv_i(a_frames, kRows * c + r, tiles);
    // Neighbours that start at nearly the same time change places now and then.
    for (int32_t c = 0; c < kColumns - 4; ++c) {
        for (int32_t r = 0; r < kRows; ++r) {
            const int32_t j = qrand_int(&g_qrand, 4);
            const int32_t planned = qmath_muldiv_i(a_frames, kRows * c + r, tiles);
            const int32_t diff = planned - m_tiles[r][c + j].start;
            if (diff > -2 && diff < 2)
                std::swap(m_tiles[r][c], m_tiles[r][c + j]);
        }
    }
    // The grid lines run over the first three quarters of the time.
    const int32_t lines = qmath_muldiv_i(a_frames, 3, 4);
    const int32_t width = kColumns * kCell;
    for (int32_t r = 0; r < kLineRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c) {
            m_lines[r][c].horizontal.start = qmath_muldiv_i(lines, kCell * c + 2 * r, width);
            m_lines[r][c].vertical.start = qmath_muldiv_i(lines, kCell * c + 2 * r + 1, width);
        }
    }
    auto pick = [this](int32_t a_r, int32_t a_c, int32_t a_kind) -> Record& {
        return a_kind == 0 ? m_lines[a_r][a_c].horizontal : m_lines[a_r][a_c].vertical;
    };
    for (int32_t x = 0; x < kColumns; x += 4) {
        for (int32_t r = 0; r < kLineRows; ++r) {
            const int32_t other = x + 1 + qrand_int(&g_qrand, 3);
            const int32_t kind_a = qrand_int(&g_qrand, 2);
            const int32_t kind_b = qrand_int(&g_qrand, 2);
            std::swap(pick(r, x, kind_a), pick(r, other, kind_b));
        }
    }
}

void tslCStageStartTileAnimation::Step()
{
    if (m_frame >= m_duration)
        return;
    for (auto& row : m_tiles)
        for (Record& tile : row)
            tile.alpha = fade_in_alpha(m_frame, tile.start);
    for (auto& row : m_lines) {
        for (LineCell& cell : row) {
            cell.horizontal.alpha = fade_in_alpha(m_frame, cell.horizontal.start);
            cell.vertical.alpha = fade_in_alpha(m_frame, cell.vertical.start);
        }
    }
    ++m_frame;
}

// Tiles and lines that are still transparent change nothing on screen and are passed over. The
// lines go to the device as one line list, each with its own white: the same pixels as one call
// per line, in the same order.
void tslCStageStartTileAnimation::Draw()
{
    if (!m_visible || !g_world_stack)
        return;
    g_world_stack->push();
    tslEffect_SetBlend(kBlendAlpha);
    if (g_qvideo)
        g_qvideo->settexture(nullptr);
    qvideo_translate(0.0f, static_cast<float>(kTop), 0.0f);
    for (int32_t r = 0; r < kRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c) {
            if (m_tiles[r][c].alpha == 0)
                continue;
            tslEffect_SetWhite(m_tiles[r][c].alpha);
            qvideo_fill_rect(QRect{kCell * c, kCell * r, kCell * c + kCell, kCell * r + kCell});
        }
    }
    QVertex vertices[kLineRows * kColumns * 2 * 2];
    uint32_t count = 0;
    auto put = [&](float a_x, float a_y, int32_t a_alpha) {
        QVertex& v = vertices[count++];
        qvideo_init_vertices(&v, 1, (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0x00FFFFFFu, 0);
        v.x = a_x;
        v.y = a_y;
    };
    for (int32_t r = 0; r < kLineRows; ++r) {
        const auto y = static_cast<float>(kCell * r);
        for (int32_t c = 0; c < kColumns; ++c) {
            const auto x = static_cast<float>(kCell * c);
            const LineCell& cell = m_lines[r][c];
            if (cell.horizontal.alpha != 0) {
                put(x, y, cell.horizontal.alpha);
                put(x + kCell, y, cell.horizontal.alpha);
            }
            if (r < kRows && cell.vertical.alpha != 0) {
                put(x, y, cell.vertical.alpha);
                put(x, y + kCell, cell.vertical.alpha);
            }
        }
    }
    if (count)
        qvideo_draw_untextured(plat::prim::line_list, count / 2, vertices);
    qvideo_pop_world();
}

// ---- flash -----------------------------------------------------------------------------------

void tslCStageStartFlash::Step()
{
    m_strength.step();
}

void tslCStageStartFlash::FadeIn(int32_t a_frames)
{
    run_between(&m_strength, 0, 255, a_frames);
}

void tslCStageStartFlash::FadeOut(int32_t a_frames)
{
    run_between(&m_strength, 255, 0, a_frames);
}

// The band lies across the screen: the image turned a quarter, squeezed to 96 pixels and drawn
// twice, mirrored, to meet at y 239.
void tslCStageStartFlash::Draw()
{
    if (m_strength.m_current == 0 || !g_world_stack)
        return;
    QImg* img = tslEdgeRes_Image(tslStageStart_FlashEdge, 0, 0);
    tslEffect_SetBlend(kBlendAdd);
    tslEffect_SetWhite(m_strength.m_current);
    g_world_stack->push();
    qvideo_rotate_axis(0.0f, 0.0f, 1.0f, -kQuarterTurn);
    qvideo_translate(-239.0f, 0.0f, 0.0f);
    qvideo_scale(0.48f, 1.0f, 1.0f);
    if (img) {
        const int32_t w = img->getwidth();
        const int32_t h = img->getheight();
        qvideo_drawimage_ex(g_qvideo, img, 1, 0, 200, kScreenW, 0, 0, w, h);
        qvideo_scale(-1.0f, 1.0f, 1.0f);
        qvideo_drawimage_ex(g_qvideo, img, 0, 0, 200, kScreenW, 0, 0, w, h);
    }
    qvideo_pop_world();
}

// ---- blurred background ----------------------------------------------------------------------

CStageStartBlurBG::~CStageStartBlurBG()
{
    ReleaseTextures();
}

void CStageStartBlurBG::Step()
{
    m_alpha.step();
}

void CStageStartBlurBG::ReleaseTextures()
{
    qref_release(m_capture);
    qref_release(m_blurred);
    m_capture = nullptr;
    m_blurred = nullptr;
    m_needsCapture = true;
}

void CStageStartBlurBG::FadeIn(int32_t a_frames)
{
    ReleaseTextures();
    run_between(&m_alpha, 0, 255, a_frames);
}

void CStageStartBlurBG::FadeOut(int32_t a_frames)
{
    run_between(&m_alpha, 255, 0, a_frames);
}

bool CStageStartBlurBG::Capture()
{
    m_capture = QTex::create_screen_target();
    m_blurred = QTex::create_screen_target();
    plat::Surface* surface = nullptr;
    const plat::GpuResult hr = m_capture && m_capture->m_d3dtex ? m_capture->m_d3dtex->get_surface_level(0, &surface)
                                                                : plat::gpu_err_invalid_call;
    if (!m_blurred || plat::gpu_failed(hr) || !surface) {
        // Reported once; the picture is tried again at the next draw.
        if (!m_reported)
            qerr_printf_win32(static_cast<int32_t>(hr), "サーフェスを取得できません");
        m_reported = true;
        if (surface)
            surface->release();
        ReleaseTextures();
        return false;
    }
    qvideo_push_rendertarget_surface(surface);
    surface->release();
    tslStage_DrawScene();
    // The scene leaves translucent pixels where nothing covered the target: the copy is made
    // opaque by writing white into the alpha channel alone.
    tslEffect_SetBlend(kBlendCopy);
    g_qvideo->settexture(nullptr);
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    plat::Device* dev = g_qvideo->m_device;
    if (plat::gpu_failed(dev->set_render_state(plat::rs::color_write_enable, plat::color_write::alpha)))
        qerr_printf("%s", "");
    qvideo_fill_rect(QRect{0, 0, kScreenW, kScreenH});
    if (plat::gpu_failed(dev->set_render_state(plat::rs::color_write_enable, plat::color_write::all)))
        qerr_printf("%s", "");
    qvideo_pop_rendertarget();
    qimg_draw_blurred(m_blurred, m_capture, 5);
    m_needsCapture = false;
    return true;
}

void CStageStartBlurBG::Draw()
{
    if (!g_qvideo)
        return;
    if (m_needsCapture && !Capture())
        return;
    if (!m_blurred)
        return;
    tslEffect_SetBlend(kBlendAlpha);
    tslEffect_SetWhite(m_alpha.m_current);
    qvideo_drawimage(m_blurred, 0, 0);
}
