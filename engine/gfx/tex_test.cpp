// Textures: device limits and their reports, format maps, the creators (IMG1 streams by both
// paths, copies, alpha textures), locking, drawing, render targets around device resets and
// surface images.
#include <cstring>

#include "engine/gfx/bounds.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img1_io.h"
#include "engine/io/stream.h"
#include "tools/datakit/img1_writer.h"

namespace {

using namespace gfx_test;

// Tests the texture code against a device whose limits can be set, with its log and reports
// captured. Small pictures whose pixel values encode their coordinates are built in memory, sent
// through a creator, and read back with texel or, after drawing, with pixel. Other tests follow
// locks, resets and lost devices through the render targets. Tests that expect the program to end
// use EXPECT_EXIT, which runs the statement in a child process. Code that changes a global such as
// g_qvideo or g_color puts it back, since later steps rely on it.
QStream* stream_of(const std::vector<uint8_t>& a_bytes)
{
    return QMemoryStream::create_from_buffer("tex", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
}

// An IMG1 picture whose pixel (x, y) is f(x, y) (32-bit formats) or index f(x, y) (format 7).
template <class F>
std::vector<uint8_t> img1_of(uint32_t a_w, uint32_t a_h, uint32_t a_format, F a_f)
{
    datakit::Img1Image img = datakit::img1_blank(a_w, a_h, a_format);
    // The pitch comes from the writer's own rule, so rows land where img1_file expects them
    // whatever the format.
    const uint32_t pitch = datakit::img1_pitch(a_format, a_w);
    for (uint32_t y = 0; y < a_h; ++y)
        for (uint32_t x = 0; x < a_w; ++x) {
            uint8_t* row = img.rows.data() + size_t(y) * pitch;
            // Format 0 takes four bytes per pixel. In the other branch a row has one byte per
            // pixel, so that branch suits format 7 but not the formats that pack several indices
            // into a byte.
            if (a_format == 0) {
                const uint32_t v = a_f(x, y);
                std::memcpy(row + 4 * x, &v, 4);
            } else {
                row[x] = static_cast<uint8_t>(a_f(x, y));
            }
        }
    // An origin with two different, non-zero values shows up a loader that drops it or swaps x and
    // y.
    img.origin_x = 3;
    img.origin_y = 2;
    return datakit::img1_file(img);
}

// Reads one 32-bit texel. The texture must be lockable and the position inside it, as neither is
// checked here. The pitch returned by the lock is used because a row may be longer than the width
// needs.
uint32_t texel(QTex* a_tex, int a_x, int a_y)
{
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_tex->lock(QIMG_LOCK_READ, &pitch));
    uint32_t v = 0;
    std::memcpy(&v, bits + size_t(a_y) * pitch + 4 * a_x, 4);
    a_tex->unlock();
    return v;
}

// The capture is set up before the video fixture and dropped after it, so messages from making and
// destroying the device are caught as well.
class TexTest : public VideoFixture {
protected:
    void SetUp() override
    {
        m_log = std::make_unique<LogCapture>();
        VideoFixture::SetUp();
    }
    void TearDown() override
    {
        VideoFixture::TearDown();
        m_log.reset();
    }
    void set_texture_caps(uint32_t a_bits, uint32_t a_max_w = 4096, uint32_t a_max_h = 4096)
    {
        plat::DeviceCaps caps;
        // Starts from the device's present caps, so only the three fields set below change.
        dev()->get_device_caps(&caps);
        caps.texture_caps = a_bits;
        caps.max_texture_width = a_max_w;
        caps.max_texture_height = a_max_h;
        dev()->set_caps(caps);
    }
    std::unique_ptr<LogCapture> m_log;
};

// ---------------------------------------------------------------------------------------------
// Device limits

TEST_F(TexTest, CreationFollowsTheDeviceLimitsWithItsQuietAndAdjustFlags)
{
    struct Case {
        uint32_t caps, max_w, max_h;
        int32_t w, h;
        uint32_t usage, flags;
        // A want_w of 0 alone marks a refused case; want_h is then not looked at.
        uint32_t want_w, want_h; // 0: refused
        const char* log;         // expected log line, or ""
        const char* report;      // expected report, or "" for none
    };
    const uint32_t pow2 = plat::texture_caps::pow2;
    const uint32_t square = plat::texture_caps::square_only;
    // The flags column holds 2 to adjust, 1 to stay quiet and 0 to refuse with a report. The row
    // with both caps shows the order of the rules: 100x60 is first raised to 128x64, and only then
    // made square as 128x128. In the last row no limit stops the zero width; the device itself
    // refuses it, so the report carries the size, usage, format and pool.
    const Case cases[] = {
        {pow2, 4096, 4096, 100, 60, 0, 2, 128, 64,
         "テクスチャのサイズが2^Nに制限されているため値を変更します: 100x60-->128x64\n", ""},
        {pow2, 4096, 4096, 100, 60, 0, 0, 0, 0, "", "テクスチャのサイズが2^Nに制限されています: 100x60\n"},
        {pow2, 4096, 4096, 100, 60, 0, 1, 0, 0, "", ""},
        {pow2, 4096, 4096, 100, 60, plat::usage::render_target, 0, 100, 60, "", ""},
        {pow2, 4096, 4096, 64, 32, 0, 0, 64, 32, "", ""},
        {pow2 | square, 4096, 4096, 100, 60, 0, 2, 128, 128,
         "テクスチャが正方形に制限されているため値を変更します: 128x64-->128x128\n", ""},
        {square, 4096, 4096, 100, 60, 0, 0, 0, 0, "", "テクスチャが正方形に制限されています: 100x60\n"},
        {0, 256, 4096, 300, 60, 0, 2, 256, 60, "作成可能な最大テクスチャ幅を超えたため値を修正します: 300-->256\n", ""},
        {0, 256, 4096, 300, 60, 0, 0, 0, 0, "", "作成可能な最大テクスチャ幅を超えています: 300 (最大 256)\n"},
        {0, 4096, 32, 16, 40, 0, 2, 16, 32, "作成可能な最大テクスチャ高さを超えたため値を修正します: 40-->32\n", ""},
        {0, 4096, 32, 16, 40, 0, 0, 0, 0, "", "作成可能な最大テクスチャ高さを超えています: 40 (最大 32)\n"},
        {0, 4096, 4096, 0, 8, 0, 0, 0, 0, "",
         "テクスチャの生成に失敗しました: size=0x8 usage=0x00000000 format=21 pool=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " caps " << c.caps << " flags " << c.flags);
        set_texture_caps(c.caps, c.max_w, c.max_h);
        // The log grows through the whole loop, so only the text after this mark belongs to the
        // present case.
        const size_t mark = m_log->text().size();
        const int32_t reports = report_count();
        // A render target has to live in the default pool; the managed pool would make the device
        // refuse it for a reason this test is not about.
        const uint32_t pool = c.usage ? plat::pool::default_pool : plat::pool::managed;
        plat::Texture* t = d3dtex_create(c.w, c.h, c.usage, plat::fmt::a8r8g8b8, pool, c.flags);
        if (c.want_w == 0) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            plat::SurfaceDesc d;
            t->get_level_desc(0, &d);
            EXPECT_EQ(d.width, c.want_w);
            EXPECT_EQ(d.height, c.want_h);
            t->release();
        }
        // An empty expected string is found in any text, so this check says nothing for such rows.
        // The size comparison below covers the ones that expect neither log nor report.
        EXPECT_EQ(m_log->text().substr(mark).find(c.log) != std::string::npos, true) << m_log->text().substr(mark);
        if (*c.report == '\0') {
            EXPECT_EQ(report_count(), reports);
            if (*c.log == '\0') {
                EXPECT_EQ(m_log->text().size(), mark);
            }
        } else {
            // Exactly one more report: a refusal must not be reported again further down.
            EXPECT_EQ(report_count(), reports + 1);
            EXPECT_NE(last_report().find(c.report), std::string::npos) << last_report();
        }
    }
}

// Takes the video object away for a moment. The first call has to report, while the quiet one is
// only required to return null.
TEST_F(TexTest, CreationWithoutAVideoObjectIsReported)
{
    QVideo* video = g_qvideo;
    g_qvideo = nullptr;
    EXPECT_EQ(QTex::create(0, 8, 8), nullptr);
    EXPECT_EQ(last_report(), "IDirect3D9が準備できていないため、テクスチャを作成できません\n");
    EXPECT_EQ(d3dtex_create(8, 8, 0, plat::fmt::a8r8g8b8, plat::pool::managed, D3DTEX_QUIET), nullptr);
    // Put back before the test ends, because the fixture's teardown still works with the video
    // object.
    g_qvideo = video;
}

TEST(TexFormats, EngineAndDeviceFormatsMapBothWays)
{
    // 113 and 111 are the device's own numbers for the two float formats, written out so that the
    // platform constants are checked too.
    const std::pair<int32_t, uint32_t> to_device[] = {
        {-1, plat::fmt::a8r8g8b8},
        {QFMT_ARGB32, plat::fmt::a8r8g8b8},
        {QFMT_ARGB16, plat::fmt::a4r4g4b4},
        {QFMT_A16B16G16R16F, 113},
        {QFMT_R16F, 111},
        {QFMT_A8, plat::fmt::a8},
        {QFMT_DXT1, plat::fmt::dxt1},
        {QFMT_DXT3, plat::fmt::dxt3},
        {QFMT_DXT5, plat::fmt::dxt5},
    };
    for (const auto& [engine, device] : to_device)
        EXPECT_EQ(d3dfmt_getdefault(engine), device) << engine;
    // The last two entries have no case of their own and come back as 0, QFMT_ARGB32. That is why
    // DXT1 does not survive the way there and back.
    const std::pair<uint32_t, int32_t> to_engine[] = {
        {21, 0}, {22, 1}, {26, 2}, {28, 10}, {111, 9}, {113, 8}, {plat::fmt::dxt1, 0}, {23, 0},
    };
    for (const auto& [device, engine] : to_engine)
        EXPECT_EQ(GetQFormatByD3DFORMAT(device), engine) << device;
    quiet_message_boxes();
    // 1 is the XRGB32 that the reverse map can return, and 7 is the 8-bit indexed format; neither
    // has a device format for new textures.
    for (int32_t bad : {1, 3, 7, -2, 16})
        EXPECT_EXIT(d3dfmt_getdefault(bad), ::testing::ExitedWithCode(1), "d3dfmt_getdefault");
    EXPECT_EXIT(GetQFormatByD3DFORMAT(0), ::testing::ExitedWithCode(1), "a_d3dfmt");
}

TEST(TexFormats, PowerOfTwoSizes)
{
    EXPECT_TRUE(qtex_is_pow2_size(1, 1024));
    // Zero counts as a power of two here; refusing an empty texture is left to the creation.
    EXPECT_TRUE(qtex_is_pow2_size(0, 64));
    // 2048 is a power of two but lies above the limit of 1024.
    EXPECT_FALSE(qtex_is_pow2_size(2048, 64));
    EXPECT_FALSE(qtex_is_pow2_size(60, 32));
    EXPECT_FALSE(qtex_is_pow2_size(-64, 32));
}

// ---------------------------------------------------------------------------------------------
// Copies of pictures

TEST_F(TexTest, CopyPlacesThePictureByItsFlags)
{
    auto* pic = QPic::create(100, 60, QFMT_ARGB32);
    // The fill's right and bottom are inclusive, so 99 and 59 cover the whole 100x60 picture.
    qimg_fill_rect(pic, QRect{0, 0, 99, 59}, 0xFF20A040);
    pic->m_ox = 7;
    pic->m_oy = -4;
    // Gives the picture a bounds list, without which the checks on dropping and keeping it further
    // down would prove nothing.
    pic->build_bounds();
    struct Case {
        uint32_t flags;
        int32_t x, y;
    };
    // The power-of-two flag is 2, and left, top, right and bottom are 4, 8, 0x10 and 0x20. A
    // 100x60 picture leaves 28 columns and 4 rows free in 128x64, so 14 puts it at (0, 0), 2 alone
    // centres it at (14, 2), and right with bottom gives (28, 4).
    for (const Case& c : {Case{14, 0, 0}, Case{2, 14, 2}, Case{2 | 0x10 | 0x20, 28, 4}, Case{2 | 0x10 | 8, 28, 0}}) {
        SCOPED_TRACE(c.flags);
        QTex* tex = QTex::create_copy(pic, c.flags, 0);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->getwidth(), 128);
        EXPECT_EQ(tex->getheight(), 64);
        EXPECT_EQ(tex->m_imgwidth, 100);
        EXPECT_EQ(tex->m_imgheight, 60);
        // The origin has to follow the picture: for the centred case 7 + 14 = 21 and -4 + 2 = -2.
        EXPECT_EQ(tex->m_ox, 7 + c.x);
        EXPECT_EQ(tex->m_oy, -4 + c.y);
        EXPECT_EQ(tex->m_bounds, nullptr);
        EXPECT_EQ(texel(tex, c.x, c.y), 0xFF20A040u);
        // Together with the check before it this pins two opposite corners, so a shifted or
        // shortened copy fails.
        EXPECT_EQ(texel(tex, c.x + 99, c.y + 59), 0xFF20A040u);
        // Fill around the picture (the texel just outside it where there is one).
        EXPECT_EQ(texel(tex, c.x > 0 ? c.x - 1 : 127, c.y), c.x > 0 || c.x + 100 < 128 ? 0u : 0xFF20A040u);
        // Looks at the row below the picture where there is one. At y = 4 the picture reaches the
        // last row, so row 0 is read instead, which lies above it and must hold the fill.
        EXPECT_EQ(texel(tex, c.x, c.y + 60 < 64 ? c.y + 60 : 0), c.y + 60 < 64 || c.y > 0 ? 0u : 0xFF20A040u);
        tex->release();
    }
    // Without flag 2 the texture has the picture's size, keeps its bounds list but not its origin.
    QTex* exact = QTex::create_copy(pic, 0, 0);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->getwidth(), 100);
    EXPECT_EQ(exact->getheight(), 60);
    EXPECT_EQ(exact->m_ox, 0);
    ASSERT_NE(exact->m_bounds, nullptr);
    // The sizes must agree before the memcmp, which reads as many rectangles from both lists as
    // the picture has.
    ASSERT_EQ(exact->m_bounds->size(), pic->m_bounds->size());
    EXPECT_EQ(std::memcmp(exact->m_bounds->data(), pic->m_bounds->data(), pic->m_bounds->size() * sizeof(QRect)), 0);
    EXPECT_EQ(texel(exact, 99, 59), 0xFF20A040u);
    exact->release();
    pic->release();
}

