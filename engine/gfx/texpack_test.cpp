// Texture packs: the index read from a data-kit pack, drawing by pieces and by a source
// rectangle, the lock that assembles a picture, pages loaded on first use and again after
// release, handles, IMGP records and malformed indexes.
#include <cstring>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/texpack.h"
#include "engine/io/stream.h"
#include "tools/datakit/imgpack_writer.h"

namespace {

using namespace gfx_test;

// Page pixel (x, y) of the fixture: opaque, red = x, green = y.
uint32_t page_color(uint32_t a_x, uint32_t a_y)
{
    // x and y stay below 32, so the channels cannot run into each other and each page pixel has
    // its own colour: (19, 11) gives 0xFF130B00.
    return 0xFF000000u | a_x << 16 | a_y << 8;
}

// The low 16 bits of each handle must equal the image's place in the list, because that is how
// lookup finds it. A new image has to go at the end with the next index.
datakit::ImgPack fixture_pack()
{
    datakit::PngPicture page;
    page.width = page.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            page.argb.push_back(page_color(x, y));
    datakit::ImgPack pack;
    pack.pages.push_back({32, 32, datakit::img1_file(datakit::png_to_img1(page))});
    // 0: no page. 1: an 8 x 4 image whose left half comes from (0, 0) and right half from
    // (16, 8) on the page. 2: a record stored under another full handle.
    pack.images.push_back({-1, 0x00050000, 0, 0, 6, 5, "nothing", {}});
    // The two source areas do not touch on the page, so drawing the image as one block from (0, 0)
    // would give wrong colours in the right half.
    pack.images.push_back({0, 0x00070001, 2, 1, 8, 4, "halves", {{0, 0, 0, 0, 4, 4}, {4, 0, 16, 8, 4, 4}}});
    pack.images.push_back({0, 0x12340002, 0, 0, 2, 2, "stale", {{0, 0, 1, 1, 2, 2}}});
    return pack;
}

// The caller gets the single reference and has to release it; a loaded pack adds its own.
QStream* stream_of(const std::vector<uint8_t>& a_bytes)
{
    return QMemoryStream::create_from_buffer("_imgpack.imgs", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
}

// Each test starts with the fixture pack loaded, a scene open and a 640 x 480 screen filled with
// opaque black, so an untouched pixel reads 0xFF000000.
class TexPackTest : public VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        m_stream = stream_of(datakit::imgpack_file(fixture_pack()));
        ASSERT_TRUE(qtexpack_load(m_stream));
        dev()->begin_scene();
        qvideo_set_screen(640, 480);
        fill(0xFF000000);
    }
    void TearDown() override
    {
        dev()->end_scene();
        // Page textures are released while the base fixture is still up, before its own teardown.
        qtexpack_free();
        qref_release(m_stream);
        VideoFixture::TearDown();
    }
    QStream* m_stream = nullptr;
};

TEST_F(TexPackTest, TheIndexIsReadWithPagesLeftUnloaded)
{
    ASSERT_EQ(g_texpack.images.size(), 3u);
    ASSERT_EQ(g_texpack.pages.size(), 1u);
    EXPECT_EQ(g_texpack.images[1]->name, "halves");
    EXPECT_EQ(g_texpack.images[1]->pieces.size(), 2u);
    EXPECT_EQ(g_texpack.pages[0].value1, 32u);
    EXPECT_EQ(g_texpack.pages[0].texture, nullptr);
    // One reference is the fixture's, the other the registry's.
    EXPECT_EQ(m_stream->refcount(), 2);
    // The list starts with one entry to show that rectangles are appended: 2 are returned, the
    // list holds 3, and the second piece is at index 2.
    std::vector<QRect> rects = {QRect{9, 9, 9, 9}};
    EXPECT_EQ(qtexpack_get_image_rects(0x00070001, &rects), 2);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[2].left, 4);
    EXPECT_EQ(rects[2].right, 8);
    EXPECT_EQ(rects[2].bottom, 4);
    // Index 3 is the first one past the three images.
    EXPECT_EQ(qtexpack_get_image_rects(0x00000003, &rects), 0);
    // Starting at 9 shows that both outputs are written, also with zeros for an invalid handle.
    int32_t x = 9;
    int32_t y = 9;
    qtexpack_get_origin(0x00070001, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    qtexpack_get_origin(0, &x, &y); // handle 0 is never valid
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    qtexpack_clear();
    EXPECT_EQ(m_stream->refcount(), 1);
}

