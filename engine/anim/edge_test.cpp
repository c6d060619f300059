// Layered animations read back from the data kit's EDGE2 and qedg writers: the model, palettes,
// transparent colours, mask runs, delays and the checks that refuse malformed documents.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <tuple>

#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "engine/gfx/tex.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/imgpack_writer.h"

namespace {

using datakit::EdgeRawDoc;
using datakit::EdgeRawLayer;
using datakit::EdgeRawPage;

// The pixels are taken row after row and are not compared with any page size here, so the caller
// must pass width times height bytes, three times that for 24-bit. Delay, label and the second
// flag keep their defaults, and tests that need them set them after the layer is pushed.
EdgeRawLayer raw_layer(const std::string& a_name, std::vector<uint8_t> a_pixels, bool a_hidden = false)
{
    EdgeRawLayer layer;
    layer.name = a_name;
    layer.hidden = a_hidden;
    layer.pixels = std::move(a_pixels);
    return layer;
}

// Entry i has red i, green 255 - i and blue i / 2, so entry 7 is 0x07F803. Red equals the index,
// which lets a mask pixel's value be read straight off as the alpha it gives. The top byte stays
// 0, so an opaque alpha found after loading was put there by the reader.
std::array<uint32_t, 256> grey_palette()
{
    std::array<uint32_t, 256> pal{};
    for (uint32_t i = 0; i < 256; ++i)
        pal[i] = i << 16 | (255 - i) << 8 | (i / 2);
    return pal;
}

// With a fault record, a refused document comes back as null and the record says why; with a null
// a_fault the same failed check ends the program. The caller must release the animation it gets.
// The name passed here is the one a raw document takes, while a cache document brings its own.
QEdge* load(const std::vector<uint8_t>& a_file, QLoadFault* a_fault)
{
    return QEdge::create_from_memory(a_file.data(), static_cast<int32_t>(a_file.size()), "test.edg", a_fault);
}

// Rows are stepped by the pitch that lock returns, as a row may take more bytes than its pixels.
// The four bytes are copied with memcpy so that the read does not depend on alignment. It fits
// 32-bit pictures alone and does not check the coordinates.
uint32_t pixel32(QImg* a_img, int32_t a_x, int32_t a_y)
{
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(a_img->lock(QIMG_LOCK_READ, &pitch));
    uint32_t v = 0;
    std::memcpy(&v, bits + a_y * pitch + a_x * 4, 4);
    a_img->unlock();
    return v;
}

// The 8-bit counterpart of pixel32: one byte per pixel, so x is not scaled, and the result is a
// palette index and not a colour. The format must be checked as QFMT_P8 first, or the byte is just
// a part of some wider pixel.
uint8_t index8(QImg* a_img, int32_t a_x, int32_t a_y)
{
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(a_img->lock(QIMG_LOCK_READ, &pitch));
    const uint8_t v = bits[a_y * pitch + a_x];
    a_img->unlock();
    return v;
}

class EdgeTest : public gfx_test::VideoFixture {};

// An 8-bit document with a palette and a page whose layers are A, mask M1, M2 and B.
TEST_F(EdgeTest, EightBitWithPaletteAndMaskRun)
{
    EdgeRawDoc doc;
    EdgeRawPage page;
    page.name = "walk";
    page.flag = 1;
    page.width = 4;
    page.height = 2;
    // The raw form stores hundredths and the reader drops the remainder: 250 is read as 2, and the
    // layer delays 99 and 100 set below are read as 0 and 1.
    page.delay = 250;
    page.label = 0xFFC4FFC4;
    // Two rows of four, so the pixel at x 2, y 1 is item 1 * 4 + 2 = 6, which holds 7. The width
    // has to be a multiple of 4 for an 8-bit layer to load.
    page.layers.push_back(raw_layer("A", {1, 2, 3, 4, 5, 6, 7, 8}));
    page.layers.push_back(raw_layer("M1", {0, 255, 128, 0, 255, 255, 255, 255}, true));
    // A second hidden layer in the same run. Used as the mask it would give every pixel an alpha
    // of 9, so the pixel checks below prove that the first hidden layer supplies the alpha and
    // this one is just dropped.
    page.layers.push_back(raw_layer("M2", {9, 9, 9, 9, 9, 9, 9, 9}, true));
    page.layers.push_back(raw_layer("B", {3, 3, 3, 3, 3, 3, 3, 3}));
    page.layers[0].delay = 99;
    page.layers[1].delay = 100;
    page.layers[0].second_flag = 1;
    page.layers[3].label = 0xFFFFA8A8;
    doc.pages.push_back(page);
    doc.palettes.push_back(grey_palette());
    doc.trans_index = 3;
    doc.trans_color = 0x112233;

    QLoadFault fault;
    QEdge* edge = load(datakit::edge2_file(doc), &fault);
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(fault.is_set());
    EXPECT_EQ(edge->m_name, "test.edg");
    EXPECT_EQ(edge->m_bpp, 8);
    EXPECT_EQ(edge->m_palette_count, 1);
    EXPECT_EQ(edge->trans_index, 3);
    // The colour is given without alpha and read back opaque: 0x112233 becomes 0xFF112233.
    EXPECT_EQ(edge->m_trans_color, 0xFF112233u);
    ASSERT_EQ(edge->m_pages.size(), 1u);
    QEdgePage* p = edge->m_pages[0];
    EXPECT_EQ(p->m_name, "walk");
    EXPECT_TRUE(p->m_flag);
    EXPECT_EQ(p->m_width, 4);
    EXPECT_EQ(p->m_height, 2);
    EXPECT_EQ(p->m_delay, 2);
    EXPECT_EQ(p->m_label, 0xFFC4FFC4u);
    ASSERT_EQ(p->m_layers.size(), 4u);
    EXPECT_EQ(p->m_layers[0]->m_delay, 0);
    EXPECT_EQ(p->m_layers[1]->m_delay, 1);
    EXPECT_TRUE(p->m_layers[0]->m_flag2);
    EXPECT_TRUE(p->m_layers[1]->m_hidden);
    EXPECT_EQ(p->m_layers[3]->m_label, 0xFFFFA8A8u);

    QImg* a = p->m_layers[0]->m_img;
    ASSERT_EQ(a->getfmt(), QFMT_P8);
    EXPECT_EQ(index8(a, 2, 1), 7);
    // The reader makes palette entries opaque, so entry 7 is 0xFF07F803. The transparent index is
    // kept beside the colours and does not clear the alpha of its entry.
    EXPECT_EQ(a->m_palette->m_colors[7], 0xFF000000u | grey_palette()[7]);
    EXPECT_EQ(a->m_palette->m_transparent, 3);

    edge->apply_palette();
    edge->apply_mask_layers();
    // Both hidden layers have left the page, so B has moved from place 3 to place 1. Any index or
    // layer pointer taken before the mask run must be looked up again.
    ASSERT_EQ(p->m_layers.size(), 2u);
    EXPECT_EQ(p->m_layers[0]->m_name, "A");
    EXPECT_EQ(p->m_layers[1]->m_name, "B");
    // The picture is fetched again and not reached through the earlier pointer, because the layer
    // now shows a 32-bit picture where it had an 8-bit one.
    QImg* masked = p->m_layers[0]->m_img;
    ASSERT_EQ(masked->getfmt(), QFMT_ARGB32);
    // Alpha is the red byte of M1's palette colour; colour is A's palette colour.
    const auto pal = grey_palette();
    // Pixel 2 as an example: M1 holds 128 there, whose palette red is 0x80, and A holds 3, whose
    // colour is 0x03FC01, so 0x8003FC01 is expected. Index 3 is also the transparent index, yet
    // the mask alone decides the alpha. A's pixels are 1 to 8 in order, hence i + 1.
    for (int32_t i = 0; i < 8; ++i) {
        const uint8_t m1[] = {0, 255, 128, 0, 255, 255, 255, 255};
        const uint32_t alpha = (pal[m1[i]] >> 16) & 0xFF;
        EXPECT_EQ(pixel32(masked, i % 4, i / 4), alpha << 24 | (pal[i + 1] & 0xFFFFFF)) << i;
    }
    // No hidden layer follows B, so it has no mask to take and keeps its 8-bit form.
    EXPECT_EQ(p->m_layers[1]->m_img->getfmt(), QFMT_P8);
    edge->release();
}

// The same document is loaded twice, first without and then with a palette. The transparent colour
// is applied only in the second case, although the palette's colours play no part in 24-bit
// pixels. A width of 3 is accepted here, since the multiple-of-4 rule is for 8-bit layers.
TEST_F(EdgeTest, TwentyFourBitTransparentColourNeedsAPalette)
{
    EdgeRawDoc doc;
    doc.bpp = 24;
    EdgeRawPage page;
    page.width = 3;
    page.height = 1;
    // Pixels stored blue, green, red: 0x112233, 0x445566, 0x112233.
    page.layers.push_back(raw_layer("rgb", {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    doc.pages.push_back(page);
    doc.trans_color = 0x112233;

    // The case without a palette must come first: the palette is pushed into the shared document
    // and stays there.
    for (bool with_palette : {false, true}) {
        SCOPED_TRACE(with_palette);
        if (with_palette)
            doc.palettes.push_back(grey_palette());
        QLoadFault fault;
        QEdge* edge = load(datakit::edge2_file(doc), &fault);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->m_bpp, 24);
        QImg* img = edge->m_pages[0]->m_layers[0]->m_img;
        ASSERT_EQ(img->getfmt(), QFMT_ARGB32);
        // A keyed pixel becomes 0 as a whole, colour included, and not just its alpha. Without a
        // palette the same pixel stays opaque 0xFF112233.
        const uint32_t keyed = with_palette ? 0u : 0xFF112233u;
        EXPECT_EQ(pixel32(img, 0, 0), keyed);
        EXPECT_EQ(pixel32(img, 1, 0), 0xFF445566u);
        EXPECT_EQ(pixel32(img, 2, 0), keyed);
        // The bounds are there only when pixels were keyed out, so code that uses m_bounds has to
        // allow for null.
        EXPECT_EQ(img->m_bounds != nullptr, with_palette);
        edge->release();
    }
}

// Page and layer delays follow the same rule, a division by 100 that drops the remainder. It must
// be done unsigned: 0xFFFFFFFF is 4294967295 and gives 42949672, where a signed reading would be
// -1 and give 0.
TEST_F(EdgeTest, StoredDelaysAreHundredths)
{
    for (auto [stored, ticks] : {std::pair{99u, 0}, {100u, 1}, {250u, 2}, {0xFFFFFFFFu, 42949672}}) {
        EdgeRawDoc doc;
        EdgeRawPage page;
        page.width = 4;
        page.height = 1;
        page.delay = stored;
        page.layers.push_back(raw_layer("x", {0, 0, 0, 0}));
        page.layers[0].delay = stored;
        doc.pages.push_back(page);
        QEdge* edge = load(datakit::edge2_file(doc), nullptr);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->m_pages[0]->m_delay, ticks) << stored;
        EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_delay, ticks) << stored;
        edge->release();
    }
}

// A page whose width chunk carries another tag takes its first two bytes without a size test.
TEST_F(EdgeTest, WidthFromAChunkOfAnotherTag)
{
    using namespace datakit;
    // The chunks must stand in this order, as the reader walks them one after another. The first
    // two bytes of the four-byte value 8 are already 8 because the low byte is stored first. The
    // page has no layers, and its closing chunk holds the delay, 300, read as 3.
    const std::vector<uint8_t> page = edge2_join({
        edge2_chunk(1000, {'p'}),
        edge2_u32(1001, 0),
        edge2_u8(1002, 0),
        edge2_u8(1003, 0),
        edge2_u8(1004, 0),
        edge2_u32(1777, 8), // width 8 in a four-byte chunk of another tag
        edge2_u16(1006, 1),
        edge2_u32(1007, 0),
        edge2_u32(1008, 0),
        edge2_chunk(1009, {1, 2, 3, 0}),
        edge2_u16(2002, 0),
        edge2_u32(2004, 0),
        edge2_u32(3000, 300),
    });
    // The page's joined chunks become the data of a single chunk in the body. The last chunk nests
    // the transparent index, 5, and then the three bytes of the transparent colour.
    const std::vector<uint8_t> body = edge2_join({
        edge2_u8(1000, 8),
        edge2_u16(2000, 1),
        edge2_u16(2001, 0),
        edge2_u32(2002, 0),
        edge2_chunk(2003, page),
        edge2_u32(2004, 0),
        edge2_u16(3000, 0),
        edge2_u16(3001, 0),
        edge2_u16(3002, 0),
        edge2_chunk(3007, edge2_join({edge2_u8(1000, 0), edge2_chunk(1001, {0, 0, 0})})),
        edge2_chunk(3008, edge2_join({edge2_u8(1000, 5), edge2_chunk(1001, {1, 2, 3})})),
    });
    QEdge* edge = load(edge2_wrap(body), nullptr);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->m_pages[0]->m_width, 8);
    EXPECT_EQ(edge->m_pages[0]->m_label, 0xFF010203u);
    EXPECT_EQ(edge->m_pages[0]->m_delay, 3);
    EXPECT_EQ(edge->trans_index, 5);
    // The bytes 1, 2, 3 give 0x030201 here, with the first byte lowest, while the same bytes in
    // the page's label give 0x010203. The two fields are stored in opposite orders.
    EXPECT_EQ(edge->m_trans_color, 0xFF030201u);
    edge->release();
}

