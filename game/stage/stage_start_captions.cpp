// The sliding captions of the stage-start screen: level, stage name, music title and clock.
#include <cmath>
#include <cstdint>

#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge_layout.h"
#include "game/stage/stage_start_objects.h"

namespace {

constexpr float kQuarterTurn = 1.570795f;

QImg* caption_page(int32_t a_page)
{
    return tslEdgeRes_Image(tslStageStart_CaptionEdge, a_page, 0);
}

void draw_cell(QImg* a_img, int32_t a_dx, int32_t a_dy, int32_t a_w, int32_t a_h, int32_t a_sx, int32_t a_sy)
{
    qvideo_drawimage_ex(g_qvideo, a_img, a_dx, a_dy, a_dx + a_w, a_dy + a_h, a_sx, a_sy, a_sx + a_w, a_sy + a_h);
}

} // namespace

CStageStartCaption::CStageStartCaption(int32_t a_x, int32_t a_y, int32_t a_move, int32_t a_hold, int32_t a_value,
                                       int32_t a_direction)
    : m_move(a_move), m_hold(a_hold), m_direction(a_direction), m_value(a_value)
{
    const int32_t slide = tslParams_Stage.stagetext_movex;
    m_toX = static_cast<float>(a_x);
    m_fromX = static_cast<float>(a_x - a_direction * slide);
    m_x = m_fromX;
    m_y = static_cast<float>(a_y);
    m_counter = a_move;
    m_counterTotal = a_move;
}

// Position along the sine curve from the counter. A run of 0 frames is already at its end: at
// the target position, fully shown after the slide in and gone after the slide out.
void CStageStartCaption::Slide()
{
    const bool in = m_phase == kSlideIn;
    if (m_counterTotal == 0) {
        m_x = m_toX;
        m_alpha = in ? 255 : 0;
        return;
    }
    const float t = kQuarterTurn * static_cast<float>(m_counter) / static_cast<float>(m_counterTotal);
    m_x = m_toX + (m_fromX - m_toX) * std::sin(t);
    const int32_t shown = qmath_muldiv_i(m_counter, 255, m_counterTotal); // any run data gives
    m_alpha = in ? 255 - shown : shown;
}

void CStageStartCaption::Step()
{
    ++m_age;
    switch (m_phase) {
    case kSlideIn:
        Slide();
        if (m_counter > 0) {
            --m_counter;
        } else {
            m_counter = m_counterTotal = m_hold;
            m_phase = kHold;
        }
        break;
    case kHold:
        if (m_counter > 0) {
            --m_counter;
        } else {
            m_fromX = m_x;
            m_toX = m_x + static_cast<float>(m_direction * tslParams_Stage.stagetext_movex);
            m_counter = m_counterTotal = m_move;
            m_phase = kSlideOut;
        }
        break;
    case kSlideOut:
        Slide();
        if (m_counter > 0)
            --m_counter;
        else
            m_phase = kDone;
        break;
    default:
        break;
    }
}

void CStageStartCaption::BeginDraw() const
{
    g_world_stack->push();
    qvideo_translate(m_x, m_y, 0.0f);
    tslEffect_SetWhite(m_alpha);
}

void CStageStartCaption::EndDraw() const
{
    qvideo_pop_world();
}

void CLevelCaption::Draw()
{
    QImg* img = caption_page(0);
    if (!img || !g_world_stack)
        return;
    BeginDraw();
    draw_cell(img, 0, 0, 128, 32, 0, 0);
    // Digits 1 to 8 side by side on row 128, then 9 and 0 on row 160; other levels have none.
    int32_t sx = -1;
    int32_t sy = 128;
    if (m_value >= 1 && m_value <= 8) {
        sx = 32 * (m_value - 1);
    } else if (m_value == 9 || m_value == 0) {
        sx = m_value == 9 ? 0 : 32;
        sy = 160;
    }
    if (sx >= 0)
        draw_cell(img, 136, 0, 32, 32, sx, sy);
    EndDraw();
}

void CStageName::Draw()
{
    QImg* img = caption_page(1);
    if (!img || !g_world_stack)
        return;
    BeginDraw();
    draw_cell(img, 0, 0, 256, 16, 0, 16 * m_value);
    EndDraw();
}

CMusicName::CMusicName(int32_t a_x, int32_t a_y, int32_t a_move, int32_t a_hold, int32_t a_row)
    : CStageStartCaption(a_x, a_y, a_move, a_hold, a_row, -1)
{
}

void CMusicName::Draw()
{
    // Level 0 has no music row above the first: nothing to draw.
    QImg* img = caption_page(2);
    if (!img || !g_world_stack || m_value < 0)
        return;
    // Each title is drawn indented by its own amount.
    int32_t indent = 0;
    switch (m_value) {
    case 0:
        indent = 70;
        break;
    case 2:
    case 4:
        indent = 60;
        break;
    case 3:
    case 5:
        indent = 30;
        break;
    default:
        break;
    }
    BeginDraw();
    draw_cell(img, indent, 0, 256, 16, 0, 16 * m_value);
    EndDraw();
}

CClock::CClock(int32_t a_x, int32_t a_y, int32_t a_move, int32_t a_hold, int32_t a_hour, int32_t a_minute)
    : CStageStartCaption(a_x, a_y, a_move, a_hold, a_hour), m_minute(a_minute)
{
}

// Cells of 16 x 16 on row 0 of page 1: 0 afternoon, 1 morning, 2 the mark after them, 3 the
// colon, 4 to 13 the digits.
void CClock::Draw()
{
    QImg* img = caption_page(1);
    if (!img || !g_world_stack)
        return;
    constexpr int32_t kCell = 16;
    auto glyph = [img](int32_t a_x, int32_t a_cell) { draw_cell(img, a_x, 0, kCell, kCell, kCell * a_cell, 0); };
    BeginDraw();
    glyph(0, m_value >= 12 ? 0 : 1);
    glyph(16, 2);
    const int32_t h = m_value % 12;
    int32_t x = 36;
    if (h >= 10) {
        glyph(x, h / 10 + 4);
        x += kCell;
    }
    glyph(x, h % 10 + 4);
    x += kCell;
    // The colon blinks between half and full alpha over 45 frames.
    const float wave = 0.5f - 0.5f * std::cos(static_cast<float>(m_age) * 6.28318f / 45.0f);
    const int32_t k = static_cast<int32_t>(std::floor(128.0f * wave));
    tslEffect_SetWhite((k + 127) * m_alpha / 255);
    glyph(x, 3);
    tslEffect_SetWhite(m_alpha);
    glyph(x + kCell, m_minute / 10 % 10 + 4);
    glyph(x + 2 * kCell, m_minute % 10 + 4);
    EndDraw();
}
