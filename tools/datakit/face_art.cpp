/*
 * Turns a text description into 8-bit animation documents: a cartoon face with an open-eyed and a
 * blinking page, or a one-page landscape. The builder reads each statement into a spec, checks its
 * words, draws it on a palette canvas and hands the canvas to a packing step that wraps its pixels
 * as single-layer pages for the document writer. Drawing runs from back to front, so the order of
 * the shape calls decides what stays visible. Palette slots are given out at a colour's first use,
 * so pages that share a document must be drawn on canvases copied one from the other.
 */
#include "tools/datakit/face_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>

#include "tools/datakit/anim_writer.h"
#include "tools/datakit/description.h"

namespace datakit {

namespace {

// The coordinates in draw_face and draw_eye are absolute pixels for this 80 x 96 size; a change
// here crops the face or leaves space around it but does not scale it.
constexpr int kFaceWidth = 80;
constexpr int kFaceHeight = 96;

// An 8-bit picture and its palette; index 0 is transparent.
struct Canvas {
    Canvas(int a_width, int a_height)
        : width(a_width),
          height(a_height),
          pixels(static_cast<size_t>(a_width) * static_cast<size_t>(a_height), 0)
    {
        palette.fill(0);
    }

    // Gives the palette index of a colour and takes the next free slot the first time the colour
    // is asked for. Existing slots are never renumbered, so pixels already drawn keep their
    // colour.
    uint8_t colour(uint32_t a_rgb)
    {
        const auto found = indices.find(a_rgb);
        if (found != indices.end())
            return found->second;
        // Slot 0 is taken from the start, which leaves 1 to 255. Checking before the write keeps
        // palette[used] in range and the cast to uint8_t from wrapping.
        if (used >= 256)
            throw std::runtime_error("more than 255 colours");
        palette[used] = a_rgb;
        indices[a_rgb] = static_cast<uint8_t>(used);
        return static_cast<uint8_t>(used++);
    }
    void put(int a_x, int a_y, uint8_t a_index)
    {
        // Clipping here lets shapes run over the edge, as the body does with its centre at row 104
        // of a 96-row canvas.
        if (a_x >= 0 && a_y >= 0 && a_x < width && a_y < height)
            pixels[static_cast<size_t>(a_y) * width + a_x] = a_index;
    }
    uint8_t at(int a_x, int a_y) const
    {
        // Outside counts as transparent, so outline can look at the neighbours of border pixels
        // without checks of its own.
        if (a_x < 0 || a_y < 0 || a_x >= width || a_y >= height)
            return 0;
        return pixels[static_cast<size_t>(a_y) * width + a_x];
    }
    // Every pixel whose centre lies inside the ellipse, rows limited to [a_top, a_bottom).
    void ellipse(double a_cx, double a_cy, double a_rx, double a_ry, uint32_t a_rgb, int a_top = -1 << 20,
                 int a_bottom = 1 << 20)
    {
        const uint8_t index = colour(a_rgb);
        // The default limits lie far beyond the sizes used here, so only the canvas bounds apply
        // unless a caller cuts the shape.
        for (int y = std::max(a_top, 0); y < std::min(a_bottom, height); ++y)
            for (int x = 0; x < width; ++x) {
                // The 0.5 moves the test to the pixel's centre. With a_cx 31 and a_rx 4.8, on row
                // 47 of an eye, x = 26 gives -4.5 / 4.8 and is inside, while x = 25 gives -5.5 /
                // 4.8 and is outside.
                const double dx = (x + 0.5 - a_cx) / a_rx;
                const double dy = (y + 0.5 - a_cy) / a_ry;
                if (dx * dx + dy * dy <= 1.0)
                    put(x, y, index);
            }
    }
    void rect(int a_x0, int a_y0, int a_x1, int a_y1, uint32_t a_rgb)
    {
        // The right and bottom edges are exclusive: rect(33, 64, 47, 80) fills columns 33 to 46
        // and rows 64 to 79.
        const uint8_t index = colour(a_rgb);
        for (int y = a_y0; y < a_y1; ++y)
            for (int x = a_x0; x < a_x1; ++x)
                put(x, y, index);
    }
    // Every pixel whose centre lies inside the triangle.
    void triangle(double a_x0, double a_y0, double a_x1, double a_y1, double a_x2, double a_y2, uint32_t a_rgb)
    {
        const uint8_t index = colour(a_rgb);
        // Cross product of the edge a-b with the point: its sign tells on which side of the edge
        // the point lies, and 0 means on it.
        auto side = [](double ax, double ay, double bx, double by, double px, double py) {
            return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                const double a = side(a_x0, a_y0, a_x1, a_y1, px, py);
                const double b = side(a_x1, a_y1, a_x2, a_y2, px, py);
                const double c = side(a_x2, a_y2, a_x0, a_y0, px, py);
                // Accepting both signs lets callers give the corners in either turning direction;
                // points on an edge count as inside.
                if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0))
                    put(x, y, index);
            }
    }
    // A line of square dots a_size pixels wide.
    void line(double a_x0, double a_y0, double a_x1, double a_y1, int a_size, uint32_t a_rgb)
    {
        const uint8_t index = colour(a_rgb);
        // Twice the longer extent plus one keeps neighbouring dots less than half a pixel apart,
        // so the line has no gaps, and keeps the divisor above zero for a line of no length. A
        // brow from (26, 36) to (35, 40) has extent 9 and so 19 steps.
        const int steps = static_cast<int>(std::ceil(std::max(std::fabs(a_x1 - a_x0), std::fabs(a_y1 - a_y0)))) * 2 + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::floor(a_x0 + (a_x1 - a_x0) * t));
            const int y = static_cast<int>(std::floor(a_y0 + (a_y1 - a_y0) * t));
            // The dot grows right and down from the point: a level line of size 2 at y = 37 covers
            // rows 37 and 38.
            for (int dy = 0; dy < a_size; ++dy)
                for (int dx = 0; dx < a_size; ++dx)
                    put(x + dx, y + dy, index);
        }
    }
    // The part of an ellipse's outline between two angles (degrees, 0 to the right, 90 down).
    void arc(double a_cx, double a_cy, double a_rx, double a_ry, double a_from, double a_to, int a_size, uint32_t a_rgb)
    {
        // The curve is drawn as straight chords of 4 degrees, the last one shortened to end at
        // a_to; 200 to 300 takes 25 chords. Nothing is drawn when a_from is not below a_to.
        const double kStep = 4.0;
        for (double a = a_from; a < a_to; a += kStep) {
            const double r0 = a * M_PI / 180.0;
            const double r1 = std::min(a + kStep, a_to) * M_PI / 180.0;
            line(a_cx + a_rx * std::cos(r0), a_cy + a_ry * std::sin(r0), a_cx + a_rx * std::cos(r1),
                 a_cy + a_ry * std::sin(r1), a_size, a_rgb);
        }
    }
    // A one-pixel outline around everything drawn.
    void outline(uint32_t a_rgb)
    {
        const uint8_t index = colour(a_rgb);
        // The neighbours are read from the old pixels and the result goes into a copy; written in
        // place, each new outline pixel would count as drawn and the outline would spread right
        // and down.
        std::vector<uint8_t> out = pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) == 0 && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)))
                    out[static_cast<size_t>(y) * width + x] = index;
        pixels = std::move(out);
    }

    int width;
    int height;
    std::vector<uint8_t> pixels;
    std::array<uint32_t, 256> palette;
    // The reverse of palette: for each i below used, indices[palette[i]] is i. Both must change
    // together, and both travel with a copied canvas.
    std::map<uint32_t, uint8_t> indices{{0u, 0}};
    int used = 1;
};