// One refused file and the fault it must leave. A check that fails as an assertion gives its text
// and line; a reported fault has a null expr, and then the test compares the kind alone.
struct FaultCase {
    const char* what;
    std::vector<uint8_t> file;
    QLoadFault::Kind kind;
    const char* expr;
    int32_t line;
};

// Builds a document of one page with one layer, one pixel high, so a well-formed layer has a_width
// bytes at 8 bits and three times that at 24. Depth, width and pixels go in unchecked, which lets
// each be wrong by itself. It is built from the inside out, since a chunk must know the size of
// its data.
std::vector<uint8_t> one_layer_file(uint8_t a_bpp, uint16_t a_width, std::vector<uint8_t> a_pixels)
{
    using namespace datakit;
    // Written chunk by chunk, so that a layer may hold data the writer would refuse.
    const std::vector<uint8_t> layer = edge2_join({
        edge2_chunk(1000, {'l'}),
        edge2_u32(1001, 0),
        edge2_u8(1002, 0),
        edge2_u8(1003, 0),
        edge2_u8(1004, 0),
        edge2_u8(1005, 0),
        edge2_chunk(1066, a_pixels),
        edge2_u32(1007, 0),
        edge2_u32(1008, 0),
        edge2_chunk(1009, {0, 0, 0, 0}),
        edge2_u32(2000, 100),
        edge2_u32(2001, 0),
        edge2_u32(2002, 0),
    });
    const std::vector<uint8_t> page = edge2_join({
        edge2_chunk(1000, {'p'}),
        edge2_u32(1001, 0),
        edge2_u8(1002, 0),
        edge2_u8(1003, 0),
        edge2_u8(1004, 0),
        edge2_u16(1005, a_width),
        edge2_u16(1006, 1),
        edge2_u32(1007, 0),
        edge2_u32(1008, 0),
        edge2_chunk(1009, {0, 0, 0, 0}),
        edge2_u16(2002, 1),
        edge2_chunk(2003, layer),
        edge2_u32(2004, 0),
        edge2_u32(3000, 100),
    });
    return edge2_wrap(edge2_join({
        edge2_u8(1000, a_bpp),
        edge2_u16(2000, 1),
        edge2_u16(2001, 0),
        edge2_u32(2002, 0),
        edge2_chunk(2003, page),
        edge2_u32(2004, 0),
        edge2_u16(3000, 0),
        edge2_u16(3001, 0),
        edge2_u16(3002, 0),
        edge2_chunk(3007, edge2_join({edge2_u8(1000, 0), edge2_chunk(1001, {0, 0, 0})})),
        edge2_chunk(3008, edge2_join({edge2_u8(1000, 0), edge2_chunk(1001, {0, 0, 0})})),
    }));
}

