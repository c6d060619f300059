// Backgrounds and line lists read back from the data kit's writers, their refusals, line
// removal and locking, and absolute paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/anim/background.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/stream.h"
#include "tools/datakit/anim_writer.h"

namespace {

// Wraps the bytes in a stream the caller must release. Several callers pass a temporary vector
// that is gone by the end of the statement, so the tests count on the stream not reading from it
// later.
QMemoryStream* stream_of(const std::vector<uint8_t>& a_bytes)
{
    return QMemoryStream::create_from_buffer("map.bg", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
}

class BackgroundTest : public gfx_test::VideoFixture {};

// The numbers given to the first layer differ from one another and from the reset values, so a
// field that is skipped or read in the wrong place shows up as a wrong number.
TEST_F(BackgroundTest, RoundTripWithBothLineLists)
{
    datakit::BgDoc doc;
    doc.bounds = {-10, -20, 3000, 480};
    datakit::BgLayer layer;
    layer.carried0 = 1;
    layer.x = 100;
    layer.y = 20;
    layer.draw_layer = -1;
    layer.factor1 = 0.5f;
    layer.factor2 = 0.25f;
    layer.scale = 2.0f;
    layer.carried_f = 1.5f;
    layer.blend = 3;
    // The writer's numbering is not the loader's: carried1 to carried3 arrive in m_param2 to
    // m_param4, and carried4 in m_param1.
    layer.carried1 = 7;
    layer.carried2 = 128;
    layer.carried3 = 64;
    layer.repeat = 2048;
    layer.carried4 = 9;
    layer.images = {datakit::img1_blank(8, 8, 0), datakit::img1_blank(8, 8, 0), datakit::img1_blank(8, 8, 0)};
    doc.layers.push_back(layer);
    // A default layer behind one with three pictures shows that the loader stands at the right
    // byte once the pictures are read.
    doc.layers.push_back(datakit::BgLayer{});
    doc.primary = {{0, 400, 640, 400}, {640, 400, 640, 0}};
    doc.secondary = std::vector<datakit::BgLine>{{1, 2, 3, 4}};

    QMemoryStream* s = stream_of(datakit::bg_file(doc));
    auto* bg = new QBackground;
    ASSERT_TRUE(bg->load(s, nullptr));
    s->release();
    EXPECT_EQ(bg->m_left, -10.0f);
    EXPECT_EQ(bg->m_top, -20.0f);
    EXPECT_EQ(bg->m_right, 3000.0f);
    EXPECT_EQ(bg->m_bottom, 480.0f);
    ASSERT_EQ(bg->m_layers.size(), 2u);
    const QBGLayer* l = bg->m_layers[0];
    EXPECT_EQ(l->m_param0, 1);
    EXPECT_EQ(l->m_x, 100);
    EXPECT_EQ(l->m_y, 20);
    EXPECT_EQ(l->m_depth, -1);
    EXPECT_EQ(l->m_factor[0], 0.5f);
    EXPECT_EQ(l->m_factor[1], 0.25f);
    EXPECT_EQ(l->m_scale, 2.0f);
    EXPECT_EQ(l->m_paramf, 1.5f);
    EXPECT_EQ(l->m_blend, 3);
    EXPECT_EQ(l->m_param2, 7);
    EXPECT_EQ(l->m_param3, 128);
    EXPECT_EQ(l->m_param4, 64);
    EXPECT_EQ(l->m_repeat, 2048);
    EXPECT_EQ(l->m_param1, 9);
    EXPECT_EQ(l->m_images.size(), 3u);
    EXPECT_EQ(bg->m_layers[1]->m_param3, 255);
    EXPECT_TRUE(bg->m_layers[1]->m_images.empty());
    ASSERT_NE(bg->m_lines, nullptr);
    ASSERT_EQ(bg->m_lines->count(), 2);
    EXPECT_EQ(bg->m_lines->first()[1], (QMapLine{640, 400, 640, 0}));
    ASSERT_NE(bg->m_lines2, nullptr);
    EXPECT_EQ(bg->m_lines2->first()[0], (QMapLine{1, 2, 3, 4}));
    bg->release();
}

TEST_F(BackgroundTest, EmptyBackgroundAndAByteOtherThanS)
{
    std::vector<uint8_t> bytes = datakit::bg_file(datakit::BgDoc{});
    // One background goes through a good load, a refused one and a reset, so each step must clear
    // what the one before left.
    auto* bg = new QBackground;
    QMemoryStream* s = stream_of(bytes);
    ASSERT_TRUE(bg->load(s, nullptr));
    s->release();
    EXPECT_TRUE(bg->m_layers.empty());
    ASSERT_NE(bg->m_lines, nullptr);
    EXPECT_EQ(bg->m_lines->first(), nullptr);
    EXPECT_EQ(bg->m_lines2, nullptr);

    // The byte after the primary list is not 'S': it stays unread and must begin "]qbg".
    std::vector<uint8_t> stray = bytes;
    // The byte lands between the end of the primary list and "]qbg"; the loader then reads "T]qb"
    // as the closing sign and refuses it.
    stray.insert(stray.end() - 4, 'T');
    s = stream_of(stray);
    QLoadFault fault;
    EXPECT_FALSE(bg->load(s, &fault));
    s->release();
    EXPECT_EQ(fault.kind, QLoadFault::fatal);
    EXPECT_STREQ(fault.text, QBG_VERSION_MISMATCH);

    bg->reset();
    EXPECT_EQ(bg->m_left, -32.0f);
    EXPECT_EQ(bg->m_bottom, 32.0f);
    ASSERT_NE(bg->m_lines, nullptr);
    EXPECT_EQ(bg->m_lines->count(), 0);
    bg->release();
}

TEST_F(BackgroundTest, WrongSignsAndCounts)
{
    datakit::BgDoc doc;
    doc.layers.push_back(datakit::BgLayer{});
    doc.primary = {{1, 1, 2, 2}};
    const std::vector<uint8_t> good = datakit::bg_file(doc);
    // Changes one byte of the good stream, so a case can fail for no other reason.
    auto with = [&](size_t a_at, uint8_t a_byte) {
        std::vector<uint8_t> b = good;
        b[a_at] = a_byte;
        return b;
    };
    // The line list starts at byte 96: signs and two words 16, one layer 60, the layers' closing
    // sign 4, bounds 16.
    const size_t lines_at = 16 + 60 + 4 + 16;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        QLoadFault::Kind kind;
        int32_t line;
    };
    const std::vector<Case> cases = {
        {"head", with(0, 'x'), QLoadFault::fatal, 0},
        {"version", with(6, '3'), QLoadFault::fatal, 0},
        {"layer count", with(12, 9), QLoadFault::fatal, 0},
        {"layer end", with(16 + 60, 'x'), QLoadFault::fatal, 0},
        {"line list head", with(lines_at, 'x'), QLoadFault::assertion, 44},
        {"line count", with(lines_at + 4, 2), QLoadFault::assertion, 56},
        {"line list foot", with(lines_at + 24, 'x'), QLoadFault::assertion, 56},
        {"end", with(good.size() - 1, 'x'), QLoadFault::fatal, 0},
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 40), QLoadFault::fatal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bg = new QBackground;
        QMemoryStream* s = stream_of(c.bytes);
        QLoadFault fault;
        EXPECT_FALSE(bg->load(s, &fault));
        s->release();
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.line, c.line);
        bg->release();
    }
    auto* bg = new QBackground;
    QMemoryStream* s = stream_of(with(6, '3'));
    // The load runs in a child process that exits, so the stream and background here are untouched
    // and still have to be released.
    EXPECT_EXIT(bg->load(s, nullptr), ::testing::ExitedWithCode(1), "背景ファイルのバージョンが一致しません");
    s->release();
    bg->release();
}

