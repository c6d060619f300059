/*
 * Lays out words with ruby text in rows and makes them appear glyph by glyph. Words and controls
 * are appended while the layout is locked; arrange then gives every item its place, start_typing
 * gives each glyph its start frame, colour and flags, update moves the fade on by one frame, and
 * draw paints the current state. arrange has to come before draw, which uses the cell sizes it
 * stores, and before start_typing, which fills in object widths that arrange sets to 0. Drawing
 * goes through the global colours and the world matrix stack, so it changes g_color and g_specular
 * for whatever is drawn next.
 */
#include "engine/gfx/layout.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/app/ref.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/font.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

// Chooses how a glyph arrives: 0 turns it, 1 slides it in from the right, 2 from below, and other
// values shrink it from double size.
int32_t qlayout_glyph_mode = 0;
bool qlayout_glyph_frames = false;
// Callbacks for embedded objects. Each one may be null and is tested before its call; without
// getwidth an object counts as 0 wide.
QLayoutObjectOps qlayout_object_ops;

namespace {

// A glyph fades in over this many frames; the next one starts two frames later.
constexpr int32_t kFadeFrames = 10;
// Glyph n starts at frame 2n and is complete at 2n + 10, so the last of ten glyphs starts at 18
// and is full at 28.
constexpr int32_t kGlyphStagger = 2;

// A negative length means the text ends in a zero and is counted here. Other lengths are taken as
// given, so the text must really hold that many characters.
int32_t text_length(const char16_t* a_text, int32_t a_len)
{
    if (!a_text)
        return 0; // a missing text has no characters, whatever length was passed
    if (a_len >= 0)
        return a_len;
    int32_t n = 0;
    while (a_text[n])
        ++n;
    return n;
}

// Expects a length already settled by text_length, since a negative one would make an invalid
// range. The copy has one element more than the length, for the closing zero; an empty vector
// stands for no text, which arrange and draw test for.
std::vector<char16_t> copy_text(const char16_t* a_text, int32_t a_len)
{
    if (!a_text || a_len == 0)
        return {};
    std::vector<char16_t> copy(a_text, a_text + a_len);
    copy.push_back(u'\0');
    return copy;
}

void release_object(QLayoutItem* a_item)
{
    qref_release(a_item->m_object);
}

// The alpha must be within 0 to 255; higher bits are lost in the shift.
uint32_t with_alpha(uint32_t a_color, uint32_t a_alpha)
{
    return (a_color & 0x00FFFFFFu) | (a_alpha << 24);
}

// The callers pass colours with alpha 0, so the glyph stays invisible until update_glyph reaches
// its start frame. a_n is its place in the whole layout, not in its word.
void start_glyph(QLayoutGlyph& a_glyph, uint32_t a_color, int32_t a_n, uint32_t a_flags)
{
    a_glyph.m_scale = 1.0f;
    a_glyph.m_color = a_color;
    a_glyph.m_start = kGlyphStagger * a_n;
    a_glyph.m_elapsed = -1;
    a_glyph.m_flags = a_flags;
}

// One glyph at frame f; true while it is still appearing.
bool update_glyph(QLayoutGlyph& a_glyph, int32_t a_frame, bool a_ruby)
{
    // Derived from the frame number alone, not step by step, so skipped frames do no harm. At t =
    // 3 the scale is 0.3 and the alpha 3 * 255 / 10 = 76. Before the start t is negative: colour
    // and scale stay as they were, and the glyph still counts as appearing.
    const int32_t t = a_frame - a_glyph.m_start;
    a_glyph.m_elapsed = t;
    if (t >= 0) {
        a_glyph.m_scale = a_ruby ? 1.0f : std::clamp(static_cast<float>(t) / kFadeFrames, 0.0f, 1.0f);
        const int32_t alpha = std::min(t * 255 / kFadeFrames, 255);
        a_glyph.m_color = with_alpha(a_glyph.m_color, static_cast<uint32_t>(alpha));
    }
    return t < kFadeFrames;
}

// The results are joined with |=, which does not cut evaluation short, so every glyph of the item
// is brought up to date even after one has reported that it is still appearing.
bool update_item(QLayoutItem& a_item, int32_t a_frame)
{
    bool appearing = false;
    if (a_item.m_kind == QLAYOUT_OBJECT) {
        QLayoutGlyph& glyph = a_item.m_body_glyphs[0];
        appearing = update_glyph(glyph, a_frame, false);
        // An object is stepped from its start frame on, and goes on being stepped after its fade
        // is complete.
        if (glyph.m_elapsed >= 0 && qlayout_object_ops.step)
            qlayout_object_ops.step(a_item.m_object);
        return appearing;
    }
    for (int32_t i = 0; i < a_item.m_body_len; ++i)
        appearing |= update_glyph(a_item.m_body_glyphs[i], a_frame, false);
    for (int32_t i = 0; i < a_item.m_ruby_len; ++i)
        appearing |= update_glyph(a_item.m_ruby_glyphs[i], a_frame, true);
    return appearing;
}

// Rejects the control ranges below 0x20, 0x7F and 0x80 to 0x9F. A space counts as printable.
bool is_printable(char16_t a_ch)
{
    return a_ch >= 0x20 && a_ch != 0x7F && !(a_ch >= 0x80 && a_ch < 0xA0);
}

} // namespace