TEST_F(EdgeTest, MalformedDocumentsAreRefusedWithTheirCheck)
{
    EdgeRawDoc doc;
    EdgeRawPage page;
    page.width = 4;
    page.height = 1;
    page.layers.push_back(raw_layer("x", {1, 2, 3, 4}));
    doc.pages.push_back(page);
    // The bad files below are copies of this one with a single spot altered, so each refusal can
    // be put down to that spot.
    const std::vector<uint8_t> good = datakit::edge2_file(doc);

    std::vector<uint8_t> bad_sign = good;
    bad_sign[4] = '3';
    // Bytes 8 to 11 hold the inflated size, low byte first. Adding 1 to the lowest makes the
    // header disagree with what the stream really gives.
    std::vector<uint8_t> bigger_size = good;
    bigger_size[8] += 1;
    std::vector<uint8_t> huge_size = good;
    huge_size[11] = 0x30; // far more than the stream could inflate to
    // 0x80 in the top byte sets the sign bit of the 32-bit size. This is refused as a reported
    // fault, and not by the size assertion that catches the two cases above.
    std::vector<uint8_t> negative_size = good;
    negative_size[11] = 0x80;
    std::vector<uint8_t> body = datakit::edge2_body(doc);
    // A chunk head is a two-byte tag followed by a four-byte size, so byte 2 is the low byte of
    // the first chunk's size.
    body[2] = 2; // the depth chunk claims two bytes
    std::vector<uint8_t> short_body = datakit::edge2_body(doc);
    // The cut body is wrapped afterwards, so the header matches the shorter length and unzipping
    // succeeds. It is the walk over the chunks that runs out of data.
    short_body.resize(short_body.size() - 5);

    // Each layer case breaks one rule. Width 6 has its right six bytes but is no multiple of 4; 5
    // bytes are given where 4 * 1 are needed, and 11 where 4 * 1 * 3 = 12 are. Depth 16 has two
    // bytes for each of its four pixels, so only the depth itself can be refused.
    const std::vector<FaultCase> cases = {
        {"sign", bad_sign, QLoadFault::assertion, "strncmp((char *)a_buf, \"EDGE2\\0\", 6) == 0", 15},
        {"inflated size", bigger_size, QLoadFault::assertion, "resultsize == uzsize", 22},
        {"impossible size", huge_size, QLoadFault::assertion, "resultsize == uzsize", 22},
        {"negative size", negative_size, QLoadFault::reported, nullptr, 0},
        {"chunk size", datakit::edge2_wrap(body), QLoadFault::assertion, "m_chunk_size == a_size_check", 68},
        {"body ends early", datakit::edge2_wrap(short_body), QLoadFault::reported, nullptr, 0},
        {"8-bit width 6", one_layer_file(8, 6, std::vector<uint8_t>(6)), QLoadFault::assertion, "pitch == a_width", 98},
        {"8-bit length", one_layer_file(8, 4, std::vector<uint8_t>(5)), QLoadFault::assertion,
         "a_rawlayer->datalen == a_width * a_height", 99},
        {"24-bit length", one_layer_file(24, 4, std::vector<uint8_t>(11)), QLoadFault::assertion,
         "a_rawlayer->datalen == a_width * a_height * 3", 112},
        {"depth 16", one_layer_file(16, 4, std::vector<uint8_t>(8)), QLoadFault::assertion, "0", 125},
        {"too short", {'E', 'D', 'G'}, QLoadFault::assertion, "strncmp((char *)a_buf, \"EDGE2\\0\", 6) == 0", 15},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        QLoadFault fault;
        EXPECT_EQ(load(c.file, &fault), nullptr);
        EXPECT_EQ(fault.kind, c.kind);
        // The text is compared as a string. Reported faults skip this block, as their expr is
        // null.
        if (c.expr) {
            EXPECT_STREQ(fault.expr, c.expr);
            EXPECT_EQ(fault.line, c.line);
        }
    }
}

