// Drawing of the stage-clear screen: the effect objects, the program code masked to the black
// bars by the stencil, the Lua-placed cut-in, the four result labels rendered once into the label
// target and drawn twice (shadow and image), the black fill, the final tally and the main label.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/lua_value.h"
#include "game/core/game_flags.h"
#include "game/core/stage_sequence.h"
#include "game/hud/cutin_program_code.h"
#include "game/hud/noise.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_start_objects.h"
#include "platform/gpu/device.h"

namespace {

// Indices into the shared animation list; they must match the order of the animations in the
// loaded data.
enum : int32_t { kLabelAnim = 0, kFontAnim = 1, kMainAnim = 2, kOverlayAnim = 3, kFinalMainAnim = 4, kTallyAnim = 5 };
// Distance in pixels between character cells in the tally; the result labels work out their own
// from the script.
constexpr int32_t kTallyStep = 13;

// White with the given alpha: 128 gives 0x80FFFFFF. Clamping keeps a value outside 0..255 from
// spilling out of the top byte.
uint32_t white_at(int32_t a_alpha)
{
    return (static_cast<uint32_t>(std::clamp(a_alpha, 0, 255)) << 24) | 0x00FFFFFFu;
}

// Null when the list failed to load or is too short. The helpers below pass that null on, so a
// missing animation leaves a gap in the picture instead of stopping the draw.
QAni* animation(int32_t a_index)
{
    QAniList* list = tslStageClear_AniList();
    if (!list || a_index < 0 || a_index >= static_cast<int32_t>(list->m_anis.size()))
        return nullptr;
    return list->m_anis[static_cast<size_t>(a_index)];
}

QAniPage* page_of(int32_t a_anim, int32_t a_page)
{
    QAni* ani = animation(a_anim);
    if (!ani || a_page < 0 || a_page >= ani->page_count())
        return nullptr;
    return ani->m_pages[static_cast<size_t>(a_page)];
}

// The image of a page's first layer.
QImg* image_of(int32_t a_anim, int32_t a_page)
{
    QAniPage* page = page_of(a_anim, a_page);
    if (!page || page->m_layers.empty() || !page->m_layers[0])
        return nullptr;
    return page->m_layers[0]->m_tex;
}

// A page drawn with its own (additive) blend with its origin point at (x, y).
void draw_page(int32_t a_anim, int32_t a_page, int32_t a_x, int32_t a_y)
{
    QAniPage* page = page_of(a_anim, a_page);
    if (!page)
        return;
    // Needs no check of its own, because page_of found its page through this same animation.
    QAni* ani = animation(a_anim);
    g_world_stack->push();
    qvideo_translate(static_cast<float>(a_x), static_cast<float>(a_y), 0.0f);
    page->draw(ani->m_ox, ani->m_oy, false, 0);
    qvideo_pop_world();
}

void draw_image(QImg* a_image, int32_t a_x, int32_t a_y)
{
    if (a_image)
        qvideo_drawimage(a_image, a_x, a_y);
}

// A text in the glyph font: character i in the cell at x + i * step; the digits, ':', '%', 'A'
// and 'B' have a glyph, anything else leaves its cell empty.
void draw_text(const char* a_text, int32_t a_x, int32_t a_y, int32_t a_step)
{
    static constexpr char kGlyphs[] = "0123456789:%AB";
    for (int32_t i = 0; a_text[i] != '\0'; ++i) {
        // The length 14 leaves out the terminator. A glyph's place in the list is its page in the
        // font animation, so "6A" draws page 6, then page 12 one step further right.
        const char* glyph = std::char_traits<char>::find(kGlyphs, 14, a_text[i]);
        if (glyph)
            draw_page(kFontAnim, static_cast<int32_t>(glyph - kGlyphs), a_x + i * a_step, a_y);
    }
}

// Minutes, seconds and hundredths at 60 frames a second: 3725 frames give 01:02:08, the 5
// left-over frames being 5 * 100 / 60 = 8. Minutes are not wrapped at 60, so from 100 minutes on
// the text grows by a digit.
void format_time(char* a_out, size_t a_size, int32_t a_frames)
{
    std::snprintf(a_out, a_size, "%02d:%02d:%02d", a_frames / 3600, a_frames / 60 % 60, a_frames % 60 * 100 / 60);
}

plat::Device* device()
{
    return g_qvideo ? g_qvideo->m_device : nullptr;
}

// Switches both directions of sampler 0. Passing false sets clamp and does not bring back whatever
// mode was there before.
void set_border_addressing(bool a_border)
{
    plat::Device* dev = device();
    if (!dev)
        return;
    const uint32_t mode = a_border ? plat::tex_address::border : plat::tex_address::clamp;
    dev->set_sampler_state(0, plat::samp::address_u, mode);
    dev->set_sampler_state(0, plat::samp::address_v, mode);
}

// Tally picture n: the first-layer image of page n of the tally animation, additive, with an
// opaque black specular colour.
void draw_tally_picture(int32_t a_page, int32_t a_x, int32_t a_y, bool a_border = false)
{
    g_qvideo->setblend(3);
    // This value stays set after the call, which is why callers put g_specular back to 0 before
    // they draw text.
    g_specular = 0xFF000000u;
    if (a_border)
        set_border_addressing(true);
    draw_image(image_of(kTallyAnim, a_page), a_x, a_y);
    if (a_border)
        set_border_addressing(false);
}

void set_color_writes(plat::Device* a_dev, uint32_t a_mask)
{
    if (plat::gpu_failed(a_dev->set_render_state(plat::rs::color_write_enable, a_mask)))
        qerr_printf_win32(0, "%s", "");
}

} // namespace

