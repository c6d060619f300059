/*
 * Runs and draws a page that scrolls over the message log. Creation measures the log once and
 * places the view a full screen above the content. From then on the step function alone changes
 * the page: it eases the scroll, advances the tweens and walks the states from opening to
 * finished. The three draw functions only read the result, scaling their alphas by the same
 * progress value. Since the height is measured once but the rows are walked again at each draw,
 * the log has to stay unchanged while a page is open.
 */
#include "game/front/pause/pause_log.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/message/message_log.h"

namespace {

constexpr int32_t kScreenW = 640;
constexpr int32_t kScreenH = 480;
constexpr int32_t kPauseTex = 78; // "pause.edg"
constexpr int32_t kCapPage = 11;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 3;
// The scroll bar: a 16-pixel column at the right edge, its track 16 pixels short of each end.
constexpr int32_t kBarLeft = 624;
constexpr int32_t kTrackTop = 16;
constexpr int32_t kTrackHeight = 448;

uint32_t argb(int32_t a_alpha, uint32_t a_rgb)
{
    // The mask keeps the low 8 bits, so an alpha of 256 would wrap to 0. The colour is ORed in and
    // must leave its top byte clear.
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | a_rgb;
}

int32_t row_height(const tslMessageLogEntry& a_entry)
{
    return a_entry.layout ? kPauseLogTextRow : kPauseLogSeparatorRow;
}

void fill(int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom)
{
    // With no texture bound the rectangle takes its colour from g_color, which the caller sets
    // beforehand together with the blend mode.
    g_qvideo->settexture(nullptr);
    qvideo_fill_rect(QRect{a_left, a_top, a_right, a_bottom});
}

// A cell of the cap image (texel rectangle) onto a screen rectangle.
void draw_cell(QImg* a_image, float a_sl, float a_st, float a_sr, float a_sb, float a_top)
{
    QVertex q[4];
    qvideo_make_quad(q, static_cast<float>(kBarLeft), a_top, static_cast<float>(kScreenW), a_top + 16.0f, a_sl, a_st,
                     a_sr, a_sb, static_cast<float>(a_image->getwidth()), static_cast<float>(a_image->getheight()));
    qvideo_draw_up(plat::prim::triangle_strip, 2, q);
}

// Draws the two end pieces of the bar, at the top and bottom 16 rows of the screen that the track
// leaves free. They come from one image, the upper from texels 0 to 16 across and the lower from
// 16 to 32. The blend mode is left additive afterwards.
void draw_caps(uint32_t a_color)
{
    QImg* image = tslEdgeRes_Image(kPauseTex, kCapPage, 0);
    // An image without a size has no texels to map (and would divide by 0).
    if (!image || image->getwidth() <= 0 || image->getheight() <= 0)
        return;
    g_qvideo->setblend(kBlendAdd);
    g_color = a_color;
    if (image->getwidth() == 16 && image->getheight() == 16) {
        image->draw(kBarLeft, 0);
    } else {
        if (!g_qvideo->settexture(image))
            return;
        draw_cell(image, 0.0f, 0.0f, 16.0f, 16.0f, 0.0f);
    }
    if (!g_qvideo->settexture(image))
        return;
    draw_cell(image, 16.0f, 0.0f, 32.0f, 16.0f, static_cast<float>(kScreenH - 16));
}

} // namespace

QTweenF tslPause_AmaviOffset{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};

tslPauseLog* tslPauseLog_Create()
{
    auto* log = new (std::nothrow) tslPauseLog;
    if (!log)
        return nullptr;
    log->progress = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    log->hint = QTweenI{0, 0, 0, 0, -1, 0, 0};
    for (const tslMessageLogEntry& entry : tslMessageLog)
        log->contentHeight += row_height(entry);
    // The floor of 0 also keeps the bounds of the clamp in the step function in order, which
    // std::clamp requires.
    log->maxScroll = std::max(0, log->contentHeight - kScreenH);
    log->scroll = -kScreenH;
    log->scrollTarget = log->maxScroll;
    return log;
}