// The exit check runs the load in a child process, so the test program itself goes on. The file is
// twelve bytes long and wrong in its fifth, so the sign is what stops it, and the message must
// contain EDGE2.
TEST_F(EdgeTest, FatalChecksStopTheProgramWithoutAFaultRecord)
{
    const std::vector<uint8_t> file = {'E', 'D', 'G', 'E', '3', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EXIT(load(file, nullptr), ::testing::ExitedWithCode(1), "EDGE2");
}

// Writes a document in the cache form and reads it back field by field. Unlike the raw form,
// delays here are already in ticks and come back undivided, 4 as 4 and 7 as 7, and the name stored
// in the file wins over the one given to load.
TEST_F(EdgeTest, CacheFormRoundTrip)
{
    datakit::QedgDoc doc;
    doc.name = "cache.edg";
    datakit::QedgPage page;
    page.name = "pg";
    page.flag = true;
    page.width = 33;
    page.height = 5;
    page.delay = 4;
    page.label = 0xFFFFFFA8;
    datakit::QedgLayer layer;
    layer.name = "@BLEND=ADD";
    layer.hidden = false;
    layer.second_flag = true;
    layer.delay = 7;
    layer.label = 0xFFFFA8A8;
    layer.image = datakit::img1_blank(33, 5, 7);
    page.layers.push_back(layer);
    // The same record is changed and pushed again, so the second layer also carries the first
    // one's delay, label and second flag.
    layer.name = "mask";
    layer.hidden = true;
    layer.image = datakit::img1_blank(33, 5, 0);
    page.layers.push_back(layer);
    doc.pages.push_back(page);

    QLoadFault fault;
    QEdge* edge = load(datakit::qedg_file(doc), &fault);
    ASSERT_NE(edge, nullptr) << fault.kind;
    EXPECT_EQ(edge->m_name, "cache.edg");
    // The cache form has no palette and no transparent index; -1 stands for none, so it must not
    // be used to look up a palette.
    EXPECT_EQ(edge->trans_index, -1);
    EXPECT_EQ(edge->m_palette_count, 0);
    ASSERT_EQ(edge->m_pages.size(), 1u);
    QEdgePage* p = edge->m_pages[0];
    EXPECT_EQ(p->m_name, "pg");
    EXPECT_TRUE(p->m_flag);
    EXPECT_EQ(p->m_width, 33);
    EXPECT_EQ(p->m_delay, 4);
    EXPECT_EQ(p->m_label, 0xFFFFFFA8u);
    ASSERT_EQ(p->m_layers.size(), 2u);
    EXPECT_EQ(p->m_layers[0]->m_name, "@BLEND=ADD");
    EXPECT_TRUE(p->m_layers[0]->m_flag2);
    EXPECT_EQ(p->m_layers[0]->m_delay, 7);
    EXPECT_EQ(p->m_layers[0]->m_label, 0xFFFFA8A8u);
    EXPECT_TRUE(p->m_layers[1]->m_hidden);
    ASSERT_NE(p->m_layers[0]->m_img, nullptr);
    EXPECT_TRUE(p->m_layers[0]->m_img->m_kind & QIMG_KIND_TEXTURE_BIT);
    // The cast to QTex is valid only because the texture bit is set. m_imgwidth is the width of
    // the picture, which can be less than that of the texture holding it.
    EXPECT_EQ(static_cast<QTex*>(p->m_layers[0]->m_img)->m_imgwidth, 33);
    edge->clear();
    // Clearing drops the pages but leaves the object alive, so it still has to be released.
    EXPECT_TRUE(edge->m_pages.empty());
    edge->release();
}

// A layer stored as a texture pack's record, not an IMG1 picture, is that pack image, at the
// record's size, also an empty one (no width); an empty IMG1 picture is no image.
TEST_F(EdgeTest, CacheFormLayersStoredAsPackRecords)
{
    datakit::QedgPage page;
    page.width = 8;
    page.height = 4;
    datakit::QedgLayer picture;
    picture.image = datakit::img1_solid(8, 4, 0x102030);
    page.layers.push_back(picture);
    for (const auto& [width, height] : {std::pair{8u, 4u}, {0u, 1u}}) {
        datakit::QedgLayer layer;
        layer.stored = datakit::imgp_record(0, width, height, 0, 0);
        page.layers.push_back(layer);
    }
    datakit::QedgLayer empty;
    empty.image = datakit::img1_blank(0, 0, 0);
    page.layers.push_back(empty);
    datakit::QedgDoc doc;
    doc.pages.push_back(page);
    QLoadFault fault;
    QEdge* edge = load(datakit::qedg_file(doc), &fault);
    ASSERT_NE(edge, nullptr) << fault.kind;
    // Layers keep the order of the file: the IMG1 picture, the two pack records, then the empty
    // picture. The empty one still takes up a layer, whose m_img is null, so users must test the
    // pointer before they draw.
    const std::vector<QEdgeLayer*>& layers = edge->m_pages[0]->m_layers;
    ASSERT_EQ(layers.size(), 4u);
    for (const auto& [index, width, height] : {std::tuple{1, 8, 4}, {2, 0, 1}}) {
        QImg* img = layers[static_cast<size_t>(index)]->m_img;
        ASSERT_NE(img, nullptr) << index;
        EXPECT_EQ(img->m_kind, QIMG_KIND_TEXPACK) << index;
        EXPECT_EQ(img->getwidth(), width) << index;
        EXPECT_EQ(img->getheight(), height) << index;
    }
    EXPECT_EQ(layers[3]->m_img, nullptr);
    edge->release();
}

TEST_F(EdgeTest, CacheFormDepthIsThatOfTheFirstImageAsStored)
{
    // Every image becomes a 32-bit texture; the depth comes from the first page's first layer
    // image as the file stores it, whatever the later layers and pages hold.
    struct Case {
        std::vector<std::vector<uint32_t>> formats; // per page, per layer
        int32_t bpp;
    };
    // The cases {7, 0} and {0, 7} hold the same formats in a different order and give 8 and 32, so
    // the first one decides. In the last case the first page has no layers and the depth is 0,
    // even though the second page holds a picture that would give 8.
    for (const Case& c : {Case{{{7, 0}}, 8}, Case{{{6}, {0}}, 4}, Case{{{0, 7}, {7}}, 32}, Case{{{4}}, 1},
                          Case{{{}, {7}}, 0}}) {
        datakit::QedgDoc doc;
        for (const std::vector<uint32_t>& layers : c.formats) {
            datakit::QedgPage page;
            page.width = 8;
            page.height = 2;
            for (uint32_t format : layers) {
                datakit::QedgLayer layer;
                layer.image = datakit::img1_blank(8, 2, format);
                page.layers.push_back(layer);
            }
            doc.pages.push_back(page);
        }
        QLoadFault fault;
        QEdge* edge = load(datakit::qedg_file(doc), &fault);
        ASSERT_NE(edge, nullptr) << fault.kind;
        EXPECT_EQ(edge->m_bpp, c.bpp) << "first format " << (c.formats[0].empty() ? -1 : int(c.formats[0][0]));
        // A first page without layers has no picture to look at, and indexing its layers would
        // read past the end of an empty vector.
        if (!c.formats[0].empty()) {
            EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_img->getfmt(), QFMT_ARGB32);
        }
        edge->release();
    }
}