// Paints from back to front. The black fill comes after the labels and before the tally, so it
// darkens the whole result picture while the tally and the main label stay bright on top.
// DrawStrips is called only inside the m_black branch because it draws the bars without checking
// for them.
void tslCStageClear::Draw()
{
    if (!g_qvideo)
        return;
    if (m_noise)
        m_noise->Draw();
    if (m_black) {
        m_black->Draw();
        DrawStrips();
    }
    if (m_tiles)
        m_tiles->Draw();
    if (m_flash)
        m_flash->Draw();
    if (m_overlayAlpha.m_current > 0) {
        g_color = white_at(m_overlayAlpha.m_current);
        g_specular = 0;
        draw_page(kOverlayAnim, 0, 0, 0);
    }
    if (m_cutinAlpha.m_current > 0)
        DrawCutin();
    DrawLabels();
    g_qvideo->setblend(1);
    g_color = static_cast<uint32_t>(std::clamp(m_fillAlpha.m_current, 0, 255)) << 24;
    // Without a texture the fill is plain black, its opacity coming from m_fillAlpha alone.
    g_qvideo->settexture(nullptr);
    qvideo_fill_rect(QRect{0, 0, 640, 480});
    // Drawn in every frame; until the tally begins, its alpha tweens keep it invisible.
    DrawTally();
    if (m_mainLabelAlpha.m_current > 0)
        DrawMainLabel();
}

// The program code shows only inside the bars: the bars are drawn again into the stencil alone,
// then the code is drawn where the stencil holds 1.
void tslCStageClear::DrawStrips()
{
    plat::Device* dev = device();
    if (!dev)
        return;
    // The bars are already on the screen, so this second pass must leave the colours alone and
    // only mark the stencil.
    set_color_writes(dev, 0);
    dev->set_render_state(plat::rs::stencil_enable, 1);
    // Only the stencil flag is given, so colour and depth survive. Marks left from an earlier
    // frame would otherwise let the code show outside the present bars.
    dev->clear(0, nullptr, plat::clear_flag::stencil, 0, 1.0f, 0);
    // The replace operation applies only to pixels that pass the depth test too, so that test must
    // not reject any part of the bars.
    dev->set_render_state(plat::rs::z_func, plat::cmp::always);
    dev->set_render_state(plat::rs::stencil_func, plat::cmp::always);
    dev->set_render_state(plat::rs::stencil_ref, 1);
    dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::replace);
    m_black->Draw();
    // Colour writes have to be on again before the code is drawn, or it would stay invisible.
    set_color_writes(dev, plat::color_write::all);
    dev->set_render_state(plat::rs::stencil_func, plat::cmp::equal);
    dev->set_render_state(plat::rs::stencil_ref, 1);
    // Keeping the stencil unchanged gives both code objects the same mask.
    dev->set_render_state(plat::rs::stencil_fail, plat::stencil_op::keep);
    dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::keep);
    for (tslCCutinProgramCode* code : m_code)
        if (code)
            code->Draw();
    dev->set_render_state(plat::rs::stencil_enable, 0);
}