TEST_F(TexTest, CopyOfAPictureLargerThanTheLimitIsCutWithAReport)
{
    // Only the width is over the limit of 1024; the height of 8 is a power of two already and
    // stays.
    auto* pic = QPic::create(1100, 8, QFMT_ARGB32);
    qimg_fill_rect(pic, QRect{0, 0, 1099, 7}, 0xFFFFFFFF);
    const int32_t reports = report_count();
    QTex* tex = QTex::create_copy(pic, 14, 0);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(report_count(), reports + 1);
    EXPECT_EQ(last_report(), "テクスチャの最大サイズを超えるため画像を切り詰めます: 1100x8-->1024x8\n");
    EXPECT_EQ(tex->getwidth(), 1024);
    // The image width shrinks with the cut, so it describes what the texture holds and not the
    // 1100 of the source.
    EXPECT_EQ(tex->m_imgwidth, 1024);
    EXPECT_EQ(texel(tex, 1023, 7), 0xFFFFFFFFu);
    tex->release();
    pic->release();
}

TEST_F(TexTest, CopyOfAnEmptyPictureWithFlagTwoStops)
{
    // A width of 0 gives a texture side of 0. The height of 8 is fine, so only the assertion on cx
    // can be the one that fires.
    auto* pic = QPic::create(0, 8, QFMT_ARGB32);
    EXPECT_EXIT(QTex::create_copy(pic, 14, 0), ::testing::ExitedWithCode(1), "texsize.cx > 0");
    pic->release();
}