// A name of 255 bytes is the longest accepted and 256 is refused. The accepted document has no
// pages, which is allowed and leaves the depth at 0.
TEST_F(EdgeTest, CacheFormRefusals)
{
    datakit::QedgDoc doc;
    doc.name = std::string(255, 'n');
    const std::vector<uint8_t> good = datakit::qedg_file(doc);
    QEdge* edge = load(good, nullptr);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->m_name.size(), 255u);
    EXPECT_EQ(edge->m_bpp, 0);
    edge->release();

    // The good file was already written with the shorter name, so this change affects only the
    // document written for the first case below.
    doc.name = std::string(256, 'n');
    std::vector<uint8_t> no_end = good;
    // The last byte belongs to the end sign, so everything before it still reads correctly and the
    // final check is the one that fails.
    no_end.back() = 'x';
    std::vector<uint8_t> many_pages = good;
    // Eight bytes and the 255-byte name come first, which puts the low byte of the count at offset
    // 263. The count now claims 255 pages in a document that has none.
    many_pages[4 + 4 + 255] = 0xFF; // page count
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        QLoadFault::Kind kind;
        int32_t line;
    };
    for (const Case& c : {Case{"long name", datakit::qedg_file(doc), QLoadFault::reported, 0},
                          Case{"end sign", no_end, QLoadFault::assertion, 502},
                          Case{"page count", many_pages, QLoadFault::reported, 0}}) {
        SCOPED_TRACE(c.what);
        QLoadFault fault;
        EXPECT_EQ(load(c.file, &fault), nullptr);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.line, c.line);
    }
}

} // namespace