// The script function puts its transform on the world stack, and the current cut-in page is then
// drawn under it. When the call fails the page is left out for this frame, but the stack is
// restored all the same.
void tslCStageClear::DrawCutin()
{
    g_color = white_at(m_cutinAlpha.m_current);
    g_specular = 0;
    // The script may leave the world stack deeper or shallower than it found it: the depth and
    // the matrix it had are put back afterwards.
    const size_t depth = g_world_stack->depth();
    // A copy and not a pointer, since the script may overwrite or pop the matrix it came from.
    const plat::Matrix saved = *g_world_stack->get_top();
    g_world_stack->push();
    lua_getglobal(m_script, "cutin_draw");
    lua_pushnumber(m_script, m_scriptStep);
    if (qlua_pcall(m_script, 1, 0) == 0) {
        QAni* ani = m_cutin ? m_cutin->m_ani : nullptr;
        if (ani && m_cutin->m_page >= 0 && m_cutin->m_page < ani->page_count())
            ani->m_pages[static_cast<size_t>(m_cutin->m_page)]->draw(ani->m_ox, ani->m_oy, false, 0);
    } else {
        qlua_report_error(m_script, "%s\n", "tslCStageClear::DrawCutin");
        lua_pop(m_script, 1);
    }
    // With a depth of 3 on entry, the push above makes 4; if the script pushes two more, three
    // pops lead back to 3. A stack left too shallow is filled up, and the saved matrix then
    // replaces whatever is on top.
    while (g_world_stack->depth() > depth)
        g_world_stack->pop();
    while (g_world_stack->depth() < depth)
        g_world_stack->push();
    g_world_stack->load_matrix(saved);
    qvideo_set_world();
}

// The labels are gathered in one texture so that shadow and image can each be drawn in a single
// go, with the shadow treating all labels as one picture.
void tslCStageClear::DrawLabels()
{
    plat::Surface* surface = nullptr;
    if (!m_labelTarget || !m_labelTarget->m_d3dtex
        || plat::gpu_failed(m_labelTarget->m_d3dtex->get_surface_level(0, &surface)) || !surface) {
        // Without its surface the labels are left out for the frame; nothing was pushed.
        qerr_printf_win32(0, "サーフェスを取得できません\n");
        return;
    }
    qvideo_push_rendertarget_surface(surface);
    qvideo_push_transform();
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    for (int32_t label = 0; label < kLabels; ++label)
        DrawLabel(label);
    // Undone in the reverse order of the pushes, and the surface reference is given up only when
    // it is no longer the render target.
    qvideo_pop_transform();
    qvideo_pop_rendertarget();
    surface->release();

    // The offset stays 0 until Step starts it at count 180, then grows to 3, so the shadow slides
    // out from behind the labels to the lower right.
    const float s = m_shadowOffset.m_current;
    g_specular = 0;
    g_world_stack->push();
    qvideo_translate(s, s, 0.0f);
    g_qvideo->setblend(4);
    // Half opacity for the shadow; the labels' own alpha is already in the texture.
    g_color = 0x80FFFFFFu;
    qvideo_drawimage(m_labelTarget, 0, 0);
    qvideo_pop_world();
    g_qvideo->setblend(1);
    g_color = 0xFFFFFFFFu;
    qvideo_drawimage(m_labelTarget, 0, 0);
}

// The label number picks the script's position key, the value's format and the picture page alike,
// so the enum, the key table and the pages must keep one order.
void tslCStageClear::DrawLabel(int32_t a_label)
{
    const int32_t alpha = m_labelAlpha[a_label].m_current;
    // Leaving early also spares the script reads for labels that are not showing.
    if (alpha <= 0)
        return;
    static const char* const kPositions[kLabels] = {"resttime_label_pos", "debugrate_label_pos",
                                                    "fragments_label_pos", "score_label_pos"};
    char text[32];
    switch (a_label) {
    case kRestTime: format_time(text, sizeof text, m_timeLeft); break;
    case kDefeatRate: std::snprintf(text, sizeof text, "%.1f", static_cast<double>(m_defeatRate)); break;
    case kFragments: std::snprintf(text, sizeof text, "%04d", m_fragments); break;
    default: std::snprintf(text, sizeof text, "%08d", m_score); break;
    }
    // The slide offset moves only x, and the value text is placed from the same x, so label and
    // number travel together.
    const int32_t x
        = qmath_trunc_sat(qlua::getglobal_table_number(m_script, kPositions[a_label], 0)) + m_labelX[a_label].m_current;
    const int32_t y = qmath_trunc_sat(qlua::getglobal_table_number(m_script, kPositions[a_label], 1));
    g_color = white_at(alpha);
    g_specular = 0;
    draw_page(kLabelAnim, a_label, x, y);
    draw_text(text, x + m_labelValueX, y, 16 + m_labelPitch);
}

