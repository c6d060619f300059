/*
 * Turns a text description into animation and PNG files made of drawn placeholder pictures.
 * build_edge_set walks the statements in order and holds one open edge: an edge statement creates
 * it, page statements adjust its pages, and the first drawing statement, or the closing of the
 * edge, draws the default pictures. Drawing works on 8-bit canvases of palette indices, which
 * become file bytes when the edge closes. One Face serves the whole run and keeps the glyph sizes
 * it has rendered. Errors leave as std::runtime_error with the statement's line number in front.
 */
#include "tools/datakit/edge_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tools/datakit/anim_writer.h"
#include "tools/datakit/description.h"
#include "tools/datakit/fm1_writer.h"
#include "tools/datakit/png_image.h"

namespace datakit {

namespace {

// Palette of every picture: 0 transparent, 1..254 the colour from dark to full, 255 white.
constexpr uint8_t kClear = 0;
// The same index as shade(0), so the rim of the letters takes the darkest step of the picture's
// own colour.
constexpr uint8_t kDark = 1;
constexpr uint8_t kWhite = 255;

// Maps 0..1 to the indices 1..254 and clamps what lies outside, so a shade can never turn into
// transparent 0 or white 255. For example 0.4 gives 1 + 101 = 102.
uint8_t shade(float a_level)
{
    const float s = std::clamp(a_level, 0.0f, 1.0f);
    return static_cast<uint8_t>(1 + std::lround(s * 253.0f));
}

std::array<uint32_t, 256> palette_of(uint32_t a_rgb)
{
    std::array<uint32_t, 256> pal{};
    for (int i = 1; i < 255; ++i) {
        // Brightness runs from 12% at index 1 to 100% at index 254, so a channel of 0xFF goes from
        // 31 up to 255. Even the darkest shade of a bright colour keeps a trace of its hue.
        const float f = 0.12f + 0.88f * static_cast<float>(i - 1) / 253.0f;
        uint32_t c = 0;
        for (int shift : {0, 8, 16})
            c |= static_cast<uint32_t>(std::lround(static_cast<float>((a_rgb >> shift) & 0xFF) * f)) << shift;
        pal[i] = c;
    }
    pal[kWhite] = 0xFFFFFF;
    return pal;
}

// A prefix and a number ("l3"), built by printf so that GCC's string-overlap warning has no
// concatenation of a literal to look into.
std::string numbered(const char* a_prefix, size_t a_number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%zu", a_prefix, a_number);
    return text;
}

// ---- the face ---------------------------------------------------------------------------------

struct Glyphs {
    int32_t cell = 0;    // cell width: the size
    int32_t height = 0;  // cell height: room for the descenders
    int32_t advance = 0; // fixed pitch of a text line
    int32_t line = 0;    // distance between lines
    // Coverage bytes by character, cell * height of them, row by row. A character without an
    // entry, such as the space, draws nothing.
    std::map<char, std::vector<uint8_t>> cells;
};

// Renders the font once for each size asked for and keeps the result. The glyphs live on the heap
// behind a unique_ptr, so a reference from at() stays valid while other sizes are added;
// build_edge_set holds one across its drawing calls.
class Face {
public:
    void set_path(const std::string& a_path) { m_path = a_path; }
    bool ready() const { return !m_path.empty(); }
    const Glyphs& at(int32_t a_size)
    {
        auto found = m_sizes.find(a_size);
        if (found != m_sizes.end())
            return *found->second;
        auto glyphs = std::make_unique<Glyphs>();
        glyphs->cell = a_size;
        glyphs->height = a_size + a_size / 2;
        glyphs->line = a_size + 2;
        // Three fifths of the size, rounded: 10 gives 32 / 5 = 6 and 18 gives 56 / 5 = 11. The
        // width checks and the centring of text rely on this pitch rather than on the glyphs' real
        // widths.
        glyphs->advance = std::max(1, (a_size * 3 + 2) / 5); // a monospaced face's pitch
        FontRenderOptions options;
        options.font_path = m_path;
        options.pixel_size = a_size;
        options.cell_width = glyphs->cell;
        options.cell_height = glyphs->height;
        // The visible ASCII characters, 0x21 to 0x7E. The space is not rendered, and bytes from
        // 0x80 up have no glyph either.
        for (uint16_t c = 0x21; c < 0x7F; ++c)
            options.codes.push_back(c);
        const std::vector<std::vector<uint8_t>> cells = fm1_render_cells(options);
        // Cells are matched to characters by position, so cell i must belong to options.codes[i].
        for (size_t i = 0; i < cells.size(); ++i)
            glyphs->cells[static_cast<char>(options.codes[i])] = cells[i];
        return *m_sizes.emplace(a_size, std::move(glyphs)).first->second;
    }

private:
    std::string m_path;
    std::map<int32_t, std::unique_ptr<Glyphs>> m_sizes;
};

// ---- drawing into one 8-bit picture -----------------------------------------------------------

struct Canvas {
    int32_t width = 0;
    int32_t height = 0;
    // Palette indices row by row, the pixel at (x, y) being at y * width + x.
    std::vector<uint8_t> pixels;

