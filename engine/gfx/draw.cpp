/*
 * Draws lines, shapes, images and debug text with the current colours and world transform. Shapes
 * and images are built as vertices on the stack and end in draw_up, which sends the world
 * transform, submits them and counts the call. The texture and vertex format have to be chosen
 * before that: settexture does it for images, draw_untextured for plain shapes. Images with a
 * bounds list are drawn as one quad per rectangle, others as a single quad. Debug text goes
 * through a font object instead, inside a nested scene bracket.
 */
#include "engine/gfx/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "platform/gpu/debug_font.h"

// Measured in texels and added to the source coordinates before they are divided by the image
// size: 0.5 on a 64-pixel width shifts u by 0.0078125. It is read whenever a textured quad is
// built, so a change affects the next one.
float g_texel_offset = 0.0f;

namespace {

constexpr uint32_t kStride = sizeof(QVertex);
const char* const kDebugFace = "ＭＳ ゴシック";

// Grows by one for each draw_up call that finds a device and is never reset. Debug text does not
// count.
uint64_t s_draw_calls = 0;

// Null before the video object exists; the drawing helpers then drop the call silently.
plat::Device* device()
{
    return g_qvideo ? g_qvideo->m_device : nullptr;
}

void draw_up(uint32_t a_type, uint32_t a_count, const QVertex* a_vertices)
{
    plat::Device* dev = device();
    if (!dev)
        return;
    // The transform is sent right before the draw so that pushes and translations made since the
    // last one take effect. a_count is the number of primitives, not vertices: a strip of 2
    // triangles reads 4 vertices.
    qvideo_set_world();
    dev->draw_primitive_up(a_type, a_count, a_vertices, kStride);
    ++s_draw_calls;
}

// Untextured drawing: no texture on stage 0, the engine's vertex format.
void draw_untextured(uint32_t a_type, uint32_t a_count, const QVertex* a_vertices)
{
    plat::Device* dev = device();
    if (!dev)
        return;
    // Without this, the texture of the last image drawn would still be applied to the shape.
    dev->set_texture(0, nullptr);
    dev->set_fvf(QVERTEX_FVF);
    draw_up(a_type, a_count, a_vertices);
}

void set_pos(QVertex& a_v, float a_x, float a_y, float a_z = 0.0f)
{
    a_v.x = a_x;
    a_v.y = a_y;
    a_v.z = a_z;
}

// Four vertices of an axis-aligned quad in strip order, with texel coordinates of the source
// rectangle (in texels) of a w x h texture.
void quad(QVertex* a_q, float a_l, float a_t, float a_r, float a_b, float a_sl, float a_st, float a_sr, float a_sb,
          float a_w, float a_h)
{
    // The offset is added to both edges of the source, so it moves the sampled area without
    // resizing it. Source 16 to 32 of a 64-texel width with offset 0 gives u from 0.25 to 0.5.
    const float o = g_texel_offset;
    qvideo_init_vertices(a_q, 4, g_color, g_specular);
    // Top-left, top-right, bottom-left, bottom-right: the strip's two triangles share the diagonal
    // between vertices 1 and 2.
    set_pos(a_q[0], a_l, a_t);
    set_pos(a_q[1], a_r, a_t);
    set_pos(a_q[2], a_l, a_b);
    set_pos(a_q[3], a_r, a_b);
    a_q[0].u = (a_sl + o) / a_w;
    a_q[0].v = (a_st + o) / a_h;
    a_q[1].u = (a_sr + o) / a_w;
    a_q[1].v = (a_st + o) / a_h;
    a_q[2].u = (a_sl + o) / a_w;
    a_q[2].v = (a_sb + o) / a_h;
    a_q[3].u = (a_sr + o) / a_w;
    a_q[3].v = (a_sb + o) / a_h;
}

// Draws the whole image as one quad in local coordinates from 0 to its size, moved into place by a
// temporary translation. With x 100 and an origin of 10, the left edge lands at 90.
void draw_plain(QImg* a_image, int32_t a_x, int32_t a_y, int32_t a_ox, int32_t a_oy)
{
    qvideo_push_transform();
    qvideo_translate(static_cast<float>(a_x - a_ox), static_cast<float>(a_y - a_oy), 0.0f);
    const float w = static_cast<float>(a_image->getwidth());
    const float h = static_cast<float>(a_image->getheight());
    const float t = g_texel_offset;
    QVertex q[4];
    qvideo_init_vertices(q, 4, g_color, g_specular);
    // Vertex 0 is not set because qvideo_init_vertices already put it at the local origin.
    set_pos(q[1], w, 0.0f);
    set_pos(q[2], 0.0f, h);
    set_pos(q[3], w, h);
    q[0].u = t / w;
    q[0].v = t / h;
    q[1].u = t / w + 1.0f;
    q[1].v = t / h;
    q[2].u = t / w;
    q[2].v = t / h + 1.0f;
    q[3].u = t / w + 1.0f;
    q[3].v = t / h + 1.0f;
    // A failed selection skips only the draw; the pop below still has to run to balance the push.
    if (g_qvideo && g_qvideo->settexture(a_image))
        draw_up(plat::prim::triangle_strip, 2, q);
    qvideo_pop_transform();
}

// Selects the texture once and draws one quad per bounds rectangle, leaving out the empty areas.
// The image must have a list, which the callers check first.
void draw_packed(QImg* a_image, int32_t a_x, int32_t a_y, int32_t a_ox, int32_t a_oy)
{
    // Returns before the push, so there is nothing to pop on this path.
    if (!g_world_stack)
        return;
    g_world_stack->push();
    qvideo_translate(static_cast<float>(a_x - a_ox), static_cast<float>(a_y - a_oy), 0.0f);
    if (g_qvideo && g_qvideo->settexture(a_image)) {
        const float w = static_cast<float>(a_image->getwidth());
        const float h = static_cast<float>(a_image->getheight());
        for (const QRect& r : *a_image->m_bounds) {
            QVertex q[4];
            const auto l = static_cast<float>(r.left);
            const auto t = static_cast<float>(r.top);
            const auto rr = static_cast<float>(r.right);
            const auto b = static_cast<float>(r.bottom);
            // The same numbers serve as position and source because the image is drawn at its own
            // size; every piece lands where it would in the full quad.
            quad(q, l, t, rr, b, l, t, rr, b, w, h);
            draw_up(plat::prim::triangle_strip, 2, q);
        }
        // The outlines share the image's translation. They come after the quads because untextured
        // drawing deselects the texture, and g_color is put back so that the caller's colour
        // survives.
        if (g_debug_bounds) {
            const uint32_t saved = g_color;
            g_color = 0x7F00FF00;
            qbound_draw_rects(a_image->m_bounds.get());
            g_color = saved;
        }
    }
    qvideo_pop_world();
}

void draw_image_at(QImg* a_image, int32_t a_x, int32_t a_y, int32_t a_ox, int32_t a_oy)
{
    if (!a_image)
        return;
    // The test is for a list, not for its contents: an empty one takes the packed path and draws
    // nothing.
    if (a_image->m_bounds)
        draw_packed(a_image, a_x, a_y, a_ox, a_oy);
    else
        draw_plain(a_image, a_x, a_y, a_ox, a_oy);
}

// Opens or closes one scene bracket of the video object.
void open_scene(QVideo* a_video)
{
    // Only the outermost bracket reaches the device, so two nested opens and closes make one
    // begin_scene and one end_scene.
    if (a_video->m_scenedepth == 0)
        a_video->m_device->begin_scene();
    ++a_video->m_scenedepth;
}

void close_scene(QVideo* a_video)
{
    // Every close needs an earlier open. One too many would leave the depth at -1, and the next
    // open would then not begin a scene.
    if (--a_video->m_scenedepth == 0)
        a_video->m_device->end_scene();
}

// The debug font of the video object, made on first use; null when it cannot be made.
plat::Font* debug_font(QVideo* a_video)
{
    // A failed creation leaves the pointer null, so the next debug text tries again.
    if (!a_video->m_font)
        a_video->m_font = qvideo_create_debugfont(kDebugFace);
    return a_video->m_font;
}

} // namespace