// The hook runs before the members are destroyed, so it can still read m_object. Dropping an item
// from the list is therefore enough to give its object back.
QLayoutItem::~QLayoutItem()
{
    if (m_release)
        m_release(this);
}

// The texts are copied, so the caller's buffers may go away afterwards. Lengths are settled before
// copying so that characters and glyph states match index by index, as draw relies on.
void QLayout::add_word(const char16_t* a_body, int32_t a_body_len, const char16_t* a_ruby, int32_t a_ruby_len)
{
    if (m_locked <= 0)
        qassert_fail("QLayout::add_word", "m_locked > 0", __LINE__, "%s", "");
    auto item = std::make_unique<QLayoutItem>();
    item->m_kind = QLAYOUT_WORD;
    item->m_body_len = text_length(a_body, a_body_len);
    item->m_ruby_len = text_length(a_ruby, a_ruby_len);
    item->m_body = copy_text(a_body, item->m_body_len);
    item->m_ruby = copy_text(a_ruby, item->m_ruby_len);
    item->m_body_glyphs.resize(static_cast<size_t>(item->m_body_len));
    item->m_ruby_glyphs.resize(static_cast<size_t>(item->m_ruby_len));
    m_items.push_back(std::move(item));
    m_changed = true;
}

void QLayout::add_control(int32_t a_kind, uint32_t a_color, QRef* a_object)
{
    if (m_locked <= 0)
        qassert_fail("QLayout::add_control", "m_locked > 0", __LINE__, "%s", "");
    // An object control without an object is dropped silently, so the callbacks never get a null
    // object from an item made here.
    if (a_kind == QLAYOUT_OBJECT && !a_object)
        return;
    auto item = std::make_unique<QLayoutItem>();
    item->m_kind = a_kind;
    if (a_kind == QLAYOUT_COLOR)
        item->m_color = a_color;
    if (a_kind == QLAYOUT_OBJECT) {
        // The item takes its own reference, and the hook set with it returns that reference on
        // destruction. Only objects get the hook.
        a_object->addref();
        item->m_object = a_object;
        item->m_release = release_object;
    }
    // Objects keep their fade state in glyph 0, which the other methods use without checking the
    // size.
    item->m_body_glyphs.resize(1);
    m_items.push_back(std::move(item));
    m_changed = true;
}

void QLayout::clear()
{
    m_items.clear();
}