    Canvas(int32_t a_width, int32_t a_height)
        : width(a_width),
          height(a_height),
          pixels(static_cast<size_t>(a_width) * static_cast<size_t>(a_height), kClear)
    {
    }
    // Points outside the picture are dropped, so callers may draw text at negative places, rims
    // past the edge and hands near the border without clipping of their own.
    void put(int32_t a_x, int32_t a_y, uint8_t a_index)
    {
        if (a_x >= 0 && a_y >= 0 && a_x < width && a_y < height)
            pixels[static_cast<size_t>(a_y) * width + a_x] = a_index;
    }
    // Outside the picture everything reads as clear, which lets the glow search in draw_label look
    // past the edges.
    uint8_t get(int32_t a_x, int32_t a_y) const
    {
        return a_x >= 0 && a_y >= 0 && a_x < width && a_y < height ? pixels[static_cast<size_t>(a_y) * width + a_x]
                                                                   : kClear;
    }
};

// One glyph cell with its left edge at a_x: white where the face covers the cell, a dark rim
// around it so text reads on any background.
void draw_glyph(Canvas& a_canvas, const Glyphs& a_glyphs, char a_char, int32_t a_x, int32_t a_y)
{
    const auto found = a_glyphs.cells.find(a_char);
    if (found == a_glyphs.cells.end())
        return;
    const std::vector<uint8_t>& cell = found->second;
    // A coverage of 80 or more counts as ink. Places outside the cell count as empty, which the
    // loops below need because they ask for cells from -2 to one past the far rim.
    auto inked = [&](int32_t a_cx, int32_t a_cy) {
        return a_cx >= 0 && a_cy >= 0 && a_cx < a_glyphs.cell && a_cy < a_glyphs.height
               && cell[static_cast<size_t>(a_cy) * a_glyphs.cell + a_cx] >= 80;
    };
    // The scan runs one pixel beyond the cell on all sides, since ink at the cell's edge has its
    // rim outside it.
    for (int32_t cy = -1; cy <= a_glyphs.height; ++cy) {
        for (int32_t cx = -1; cx <= a_glyphs.cell; ++cx) {
            if (inked(cx, cy)) {
                a_canvas.put(a_x + cx, a_y + cy, kWhite);
                continue;
            }
            bool rim = false;
            for (int32_t dy = -1; dy <= 1 && !rim; ++dy)
                for (int32_t dx = -1; dx <= 1 && !rim; ++dx)
                    rim = inked(cx + dx, cy + dy);
            // White that is already there wins over the rim. Cells are wider than the pitch, so
            // neighbouring letters overlap, and without this test the rim of one letter would cut
            // into the letter before it.
            if (rim && a_canvas.get(a_x + cx, a_y + cy) != kWhite)
                a_canvas.put(a_x + cx, a_y + cy, kDark);
        }
    }
}

// Draws one line with a fixed pitch; a_x is the left edge of the first pitch step, not of the
// first cell. At size 10 the cell is 10 wide and the pitch 6, so the first cell starts 2 pixels
// further left and the glyph's middle falls in the middle of its step.
void draw_text(Canvas& a_canvas, const Glyphs& a_glyphs, const std::string& a_text, int32_t a_x, int32_t a_y)
{
    // The face centres each glyph in a cell wider than the pitch.
    int32_t x = a_x - (a_glyphs.cell - a_glyphs.advance) / 2;
    for (char c : a_text) {
        draw_glyph(a_canvas, a_glyphs, c, x, a_y);
        // The step is taken for characters without a glyph as well; this is how a space leaves its
        // gap.
        x += a_glyphs.advance;
    }
}

// Counts bytes, exactly as draw_text steps through them, so the two agree for any text.
int32_t text_width(const Glyphs& a_glyphs, const std::string& a_text)
{
    return a_glyphs.advance * static_cast<int32_t>(a_text.size());
}

// Lines centred in a rectangle, at the largest of a few sizes that lets them fit; when they fit
// at no size, they are joined two and then all into one line and tried again; a picture too
// small for any gets no caption.
void draw_caption(Canvas& a_canvas, Face& a_face, const std::vector<std::string>& a_lines, int32_t a_x0, int32_t a_y0,
                  int32_t a_x1, int32_t a_y1)
{
    if (a_lines.empty())
        return;
    // The layouts in order of preference. Lines A, B, C give {A, B, C}, then {"A B", "C"}, then
    // {"A B C"}; two lines give themselves and the joined form, and a single line has no
    // alternative.
    std::vector<std::vector<std::string>> layouts = {a_lines};
    if (a_lines.size() > 2) {
        std::string head = a_lines[0];
        for (size_t i = 1; i + 1 < a_lines.size(); ++i)
            head += " " + a_lines[i];
        layouts.push_back({head, a_lines.back()});
    }
    if (a_lines.size() > 1) {
        std::string all = a_lines[0];
        for (size_t i = 1; i < a_lines.size(); ++i)
            all += " " + a_lines[i];
        layouts.push_back({all});
    }
    // Four columns and two rows of the rectangle are kept free. In a very small rectangle these
    // become zero or negative, and then no text of any length fits.
    const int32_t w = a_x1 - a_x0 - 4;
    const int32_t h = a_y1 - a_y0 - 2;
    const std::vector<std::string>* chosen = nullptr;
    int32_t size = 0;
    // The layout is the outer loop, so keeping the lines apart matters more than size: three lines
    // at size 8 are chosen over one joined line at 18.
    for (const std::vector<std::string>& layout : layouts) {
        size_t longest = 0;
        for (const std::string& line : layout)
            longest = std::max(longest, line.size());
        const int32_t lines = static_cast<int32_t>(layout.size());
        for (int32_t candidate : {18, 14, 12, 10, 8}) {
            const Glyphs& g = a_face.at(candidate);
            // For a 64 by 64 picture w is 60 and h is 62. Three lines with a longest of 8
            // characters need 88 columns at size 18 and 64 at 14, but 56 at 12, where 3 * 14 = 42
            // rows fit as well, so 12 is taken.
            if (g.advance * static_cast<int32_t>(longest) <= w && g.line * lines <= h) {
                chosen = &layout;
                size = candidate;
                break;
            }
        }
        if (chosen)
            break;
    }
    if (!chosen)
        return;
    const Glyphs& g = a_face.at(size);
    // The face's cell is centred on its line.
    int32_t y = a_y0 + (a_y1 - a_y0 - g.line * static_cast<int32_t>(chosen->size())) / 2 - (g.height - g.line) / 2;
    for (const std::string& line : *chosen) {
        draw_text(a_canvas, g, line, a_x0 + (a_x1 - a_x0 - text_width(g, line)) / 2, y);
        y += g.line;
    }
}

// A menu label on one page: layer 0 the text in white, from the left edge and centred on the
// page's height; layer 1 (when the page has it) the highlighted form, a glow in the animation's
// colour that fades over a few pixels around the same letters, so drawn over the label it
// brightens the letters and lights the space around them. The page's layers are cleared first.
void draw_label(std::vector<Canvas>& a_layers, const Glyphs& a_glyphs, const std::string& a_text)
{
    // Layer 0 must exist, which the minimum of one layer in a page guarantees. Layers from 2 up
    // are not touched and keep what was drawn on them.
    Canvas& body = a_layers[0];
    std::fill(body.pixels.begin(), body.pixels.end(), kClear);
    // In a page 32 high at size 14 the line is 16 and the cell 21, so y = 8 - 2 = 6.
    const int32_t y = (body.height - a_glyphs.line) / 2 - (a_glyphs.height - a_glyphs.line) / 2;
    draw_text(body, a_glyphs, a_text, 3, y);
    if (a_layers.size() < 2)
        return;
    Canvas& glow = a_layers[1];
    std::fill(glow.pixels.begin(), glow.pixels.end(), kClear);
    constexpr int32_t kReach = 4;
    for (int32_t gy = 0; gy < glow.height; ++gy) {
        for (int32_t gx = 0; gx < glow.width; ++gx) {
            // One more than the largest squared distance that counts, so 17 stands for "no letter
            // pixel in reach".
            int32_t nearest = kReach * kReach + 1;
            // Looks at the 9 by 9 square around the pixel for the nearest white one. The letters'
            // dark rim does not count, and the square's corners are sorted out afterwards: (4, 1)
            // has a squared distance of 17 and is too far.
            for (int32_t dy = -kReach; dy <= kReach; ++dy)
                for (int32_t dx = -kReach; dx <= kReach; ++dx)
                    if (body.get(gx + dx, gy + dy) == kWhite)
                        nearest = std::min(nearest, dx * dx + dy * dy);
            if (nearest <= kReach * kReach) {
                const float d = std::sqrt(static_cast<float>(nearest));
                // Falls off in a straight line: a letter pixel has d = 0 and gets index 254, one
                // at distance 4 gets a level of 0.2 and index 52. Dividing by 5 instead of 4 keeps
                // the outermost ring above the darkest shade.
                glow.put(gx, gy, shade(1.0f - d / static_cast<float>(kReach + 1)));
            }
        }
    }
}

enum class Shape { Disc, Ring, Box, Bar, Frame, Figure, Arrow };

// The exception carries no line number, because the statement is not known here; callers catch it
// and pass its text on through fail.
Shape shape_named(const std::string& a_name)
{
    static const std::map<std::string, Shape> names
        = {{"disc", Shape::Disc}, {"ring", Shape::Ring},   {"box", Shape::Box},
           {"bar", Shape::Bar},   {"frame", Shape::Frame}, {"figure", Shape::Figure}, {"arrow", Shape::Arrow}};
    const auto found = names.find(a_name);
    if (found == names.end())
        throw std::runtime_error("unknown shape '" + a_name + "'");
    return found->second;
}

// The shape of a layer: each further layer a little smaller, so the layers of a page tell
// apart when drawn over each other.
void draw_shape(Canvas& a_canvas, Shape a_shape, int32_t a_layer)
{
    const float w = static_cast<float>(a_canvas.width);
    const float h = static_cast<float>(a_canvas.height);
    // Layers 0 to 3 get the scales 1, 0.88, 0.76 and 0.64; layer 4 starts at 1 again, so the scale
    // never shrinks to nothing.
    const float scale = 1.0f - 0.12f * static_cast<float>(a_layer % 4);
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    const float r = 0.48f * std::min(w, h) * scale;
    // Boxes keep a clear margin, so their edges show.
    const float inset_x = 2.0f + w * (1.0f - scale) * 0.5f;
    const float inset_y = 2.0f + h * (1.0f - scale) * 0.5f;
    for (int32_t y = 0; y < a_canvas.height; ++y) {
        for (int32_t x = 0; x < a_canvas.width; ++x) {
            // Shapes are tested at pixel centres, which keeps them symmetric about the middle in
            // even and odd sizes.
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            // Distance from the middle as a share of the radius: below 1 is inside the round
            // shapes.
            const float d = std::hypot(px - cx, py - cy) / r;
            const bool in_box = px >= inset_x && px <= w - inset_x && py >= inset_y && py <= h - inset_y;
            // A negative level means the pixel is outside the shape and is left as it was. From 0
            // to 1 the level picks a shade, and above 1 it means white.
            float level = -1.0f;
            switch (a_shape) {
            case Shape::Disc:
                // From full in the middle down to 0.3 at the rim.
                if (d < 1.0f)
                    level = 1.0f - 0.7f * d;
                break;
            case Shape::Ring:
                // The ring is brightest at 0.775, halfway between its inner and outer edge, and
                // drops to about 0.21 at both.
                if (d > 0.55f && d < 1.0f)
                    level = 1.0f - 3.5f * std::fabs(d - 0.775f);
                break;
            case Shape::Box:
                if (in_box)
                    level = 0.45f + 0.5f * (1.0f - py / h);
                break;
            case Shape::Bar:
                // A band across the full width. For the first layer it covers the middle 60% of
                // the height, with the level going from 1 in the middle to 0.1 at its edges.
                if (std::fabs(py / h - 0.5f) < 0.3f * scale)
                    level = 1.0f - 3.0f * std::fabs(py / h - 0.5f);
                break;
            case Shape::Frame:
                if (in_box) {
                    // The distance to the nearest side of the box; the outer 3 pixels are full,
                    // the inside stays dim.
                    const float edge = std::min({px - inset_x, w - inset_x - px, py - inset_y, h - inset_y - py});
                    level = edge < 3.0f ? 1.0f : 0.25f;
                }
                break;
            case Shape::Figure: {
                // The head is a disc at a fifth of the height: in a 64 by 100 picture its radius
                // is 0.14 * 60 = 8.4. Its size is the same on all layers; the body's width is what
                // shrinks with the scale.
                const float head = std::hypot(px - cx, py - h * 0.2f) / (0.14f * std::min(w, h * 0.6f));
                if (head < 1.0f)
                    level = 1.0f - 0.5f * head;
                else if (py > h * 0.33f && py < h * 0.97f && std::fabs(px - cx) < w * 0.25f * scale)
                    level = 0.9f - 0.5f * (py / h);
                break;
            }
            case Shape::Arrow: {
                // A triangle pointing right, its tip at the middle of the right edge; the first
                // layer shades from dark at the back to full at the tip, further layers are a
                // white core that lights the arrow up when drawn over it.
                const float back = inset_x;
                const float tip = w - inset_x;
                // Half the height of the triangle at this column: all of it at the back, zero at
                // the tip. In a picture 4 pixels wide back and tip both lie at 2, no pixel centre
                // falls there, and the range test on px below leaves the picture empty.
                const float half = (h * 0.5f - inset_y) * (tip - px) / (tip - back);
                if (px >= back && px <= tip && std::fabs(py - cy) <= half)
                    level = a_layer == 0 ? 0.35f + 0.65f * (px - back) / (tip - back) : 2.0f;
                break;
            }
            }
            // Only the arrow's 2.0 gets here. The other shapes stay at or below 1, so white is
            // left free for letters drawn over them.
            if (level > 1.0f)
                a_canvas.put(x, y, kWhite);
            else if (level >= 0.0f)
                a_canvas.put(x, y, shade(level));
        }
    }
}

// A hand from the middle that turns with the page, so playing the pages shows motion.
void draw_hand(Canvas& a_canvas, int32_t a_page, int32_t a_pages)
{
    // With a single page there is no turn to show.
    if (a_pages < 2)
        return;
    // Page 0 points straight up and the hand goes clockwise, since y grows downwards: of 4 pages,
    // page 1 points right, page 2 down and page 3 left.
    const float angle = 6.2831853f * static_cast<float>(a_page) / static_cast<float>(a_pages) - 1.5707963f;
    const float length = 0.45f * static_cast<float>(std::min(a_canvas.width, a_canvas.height));
    const float cx = static_cast<float>(a_canvas.width) * 0.5f;
    const float cy = static_cast<float>(a_canvas.height) * 0.5f;
    // Half-pixel steps and dots of 2 by 2 pixels leave no gaps in slanting hands.
    for (float t = 0.0f; t <= length; t += 0.5f) {
        const int32_t x = static_cast<int32_t>(cx + std::cos(angle) * t);
        const int32_t y = static_cast<int32_t>(cy + std::sin(angle) * t);
        for (int32_t dy = 0; dy < 2; ++dy)
            for (int32_t dx = 0; dx < 2; ++dx)
                a_canvas.put(x + dx, y + dy, shade(0.1f));
    }
}

void draw_border(Canvas& a_canvas)
{
    for (int32_t x = 0; x < a_canvas.width; ++x) {
        a_canvas.put(x, 0, shade(0.8f));
        a_canvas.put(x, a_canvas.height - 1, shade(0.8f));
    }
    for (int32_t y = 0; y < a_canvas.height; ++y) {
        a_canvas.put(0, y, shade(0.8f));
        a_canvas.put(a_canvas.width - 1, y, shade(0.8f));
    }
}

// ---- the description --------------------------------------------------------------------------

using Statement = DescriptionLine;

// The form "LINE: WHAT" is relied on by parse_edge, which uses the prefix to tell a message that
// already names its line from one that does not.
[[noreturn]] void fail(const Statement& a_st, const std::string& a_what)
{
    throw std::runtime_error(std::to_string(a_st.line) + ": " + a_what);
}

// Returns a value from a_min to a_max, both included. The whole word has to be used up, so "12x"
// is refused like "abc"; a number too big for long makes stol throw and ends in the same message.
// Callers use the range as their index check.
int32_t number(const Statement& a_st, const std::string& a_text, int32_t a_min, int32_t a_max)
{
    try {
        size_t used = 0;
        const long v = std::stol(a_text, &used, 10);
        if (used == a_text.size() && v >= a_min && v <= a_max)
            return static_cast<int32_t>(v);
    } catch (const std::exception&) {
    }
    fail(a_st, "'" + a_text + "' is not a number from " + std::to_string(a_min) + " to " + std::to_string(a_max));
}

uint32_t colour(const Statement& a_st, const std::string& a_text)
{
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(a_text, &used, 16);
        // Exactly six characters, all of them consumed, so short forms such as "FFF" are refused
        // instead of being read as a dark blue.
        if (used == a_text.size() && a_text.size() == 6)
            return static_cast<uint32_t>(v);
    } catch (const std::exception&) {
    }
    fail(a_st, "'" + a_text + "' is not a colour RRGGBB");
}

// A separator at the end adds no empty part, but two in a row do: "1,,2" gives three parts, and
// number() then refuses the empty one.
std::vector<std::string> split(const std::string& a_text, char a_sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(a_text);
    while (std::getline(in, part, a_sep))
        parts.push_back(part);
    return parts;
}

// "key value" options from word a_from on.
std::map<std::string, std::string> options(const Statement& a_st, size_t a_from,
                                           const std::vector<std::string>& a_flags)
{
    // A key given twice keeps its last value. The map hands the options out sorted by key, so
    // their order in the statement has no effect.
    std::map<std::string, std::string> out;
    for (size_t i = a_from; i < a_st.words.size(); ++i) {
        const std::string& key = a_st.words[i];
        if (std::find(a_flags.begin(), a_flags.end(), key) != a_flags.end()) {
            out[key] = std::string(1, '1');
        } else if (key == "size" && i + 2 < a_st.words.size()) {
            // Two words become one value with a blank between them, which parse_page splits again.
            // The index moves on by both, so the second is not taken for a key.
            out["size"] = a_st.words[i + 1] + " " + a_st.words[i + 2];
            i += 2;
        } else if (i + 1 < a_st.words.size()) {
            out[key] = a_st.words[++i];
        } else {
            fail(a_st, "option '" + key + "' needs a value");
        }
    }
    return out;
}

void check_width(const Statement& a_st, int32_t a_width)
{
    if (a_width % 4 != 0)
        fail(a_st, "a width of " + std::to_string(a_width) + " is not a multiple of 4");
}

struct PageSpec {
    int32_t layers = 1;
    int32_t width = 0;
    int32_t height = 0;
    Shape shape = Shape::Disc;
    // The cache form takes this value as it is, the raw form takes it times 100.
    uint32_t delay = 4;
    // Gives an empty bordered picture to draw cells on; when a page has both flags, sheet is the
    // one draw_defaults follows.
    bool sheet = false;
    bool plain = false; // only the shape: no hand, no caption
    // Changes nothing in the picture; it sets the page's label when the file is made.
    bool loop = false;
};

// Where a layer's picture is held when it is drawn: its top-left corner (the raw form, which has
// no origin), its middle, or the middle of its bottom edge.
enum class Origin { TopLeft, Centre, Feet };

struct EdgeSpec {
    int line = 0;
    Origin origin = Origin::TopLeft;
    // The comma-separated list as written. Its numbers are checked, and then it appears in the
    // default captions.
    std::string ids;
    std::string file;
    uint32_t rgb = 0;
    std::vector<std::string> layer_names; // empty: l0, l1 ...
    std::string blend;
    std::vector<PageSpec> pages;
    // Stays empty until draw_defaults runs. After that it has one entry for each page and the page
    // specs no longer affect the sizes.
    std::vector<std::vector<Canvas>> canvases; // [page][layer], drawn when the edge is made
};

// Appends the pictures of all pages, so it must run once for an edge and after its last page
// statement; the drawn flag in build_edge_set sees to both.
void draw_defaults(EdgeSpec& a_edge, Face& a_face)
{
    // Cutting four characters relies on parse_edge having refused names that do not end in ".edg".
    const std::string stem = a_edge.file.substr(0, a_edge.file.size() - 4);
    const int32_t pages = static_cast<int32_t>(a_edge.pages.size());
    for (int32_t p = 0; p < pages; ++p) {
        const PageSpec& page = a_edge.pages[p];
        std::vector<Canvas> layers;
        for (int32_t l = 0; l < page.layers; ++l) {
            Canvas canvas(page.width, page.height);
            if (page.sheet) {
                draw_border(canvas);
            } else if (page.plain) {
                draw_shape(canvas, page.shape, l);
            } else {
                draw_shape(canvas, page.shape, l);
                draw_hand(canvas, p, pages);
                draw_caption(
                    canvas, a_face,
                    {a_edge.ids, stem, numbered("p", static_cast<size_t>(p)) + numbered(" l", static_cast<size_t>(l))},
                    0, 0, canvas.width, canvas.height);
            }
            layers.push_back(std::move(canvas));
        }
        a_edge.canvases.push_back(std::move(layers));
    }
}

// Layer l's name: the blend for every layer, else its given name, else "l0", "l1" ...
std::string layer_name(const EdgeSpec& a_edge, size_t a_layer)
{
    if (!a_edge.blend.empty())
        return "@blend=" + a_edge.blend;
    // Names may be fewer than the layers: with "names a,b" and three layers the third is called
    // "l2".
    if (a_layer < a_edge.layer_names.size())
        return a_edge.layer_names[a_layer];
    return numbered("l", a_layer);
}

// A page's label: the loop-section colour for a loop frame.
uint32_t page_label(const PageSpec& a_page)
{
    return a_page.loop ? 0xFFC4FFC4 : 0xFF000000;
}

// The cache form of an animation whose pictures have an origin: the same pages, loop labels,
// delays and layer names as the raw form, each layer a 32-bit picture of the palette's colours
// (index 0 clear) holding its origin.
std::vector<uint8_t> edge_cache_bytes(const EdgeSpec& a_edge)
{
    const std::array<uint32_t, 256> palette = palette_of(a_edge.rgb);
    QedgDoc doc;
    doc.name = a_edge.file;
    for (size_t p = 0; p < a_edge.pages.size(); ++p) {
        const PageSpec& spec = a_edge.pages[p];
        QedgPage page;
        page.name = numbered("page", p);
        page.width = static_cast<uint32_t>(spec.width);
        page.height = static_cast<uint32_t>(spec.height);
        page.delay = spec.delay;
        page.label = page_label(spec);
        for (size_t l = 0; l < a_edge.canvases[p].size(); ++l) {
            const Canvas& canvas = a_edge.canvases[p][l];
            QedgLayer layer;
            layer.name = layer_name(a_edge, l);
            layer.label = 0xFF000000;
            PngPicture picture;
            picture.width = static_cast<uint32_t>(canvas.width);
            picture.height = static_cast<uint32_t>(canvas.height);
            for (const uint8_t index : canvas.pixels)
                picture.argb.push_back(index == kClear ? 0u : 0xFF000000u | palette[index]);
            PngToImg1Options options;
            options.format = 0;
            options.origin_x = canvas.width / 2;
            // The origin is counted from the top-left corner. A 64 by 96 picture has it at (32,
            // 48) for the centre and at (32, 96), just below its last row, for the feet.
            options.origin_y = a_edge.origin == Origin::Feet ? canvas.height : canvas.height / 2;
            layer.image = png_to_img1(picture, options);
            page.layers.push_back(std::move(layer));
        }
        doc.pages.push_back(std::move(page));
    }
    return qedg_file(doc);
}

std::vector<uint8_t> edge_bytes(const EdgeSpec& a_edge)
{
    // The raw form has no place for an origin, so the two other kinds go to the cache form. The
    // caller sees no difference, as both come back as bytes for the same file name.
    if (a_edge.origin != Origin::TopLeft)
        return edge_cache_bytes(a_edge);
    EdgeRawDoc doc;
    doc.bpp = 8;
    // One palette serves the whole document and the layers keep their indices, so canvases are
    // copied over without conversion.
    doc.palettes.push_back(palette_of(a_edge.rgb));
    doc.trans_index = kClear;
    doc.trans_color = 0;
    for (size_t p = 0; p < a_edge.pages.size(); ++p) {
        const PageSpec& spec = a_edge.pages[p];
        EdgeRawPage page;
        page.name = numbered("page", p);
        // Fits 16 bits, as the parsers allow no side above 1024.
        page.width = static_cast<uint16_t>(spec.width);
        page.height = static_cast<uint16_t>(spec.height);
        // The default delay of 4 is written as 400.
        page.delay = spec.delay * 100;
        page.label = page_label(spec);
        for (size_t l = 0; l < a_edge.canvases[p].size(); ++l) {
            EdgeRawLayer layer;
            layer.name = layer_name(a_edge, l);
            layer.delay = 100;
            layer.label = 0xFF000000;
            layer.pixels = a_edge.canvases[p][l].pixels;
            page.layers.push_back(std::move(layer));
        }
        doc.pages.push_back(std::move(page));
    }
    return edge2_file(doc);
}

EdgeSpec parse_edge(const Statement& a_st)
{
    if (a_st.words.size() < 8)
        fail(a_st, "edge needs IDS FILE PAGES LAYERS WIDTH HEIGHT RRGGBB");
    EdgeSpec edge;
    edge.line = a_st.line;
    edge.ids = a_st.words[1];
    for (const std::string& id : split(edge.ids, ','))
        number(a_st, id, 0, 9999);
    edge.file = a_st.words[2];
    // Five characters is the least that leaves a name before ".edg"; testing the length first also
    // keeps substr from being asked for a start before the text.
    if (edge.file.size() < 5 || edge.file.substr(edge.file.size() - 4) != ".edg")
        fail(a_st, "'" + edge.file + "' does not end in .edg");
    const int32_t pages = number(a_st, a_st.words[3], 1, 256);
    PageSpec page;
    page.layers = number(a_st, a_st.words[4], 1, 64);
    page.width = number(a_st, a_st.words[5], 4, 1024);
    page.height = number(a_st, a_st.words[6], 1, 1024);
    check_width(a_st, page.width);
    edge.rgb = colour(a_st, a_st.words[7]);
    const auto opts = options(a_st, 8, {});
    try {
        for (const auto& [key, value] : opts) {
            if (key == "shape")
                page.shape = shape_named(value);
            else if (key == "delay")
                page.delay = static_cast<uint32_t>(number(a_st, value, 1, 1000));
            else if (key == "blend")
                edge.blend = value;
            else if (key == "names")
                edge.layer_names = split(value, ',');
            else if (key == "origin" && (value == "centre" || value == "feet"))
                edge.origin = value == "centre" ? Origin::Centre : Origin::Feet;
            else if (key == "origin")
                fail(a_st, "unknown origin '" + value + "'");
            else if (key != "loops")
                fail(a_st, "unknown option '" + key + "'");
        }
    } catch (const std::runtime_error& e) {
        // Errors from number() and fail already start with the line, as in "12: unknown option
        // 'x'", and pass through. The one from shape_named does not and gets its line added here,
        // so the number is never doubled.
        if (std::string(e.what()).rfind(std::to_string(a_st.line) + ":", 0) == 0)
            throw;
        fail(a_st, e.what());
    }
    // All pages start as copies of the edge's values; page statements then change single ones.
    edge.pages.assign(static_cast<size_t>(pages), page);
    // Comes after the assign, which would otherwise wipe the loop flags. "2-4,7" marks pages 2, 3,
    // 4 and 7. The lower limit of the second number is the first one, so a backward range such as
    // "4-2" is refused.
    if (opts.count("loops")) {
        for (const std::string& range : split(opts.at("loops"), ',')) {
            const size_t dash = range.find('-');
            const int32_t first = number(a_st, range.substr(0, dash), 0, pages - 1);
            const int32_t last
                = dash == std::string::npos ? first : number(a_st, range.substr(dash + 1), first, pages - 1);
            for (int32_t p = first; p <= last; ++p)
                edge.pages[p].loop = true;
        }
    }
    return edge;
}

// Changes the page in place. What the statement does not mention keeps the value from the edge
// statement or from an earlier page statement for the same index.
void parse_page(const Statement& a_st, EdgeSpec& a_edge)
{
    if (a_st.words.size() < 2)
        fail(a_st, "page needs its index");
    const int32_t p = number(a_st, a_st.words[1], 0, static_cast<int32_t>(a_edge.pages.size()) - 1);
    PageSpec& page = a_edge.pages[p];
    for (const auto& [key, value] : options(a_st, 2, {"sheet", "plain"})) {
        if (key == "layers") {
            page.layers = number(a_st, value, 1, 64);
        } else if (key == "size") {
            const std::vector<std::string> wh = split(value, ' ');
            page.width = number(a_st, wh[0], 4, 1024);
            page.height = number(a_st, wh[1], 1, 1024);
            // Checked again because this width replaces the one parse_edge has tested.
            check_width(a_st, page.width);
        } else if (key == "shape") {
            try {
                page.shape = shape_named(value);
            } catch (const std::runtime_error& e) {
                fail(a_st, e.what());
            }
        } else if (key == "delay") {
            page.delay = static_cast<uint32_t>(number(a_st, value, 1, 1000));
        } else if (key == "sheet") {
            page.sheet = true;
        } else if (key == "plain") {
            page.plain = true;
        } else {
            fail(a_st, "unknown option '" + key + "'");
        }
    }
}

// Finds the canvas a drawing statement names and returns a reference, so drawing goes straight
// into the edge. The default pictures must exist by then, as the limits for both indices come from
// canvases.
Canvas& layer_of(const Statement& a_st, EdgeSpec* a_edge)
{
    if (!a_edge)
        fail(a_st, "'" + a_st.words[0] + "' needs an edge above it");
    if (a_st.words.size() < 3)
        fail(a_st, "'" + a_st.words[0] + "' needs a page and a layer");
    const int32_t p = number(a_st, a_st.words[1], 0, static_cast<int32_t>(a_edge->canvases.size()) - 1);
    const int32_t l = number(a_st, a_st.words[2], 0, static_cast<int32_t>(a_edge->canvases[p].size()) - 1);
    return a_edge->canvases[p][l];
}

// Joins the words with single blanks, so wider gaps in the source are lost. The result is empty
// when there is no word from a_from on, which is how box recognises that it has no caption.
std::string rest_of(const Statement& a_st, size_t a_from)
{
    std::string text;
    for (size_t i = a_from; i < a_st.words.size(); ++i)
        text += (text.empty() ? "" : " ") + a_st.words[i];
    return text;
}

std::vector<uint8_t> png_bytes(const Statement& a_st, Face& a_face)
{
    if (a_st.words.size() < 5)
        fail(a_st, "png needs FILE WIDTH HEIGHT RRGGBB");
    const std::string& name = a_st.words[1];
    const int32_t w = number(a_st, a_st.words[2], 1, 1024);
    const int32_t h = number(a_st, a_st.words[3], 1, 1024);
    const uint32_t rgb = colour(a_st, a_st.words[4]);
    Shape shape = Shape::Disc;
    for (const auto& [key, value] : options(a_st, 5, {})) {
        if (key != "shape")
            fail(a_st, "unknown option '" + key + "'");
        try {
            shape = shape_named(value);
        } catch (const std::runtime_error& e) {
            fail(a_st, e.what());
        }
    }
    Canvas canvas(w, h);
    draw_shape(canvas, shape, 0);
    // The caption is the file name without its last extension; a name without a dot is used whole,
    // because substr then gets npos as its length.
    draw_caption(canvas, a_face, {name.substr(0, name.rfind('.'))}, 0, 0, w, h);
    const std::array<uint32_t, 256> pal = palette_of(rgb);
    PngPicture pic;
    pic.width = static_cast<uint32_t>(w);
    pic.height = static_cast<uint32_t>(h);
    for (uint8_t index : canvas.pixels)
        pic.argb.push_back(index == kClear ? 0u : 0xFF000000u | pal[index]);
    return png_encode(pic);
}

} // namespace