namespace {

// Builds an animation of one page directly in memory, with a layer for each pair of picture and
// hidden flag. The tests never delete the pictures themselves; releasing the animation is their
// only clean-up. Name, depth and page size are left at their defaults.
QEdge* doc_of(std::vector<std::pair<QImg*, bool>> a_layers)
{
    auto* edge = new QEdge;
    auto* page = new QEdgePage;
    for (auto [img, hidden] : a_layers) {
        auto* layer = new QEdgeLayer;
        layer->m_img = img;
        layer->m_hidden = hidden;
        page->m_layers.push_back(layer);
    }
    edge->m_pages.push_back(page);
    return edge;
}

// Images the channel copy cannot read keep their own alpha; the hidden layers still leave.
TEST_F(EdgeTest, MaskRunOverImagesWithoutChannels)
{
    QImg* a = new QPic(4, 2, QFMT_ARGB16);
    // Two mask runs on one page: a 32-bit mask over a 16-bit picture, and an empty mask over an
    // empty picture. Neither can pass on its alpha.
    QEdge* edge = doc_of({{a, false},
                          {new QPic(4, 2, QFMT_ARGB32), true},
                          {new QPic(0, 2, QFMT_ARGB32), false},
                          {new QPic(0, 2, QFMT_ARGB32), true}});
    edge->apply_mask_layers();
    ASSERT_EQ(edge->m_pages[0]->m_layers.size(), 2u);
    // The very same object must still be there, which shows that the 16-bit picture was neither
    // converted nor replaced.
    EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_img, a);
    edge->release();
}

