// tsl-edgeset's descriptions: the animations it draws load through the engine's reader with the
// pages, layers, loop labels, layer names and sheet cells described; a wrong statement is named by
// its line.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/anim/edge.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "tools/datakit/edge_set.h"
#include "tools/datakit/png_image.h"

namespace {

const std::string kFont = "font /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf\n";

QEdge* read_edge(const datakit::EdgeSetFile& a_file)
{
    QEdge* edge = QEdge::create_from_memory(a_file.bytes.data(), static_cast<int32_t>(a_file.bytes.size()),
                                            a_file.name.c_str());
    if (edge)
        edge->apply_palette();
    return edge;
}

// The palette index of a pixel of an 8-bit layer.
uint8_t index_at(QImg* a_img, int32_t a_x, int32_t a_y)
{
    std::vector<uint8_t> row(static_cast<size_t>(a_img->getwidth()));
    QImg::getline(a_img, a_y, row.data(), static_cast<int32_t>(row.size()));
    return row[static_cast<size_t>(a_x)];
}

TEST(EdgeSet, AnimationsHaveTheirPagesLayersLoopsAndSheets)
{
    const std::vector<datakit::EdgeSetFile> files
        = datakit::build_edge_set(kFont
                                  + "edge 7,22 dust.edg 5 2 64 32 ff8040 shape ring loops 1-2,4 blend add delay 3\n"
                                    "page 0 layers 4 size 32 16 sheet\n"
                                    "edge 9 hud.edg 2 1 96 48 40c0ff names body\n"
                                    "page 1 sheet\n"
                                    "cells 1 0 0 0 8 16 12 01\n"
                                    "box 1 0 40 20 60 40 A\n"
                                    "png cube.png 16 8 ffffff shape box\n");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "dust.edgex");
    EXPECT_EQ(files[1].name, "hud.edgex");
    EXPECT_EQ(files[2].name, "cube.png");

    QEdge* dust = read_edge(files[0]);
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->m_bpp, 8);
    ASSERT_EQ(dust->m_pages.size(), 5u);
    EXPECT_EQ(dust->m_pages[0]->m_layers.size(), 4u);
    EXPECT_EQ(dust->m_pages[0]->m_width, 32);
    EXPECT_EQ(dust->m_pages[1]->m_layers.size(), 2u);
    EXPECT_EQ(dust->m_pages[1]->m_width, 64);
    EXPECT_EQ(dust->m_pages[1]->m_height, 32);
    EXPECT_EQ(dust->m_pages[3]->m_delay, 3);
    const uint32_t labels[] = {0xFF000000, QEDGE_LABEL_LOOP, QEDGE_LABEL_LOOP, 0xFF000000, QEDGE_LABEL_LOOP};
    for (size_t p = 0; p < 5; ++p)
        EXPECT_EQ(dust->m_pages[p]->m_label, labels[p]) << p;
    EXPECT_EQ(dust->m_pages[1]->m_layers[1]->m_name, "@blend=add");
    // Outside the ring the layer is clear (the transparent index), on it the colour shows.
    QImg* ring = dust->m_pages[1]->m_layers[0]->m_img;
    EXPECT_EQ(index_at(ring, 0, 0), dust->trans_index);
    EXPECT_NE(index_at(ring, 32, 2), dust->trans_index);
    dust->release();

    QEdge* hud = read_edge(files[1]);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->m_pages[0]->m_layers[0]->m_name, "body");
    // A sheet page holds its border, the cells' glyphs and the box; its middle stays clear.
    QImg* sheet = hud->m_pages[1]->m_layers[0]->m_img;
    EXPECT_NE(index_at(sheet, 0, 10), hud->trans_index);
    int inked = 0;
    for (int32_t y = 1; y < 16; ++y)
        for (int32_t x = 1; x < 16; ++x)
            inked += index_at(sheet, x, y) == 255;
    EXPECT_GT(inked, 10); // the two digits, in white
    EXPECT_NE(index_at(sheet, 50, 30), hud->trans_index);
    EXPECT_EQ(index_at(sheet, 80, 10), hud->trans_index);
    hud->release();

    const datakit::PngPicture cube = datakit::png_decode(files[2].bytes);
    EXPECT_EQ(cube.width, 16u);
    EXPECT_EQ(cube.height, 8u);
    EXPECT_EQ(cube.argb[0] >> 24, 0u);             // the box keeps a clear margin
    EXPECT_EQ(cube.argb[4 * 16 + 8] >> 24, 0xFFu); // and is opaque inside
}