void qvideo_open_scene(QVideo* a_video)
{
    // Shares the depth counter with the debug text below, so text can be drawn inside a scene
    // opened here.
    open_scene(a_video);
}

void qvideo_close_scene(QVideo* a_video)
{
    close_scene(a_video);
}

// ---------------------------------------------------------------------------------------------
// Blend modes and texture selection

void QVideo::setblend(int32_t a_mode)
{
    namespace b = plat::blend;
    namespace op = plat::blend_op;
    // Each row is operation, source factor, destination factor; in the notes s is the source and d
    // the destination. For mode 2, s = 0.5 over d = 0.5 gives 0.5 * (1 - 0.5) + 0.5 = 0.75. The
    // minimum and maximum operations ignore the factors.
    static const uint32_t kModes[11][3] = {
        {op::add, b::one, b::zero},                     // 0 replace
        {op::add, b::src_alpha, b::inv_src_alpha},      // 1 normal
        {op::add, b::inv_dest_color, b::one},           // 2 screen
        {op::add, b::src_alpha, b::one},                // 3 additive
        {op::rev_subtract, b::src_alpha, b::one},       // 4 subtractive
        {op::add, b::zero, b::inv_src_color},           // 5 d * (1 - s)
        {op::add, b::zero, b::src_color},               // 6 multiply
        {op::add, b::inv_dest_color, b::zero},          // 7 s * (1 - d)
        {op::add, b::inv_dest_color, b::inv_src_color}, // 8 exclusion
        {op::min, b::one, b::one},                      // 9 minimum
        {op::max, b::one, b::one},                      // 10 maximum
    };
    m_blend = a_mode;
    // The mode indexes the table directly, so a value without a row must be stopped here.
    if (a_mode < 0 || a_mode > 10)
        qassert_fail("QVideo::setblend", "0", __LINE__, "%s", "");
    m_device->set_render_state(plat::rs::blend_op, kModes[a_mode][0]);
    m_device->set_render_state(plat::rs::src_blend, kModes[a_mode][1]);
    m_device->set_render_state(plat::rs::dest_blend, kModes[a_mode][2]);
}