void tslCStageClear::DrawTally()
{
    static const char* const kRowNames[7] = {"1", "2", "3", "4", "5", "6A", "6B"};
    char text[32];
    int32_t total = 0;
    for (int32_t row = 0; row < 7; ++row) {
        const int32_t x = m_rowX[row].m_current;
        // Rows lie 22 pixels apart, from y 20 down to 152, above the total time at 180.
        const int32_t y = 20 + 22 * row;
        const int32_t frames = tslStageClearStats.frames[row];
        total += frames;
        g_color = white_at(m_rowAlpha[row].m_current);
        g_specular = 0;
        draw_tally_picture(4, x, y);
        g_specular = 0;
        draw_text(kRowNames[row], x + 75, y, kTallyStep);
        // A scene without recorded time shows a picture in place of its time and adds nothing to
        // the total.
        if (frames > 0) {
            format_time(text, sizeof text, frames);
            draw_text(text, x + 120, y, kTallyStep);
        } else {
            draw_tally_picture(3, x + 120, y);
        }
    }

    // Sets the colour from the block's own fade and returns its x, so it must be called before
    // anything of that block is drawn.
    const auto block = [this](int32_t a_block) {
        g_color = white_at(m_blockAlpha[a_block].m_current);
        g_specular = 0;
        return m_blockX[a_block].m_current;
    };
    int32_t x = block(kTotalTime);
    draw_tally_picture(0, x, 180);
    g_specular = 0;
    format_time(text, sizeof text, total);
    draw_text(text, x + 120, 204, kTallyStep);

    // The same test that adds the 100000 bonus to the grand total, so the picture and the sum
    // agree.
    if (tslStageClear_IsNoMiss()) {
        x = block(kNoMiss);
        draw_tally_picture(5, x, 230);
        draw_tally_picture(6, x + 40, 254, true);
    }

    x = block(kTallyFragments);
    draw_page(kLabelAnim, kFragments, x, 350);
    std::snprintf(text, sizeof text, "%04d", tslGameFlags[36]);
    draw_text(text, x + 140, 350, kTallyStep);
    draw_tally_picture(2, x + 60, 374, true);

    x = block(kGrandTotal);
    draw_tally_picture(1, x, 410);
    g_specular = 0;
    // The cap at 99999999 keeps the number to its eight cells.
    std::snprintf(text, sizeof text, "%08u", std::min(tslStageClear_GetTotalScore(), 99999999u));
    draw_text(text, x + 60, 434, kTallyStep);
}

void tslCStageClear::DrawMainLabel()
{
    int32_t x = m_mainLabelPos[0];
    int32_t y = m_mainLabelPos[1];
    int32_t anim = kMainAnim;
    tslStageSequence* sequence = tslStage_GetSequence();
    // The last scene has its own picture, placed 50 further left and 20 higher than the script's
    // position.
    if (sequence && tslStageSeq_GetSceneId(sequence) == 6) {
        x -= 50;
        y -= 20;
        anim = kFinalMainAnim;
    }
    const float f = m_shadowOffset.m_current;
    const int32_t b = m_mainLabelBright.m_current;
    QImg* shadow = image_of(anim, 0);
    QImg* label = image_of(anim, 1);
    g_color = white_at(m_mainLabelAlpha.m_current);
    g_specular = 0;
    g_qvideo->setblend(4);
    // The float offset is cut to whole pixels: 2.7 moves the shadow by 2.
    draw_image(shadow, static_cast<int32_t>(static_cast<float>(x - 256) + f),
               static_cast<int32_t>(static_cast<float>(y - 32) + f));
    g_qvideo->setblend(1);
    draw_image(label, x - 256, y - 32);
    if (b > 0) {
        g_qvideo->setblend(3);
        const auto v = static_cast<uint32_t>(std::clamp(b, 0, 255));
        // The flash value fills alpha, red and green while blue stays full, so 128 gives
        // 0x808080FF and the flash turns bluer as it fades.
        g_color = (v << 24) | (v << 16) | (v << 8) | 0xFFu;
        // Drawn twice on purpose: the blend is additive, so the second pass strengthens the glow.
        draw_image(shadow, x - 256, y - 32);
        draw_image(shadow, x - 256, y - 32);
    }
}