TEST_F(TexTest, CopyRectOfAnIndexedPictureStops)
{
    // The size matches exactly, so the format is the only reason left to stop.
    auto* pic = QPic::create(8, 8, QFMT_P8);
    EXPECT_EXIT(QTex::create_copyrect(pic, 8, 8), ::testing::ExitedWithCode(1), "QTex::create_copyrect");
    pic->release();
}

TEST_F(TexTest, AlphaTexturesAreWhiteWithTheByteOfEachPixelAsAlpha)
{
    auto* p8 = QPic::create(3, 2, QFMT_P8);
    auto* argb = QPic::create(3, 2, QFMT_ARGB32);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // Values run up to 201, above 127, so an alpha widened as a signed byte would be
            // noticed.
            static_cast<uint8_t*>(p8->lock(0, nullptr))[y * p8->pitch() + x] = static_cast<uint8_t>(x * 100 + y);
            // The upper three bytes are the same non-zero pattern in each pixel; if any of them
            // were taken as alpha, or leaked into the colour, the checks below would fail.
            const uint32_t v = 0x12345600u | static_cast<uint32_t>(x * 50 + y);
            std::memcpy(static_cast<uint8_t*>(argb->lock(0, nullptr)) + y * argb->pitch() + 4 * x, &v, 4);
        }
    QTex* a = QTex::create_alpha(p8);
    QTex* b = QTex::create_alpha(argb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_imgwidth, 3);
    // Pixel (2, 1) was written as 2 * 100 + 1 = 201.
    EXPECT_EQ(texel(a, 2, 1), 201u << 24 | 0xFFFFFF);
    // Even a fully transparent texel keeps its white colour.
    EXPECT_EQ(texel(a, 0, 0), 0x00FFFFFFu);
    // Pixel (1, 1) has the low byte 1 * 50 + 1 = 51.
    EXPECT_EQ(texel(b, 1, 1), 51u << 24 | 0xFFFFFF);
    a->release();
    b->release();
    // P4 is neither of the two accepted formats; the textures made above play no part in this
    // check.
    auto* p4 = QPic::create(2, 2, QFMT_P4);
    EXPECT_EXIT(QTex::create_alpha(p4), ::testing::ExitedWithCode(1), "QTex::create_alpha");
    p4->release();
    p8->release();
    argb->release();
}