// Scales each channel and drops the fraction: 0xFFE2CC at 0.86 becomes 0xDBC2AF. Factors above 1
// lighten, and the clamp keeps a channel from spilling into the next.
uint32_t shade(uint32_t a_rgb, double a_factor)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double c = static_cast<double>((a_rgb >> shift) & 0xFF) * a_factor;
        out |= static_cast<uint32_t>(std::clamp(c, 0.0, 255.0)) << shift;
    }
    return out;
}

// Blends each channel, from a_a at 0 to a_b at 1, with rounding. There is no clamp, so a_t must
// stay within 0 to 1. From 0x5A8AE0 to 0xCFE6F8 at 1/15 gives 0x6290E2.
uint32_t mix(uint32_t a_a, uint32_t a_b, double a_t)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double a = (a_a >> shift) & 0xFF;
        const double b = (a_b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(a + (b - a) * a_t)) << shift;
    }
    return out;
}

// The values a face statement leaves out keep these defaults. style and mood are plain strings
// that build_face_set checks before drawing, because draw_face would quietly give an unknown mood
// the frown's mouth.
struct FaceSpec {
    std::string file;
    uint32_t skin = 0xFFE2CC;
    uint32_t hair = 0x4A3428;
    uint32_t eyes = 0x3A6AB0;
    uint32_t clothes = 0x5878C8;
    std::string style = "short";
    std::string mood = "smile";
};