void tslPauseLog_Step(tslPauseLog* a_log)
{
    // The tweens and the scroll move before the state is looked at, so whatever a state starts
    // here first moves on the next call. A 30-frame fade started on call 1 has therefore run out
    // on call 31.
    a_log->progress.step();
    a_log->hint.step();
    // Rounding up makes the downward ease arrive: a distance of 1 gives ceil(0.3) = 1. Upward it
    // stalls within 3 pixels, since -3 gives ceil(-0.9) = 0.
    a_log->scroll += static_cast<int32_t>(std::ceil(static_cast<float>(a_log->scrollTarget - a_log->scroll) * 0.3f));
    switch (a_log->state) {
    case 0: a_log->alive = false; break;
    case 1:
        a_log->alive = true;
        tslPause_AmaviOffset.start_decel(70.0f, 30);
        a_log->progress.start(1.0f, 30);
        a_log->state = 2;
        break;
    case 2:
        if (a_log->progress.m_frames_left <= 0) {
            a_log->hint.start(255, 10);
            a_log->hintShown = 1;
            a_log->state = 3;
        }
        break;
    case 3: {
        // Only the counter value 1 closes the page, so a button already held for longer does not.
        // The scrolling below still runs in this call; state 4 replaces its target on the next
        // one.
        if (g_keystate.counter[1] == 1)
            a_log->state = 4;
        int32_t d = g_keystate.y / 2;
        if (d != 0) {
            // The flag lets this run once. Without it each scrolling frame would restart both
            // tweens.
            if (a_log->hintShown) {
                a_log->hintShown = 0;
                a_log->hint.start(0, 10);
                tslPause_AmaviOffset.start_decel(200.0f, 20);
            }
            // Tripling follows the halving, so a counter of 9 gives 4 and then 12, not 13.
            if (g_keystate.counter[0] > 0)
                d *= 3;
            a_log->scrollTarget = std::clamp(a_log->scrollTarget + d, 0, a_log->maxScroll);
        }
        break;
    }
    case 4:
        if (a_log->hintShown) {
            a_log->hint.start(0, 10);
            a_log->hintShown = 0;
        }
        tslPause_AmaviOffset.start_decel(0.0f, 30);
        a_log->progress.start(0.0f, 30);
        // This goes past the -480 of a page just off screen, because the upward ease can stall 3
        // pixels early. Resting at -497 still leaves no row in view, while a target of -480 could
        // rest at -477 and keep 3 pixels of the first row.
        a_log->scrollTarget = -500;
        a_log->state = 5;
        break;
    case 5:
        // State 0 is entered here, but alive is cleared only by the following call.
        if (a_log->progress.m_frames_left <= 0)
            a_log->state = 0;
        break;
    default: break;
    }
}

void tslPauseLog_DrawShade(tslPauseLog* a_log)
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(kBlendAlpha);
    g_specular = 0;
    g_color = argb(static_cast<int32_t>(a_log->progress.m_current * 200.0f), 0);
    fill(0, 0, kScreenW, kScreenH);
}

void tslPauseLog_DrawEntries(tslPauseLog* a_log)
{
    if (!g_qvideo)
        return;
    const int32_t alpha = static_cast<int32_t>(a_log->progress.m_current * 255.0f);
    g_world_stack->push();
    // Rows are placed in log coordinates and shifted by the scroll. At -480 the first row starts
    // just below the screen, and the line for an empty log slides in the same way.
    qvideo_translate(0.0f, static_cast<float>(-a_log->scroll), 0.0f);
    if (tslMessageLog.empty()) {
        g_qvideo->setblend(kBlendAlpha);
        g_color = argb(alpha, 0xFFFFFF);
        qvideo_draw_debugtextw(g_qvideo, L"メッセージはまだありません", 220, 220);
    } else {
        plat::Device* dev = g_qvideo->m_device;
        int32_t top = 0;
        for (size_t i = 0; i < tslMessageLog.size(); ++i) {
            const int32_t bottom = top + row_height(tslMessageLog[i]);
            // Both tests include equality, so a row whose bottom sits exactly at the scroll
            // position still draws its dividing line at screen row 0. Skipped rows still add their
            // height to top.
            if (a_log->scroll <= bottom && top <= a_log->scroll + kScreenH) {
                tslMessageLog_DrawEntry(static_cast<int32_t>(i), alpha, top);
                dev->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::point);
                dev->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::point);
                // Blend, texture and colour are set again for each line, so it does not depend on
                // what drawing the entry left behind.
                g_qvideo->setblend(kBlendAlpha);
                g_qvideo->settexture(nullptr);
                g_color = argb(alpha, 0x787878);
                qvideo_moveto(0.0f, static_cast<float>(bottom));
                qvideo_lineto(static_cast<float>(kScreenW), static_cast<float>(bottom));
            }
            top = bottom;
        }
    }
    qvideo_pop_world();
}

void tslPauseLog_DrawScrollBar(tslPauseLog* a_log)
{
    if (!g_qvideo)
        return;
    const float p = a_log->progress.m_current;
    g_qvideo->setblend(kBlendAlpha);
    g_specular = 0;
    g_color = argb(static_cast<int32_t>(p * 80.0f), 0xFFFFFF);
    fill(kBarLeft, kTrackTop, kScreenW, kTrackTop + kTrackHeight);
    const uint32_t thumb = argb(static_cast<int32_t>(p * 160.0f), 0xFFFFFF);
    if (a_log->maxScroll > 0) {
        const float r = std::min(1.0f, static_cast<float>(kTrackHeight) / static_cast<float>(a_log->contentHeight));
        const int32_t h = static_cast<int32_t>(static_cast<float>(kTrackHeight) * r);
        // With a height of 888 and a scroll of 204 out of 408, the thumb is 226 high and the
        // offset is half of the remaining 222, so 111. While the page slides in or out the scroll
        // is negative, and the thumb then lies above its place on the track.
        const int32_t offset
            = static_cast<int32_t>(static_cast<float>(a_log->scroll) / static_cast<float>(a_log->maxScroll)
                                   * static_cast<float>(kTrackHeight - h));
        g_color = thumb;
        fill(kBarLeft, kTrackTop + offset, kScreenW, kTrackTop + offset + h);
    }
    draw_caps(thumb);
}