// ---------------------------------------------------------------------------------------------
// IMG1 streams

TEST_F(TexTest, Img1StreamsLoadDirectlyOrThroughAPicture)
{
    // img1_of writes no bounds list, so the finished file is parsed, given one rectangle and
    // written out again.
    auto with_bounds = [](std::vector<uint8_t> a_bytes) {
        datakit::Img1Image img = datakit::img1_parse(a_bytes).image;
        img.bounds = std::vector<datakit::Img1Rect>{{0, 0, 16, 8}};
        return datakit::img1_file(img);
    };
    // 64 x 32 ARGB32: straight into the texture, bounds list and origin kept.
    QStream* direct
        = stream_of(with_bounds(img1_of(64, 32, 0, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 8 | y; })));
    QTex* a = QTex::create_from_stream(direct);
    ASSERT_NE(a, nullptr);
    // The position at the end shows that the footer was read too, which matters when something
    // else follows in the same stream.
    EXPECT_EQ(direct->tell(), direct->getsize());
    EXPECT_EQ(a->getwidth(), 64);
    EXPECT_EQ(a->getheight(), 32);
    EXPECT_EQ(a->m_imgwidth, 64);
    EXPECT_EQ(a->m_ox, 3);
    EXPECT_EQ(a->m_oy, 2);
    ASSERT_NE(a->m_bounds, nullptr);
    EXPECT_EQ(a->m_bounds->size(), 1u);
    // Column 63 is 0x3F and row 31 is 0x1F, so the last texel carries both coordinates.
    EXPECT_EQ(texel(a, 63, 31), 0xFF003F1Fu);
    // 60 x 32: through a picture into a 64 x 32 texture at the top-left; no bounds list.
    QStream* converted
        = stream_of(with_bounds(img1_of(60, 32, 0, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 8 | y; })));
    QTex* b = QTex::create_from_stream(converted);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(converted->tell(), converted->getsize());
    EXPECT_EQ(b->getwidth(), 64);
    EXPECT_EQ(b->m_imgwidth, 60);
    // The picture sits at (0, 0) in the wider texture, so its origin is unchanged by the
    // placement.
    EXPECT_EQ(b->m_ox, 3);
    EXPECT_EQ(b->m_bounds, nullptr);
    EXPECT_EQ(texel(b, 59, 31), 0xFF003B1Fu);
    // Column 60 is the first one beyond the picture and holds the fill of 0.
    EXPECT_EQ(texel(b, 60, 31), 0u);
    for (auto* p : {a, b})
        p->release();
    // The loader does not take over the stream; whoever made it releases it.
    for (auto* s : {direct, converted})
        s->release();
}