constexpr uint32_t kLine = 0x2C2030;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kMouth = 0x9A3040;

void draw_eye(Canvas& a_c, const FaceSpec& a_f, double a_x, bool a_blink)
{
    const double y = 47;
    // A happy face has closed eyes on its open page too, so its blink uses the flat lid instead of
    // the curve; otherwise the two pages would look the same.
    if (a_blink || a_f.mood == "happy") {
        // Closed: a lid line; happy eyes curve up.
        if (a_f.mood == "happy" && !a_blink)
            a_c.arc(a_x, y + 2, 4.5, 3.5, 180, 360, 1, kLine);
        else
            a_c.line(a_x - 4.5, y + 1, a_x + 4.5, y + 1, 1, kLine);
        return;
    }
    // White, iris, pupil, glint and upper lid go on in this order, each partly covering the one
    // before.
    a_c.ellipse(a_x, y, 4.8, 6.0, kWhite);
    a_c.ellipse(a_x + 0.8, y + 0.8, 3.4, 5.0, a_f.eyes);
    a_c.ellipse(a_x + 0.8, y + 1.2, 1.6, 2.6, shade(a_f.eyes, 0.35));
    a_c.put(static_cast<int>(a_x) - 1, static_cast<int>(y) - 2, a_c.colour(kWhite));
    a_c.arc(a_x, y, 4.8, 6.0, 200, 340, 1, kLine);
}