TEST_F(TexPackTest, ImagesDrawPieceByPieceAtTheirOrigin)
{
    auto* pack = new QTexPack(0x00070001, 8, 4);
    EXPECT_EQ(pack->m_kind, QIMG_KIND_TEXPACK);
    EXPECT_EQ(pack->m_ox, 2);
    // The origin (2, 1) is subtracted, so the image covers (100, 50) to (107, 53).
    pack->draw(102, 51);
    EXPECT_EQ(pixel(100, 50), page_color(0, 0));
    EXPECT_EQ(pixel(103, 53), page_color(3, 3));
    // Column 104 is image column 4, the first of the second piece, which starts at (16, 8) on the
    // page.
    EXPECT_EQ(pixel(104, 50), page_color(16, 8));
    EXPECT_EQ(pixel(107, 53), page_color(19, 11));
    EXPECT_EQ(pixel(108, 50), 0xFF000000u);
    EXPECT_EQ(pixel(99, 50), 0xFF000000u);
    pack->release();
}

// An origin from a record may be any 32-bit value: the image is drawn far off the screen.
TEST_F(TexPackTest, AnOriginAtTheEndsOfTheRangeDrawsOffTheScreen)
{
    auto* pack = new QTexPack(0x00070001, 8, 4);
    // In 32-bit integers 10 - INT32_MIN would overflow; draw subtracts in floats, so both ends
    // just give a very distant position.
    for (const int32_t origin : {INT32_MIN, INT32_MAX}) {
        pack->m_ox = origin;
        pack->m_oy = origin;
        pack->draw(10, -10);
    }
    for (int32_t y = 0; y < 480; y += 8)
        for (int32_t x = 0; x < 640; x += 8)
            ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
    pack->release();
}

TEST_F(TexPackTest, ASourceRectangleDrawsItsPartAtTheDestinationPlusImageCoordinates)
{
    auto* pack = new QTexPack(0x00070001, 8, 4);
    // The right half, destination at (100, 50): it lands at 104, not at 100; D's size is unused.
    pack->drawrect(QRect{100, 50, 101, 51}, QRect{4, 0, 8, 4});
    EXPECT_EQ(pixel(103, 50), 0xFF000000u);
    EXPECT_EQ(pixel(104, 50), page_color(16, 8));
    EXPECT_EQ(pixel(107, 53), page_color(19, 11));
    // A rectangle cutting through a piece trims its texels by the same amount.
    fill(0xFF000000);
    pack->drawrect(QRect{0, 0, 0, 0}, QRect{2, 1, 6, 3});
    EXPECT_EQ(pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(pixel(2, 1), page_color(2, 1));
    // Image pixel (5, 2) is column 1, row 2 of the second piece, so its texel is (16 + 1, 8 + 2).
    EXPECT_EQ(pixel(5, 2), page_color(17, 10));
    EXPECT_EQ(pixel(6, 2), 0xFF000000u);
    pack->release();
}

TEST_F(TexPackTest, AnImageWithoutPageDrawsNothingAndExtractsTransparent)
{
    auto* none = new QTexPack(0x00050000, 6, 5); // valid handle, page -1
    none->draw(10, 10);
    EXPECT_EQ(pixel(10, 10), 0xFF000000u);
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(none->lock(QIMG_LOCK_READ, &pitch));
    ASSERT_NE(bits, nullptr);
    // Six pixels of four bytes; with five rows, the loop below covers all 120 bytes.
    EXPECT_EQ(pitch, 24);
    for (int i = 0; i < 24 * 5; ++i)
        ASSERT_EQ(bits[i], 0) << i;
    none->unlock();
    none->release();
    // A record with handle 0 makes an image that draws nothing and cannot be locked.
    const std::vector<uint8_t> record = datakit::imgp_record(0, 4, 4, 0, 0);
    QStream* s = QMemoryStream::create_from_buffer("x", record.data(), 24);
    // Goes through the general texture loader, which must recognise the record and return a pack
    // image.
    QTex* zero = QTex::create_from_stream(s);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->m_kind, QIMG_KIND_TEXPACK);
    zero->draw(10, 10);
    zero->drawf(10.0f, 10.0f);
    EXPECT_EQ(pixel(10, 10), 0xFF000000u);
    // Handle 0 finds no record, so there is no picture to lock, and no unlock follows.
    EXPECT_EQ(zero->lock(QIMG_LOCK_READ, nullptr), nullptr);
    zero->release();
    s->release();
}