TEST_F(BackgroundTest, LineListRemoveAndLock)
{
    QMemoryStream* s = stream_of(datakit::linelist_bytes({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}));
    VwLINELIST* list = VwLINELIST::create_from_stream(s);
    s->release();
    ASSERT_NE(list, nullptr);
    list->remove(0);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->first()[0].x1, 2);
    EXPECT_EQ(list->first()[1].x1, 3);
    EXPECT_EQ(VwLINELIST::create_from_stream(nullptr), nullptr);
    // The lock is set by hand; index 0 is valid, so the lock alone stops remove().
    list->m_locked = 1;
    EXPECT_EXIT(list->remove(0), ::testing::ExitedWithCode(1), "m_locked == 0");
    EXPECT_EXIT(list->clear(), ::testing::ExitedWithCode(1), "m_locked == 0");
    list->m_locked = 0;
    delete list;
}

TEST(QPathAbsolute, AbsolutePathsStayAndRelativeOnesAreCompleted)
{
    EXPECT_EQ(qpath_absolute("/usr/share"), "/usr/share");
    EXPECT_EQ(qpath_absolute("C:\\game\\tsl.ini"), "C:\\game\\tsl.ini");
    char cwd[4096];
    // The current folder is asked for at run time, so the expected path follows wherever the test
    // is started.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(qpath_absolute("tsl_trial.ini"), std::string(cwd) + "/tsl_trial.ini");
}

} // namespace