TEST_F(TexTest, StreamsThatHoldNoTextureAreReportedAndGiveNull)
{
    // Neither IMG1 nor a pack record: reported, the stream back where it was.
    const uint8_t junk[] = {'x', 'y', 'z', 'w', 1, 2, 3, 4};
    QStream* s = QMemoryStream::create_from_buffer("junk", junk, sizeof junk);
    // Starting at 1 tells a return to the starting position apart from a plain rewind to 0.
    s->seek(1, 0);
    EXPECT_EQ(QTex::create_from_stream(s), nullptr);
    EXPECT_EQ(last_report(), "テクスチャ画像のロードに失敗しました\n");
    EXPECT_EQ(s->tell(), 1);
    s->release();
    // Cut short, or of a format the copy cannot convert: the data-format report, no texture.
    std::vector<uint8_t> cut = img1_of(64, 32, 0, [](uint32_t, uint32_t) { return 0u; });
    cut.resize(cut.size() - 100);
    std::vector<uint8_t> argb16 = img1_of(8, 8, 0, [](uint32_t, uint32_t) { return 0u; });
    // Byte 12 holds the format, after the sign, the width and the height. At 8x8 the size would
    // suit the direct path, so the refusal comes from the format alone.
    argb16[12] = QFMT_ARGB16;
    for (const auto& bytes : {cut, argb16}) {
        QStream* bad = stream_of(bytes);
        const int32_t reports = report_count();
        EXPECT_EQ(QTex::create_from_stream(bad), nullptr);
        // Several reports may come up on the way out, so only the last one is compared.
        EXPECT_GT(report_count(), reports);
        EXPECT_EQ(last_report(), QERR_DATA_FORMAT);
        bad->release();
    }
}