TEST_F(TexPackTest, ReadLocksNestOnOnePictureReleasedByTheLastUnlock)
{
    auto* pack = new QTexPack(0x00070001, 8, 4);
    // Any mode but read is refused before a picture is assembled, so these two calls need no
    // unlock.
    EXPECT_EQ(pack->lock(QIMG_LOCK_WRITE, nullptr), nullptr);
    EXPECT_EQ(pack->lock(QIMG_LOCK_READWRITE, nullptr), nullptr);
    EXPECT_FALSE(pack->is_lockable(QIMG_LOCK_WRITE));
    int32_t pitch = 0;
    void* a = pack->lock(QIMG_LOCK_READ, &pitch);
    ASSERT_NE(a, nullptr);
    QPic* shared = pack->m_pic;
    // The same address as the first lock: the nested one must not rebuild the picture while a is
    // in use.
    EXPECT_EQ(pack->lock(QIMG_LOCK_READ, nullptr), a);
    EXPECT_EQ(pack->m_pic, shared);
    uint32_t px[2];
    // Row 3, columns 3 and 7 at four bytes a pixel: the last pixel of each piece. Column 7 is the
    // fourth of the second piece, hence (19, 11).
    std::memcpy(&px[0], static_cast<uint8_t*>(a) + pitch * 3 + 4 * 3, 4);
    std::memcpy(&px[1], static_cast<uint8_t*>(a) + pitch * 3 + 4 * 7, 4);
    EXPECT_EQ(px[0], page_color(3, 3));
    EXPECT_EQ(px[1], page_color(19, 11));
    EXPECT_EQ(shared->m_ox, 2);
    pack->unlock();
    // One lock is still held, so the picture has to survive the first unlock.
    EXPECT_NE(pack->m_pic, nullptr);
    pack->unlock();
    EXPECT_EQ(pack->m_pic, nullptr);
    pack->release();
}

TEST_F(TexPackTest, PagesAreLoadedOnFirstUseAndAgainAfterRelease)
{
    auto* pack = new QTexPack(0x00070001, 8, 4);
    pack->draw(2, 1);
    ASSERT_NE(g_texpack.pages[0].texture, nullptr);
    EXPECT_EQ(pixel(7, 3), page_color(19, 11));
    qtexpack_release_textures();
    EXPECT_EQ(g_texpack.pages[0].texture, nullptr);
    // Wiped so that the pixel checked below can only come from the second draw, not from the
    // first.
    fill(0xFF000000);
    pack->draw(2, 1);
    ASSERT_NE(g_texpack.pages[0].texture, nullptr);
    EXPECT_EQ(pixel(7, 3), page_color(19, 11));
    pack->release();
}

TEST_F(TexPackTest, UsersAreCountedAndAStaleHandleIsReportedOncePerRun)
{
    auto* a = new QTexPack(0x00070001, 8, 4);
    auto* b = new QTexPack(0x00070001, 8, 4);
    EXPECT_EQ(g_texpack.images[1]->users, 2);
    a->release();
    EXPECT_EQ(g_texpack.images[1]->users, 1);
    b->release();
    EXPECT_EQ(g_texpack.images[1]->users, 0);
    // The flag lasts for the whole process, so an earlier test may already have used up the single
    // report.
    qtexpack_rearm_mismatch_report();
    const int32_t reports = report_count();
    // The low 16 bits select slot 2, whose record carries 0x12340002. The constructor looks the
    // handle up twice, for the user count and for the origin, yet only one report may appear;
    // drawing and destruction add none either.
    auto* stale = new QTexPack(0x00090002, 2, 2);
    EXPECT_EQ(report_count(), reports + 1);
    EXPECT_EQ(last_report(), "qip: 0x00090002 0x12340002\n");
    EXPECT_EQ(g_texpack.images[2]->users, 1);
    stale->draw(0, 0);
    stale->release();
    EXPECT_EQ(report_count(), reports + 1);
    // The stale image is still drawn, from its piece at (1, 1) on the page.
    EXPECT_EQ(pixel(0, 0), page_color(1, 1));
}

TEST_F(TexPackTest, ImgpRecordsRoundTrip)
{
    auto* pack = new QTexPack(0x00070001, 8, 4);
    // Differs from the 2 in the pack record, so reading -3 back proves that the stream's origin
    // wins over the registry's. The y origin of 1 in the expected bytes is the registry's, set by
    // the constructor.
    pack->m_ox = -3;
    QMemoryStream* out = new QMemoryStream;
    pack->save_stream(out);
    EXPECT_EQ(out->bytes(), datakit::imgp_record(0x00070001, 8, 4, -3, 1));
    out->seek(0, 0);
    QTexPack* again = QTexPack::create_from_stream(out);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_handle, 0x00070001u);
    EXPECT_EQ(again->getwidth(), 8);
    EXPECT_EQ(again->m_ox, -3);
    EXPECT_EQ(out->tell(), 24);
    // Anything else leaves the stream where it was.
    out->seek(2, 0);
    // From position 2 the bytes begin with "GP" and then the handle, so the sign does not match.
    EXPECT_EQ(QTexPack::create_from_stream(out), nullptr);
    EXPECT_EQ(out->tell(), 2);
    again->release();
    out->release();
    pack->release();
}