// Paints the whole face from back to front on clear pixels. The two pages differ only in what
// draw_eye does with a_blink.
void draw_face(Canvas& a_c, const FaceSpec& a_f, bool a_blink)
{
    const uint32_t skin_dark = shade(a_f.skin, 0.86);
    const uint32_t hair_dark = shade(a_f.hair, 0.75);
    // Hair behind the head.
    if (a_f.style == "long") {
        a_c.ellipse(40, 44, 29, 32, hair_dark);
        // The ellipse spans columns 11 to 69, the same as this block, so the hair runs straight
        // down from its widest point.
        a_c.rect(11, 44, 69, 84, hair_dark);
    } else {
        a_c.ellipse(40, 40, 28, 28, hair_dark);
    }
    // The tied style has already received the short hair's back above; this only adds the bunch at
    // the right.
    if (a_f.style == "tied")
        a_c.ellipse(68, 30, 8, 15, hair_dark);
    // Body, neck and collar.
    a_c.ellipse(40, 104, 36, 26, a_f.clothes);
    // The neck starts at row 64, above the chin near row 71, so the head drawn later overlaps it
    // and no gap can show.
    a_c.rect(33, 64, 47, 80, skin_dark);
    a_c.triangle(31, 78, 49, 78, 40, 88, skin_dark);
    a_c.line(31, 78, 40, 88, 2, shade(a_f.clothes, 0.7));
    a_c.line(49, 78, 40, 88, 2, shade(a_f.clothes, 0.7));
    // Ears and head.
    a_c.ellipse(16, 47, 4, 6, skin_dark);
    a_c.ellipse(64, 47, 4, 6, skin_dark);
    // The ears are centred on the head's left and right edges, columns 16 and 64, so drawing the
    // head after them leaves only their outer halves.
    a_c.ellipse(40, 45, 24, 26, a_f.skin);
    // Fringe: the top of the hair with three locks falling over the forehead.
    a_c.ellipse(40, 36, 26, 20, a_f.hair, 0, 30);
    // The locks start at row 26 while the fringe is cut off at row 30, and this overlap joins them
    // to it.
    a_c.triangle(16, 26, 30, 26, 20, 40, a_f.hair);
    a_c.triangle(28, 26, 44, 26, 37, 36, a_f.hair);
    a_c.triangle(42, 26, 58, 26, 50, 35, a_f.hair);
    a_c.triangle(54, 26, 65, 26, 62, 40, a_f.hair);
    a_c.arc(34, 22, 10, 5, 200, 300, 1, shade(a_f.hair, 1.35));
    // Brows.
    const bool angry = a_f.mood == "angry";
    const bool sad = a_f.mood == "frown";
    // Rows count downwards, so the angry brow falls from 36 at its outer end to 40 by the nose,
    // the sad one rises from 38 to 35, and the others lie level at 37.
    const double inner = angry ? 40 : sad ? 35 : 37;
    const double outer = angry ? 36 : sad ? 38 : 37;
    a_c.line(26, outer, 35, inner, 2, hair_dark);
    a_c.line(45, inner, 54, outer, 2, hair_dark);
    draw_eye(a_c, a_f, 31, a_blink);
    draw_eye(a_c, a_f, 49, a_blink);
    // Nose, cheeks and mouth.
    a_c.put(41, 54, a_c.colour(skin_dark));
    a_c.put(41, 55, a_c.colour(skin_dark));
    if (a_f.mood == "smile" || a_f.mood == "happy") {
        a_c.ellipse(28, 56, 3.5, 1.6, mix(a_f.skin, 0xFF6080, 0.45));
        a_c.ellipse(52, 56, 3.5, 1.6, mix(a_f.skin, 0xFF6080, 0.45));
    }
    if (a_f.mood == "smile") {
        a_c.arc(40, 58, 5, 3, 20, 160, 1, kMouth);
    } else if (a_f.mood == "happy") {
        // The top limit of 59 keeps only the lower half of the ellipse, a laughing mouth with a
        // straight upper edge; the next shape is cut the same way at row 61.
        a_c.ellipse(40, 59, 5, 4, kMouth, 59);
        a_c.ellipse(40, 61.5, 3, 1.5, 0xE07080, 61);
    } else if (a_f.mood == "open") {
        a_c.ellipse(40, 61, 3, 3.5, kMouth);
    } else if (a_f.mood == "flat") {
        a_c.line(36, 61, 44, 61, 1, kMouth);
    } else { // frown, angry
        // Angles 200 to 340 are the upper side of the ellipse, which bends the mouth down at its
        // corners.
        a_c.arc(40, 64, 5, 3, 200, 340, 1, kMouth);
    }
    // This must come last: it fills only clear pixels next to drawn ones, so anything painted
    // later would lie outside the outline or over it.
    a_c.outline(kLine);
}

struct PictureSpec {
    std::string file;
    int width = 0;
    int height = 0;
    uint32_t sky_top = 0x5A8AE0;
    uint32_t sky_bottom = 0xCFE6F8;
    uint32_t far_hills = 0x7FB08A;
    uint32_t near_hills = 0x4E9050;
    uint32_t ground = 0xB89A6A;
    uint32_t sun = 0xFFF0A0;
};