TEST_F(TexTest, TexturesFromBothImg1PathsDrawLikeTheGoldenImage)
{
    make_video(160, 96);
    // A 32 x 32 ARGB32 picture (direct) with a bounds list, and a 40 x 24 palette picture
    // (through a memory picture) with a transparent index; drawn at their origins.
    datakit::Img1Image direct = datakit::img1_blank(32, 32, 0);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            // The subtraction wraps for x or y below 16, but the square is still right modulo
            // 2^32: for x = 15 it gives 1. The result is a disc of radius just under 15 around
            // (16, 16).
            const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 15 * 15;
            const uint32_t v = inside ? 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | 0x40 : 0u;
            // 128 is the row length in bytes, 32 pixels of four bytes.
            std::memcpy(direct.rows.data() + y * 128 + x * 4, &v, 4);
        }
    // With the origin in the middle, drawing at (40, 48) puts the picture's top left at (24, 32).
    direct.origin_x = 16;
    direct.origin_y = 16;
    // Two halves that meet at row 16, so a gap or an overlap between the rectangles would show in
    // the middle of the disc.
    direct.bounds = std::vector<datakit::Img1Rect>{{0, 0, 32, 16}, {0, 16, 32, 32}};
    datakit::Img1Image indexed = datakit::img1_blank(40, 24, 7);
    // The entries not set below are 0; index 0 is also named as the transparent one.
    indexed.palette->colors.assign(256, 0);
    indexed.palette->colors[1] = 0xFFE04020;
    indexed.palette->colors[2] = 0xFF2060E0;
    indexed.palette->transparent = 0;
    // Diagonal stripes two pixels wide, repeating every 12, take index 0. The rest is a
    // checkerboard of 8x8 fields in indices 1 and 2: (2, 0) gets 1 and (8, 0) gets 2.
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            indexed.rows[y * 40 + x] = static_cast<uint8_t>((x + y) % 12 < 2 ? 0 : ((x / 8 + y / 8) % 2) + 1);
    fill(0xFF303030);
    QStream* a = stream_of(datakit::img1_file(direct));
    QStream* b = stream_of(datakit::img1_file(indexed, {true}));
    QTex* ta = QTex::create_from_stream(a);
    QTex* tb = QTex::create_from_stream(b);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    dev()->begin_scene();
    qvideo_set_screen(160, 96);
    ta->draw(40, 48);
    tb->draw(90, 30);
    // Half alpha for the stretched draw only, which blows up the top-left 20x12 part to 60x30. The
    // colour is global, so it is set back right afterwards.
    g_color = 0x80FFFFFF;
    tb->drawrect(QRect{90, 60, 150, 90}, QRect{0, 0, 20, 12});
    g_color = 0xFFFFFFFF;
    dev()->end_scene();
    expect_golden(target(), "tex_img1_paths.png");
    ta->release();
    tb->release();
    a->release();
    b->release();
}

// ---------------------------------------------------------------------------------------------
// Locking and drawing

TEST_F(TexTest, LocksNestWithOneDeviceLock)
{
    QTex* tex = QTex::create(0, 8, 8);
    ASSERT_NE(tex, nullptr);
    plat::Surface* level0 = tex->m_d3dtex->surface();
    int32_t pitch = 0;
    void* first = tex->lock(QIMG_LOCK_WRITE, &pitch);
    ASSERT_NE(first, nullptr);
    // 8 texels of four bytes each.
    EXPECT_EQ(pitch, 32);
    EXPECT_TRUE(level0->is_locked());
    // A second device lock would fail: the nested one does not reach the device.
    EXPECT_EQ(tex->lock(QIMG_LOCK_READ, nullptr), first);
    EXPECT_EQ(tex->m_locked, 2);
    tex->unlock();
    // The first unlock only lowers the count; the device is let go when the count reaches 0.
    EXPECT_TRUE(level0->is_locked());
    tex->unlock();
    EXPECT_FALSE(level0->is_locked());
    // One unlock more than there were locks ends the program.
    EXPECT_EXIT(tex->unlock(), ::testing::ExitedWithCode(1), "QTex::unlock\n.*m_locked >= 0");
    tex->release();
}