TEST_F(TexPackTest, MalformedIndexesAreReportedAndLeaveNoPack)
{
    const std::vector<uint8_t> good = datakit::imgpack_file(fixture_pack());
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(good);
    bad.back()[0] = 'Q'; // first sign
    bad.push_back(good);
    bad.back().back() = 'X';                                            // end sign
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 30)); // cut inside a page
    datakit::ImgPack long_name = fixture_pack();
    long_name.images[0].name.assign(259, 'n');
    std::vector<uint8_t> too_long = datakit::imgpack_file(long_name);
    // The first image record starts at byte 6, after the sign and the count, and its name length
    // follows six 4-byte fields. 259 is stored as 03 01, so the bytes 04 01 make it 260, one over
    // the limit.
    too_long[6 + 24] = 4; // name length 260 (the bytes after it are read as a name)
    too_long[6 + 25] = 1;
    bad.push_back(too_long);
    std::vector<uint8_t> many = good;
    // The count 3 is stored as 03 00 00 00; with bytes 2 and 5 changed it reads 0x7F0000FF, which
    // fails the size check before any table is reserved.
    many[2] = 0xFF; // image count far beyond the file
    many[5] = 0x7F;
    bad.push_back(many);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        QStream* s = stream_of(bad[i]);
        EXPECT_FALSE(qtexpack_load(s));
        EXPECT_EQ(last_report(), QERR_DATA_FORMAT);
        EXPECT_TRUE(g_texpack.images.empty());
        EXPECT_EQ(g_texpack.stream, nullptr);
        // A failed load gives back the reference it took, leaving only the test's own.
        EXPECT_EQ(s->refcount(), 1);
        s->release();
    }
    // The long name itself fits when it is 259 bytes.
    QStream* s = stream_of(datakit::imgpack_file(long_name));
    EXPECT_TRUE(qtexpack_load(s));
    s->release();
    // No stream: an empty pack.
    EXPECT_TRUE(qtexpack_load(nullptr));
    EXPECT_TRUE(g_texpack.images.empty());
}

TEST_F(TexPackTest, PicturesPackedByTheDataKitComeBackWhole)
{
    std::vector<datakit::ImgPackSource> sources;
    for (uint32_t n = 0; n < 5; ++n) {
        datakit::ImgPackSource src;
        src.name = "pic" + std::to_string(n);
        src.picture.width = 10 + n * 5;
        src.picture.height = 12 + n * 3;
        // Every seventh value of x * y + n becomes a fully zero pixel, which equals the extracted
        // picture's transparent black. Such pixels compare equal whether or not a piece covers
        // them; the others carry n, x and y, so a misplaced piece shows.
        for (uint32_t y = 0; y < src.picture.height; ++y)
            for (uint32_t x = 0; x < src.picture.width; ++x)
                src.picture.argb.push_back((x * y + n) % 7 == 0 ? 0u : 0xFF000000u | n << 16 | x << 8 | y);
        src.origin_x = static_cast<int32_t>(n);
        sources.push_back(src);
    }
    const datakit::ImgPack built = datakit::imgpack_build(sources, {32, 4});
    // More than one page is needed for the test to cover images drawn from different pages.
    EXPECT_GT(built.pages.size(), 1u);
    QStream* s = stream_of(datakit::imgpack_file(built));
    ASSERT_TRUE(qtexpack_load(s));
    // Released at once on purpose: the pages are still unread, and the locks below load them
    // through the reference the registry holds.
    s->release();
    for (uint32_t n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const datakit::ImgPackImage& rec = built.images[n];
        auto* pack = new QTexPack(rec.handle, rec.width, rec.height);
        EXPECT_EQ(pack->m_ox, static_cast<int32_t>(n));
        int32_t pitch = 0;
        const auto* bits = static_cast<const uint8_t*>(pack->lock(QIMG_LOCK_READ, &pitch));
        ASSERT_NE(bits, nullptr);
        const datakit::PngPicture& want = sources[n].picture;
        // Differences are counted and checked once per picture, so a bad picture gives one failure
        // instead of hundreds.
        size_t diff = 0;
        for (uint32_t y = 0; y < want.height; ++y)
            for (uint32_t x = 0; x < want.width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, bits + y * pitch + 4 * x, 4);
                diff += v != want.argb[y * want.width + x];
            }
        EXPECT_EQ(diff, 0u);
        pack->unlock();
        pack->release();
    }
}

} // namespace