TEST_F(EdgeTest, LayerOriginsAndTextures)
{
    QEdge* edge = doc_of({{new QPic(33, 5, QFMT_ARGB32), false}, {new QPic(0, 2, QFMT_ARGB32), false}});
    // The origin is a fraction of the picture's own size with the remainder dropped: 33 * 0.5 is
    // 16.5 and becomes 16. With 1.0 the height of 5 gives 5, the bottom edge.
    edge->set_layer_origin(0.5f, 0.0f);
    EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_img->m_ox, 16);
    EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_img->m_oy, 0);
    edge->set_layer_origin(0.5f, 1.0f);
    EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_img->m_oy, 5);
    // An empty picture cannot become a texture; the others do.
    EXPECT_FALSE(edge->make_textures(0));
    // Making textures puts a new object in the layer, so the picture has to be fetched after the
    // call.
    QImg* tex = edge->m_pages[0]->m_layers[0]->m_img;
    ASSERT_TRUE(tex->m_kind & QIMG_KIND_TEXTURE_BIT);
    // The texture is 64 wide for a picture of 33. The origin stays at 16, half of the picture and
    // not half of the texture, so it needs no new calculation after the change.
    EXPECT_EQ(tex->getwidth(), 64);
    EXPECT_EQ(static_cast<QTex*>(tex)->m_imgwidth, 33);
    EXPECT_EQ(tex->m_ox, 16);
    // A second call leaves a finished texture in place, and returns false again because the empty
    // picture still cannot be turned into one.
    EXPECT_FALSE(edge->make_textures(0));
    EXPECT_EQ(edge->m_pages[0]->m_layers[0]->m_img, tex);
    edge->release();
}