// An animation with an origin is the same animation in the cache form, every picture held at its
// middle or at the middle of its bottom edge: its pages, sizes, loop labels, delays and layer
// names are those of the raw form, whose pictures are held at the top-left corner. The cache
// form's pictures are textures, so this reads them with a device.
class EdgeSetOrigin : public gfx_test::VideoFixture {};

TEST_F(EdgeSetOrigin, HoldsEveryPictureAtItsMiddleOrFeet)
{
    const std::string body = " 3 2 64 32 ff8040 shape ring loops 1-2 names a,b";
    const std::vector<datakit::EdgeSetFile> files
        = datakit::build_edge_set(kFont + "edge 1 raw.edg" + body + "\npage 2 size 32 16\n" + "edge 2 feet.edg" + body
                                  + " origin feet\npage 2 size 32 16\n" + "edge 3 mid.edg" + body
                                  + " origin centre\npage 2 size 32 16\n");
    ASSERT_EQ(files.size(), 3u);
    QEdge* raw = read_edge(files[0]);
    ASSERT_NE(raw, nullptr);
    const struct {
        size_t file;
        int32_t oy_halves; // the origin's height in halves of the picture's: 2 the feet, 1 the middle
    } cases[] = {{1, 2}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(files[c.file].name);
        QEdge* edge = read_edge(files[c.file]);
        ASSERT_NE(edge, nullptr);
        ASSERT_EQ(edge->m_pages.size(), raw->m_pages.size());
        for (size_t p = 0; p < raw->m_pages.size(); ++p) {
            const QEdgePage& mine = *edge->m_pages[p];
            const QEdgePage& theirs = *raw->m_pages[p];
            EXPECT_EQ(mine.m_label, theirs.m_label) << p;
            EXPECT_EQ(mine.m_delay, theirs.m_delay) << p;
            EXPECT_EQ(mine.m_width, theirs.m_width) << p;
            ASSERT_EQ(mine.m_layers.size(), theirs.m_layers.size()) << p;
            for (size_t l = 0; l < mine.m_layers.size(); ++l) {
                const QImg* img = mine.m_layers[l]->m_img;
                const QImg* ref = theirs.m_layers[l]->m_img;
                EXPECT_EQ(mine.m_layers[l]->m_name, theirs.m_layers[l]->m_name);
                EXPECT_EQ(mine.m_layers[l]->m_delay, theirs.m_layers[l]->m_delay);
                ASSERT_EQ(img->getwidth(), ref->getwidth());
                ASSERT_EQ(img->getheight(), ref->getheight());
                EXPECT_EQ(img->m_ox, img->getwidth() / 2) << "page " << p;
                EXPECT_EQ(img->m_oy, img->getheight() * c.oy_halves / 2) << "page " << p;
                EXPECT_EQ(ref->m_ox, 0);
                EXPECT_EQ(ref->m_oy, 0);
            }
        }
        edge->release();
    }
    raw->release();
}