void QLayout::arrange(int32_t a_body_cw, int32_t a_body_ch, int32_t a_ruby_cw, int32_t a_ruby_ch, int32_t a_spacing,
                      int32_t a_line_height)
{
    m_body_cw = a_body_cw;
    m_body_ch = a_body_ch;
    m_ruby_cw = a_ruby_cw;
    m_ruby_ch = a_ruby_ch;
    m_spacing = a_spacing;
    m_width = 0;
    m_height = 0;

    size_t first = 0;
    int32_t top = 0;
    // One pass per row; a row ends with its line break, and a final break leaves an empty row.
    while (true) {
        size_t end = first;
        while (end < m_items.size() && m_items[end]->m_kind != QLAYOUT_BREAK)
            ++end;
        // Taking in the break also guarantees progress: the next row starts behind it, so the loop
        // ends.
        if (end < m_items.size())
            ++end; // the break belongs to its row

        // A positive line height applies to every row. Otherwise the tallest word decides: a body
        // cell of 24 with ruby of 10 gives 34, and a row without words gets 0.
        int32_t row_height = a_line_height;
        if (row_height <= 0) {
            row_height = 0;
            for (size_t i = first; i < end; ++i) {
                const QLayoutItem& item = *m_items[i];
                if (item.m_kind != QLAYOUT_WORD)
                    continue;
                const int32_t h = (item.m_body.empty() ? 0 : a_body_ch) + (item.m_ruby.empty() ? 0 : a_ruby_ch);
                row_height = std::max(row_height, h);
            }
        }
        int32_t x = 0;
        for (size_t i = first; i < end; ++i) {
            QLayoutItem& item = *m_items[i];
            item.m_x = x;
            item.m_y = top + row_height - a_body_ch;
            // The wider of the two texts counts. Three body characters of 24 with spacing 2 need
            // 78, nine ruby characters of 10 need 90, so the word is 90 wide.
            item.m_width = item.m_kind == QLAYOUT_WORD
                               ? std::max((a_spacing + a_body_cw) * item.m_body_len, item.m_ruby_len * a_ruby_cw)
                               : 0;
            item.m_height = item.m_kind == QLAYOUT_BREAK ? 0 : row_height;
            x += item.m_width;
        }
        m_width = std::max(m_width, x);
        top += row_height;
        // The check for a nonempty row protects the access to end - 1. After a final break the
        // loop runs once more with no items and, at a fixed line height of 30, adds another 30.
        const bool ended_with_break = end > first && m_items[end - 1]->m_kind == QLAYOUT_BREAK;
        first = end;
        if (!ended_with_break)
            break;
    }
    m_height = top;
    m_changed = false;
}

// The counter n runs through all items, body before ruby. A word of two body and three ruby glyphs
// starts them at frames 0, 2, 4, 6 and 8, and the next word begins at 10.
void QLayout::start_typing()
{
    m_frame = 0;
    uint32_t color = m_default_color;
    uint32_t flags = 0;
    int32_t n = 0;
    for (const std::unique_ptr<QLayoutItem>& ptr : m_items) {
        QLayoutItem& item = *ptr;
        switch (item.m_kind) {
        case QLAYOUT_WORD:
            for (int32_t i = 0; i < item.m_body_len; ++i)
                start_glyph(item.m_body_glyphs[i], with_alpha(color, 0), n++, flags | QLAYOUT_AXIS_Z);
            for (int32_t i = 0; i < item.m_ruby_len; ++i)
                start_glyph(item.m_ruby_glyphs[i], with_alpha(color, 0), n++, flags);
            break;
        case QLAYOUT_COLOR: color = item.m_color; break;
        // Colours do not nest: the end returns to the default, not to the colour before.
        case QLAYOUT_COLOR_END: color = m_default_color; break;
        case QLAYOUT_SHAKE_ON: flags |= QLAYOUT_SHAKE; break;
        case QLAYOUT_SHAKE_OFF: flags &= ~QLAYOUT_SHAKE; break;
        case QLAYOUT_LARGE_ON: flags |= QLAYOUT_LARGE; break;
        case QLAYOUT_LARGE_OFF: flags &= ~QLAYOUT_LARGE; break;
        case QLAYOUT_OBJECT:
            // The width is only recorded here; items after the object keep the m_x that arrange
            // gave them.
            item.m_width = qlayout_object_ops.getwidth ? qlayout_object_ops.getwidth(item.m_object) : 0;
            start_glyph(item.m_body_glyphs[0], 0x00FFFFFF, n++, flags | QLAYOUT_AXIS_Z);
            break;
        default: break;
        }
    }
}