bool QVideo::settexture(QImg* a_image)
{
    // Null is a valid choice: it deselects the texture and still returns true.
    if (!a_image) {
        m_device->set_texture(0, nullptr);
    } else if (a_image->m_kind & QIMG_KIND_TEXTURE_BIT) {
        auto* tex = static_cast<QTex*>(a_image);
        // refresh() runs before m_d3dtex is read, so the pointer taken is the one valid after it.
        tex->refresh();
        plat::Texture* texture = tex->m_d3dtex;
        if (!texture) {
            // A render target whose restore after a device reset was skipped, or a pack image
            // (whose pixels live on its pages): nothing to draw with.
            if (a_image->m_kind != QIMG_KIND_TEXPACK)
                qerr_handle("テクスチャが失われているため描画できません\n");
            // On false the device keeps the texture selected before, so a caller that drew anyway
            // would show the wrong image.
            return false;
        }
        m_device->set_texture(0, texture);
    } else {
        qerr_handle("互換性のないテクスチャが選択されたため、テクスチャの描画に失敗しました\n");
        return false;
    }
    // Reached on every successful path, so true also means that the vertex format is ready for
    // draw_up.
    m_device->set_fvf(QVERTEX_FVF);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Untextured primitives

void qvideo_make_quad(QVertex* a_q, float a_l, float a_t, float a_r, float a_b, float a_sl, float a_st, float a_sr,
                      float a_sb, float a_w, float a_h)
{
    // Only fills the four vertices. The caller still selects the texture and submits them, for
    // instance with qvideo_draw_up.
    quad(a_q, a_l, a_t, a_r, a_b, a_sl, a_st, a_sr, a_sb, a_w, a_h);
}

void qvideo_draw_up(uint32_t a_type, uint32_t a_count, const QVertex* a_vertices)
{
    // Sets neither texture nor vertex format: they must already be in place, as after a successful
    // settexture.
    draw_up(a_type, a_count, a_vertices);
}

void qvideo_init_vertices(QVertex* a_vertices, int32_t a_count, uint32_t a_diffuse, uint32_t a_specular)
{
    // Position and texture coordinates start at zero, so callers need to set only the ones that
    // differ. A count of zero writes nothing.
    for (int32_t i = 0; i < a_count; ++i)
        a_vertices[i] = QVertex{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, a_diffuse, a_specular, 0.0f, 0.0f};
}

void qvideo_moveto(float a_x, float a_y)
{
    if (!g_qvideo)
        return;
    // The pen lives in the video object and is shared by all line drawing; qvideo_lineto starts
    // from it.
    g_qvideo->m_pen[0] = a_x;
    g_qvideo->m_pen[1] = a_y;
    g_qvideo->m_pen[2] = 0.0f;
}

void qvideo_lineto(float a_x, float a_y)
{
    if (!g_qvideo)
        return;
    QVertex v[2];
    qvideo_init_vertices(v, 2, g_color, g_specular);
    set_pos(v[0], g_qvideo->m_pen[0], g_qvideo->m_pen[1], g_qvideo->m_pen[2]);
    set_pos(v[1], a_x, a_y);
    draw_untextured(plat::prim::line_list, 1, v);
    // Moving the pen to the end lets calls chain: a move to (0, 0) followed by lines to (10, 0)
    // and (10, 10) draws two joined segments.
    qvideo_moveto(a_x, a_y);
}

void qvideo_draw_rect(int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom)
{
    const auto l = static_cast<float>(a_left);
    const auto t = static_cast<float>(a_top);
    const auto r = static_cast<float>(a_right);
    const auto b = static_cast<float>(a_bottom);
    QVertex v[8];
    // Four separate lines need eight vertices, so each corner appears twice. The specular colour
    // is 0 here, while the filled shapes use g_specular.
    qvideo_init_vertices(v, 8, g_color, 0);
    set_pos(v[0], l, t);
    set_pos(v[1], r, t);
    set_pos(v[2], r, t);
    set_pos(v[3], r, b);
    set_pos(v[4], r, b);
    set_pos(v[5], l, b);
    set_pos(v[6], l, b);
    set_pos(v[7], l, t);
    draw_untextured(plat::prim::line_list, 4, v);
}

void qvideo_fill_rect(const QRect& a_rect)
{
    QVertex v[4];
    qvideo_init_vertices(v, 4, g_color, g_specular);
    // The edges are used as corner positions, so {0, 0, 10, 5} covers 10 by 5 units before the
    // world transform.
    set_pos(v[0], static_cast<float>(a_rect.left), static_cast<float>(a_rect.top));
    set_pos(v[1], static_cast<float>(a_rect.right), static_cast<float>(a_rect.top));
    set_pos(v[2], static_cast<float>(a_rect.left), static_cast<float>(a_rect.bottom));
    set_pos(v[3], static_cast<float>(a_rect.right), static_cast<float>(a_rect.bottom));
    draw_untextured(plat::prim::triangle_strip, 2, v);
}

void qvideo_draw_untextured(uint32_t a_type, uint32_t a_count, const QVertex* a_vertices)
{
    draw_untextured(a_type, a_count, a_vertices);
}

void qvideo_fill_triangle(float a_x0, float a_y0, float a_x1, float a_y1, float a_x2, float a_y2)
{
    QVertex v[3];
    qvideo_init_vertices(v, 3, g_color, g_specular);
    set_pos(v[0], a_x0, a_y0);
    set_pos(v[1], a_x1, a_y1);
    set_pos(v[2], a_x2, a_y2);
    draw_untextured(plat::prim::triangle_list, 1, v);
}

void qvideo_fill_arc(float a_radius, float a_start, float a_end, float a_step)
{
    // The conditions are written as negated comparisons so that NaN, for which every comparison is
    // false, also returns here. A negative radius passes and puts the points on the opposite side
    // of the centre.
    if (!(a_step > 0.0f) || !(std::fabs(a_radius) > 0.00001f) || !(std::fabs(a_start - a_end) > 0.00001f))
        return;
    // Infinite or undefined values would never let the steps reach the end angle.
    if (!std::isfinite(a_radius) || !std::isfinite(a_start) || !std::isfinite(a_end) || !std::isfinite(a_step))
        return;
    // A sector of more than a turn covers the disc once more; its triangles beyond the first turn
    // add nothing, and a range of millions of turns would take as many.
    constexpr float kTurn = 6.2831855f;
    // Only a forward range is cut. With the end before the start, the loop below does not run and
    // a single triangle joins the two angles.
    if (a_end - a_start > kTurn)
        a_end = a_start + kTurn;
    // Neither would a step smaller than the spacing of floats at the far end of the range: adding
    // it to an angle there leaves the angle unchanged.
    const float far = std::max(std::fabs(a_start), std::fabs(a_end));
    // The first half limits the check to ranges where the loop would run. At 16777216 the next
    // float is 2 away, so a step of 0.5 would be lost in rounding and the call returns.
    if (a_start + a_step < a_end && std::nextafter(far, HUGE_VALF) - far > a_step)
        return;
    float px = a_radius * std::cos(a_start);
    float py = a_radius * std::sin(a_start);
    // Each triangle runs from the centre to the previous and the current point, and is its own
    // draw call. From 0 to 1 with step 0.4 the loop stops at 0.4 and 0.8.
    for (float a = a_start + a_step; a < a_end; a += a_step) {
        const float qx = a_radius * std::cos(a);
        const float qy = a_radius * std::sin(a);
        qvideo_fill_triangle(0.0f, 0.0f, px, py, qx, qy);
        px = qx;
        py = qy;
    }
    // Closes the sector exactly at the end angle, whatever remainder or rounding the steps left.
    // In the example this is the third triangle, from 0.8 to 1.
    qvideo_fill_triangle(0.0f, 0.0f, px, py, a_radius * std::cos(a_end), a_radius * std::sin(a_end));
}

// ---------------------------------------------------------------------------------------------
// Images

void qvideo_drawimage(QImg* a_image, int32_t a_x, int32_t a_y)
{
    // The image's own origin is subtracted from the position, so (a_x, a_y) is where that origin
    // lands.
    if (a_image)
        draw_image_at(a_image, a_x, a_y, a_image->m_ox, a_image->m_oy);
}

void qvideo_drawimage_plain(QImg* a_image, int32_t a_x, int32_t a_y)
{
    // Ignores a bounds list, so the transparent areas are submitted as well.
    if (a_image)
        draw_plain(a_image, a_x, a_y, a_image->m_ox, a_image->m_oy);
}

void qvideo_drawimage_packed(QImg* a_image, int32_t a_x, int32_t a_y)
{
    // Without a list nothing is drawn; there is no fallback to the single quad.
    if (a_image && a_image->m_bounds)
        draw_packed(a_image, a_x, a_y, a_image->m_ox, a_image->m_oy);
}

void qvideo_drawimage_ex(QVideo* a_video, QImg* a_image, int32_t a_dl, int32_t a_dt, int32_t a_dr, int32_t a_db,
                         int32_t a_sl, int32_t a_st, int32_t a_sr, int32_t a_sb)
{
    if (!a_image || !a_video)
        return;
    const int32_t w = a_image->getwidth();
    const int32_t h = a_image->getheight();
    // A 64 x 32 image drawn from its full source to 10, 10, 74, 42 is unscaled and can use its
    // bounds list. Any crop or scaling takes the single quad below.
    if (a_sl == 0 && a_st == 0 && a_sr == w && a_sb == h && a_dr - a_dl == w && a_db - a_dt == h) {
        // The whole image at its own size: the origin does not apply.
        draw_image_at(a_image, a_dl, a_dt, 0, 0);
        return;
    }
    QVertex q[4];
    // Swapping two opposite source edges mirrors the image, since the texture coordinates then run
    // backwards.
    quad(q, static_cast<float>(a_dl), static_cast<float>(a_dt), static_cast<float>(a_dr), static_cast<float>(a_db),
         static_cast<float>(a_sl), static_cast<float>(a_st), static_cast<float>(a_sr), static_cast<float>(a_sb),
         static_cast<float>(w), static_cast<float>(h));
    if (a_video->settexture(a_image))
        draw_up(plat::prim::triangle_strip, 2, q);
}

// ---------------------------------------------------------------------------------------------
// Debug text

plat::Font* qvideo_create_debugfont(const char* a_face)
{
    const char* face = a_face ? a_face : kDebugFace;
    plat::FontDesc desc;
    desc.height = 12;
    desc.charset = 1;
    std::strncpy(desc.face_name, face, sizeof desc.face_name - 1);
    // strncpy writes no terminator when the name fills the space it was given, so the last byte is
    // set by hand; a longer name is cut.
    desc.face_name[sizeof desc.face_name - 1] = '\0';
    plat::Font* font = nullptr;
    const plat::GpuResult hr = plat::create_font_indirect(g_d3ddev, &desc, &font);
    // A success code with a null font is also treated as failure. The font returned belongs to the
    // caller; debug_font keeps it in the video object.
    if (plat::gpu_failed(hr) || !font) {
        qerr_printf_win32(hr, "フォントの作成に失敗しました: FACENAME=%s\n", face);
        return nullptr;
    }
    return font;
}

namespace {

// Draws debug text with its top-left corner at the pixel that (a_x, a_y) projects to, inside its
// own scene bracket; a_draw makes the font call for the text's character type.
template <class Char, class Draw>
void draw_debugtext(QVideo* a_video, const Char* a_text, int32_t a_x, int32_t a_y, Draw a_draw)
{
    if (!a_video || !a_text)
        return;
    plat::Font* font = debug_font(a_video);
    if (!font)
        return;
    int32_t px = 0;
    int32_t py = 0;
    // The font works in screen pixels and does not see the world transform, so the position is
    // projected first.
    qvideo_project(static_cast<float>(a_x), static_cast<float>(a_y), 0.0f, &px, &py);
    open_scene(a_video);
    // The rectangle has no size and only gives the corner; the text shows because both callers
    // pass no_clip.
    plat::Rect rect{px, py, px, py};
    a_draw(font, &rect);
    close_scene(a_video);
}

} // namespace

void qvideo_draw_debugtext(QVideo* a_video, const char* a_text, int32_t a_x, int32_t a_y)
{
    draw_debugtext(a_video, a_text, a_x, a_y, [&](plat::Font* a_font, plat::Rect* a_rect) {
        // The length -1 makes the font read up to the terminating zero.
        a_font->draw_text(nullptr, a_text, -1, a_rect, plat::text_format::no_clip, g_color);
    });
}

void qvideo_draw_debugtextw(QVideo* a_video, const wchar_t* a_text, int32_t a_x, int32_t a_y)
{
    draw_debugtext(a_video, a_text, a_x, a_y, [&](plat::Font* a_font, plat::Rect* a_rect) {
        a_font->draw_text_w(nullptr, a_text, -1, a_rect, plat::text_format::no_clip, g_color);
    });
}

void qvideo_draw_debugtextf(QVideo* a_video, int32_t a_x, int32_t a_y, const char* a_fmt, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, a_fmt);
    // Writes at most 1023 bytes and a terminator; longer text is cut.
    std::vsnprintf(buffer, sizeof buffer, a_fmt, args);
    va_end(args);
    qvideo_draw_debugtext(a_video, buffer, a_x, a_y);
}

void qvideo_draw_debugtextwf(QVideo* a_video, int32_t a_x, int32_t a_y, const wchar_t* a_fmt, ...)
{
    // Zero-filled so that the text is empty, not random memory, if formatting fails before writing
    // anything.
    wchar_t buffer[1024] = {};
    va_list args;
    va_start(args, a_fmt);
    // A result that does not fit fails; keep what was written, cut to the buffer.
    if (std::vswprintf(buffer, 1024, a_fmt, args) < 0)
        buffer[1023] = L'\0';
    va_end(args);
    qvideo_draw_debugtextw(a_video, buffer, a_x, a_y);
}

uint64_t qvideo_draw_calls()
{
    // A running total: subtract two readings to get the number of calls between them.
    return s_draw_calls;
}