// Returns the files in the order they are completed, with one open edge at a time. Nothing is
// written to disk here, and an error anywhere throws the whole result away.
std::vector<EdgeSetFile> build_edge_set(const std::string& a_text)
{
    const std::vector<Statement> statements = description_lines(a_text);

    Face face;
    std::vector<EdgeSetFile> files;
    std::map<std::string, int> names;
    std::unique_ptr<EdgeSpec> edge; // the edge being described, drawn at its first drawing statement
    bool drawn = false;
    // Closes the open edge and does nothing when there is none. An edge without a drawing
    // statement gets its default pictures here. The result is named after the edge's file, "a.edg"
    // giving "a.edgex".
    auto finish = [&]() {
        if (!edge)
            return;
        if (!drawn)
            draw_defaults(*edge, face);
        const std::string stem = edge->file.substr(0, edge->file.size() - 4);
        files.push_back({stem + ".edgex", edge_bytes(*edge)});
        edge.reset();
    };
    auto add_name = [&](const Statement& a_st, const std::string& a_name) {
        // emplace leaves an existing entry alone, so the message can name the line that used the
        // name first.
        if (const auto [it, fresh] = names.emplace(a_name, a_st.line); !fresh)
            fail(a_st, "'" + a_name + "' is already made on line " + std::to_string(it->second));
    };

    for (const Statement& st : statements) {
        const std::string& kw = st.words[0];
        if (kw == "font") {
            if (st.words.size() != 2)
                fail(st, "font needs one path");
            face.set_path(st.words[1]);
            try {
                // With the first font statement this renders size 10 at once, so a font that
                // cannot be rendered is reported on its own line and not at the first text that
                // needs it.
                face.at(10);
            } catch (const std::exception& e) {
                fail(st, e.what());
            }
            continue;
        }
        if (!face.ready())
            fail(st, "a font statement must come first");
        if (kw == "edge") {
            // The previous edge has to be turned into its file before the pointer is replaced, or
            // its pictures would be lost.
            finish();
            edge = std::make_unique<EdgeSpec>(parse_edge(st));
            drawn = false;
            add_name(st, edge->file);
        } else if (kw == "page") {
            if (!edge)
                fail(st, "page needs an edge above it");
            // The canvases have their sizes and shapes once drawing has begun, so a later change
            // to a page would not reach them.
            if (drawn)
                fail(st, "page statements come before text, cells, box and label");
            parse_page(st, *edge);
        } else if (kw == "label") {
            // The first drawing statement settles the page layout: the default pictures are drawn
            // now, and this statement and later ones draw over them.
            if (edge && !drawn) {
                draw_defaults(*edge, face);
                drawn = true;
            }
            if (!edge)
                fail(st, "'label' needs an edge above it");
            if (st.words.size() < 4)
                fail(st, "label needs P SIZE TEXT");
            const int32_t p = number(st, st.words[1], 0, static_cast<int32_t>(edge->canvases.size()) - 1);
            draw_label(edge->canvases[p], face.at(number(st, st.words[2], 6, 64)), rest_of(st, 3));
        } else if (kw == "text" || kw == "cells" || kw == "box") {
            if (edge && !drawn) {
                draw_defaults(*edge, face);
                drawn = true;
            }
            Canvas& canvas = layer_of(st, edge.get());
            if (kw == "text") {
                if (st.words.size() < 7)
                    fail(st, "text needs P L X Y SIZE TEXT");
                // Negative places are allowed, so text can start outside the picture; put drops
                // what falls off.
                const int32_t x = number(st, st.words[3], -1024, 1024);
                const int32_t y = number(st, st.words[4], -1024, 1024);
                const Glyphs& g = face.at(number(st, st.words[5], 6, 64));
                draw_text(canvas, g, rest_of(st, 6), x, y);
            } else if (kw == "cells") {
                if (st.words.size() != 9)
                    fail(st, "cells needs P L X Y CW CH SIZE CHARS");
                const int32_t x = number(st, st.words[3], 0, 1024);
                const int32_t y = number(st, st.words[4], 0, 1024);
                const int32_t cw = number(st, st.words[5], 1, 1024);
                const int32_t ch = number(st, st.words[6], 1, 1024);
                const Glyphs& g = face.at(number(st, st.words[7], 6, 64));
                const std::string& chars = st.words[8];
                for (size_t i = 0; i < chars.size(); ++i) {
                    // Character i goes to the i-th column, centred in it. With CW 20, CH 16 and
                    // size 14 the glyph cell is 14 by 21, so it starts 3 pixels from the left and
                    // 2 above the top. The words are split at blanks, so CHARS cannot contain one.
                    const int32_t cx = x + cw * static_cast<int32_t>(i);
                    draw_glyph(canvas, g, chars[i], cx + (cw - g.cell) / 2, y + (ch - g.height) / 2);
                }
            } else {
                if (st.words.size() < 7)
                    fail(st, "box needs P L X0 Y0 X1 Y1");
                const int32_t x0 = number(st, st.words[3], 0, 1024);
                const int32_t y0 = number(st, st.words[4], 0, 1024);
                // X1 and Y1 lie just outside the box, and being at least one more than X0 and Y0
                // they keep it from being empty. A box from 2 to 5 covers the columns 2, 3 and 4.
                const int32_t x1 = number(st, st.words[5], x0 + 1, 1024);
                const int32_t y1 = number(st, st.words[6], y0 + 1, 1024);
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x)
                        canvas.put(x, y, x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1 ? shade(1.0f) : shade(0.4f));
                const std::string text = rest_of(st, 7);
                if (!text.empty())
                    draw_caption(canvas, face, {text}, x0, y0, x1, y1);
            }
        } else if (kw == "png") {
            // Closes the open edge to keep the files in statement order. Text or boxes after a png
            // therefore need a new edge statement.
            finish();
            // The name is claimed before the picture is drawn. Edges and PNG files share one set
            // of names.
            add_name(st, st.words.size() > 1 ? st.words[1] : "");
            files.push_back({st.words.size() > 1 ? st.words[1] : "", png_bytes(st, face)});
        } else {
            fail(st, "unknown statement '" + kw + "'");
        }
    }
    // The last edge has no statement after it to close it.
    finish();
    return files;
}

} // namespace datakit