bool QLayout::update()
{
    const int32_t frame = m_frame;
    bool appearing = false;
    for (const std::unique_ptr<QLayoutItem>& item : m_items) {
        // Items behind the first unfinished one are not touched in this frame. If one single glyph
        // follows another, the second is first updated at frame 10, where its t is already 8 and
        // its alpha 204.
        if (update_item(*item, frame)) {
            appearing = true;
            break;
        }
    }
    ++m_frame;
    return appearing;
}

void QLayout::draw(int32_t a_x, int32_t a_y, QFont* a_body_font, QFont* a_ruby_font)
{
    for (const std::unique_ptr<QLayoutItem>& ptr : m_items) {
        QLayoutItem& item = *ptr;
        if (item.m_kind == QLAYOUT_BREAK)
            continue;
        if (item.m_kind == QLAYOUT_OBJECT) {
            g_color = item.m_body_glyphs[0].m_color;
            g_specular = 0;
            if (g_qvideo)
                g_qvideo->setblend(1);
            if (qlayout_object_ops.draw)
                qlayout_object_ops.draw(item.m_object, a_x + item.m_x, a_y + item.m_y + m_ruby_ch, 0);
            continue;
        }
        const int32_t n = item.m_body_len;
        if (n > 0 && !item.m_body.empty()) {
            int32_t x = 0, step = 0;
            // Spread glyphs divide the word's width: 90 over three gives steps of 30. Otherwise
            // the block is centred, (90 - 72) / 2 = 9 from the left for cells of 24.
            if (n >= 2 && m_body_spread) {
                x = a_x + item.m_x;
                step = item.m_width / n;
            } else {
                x = a_x + item.m_x + (item.m_width - m_body_cw * n) / 2;
                step = m_body_cw;
            }
            const int32_t top = a_y + item.m_y + m_ruby_ch;
            for (int32_t j = 0; j < n; ++j, x += step)
                draw_glyph(a_body_font, false, x, top, x + m_body_cw, top + m_body_ch, item.m_body[j],
                           item.m_body_glyphs[j]);
        }
        const int32_t m = item.m_ruby_len;
        if (m > 0 && !item.m_ruby.empty()) {
            int32_t x = 0, step = 0;
            // The length of the body decides here, not that of the ruby, so ruby over a single
            // character is centred. That offset is never negative, because arrange made the word
            // at least as wide as its ruby.
            if (item.m_body_len >= 2 && m_ruby_spread) {
                x = a_x + item.m_x;
                step = item.m_width / m;
            } else {
                x = a_x + item.m_x + (item.m_width - m_ruby_cw * m) / 2;
                step = m_ruby_cw;
            }
            const int32_t top = a_y + item.m_y;
            for (int32_t j = 0; j < m; ++j, x += step)
                draw_glyph(a_ruby_font, true, x, top, x + m_ruby_cw, top + m_ruby_ch, item.m_ruby[j],
                           item.m_ruby_glyphs[j]);
        }
    }
}