// Positions are shares of the width and height, so the scene scales with the canvas; the trunks
// alone keep a fixed width.
void draw_picture(Canvas& a_c, const PictureSpec& a_p)
{
    const int w = a_p.width;
    const int h = a_p.height;
    const int horizon = h * 3 / 5;
    const int kBands = 16;
    // Each band ends where the next begins, so rounding leaves no gaps: with a horizon of 60 the
    // edges are 0, 3, 7, 11 and so on to 60. Dividing by kBands - 1 gives the last band exactly
    // sky_bottom.
    for (int i = 0; i < kBands; ++i)
        a_c.rect(0, horizon * i / kBands, w, horizon * (i + 1) / kBands,
                 mix(a_p.sky_top, a_p.sky_bottom, static_cast<double>(i) / (kBands - 1)));
    a_c.ellipse(w * 0.78, h * 0.2, h * 0.08, h * 0.08, a_p.sun);
    // The hills rise above the horizon and reach below the ground's upper edge, which hides the
    // end of the sky bands.
    a_c.ellipse(w * 0.2, horizon + h * 0.05, w * 0.35, h * 0.2, a_p.far_hills);
    a_c.ellipse(w * 0.75, horizon + h * 0.08, w * 0.4, h * 0.22, a_p.far_hills);
    a_c.ellipse(w * 0.5, horizon + h * 0.3, w * 0.7, h * 0.25, a_p.near_hills);
    a_c.rect(0, h * 4 / 5, w, h, a_p.ground);
    a_c.triangle(w * 0.45, h, w * 0.55, h, w * 0.5, h * 0.8, shade(a_p.ground, 1.15));
    for (const double x : {0.12, 0.18, 0.84}) {
        const double tx = w * x;
        // The trunk is about 4 pixels wide at any size. It starts at 0.72 of the height and the
        // crown ends at 0.74, so the two overlap.
        a_c.rect(static_cast<int>(tx - 2), static_cast<int>(h * 0.72), static_cast<int>(tx + 2),
                 static_cast<int>(h * 0.8), 0x6A4A30);
        a_c.triangle(tx - h * 0.06, h * 0.74, tx + h * 0.06, h * 0.74, tx, h * 0.56, shade(a_p.near_hills, 0.7));
    }
}

// Wraps a copy of the canvas's pixels as a page with one layer. The casts to 16 bits rely on the
// size limits checked in build_face_set.
EdgeRawPage page_of(const Canvas& a_c, const std::string& a_name, uint32_t a_ticks)
{
    EdgeRawPage page;
    page.name = a_name;
    page.width = static_cast<uint16_t>(a_c.width);
    page.height = static_cast<uint16_t>(a_c.height);
    page.delay = a_ticks * 100;
    page.label = 0xFF000000;
    EdgeRawLayer layer;
    layer.name = "l0";
    layer.label = 0xFF000000;
    layer.pixels = a_c.pixels;
    page.layers.push_back(std::move(layer));
    return page;
}

// One document from pages drawn on canvases sharing one palette (the last canvas has them all).
std::vector<uint8_t> document(const std::vector<const Canvas*>& a_pages, const std::vector<std::string>& a_names,
                              const std::vector<uint32_t>& a_ticks)
{
    EdgeRawDoc doc;
    doc.bpp = 8;
    // The last canvas must hold every earlier page's colours at the same indices, which is so when
    // each canvas began as a copy of the one before. The three lists run in parallel and a_pages
    // must not be empty.
    doc.palettes.push_back(a_pages.back()->palette);
    // Matches the index a Canvas uses for its untouched pixels.
    doc.trans_index = 0;
    doc.trans_color = 0;
    for (size_t i = 0; i < a_pages.size(); ++i)
        doc.pages.push_back(page_of(*a_pages[i], a_names[i], a_ticks[i]));
    return edge2_file(doc);
}

[[noreturn]] void fail(int a_line, const std::string& a_what)
{
    throw std::runtime_error(std::to_string(a_line) + ": " + a_what);
}

uint32_t rgb(int a_line, const std::string& a_word)
{
    // The check comes before std::stoul because that would also take a sign or a 0x prefix; six
    // hex digits always fit in 32 bits.
    if (a_word.size() != 6 || a_word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        fail(a_line, "'" + a_word + "' is no RRGGBB colour");
    return static_cast<uint32_t>(std::stoul(a_word, nullptr, 16));
}

std::string edgex_name(int a_line, const std::string& a_file)
{
    // At least five characters means a name before the ending, and keeps size() - 4 from wrapping
    // below zero. "cube.edg" becomes "cube.edgex".
    if (a_file.size() < 5 || a_file.compare(a_file.size() - 4, 4, ".edg") != 0 || a_file.find('/') != std::string::npos)
        fail(a_line, "'" + a_file + "' is no plain \"x.edg\" name");
    return a_file + "ex";
}

} // namespace