TEST_F(TexTest, DefaultPoolTexturesDoNotLock)
{
    auto* rt = new QTexRenderTarget(8, 8);
    // A value no lock would give, so it shows whether the pitch was written at all. The render
    // target class leaves it alone and reports nothing, while the plain QTex on a render target
    // sets it to 0 and reports.
    int32_t pitch = 77;
    const int32_t reports = report_count();
    EXPECT_EQ(rt->lock(QIMG_LOCK_READ, &pitch), nullptr);
    EXPECT_EQ(pitch, 77);
    EXPECT_EQ(report_count(), reports);
    QTex* screen = QTex::create_screen_target();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getwidth(), 640);
    EXPECT_EQ(screen->lock(QIMG_LOCK_READ, &pitch), nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(last_report(), "レンダーターゲットをロックする事はできません\n");
    // The screen target is a plain QTex and must not be among the targets that are handled around
    // a device reset. The casts are there because the two pointer types differ.
    for (QTexRenderTarget* t : g_rendertargets)
        EXPECT_NE(static_cast<void*>(t), static_cast<void*>(screen));
    screen->release();
    rt->release();
}

TEST_F(TexTest, DrawingPutsTheOriginOrTheDestinationAtTheRightPixel)
{
    // Red holds the column and green the row. The blue of 1 keeps texel (0, 0) apart from the
    // black background.
    QTex* tex = make_tex(8, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 16 | y << 8 | 1; });
    tex->m_ox = 5;
    tex->m_oy = 5;
    dev()->begin_scene();
    qvideo_set_screen(640, 480);
    fill(0xFF000000);
    // The origin lands on the given point, so the top left is at (20 - 5, 30 - 5) = (15, 25) and
    // the last texel (7, 3) at (22, 28).
    tex->drawf(20.0f, 30.0f);
    EXPECT_EQ(pixel(15, 25), 0xFF000001u);
    EXPECT_EQ(pixel(22, 28), 0xFF070301u);
    EXPECT_EQ(pixel(14, 25), 0xFF000000u);
    // The whole texture into an equal-sized rectangle ignores the origin.
    fill(0xFF000000);
    // In these rectangles right and bottom are exclusive: 10 to 18 is the full width of 8.
    tex->drawrect(QRect{10, 20, 18, 24}, QRect{0, 0, 8, 4});
    EXPECT_EQ(pixel(10, 20), 0xFF000001u);
    EXPECT_EQ(pixel(17, 23), 0xFF070301u);
    EXPECT_EQ(tex->m_ox, 5);
    // A part of it stretched: columns 4-7 over 8 pixels.
    fill(0xFF000000);
    // Each of the columns 4 to 7 covers two pixels, so the ends show 4 and 7, with nothing blended
    // in from column 3.
    tex->drawrect(QRect{0, 0, 8, 4}, QRect{4, 0, 8, 4});
    EXPECT_EQ(pixel(0, 0), 0xFF040001u);
    EXPECT_EQ(pixel(7, 0), 0xFF070001u);
    // With a bounds list only its rectangles are drawn.
    tex->m_bounds = std::make_unique<QBoundList>(QBoundList{QRect{0, 0, 4, 4}});
    fill(0xFF000000);
    tex->draw(5, 5);
    EXPECT_EQ(pixel(3, 0), 0xFF030001u);
    EXPECT_EQ(pixel(4, 0), 0xFF000000u);
    dev()->end_scene();
    tex->release();
}

// ---------------------------------------------------------------------------------------------
// Render targets and surfaces