// The first picture of a page: what a page without layers, a layer without a picture or a page
// past either end gives, and which pictures count as textures.
TEST_F(EdgeTest, FirstPictureOfAPage)
{
    QEdge* edge = doc_of({{new QPic(8, 8, QFMT_ARGB32), false}});
    edge->m_pages.push_back(new QEdgePage);
    QEdge* textured = doc_of({{new QPic(8, 8, QFMT_ARGB32), false}});
    // Textures are made before the layer without a picture is added, so the true result speaks for
    // the one real picture.
    ASSERT_TRUE(textured->make_textures(0));
    textured->m_pages.push_back(new QEdgePage);
    textured->m_pages[1]->m_layers.push_back(new QEdgeLayer);

    QImg* pic = edge->m_pages[0]->m_layers[0]->m_img;
    QImg* tex = textured->m_pages[0]->m_layers[0]->m_img;
    // Each animation has two pages, so page 2 is just past the end and page -1 just before the
    // start. A plain picture counts as the first image but not as a texture, while a texture is
    // given by both calls.
    struct Case {
        QEdge* edge;
        int32_t page;
        QImg* image;
        QImg* texture;
    } const cases[] = {
        {edge, 0, pic, nullptr},      {edge, 1, nullptr, nullptr}, {edge, 2, nullptr, nullptr},
        {edge, -1, nullptr, nullptr}, {textured, 0, tex, tex},     {textured, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        EXPECT_EQ(c.edge->first_image(c.page), c.image);
        EXPECT_EQ(c.edge->first_texture(c.page), c.texture);
    }
    edge->release();
    textured->release();
}

} // namespace