void QLayout::draw_glyph(QFont* a_font, bool a_ruby, int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom,
                         char16_t a_code, const QLayoutGlyph& a_glyph)
{
    const uint32_t alpha = a_glyph.m_color >> 24;
    // Nearly invisible glyphs are skipped before the push, so the matrix stack stays balanced.
    if (alpha < 4)
        return;
    const int32_t w = a_right - a_left;
    const int32_t h = a_bottom - a_top;
    const int32_t hw = w / 2;
    const int32_t hh = h / 2;
    g_world_stack->push();
    // The origin moves to the middle of the cell so that turning and scaling happen around the
    // glyph's centre; the shift by -hw, -hh below moves it back, and drawing at 0, 0 fills the
    // cell.
    qvideo_translate(static_cast<float>(a_left + hw), static_cast<float>(a_top + hh), 0.0f);

    // d runs from 1 at the start to 0 when the glyph has arrived, so each mode ends without any
    // displacement.
    const float d = 1.0f - a_glyph.m_scale;
    switch (qlayout_glyph_mode) {
    case 0: {
        const float ax = (a_glyph.m_flags & QLAYOUT_AXIS_X) ? 1.0f : 0.0f;
        const float ay = (a_glyph.m_flags & QLAYOUT_AXIS_Y) ? 1.0f : 0.0f;
        const float az = (a_glyph.m_flags & QLAYOUT_AXIS_Z) ? 1.0f : 0.0f;
        // Ruby glyphs have no axis; they appear at scale 1, so they are never turned.
        if (ax != 0.0f || ay != 0.0f || az != 0.0f)
            qvideo_rotate_axis(ax, ay, az, (a_glyph.m_scale - 1.0f) * 1.570795f);
        break;
    }
    case 1: qvideo_translate(60.0f * d, 0.0f, 0.0f); break;
    case 2: qvideo_translate(0.0f, 20.0f * d, 0.0f); break;
    default: qvideo_scale(1.0f + d, 1.0f + d, 1.0f); break;
    }
    // Only the drawing grows, not the cell, so neighbours keep their places.
    if (!a_ruby && (a_glyph.m_flags & QLAYOUT_LARGE))
        qvideo_scale(1.4f, 1.4f, 1.0f);
    qvideo_translate(static_cast<float>(-hw), static_cast<float>(-hh), 0.0f);
    if (a_glyph.m_flags & QLAYOUT_SHAKE) {
        const int32_t jx = qcrt_rand() % 3 - 1;
        const int32_t jy = qcrt_rand() % 3 - 1;
        qvideo_translate(static_cast<float>(jx), static_cast<float>(jy), 0.0f);
    }

    if (a_font) {
        g_specular = 0;
        // The shadow is black at half the glyph's alpha, drawn as four copies one unit off along
        // the diagonals. It comes first so that the main copy lies on top.
        g_color = (alpha / 2) << 24;
        static const int32_t kShadow[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& offset : kShadow)
            a_font->draw_glyph(a_code, offset[0], offset[1], w, h);
        g_color = a_glyph.m_color;
        // The main copy takes its alpha from the font page: both alpha arguments become the
        // texture, and afterwards get back the values they had before (not "current", which
        // would leave every later textured draw ignoring texture alpha).
        plat::Device* dev = g_qvideo ? g_qvideo->m_device : nullptr;
        uint32_t arg1 = 0, arg2 = 0;
        if (dev) {
            dev->get_texture_stage_state(0, plat::tss::alpha_arg1, &arg1);
            dev->get_texture_stage_state(0, plat::tss::alpha_arg2, &arg2);
            dev->set_texture_stage_state(0, plat::tss::alpha_arg1, plat::ta::texture);
            dev->set_texture_stage_state(0, plat::tss::alpha_arg2, plat::ta::texture);
        }
        a_font->draw_glyph(a_code, 0, 0, w, h);
        if (dev) {
            dev->set_texture_stage_state(0, plat::tss::alpha_arg1, arg1);
            dev->set_texture_stage_state(0, plat::tss::alpha_arg2, arg2);
        }
    } else {
        g_color = a_glyph.m_color;
        g_specular = 0;
        const wchar_t text[2] = {static_cast<wchar_t>(a_code), L'\0'};
        qvideo_draw_debugtextw(g_qvideo, text, 0, 0);
    }
    // The frame is drawn before the pop, so it turns, slides and grows with its glyph.
    if (qlayout_glyph_frames) {
        g_color = 0xFFFF0000;
        qvideo_draw_rect(0, 0, w, h);
    }
    qvideo_pop_world();
}

// The length keeps the closing zero out, and the vector's size guards the access when there is no
// text.
bool QLayout::has_printable() const
{
    for (const std::unique_ptr<QLayoutItem>& item : m_items) {
        for (int32_t i = 0; i < item->m_body_len && i < static_cast<int32_t>(item->m_body.size()); ++i)
            if (is_printable(item->m_body[i]))
                return true;
        for (int32_t i = 0; i < item->m_ruby_len && i < static_cast<int32_t>(item->m_ruby.size()); ++i)
            if (is_printable(item->m_ruby[i]))
                return true;
    }
    return false;
}