TEST_F(TexTest, RenderTargetsOwnTexturesAgainAfterAReset)
{
    auto* a = new QTexRenderTarget(64, 32);
    auto* b = new QTexRenderTarget();
    // Made without a size, a render target takes 640x480.
    ASSERT_NE(a->m_d3dtex, nullptr);
    EXPECT_EQ(b->getwidth(), 640);
    EXPECT_EQ(b->getheight(), 480);
    EXPECT_EQ(g_rendertargets.count(a), 1u);
    const plat::SurfaceDesc before = a->m_desc;
    // Default-pool textures do not survive a device reset, so both targets must come out of this
    // with a new texture of the old size.
    ASSERT_EQ(g_qvideo->reset(0, 0, -1), 0);
    for (QTexRenderTarget* t : {a, b}) {
        ASSERT_NE(t->m_d3dtex, nullptr);
        plat::SurfaceDesc d;
        t->m_d3dtex->get_level_desc(0, &d);
        EXPECT_EQ(d.usage, plat::usage::render_target);
        EXPECT_EQ(d.pool, plat::pool::default_pool);
        EXPECT_EQ(d.format, plat::fmt::a8r8g8b8);
    }
    EXPECT_EQ(a->m_desc.width, before.width);
    EXPECT_EQ(a->m_desc.height, before.height);
    a->release();
    b->release();
    // Releasing a target also takes it off the list; a leftover entry would be a dangling pointer
    // at the next reset.
    EXPECT_TRUE(g_rendertargets.empty());
}

TEST_F(TexTest, ARenderTargetLeftWithoutTextureRefusesDrawsAndPushes)
{
    auto* rt = new QTexRenderTarget(16, 16);
    // Used once while it is whole, so the refusals below come from the lost texture and not from
    // the target itself.
    qvideo_push_rendertarget(rt);
    fill(0xFFFFFFFF);
    qvideo_pop_rendertarget();
    rt->release_device();
    dev()->simulate_device_lost();
    rt->restore_device(); // skipped: the device is not ready
    EXPECT_EQ(rt->m_d3dtex, nullptr);
    EXPECT_EQ(rt->getwidth(), 16);
    dev()->allow_reset();
    // Resets the device directly and not through g_qvideo, whose reset would give the target a
    // texture again.
    dev()->reset(g_qvideo->m_pp.get());
    // Black, so that any pixel drawn from the target would be seen at (0, 0).
    fill(0xFF000000);
    const int32_t reports = report_count();
    dev()->begin_scene();
    qvideo_set_screen(640, 480);
    rt->drawf(0.0f, 0.0f);
    rt->drawrect(QRect{0, 0, 8, 8}, QRect{0, 0, 4, 4});
    qvideo_drawimage(rt, 0, 0);
    dev()->end_scene();
    EXPECT_EQ(pixel(0, 0), 0xFF000000u);
    // One report for each of the three ways to draw.
    EXPECT_EQ(report_count(), reports + 3);
    EXPECT_EQ(last_report(), "テクスチャが失われているため描画できません\n");
    qvideo_push_rendertarget(rt);
    EXPECT_NE(last_report().find("サーフェスを取得できません\n"), std::string::npos);
    // The push is paired with a pop even though no surface could be had.
    qvideo_pop_rendertarget();
    // A target the device refuses to make is kept without texture, with the size asked for.
    set_texture_caps(0, 256, 256);
    // The width of 512 is over the maximum of 256, and the size is refused here, not adjusted.
    auto* big = new QTexRenderTarget(512, 64);
    EXPECT_EQ(big->m_d3dtex, nullptr);
    EXPECT_EQ(big->getwidth(), 512);
    EXPECT_EQ(last_report(), "作成可能な最大テクスチャ幅を超えています: 512 (最大 256)\n");
    big->release();
    rt->release();
}

TEST_F(TexTest, CaptureSurfacesHaveTheBackBufferSizeAndLock)
{
    // A size other than the usual 640x480, so the surface has to take it from the back buffer.
    make_video(320, 200);
    QSurf* s = QSurf::create_rendertarget();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, QIMG_KIND_SURF);
    EXPECT_EQ(s->getfmt(), QFMT_ARGB32);
    EXPECT_EQ(s->getwidth(), 320);
    EXPECT_EQ(s->getheight(), 200);
    int32_t pitch = 0;
    void* bits = s->lock(QIMG_LOCK_READ, &pitch);
    EXPECT_NE(bits, nullptr);
    // 320 pixels of four bytes each.
    EXPECT_EQ(pitch, 1280);
    // Surfaces nest their locks as textures do: same address, and two unlocks to match.
    EXPECT_EQ(s->lock(QIMG_LOCK_READ, nullptr), bits);
    s->unlock();
    s->unlock();
    s->release();
    QVideo* video = g_qvideo;
    g_qvideo = nullptr;
    EXPECT_EQ(QSurf::create_rendertarget(), nullptr);
    EXPECT_EQ(last_report(), "初期化されていない機能を使おうとしました\n");
    // Restored for the fixture's teardown, as in the test without a video object.
    g_qvideo = video;
}

} // namespace