// A label page holds only its text: white letters in layer 0 (with their dark rim) and, in layer
// 1, a glow in the colour that covers the letters and reaches around them. A plain arrow has no
// caption, and its second layer is a white core lying on the first.
TEST(EdgeSet, LabelsAreTheirTextWithAGlowAndThePlainArrowHasACore)
{
    const std::vector<datakit::EdgeSetFile> files
        = datakit::build_edge_set(kFont
                                  + "edge 33 menu.edg 2 2 64 32 40c0ff shape box\n"
                                    "page 1 layers 1\n"
                                    "label 0 16 AB\n"
                                    "label 1 16 C\n"
                                    "edge 29 cursor.edg 1 2 64 64 c080ff shape arrow\n"
                                    "page 0 plain\n");
    ASSERT_EQ(files.size(), 2u);
    QEdge* menu = read_edge(files[0]);
    ASSERT_NE(menu, nullptr);
    QImg* label = menu->m_pages[0]->m_layers[0]->m_img;
    QImg* glow = menu->m_pages[0]->m_layers[1]->m_img;
    int letters = 0;
    int lit = 0;
    int right = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t l = index_at(label, x, y);
            const uint8_t g = index_at(glow, x, y);
            EXPECT_TRUE(l == menu->trans_index || l == 1 || l == 255) << x << "," << y << ": " << int(l);
            EXPECT_NE(g, 255) << "the glow is in the colour";
            if (l == 255) {
                ++letters;
                right = std::max(right, x);
                EXPECT_NE(g, menu->trans_index) << x << "," << y;
            }
            lit += g != menu->trans_index;
        }
    }
    EXPECT_GT(letters, 20);
    EXPECT_GT(lit, 2 * letters);
    EXPECT_LT(right, 3 + 2 * 10 + 1); // two letters of a 16-pixel face from x 3
    const int32_t single = static_cast<int32_t>(menu->m_pages[1]->m_layers.size());
    EXPECT_EQ(single, 1);
    EXPECT_EQ(index_at(menu->m_pages[1]->m_layers[0]->m_img, 60, 16), menu->trans_index);
    menu->release();

    QEdge* cursor = read_edge(files[1]);
    ASSERT_NE(cursor, nullptr);
    QImg* body = cursor->m_pages[0]->m_layers[0]->m_img;
    QImg* core = cursor->m_pages[0]->m_layers[1]->m_img;
    EXPECT_NE(index_at(body, 8, 32), cursor->trans_index);  // the back of the arrow
    EXPECT_NE(index_at(body, 58, 32), cursor->trans_index); // its tip
    EXPECT_EQ(index_at(body, 40, 8), cursor->trans_index);  // above the slope, clear
    EXPECT_EQ(index_at(body, 58, 10), cursor->trans_index); // beside the tip, clear
    int core_pixels = 0;
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            EXPECT_NE(index_at(body, x, y), 255) << "no caption on a plain page";
            if (index_at(core, x, y) == cursor->trans_index)
                continue;
            ++core_pixels;
            EXPECT_EQ(index_at(core, x, y), 255);
            EXPECT_NE(index_at(body, x, y), cursor->trans_index) << x << "," << y;
        }
    }
    EXPECT_GT(core_pixels, 50);
    cursor->release();
}

TEST(EdgeSet, WrongStatementsAreNamedByTheirLine)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"edge 1 a.edg 1 1 64 64 ffffff\n", "1: a font statement must come first"},
        {kFont + "edge 1 a.edg 1 1 62 64 ffffff\n", "2: a width of 62 is not a multiple of 4"},
        {kFont + "edge 1 a.edx 1 1 64 64 ffffff\n", "2: 'a.edx' does not end in .edg"},
        {kFont + "edge 1 a.edg 1 1 64 64 fffff\n", "2: 'fffff' is not a colour RRGGBB"},
        {kFont + "edge 1 a.edg 1 1 64 64 ffffff shape star\n", "2: unknown shape 'star'"},
        {kFont + "edge 1 a.edg 1 1 64 64 ffffff origin top\n", "2: unknown origin 'top'"},
        {kFont + "edge 1 a.edg 2 1 64 64 ffffff loops 1-2\n", "2: '2' is not a number from 1 to 1"},
        {kFont + "edge 1 a.edg 2 1 64 64 ffffff\npage 2 sheet\n", "3: '2' is not a number from 0 to 1"},
        {kFont + "edge 1 a.edg 2 1 64 64 ffffff\ntext 0 1 0 0 10 hi\n", "3: '1' is not a number from 0 to 0"},
        {kFont + "edge 1 a.edg 1 1 64 64 ffffff\nbox 0 0 0 0 0 5\n", "3: '0' is not a number from 1 to 1024"},
        {kFont + "edge 1 a.edg 1 1 64 64 ffffff\nedge 2 a.edg 1 1 64 64 ffffff\n",
         "3: 'a.edg' is already made on line 2"},
        {kFont + "text 0 0 0 0 10 hi\n", "2: 'text' needs an edge above it"},
        {kFont + "label 0 16 hi\n", "2: 'label' needs an edge above it"},
        {kFont + "edge 1 a.edg 1 2 64 32 ffffff\nlabel 0 16\n", "3: label needs P SIZE TEXT"},
        {kFont + "edge 1 a.edg 1 2 64 32 ffffff\nlabel 1 16 hi\n", "3: '1' is not a number from 0 to 0"},
        {kFont + "paint\n", "2: unknown statement 'paint'"},
        {"font /nowhere/face.ttf\n", "1: cannot open the font /nowhere/face.ttf"},
    };
    for (const auto& c : cases) {
        try {
            datakit::build_edge_set(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << e.what();
        }
    }
}

} // namespace