std::vector<EdgeSetFile> build_face_set(const std::string& a_text)
{
    std::vector<EdgeSetFile> files;
    for (const DescriptionLine& statement : description_lines(a_text)) {
        const int number = statement.line;
        const std::vector<std::string>& words = statement.words;
        // Returns the word after a_i and moves a_i onto it, so the loop's own ++ goes on to the
        // next key. For "sky" at 4, two calls take words 5 and 6 and the loop continues at 7.
        auto value = [&](size_t& a_i) -> const std::string& {
            if (a_i + 1 >= words.size())
                fail(number, "'" + words[a_i] + "' needs a value");
            return words[++a_i];
        };
        if (words[0] == "face") {
            if (words.size() < 2)
                fail(number, "face needs FILE");
            FaceSpec face;
            face.file = edgex_name(number, words[1]);
            for (size_t i = 2; i < words.size(); ++i) {
                const std::string& key = words[i];
                if (key == "skin")
                    face.skin = rgb(number, value(i));
                else if (key == "hair")
                    face.hair = rgb(number, value(i));
                else if (key == "eyes")
                    face.eyes = rgb(number, value(i));
                else if (key == "clothes")
                    face.clothes = rgb(number, value(i));
                else if (key == "style")
                    face.style = value(i);
                else if (key == "mood")
                    face.mood = value(i);
                else
                    fail(number, "unknown word '" + key + "'");
            }
            // Checked after the loop, so when a key is repeated it is the last value, the one in
            // effect, that is tested.
            if (face.style != "short" && face.style != "long" && face.style != "tied")
                fail(number, "unknown style '" + face.style + "'");
            static const char* const kMoods[] = {"smile", "happy", "open", "flat", "frown", "angry"};
            if (std::find(std::begin(kMoods), std::end(kMoods), face.mood) == std::end(kMoods))
                fail(number, "unknown mood '" + face.mood + "'");
            Canvas open(kFaceWidth, kFaceHeight);
            draw_face(open, face, false);
            // The blink starts from the open face's palette on clear pixels so that both pages
            // share one palette.
            Canvas blink = open;
            // Only the pixels are cleared; the palette and its indices stay, so the open page's
            // numbers mean the same colours in the blink's palette.
            std::fill(blink.pixels.begin(), blink.pixels.end(), uint8_t{0});
            draw_face(blink, face, true);
            // The blink goes last because document takes the palette from the last canvas. The
            // delays of 90 and 6 ticks are stored as 9000 and 600.
            files.push_back({face.file, document({&open, &blink}, {"open", "blink"}, {90, 6})});
        } else if (words[0] == "picture") {
            if (words.size() < 4)
                fail(number, "picture needs FILE WIDTH HEIGHT");
            PictureSpec picture;
            picture.file = edgex_name(number, words[1]);
            try {
                picture.width = std::stoi(words[2]);
                picture.height = std::stoi(words[3]);
            } catch (const std::exception&) {
                // std::stoi throws for a word that is no number or is too large; this turns it
                // into an error with the line number.
                fail(number, "bad size");
            }
            if (picture.width < 4 || picture.width > 1024 || picture.width % 4 != 0 || picture.height < 1
                || picture.height > 1024)
                fail(number, "the size must be 4..1024 (a multiple of 4) by 1..1024");
            for (size_t i = 4; i < words.size(); ++i) {
                const std::string& key = words[i];
                if (key == "sky") {
                    // Two separate statements fix the reading order: the upper colour first, then
                    // the lower. The hills work the same way, far before near.
                    picture.sky_top = rgb(number, value(i));
                    picture.sky_bottom = rgb(number, value(i));
                } else if (key == "hills") {
                    picture.far_hills = rgb(number, value(i));
                    picture.near_hills = rgb(number, value(i));
                } else if (key == "ground") {
                    picture.ground = rgb(number, value(i));
                } else if (key == "sun") {
                    picture.sun = rgb(number, value(i));
                } else {
                    fail(number, "unknown word '" + key + "'");
                }
            }
            Canvas canvas(picture.width, picture.height);
            draw_picture(canvas, picture);
            files.push_back({picture.file, document({&canvas}, {"picture"}, {100})});
        } else {
            fail(number, "unknown statement '" + words[0] + "'");
        }
    }
    return files;
}

} // namespace datakit
