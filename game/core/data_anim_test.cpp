#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/anim/background.h"
#include "engine/anim/edge.h"
#include "engine/app/stop_test_support.h"
#include "engine/gfx/gfx_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/png_texture.h"
#include "game/player/motion_ani_set.h"
#include "tools/datakit/anim_writer.h"

namespace {

using core_test::DataTreeTest;

// A two-page 8-bit animation of w x h pixels whose layers hold index 1 of a grey ramp.
datakit::EdgeRawDoc two_pages(uint16_t a_width, uint16_t a_height)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    for (int p = 0; p < 2; ++p) {
        datakit::EdgeRawPage page;
        page.width = a_width;
        page.height = a_height;
        datakit::EdgeRawLayer layer;
        layer.name = "body";
        layer.pixels.assign(size_t{a_width} * a_height, 1);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return doc;
}

datakit::DataTreeFile file(const std::string& a_name, std::vector<uint8_t> a_data, bool a_archived)
{
    return {a_name, std::move(a_data), a_archived};
}

class SharedAnimations : public DataTreeTest {
protected:
    void TearDown() override
    {
        tslEdgeRes_Clear();
        DataTreeTest::TearDown();
    }
};

TEST_F(SharedAnimations, IdsOutsideTheTableGiveNullWithoutTouchingTheData)
{
    // No file exists: touching the data would end the test process.
    for (int32_t id : {170, -1, 1000, INT32_MIN}) {
        EXPECT_EQ(tslEdgeRes_Load(id), nullptr) << id;
        EXPECT_EQ(tslEdgeRes_Get(id), nullptr) << id;
        EXPECT_EQ(tslEdgeRes_FileName(id), nullptr) << id;
    }
    EXPECT_STREQ(tslEdgeRes_FileName(0), "effect01.edg");
    EXPECT_STREQ(tslEdgeRes_FileName(76), "cd.edg");
    EXPECT_STREQ(tslEdgeRes_FileName(169), "matsuri_a_wake01.edg");
}

TEST_F(SharedAnimations, SlotsLoadOnceAndIds7And22HoldSeparateCopies)
{
    write({file("effect08.edgex", datakit::edge2_file(two_pages(4, 2)), true)});
    QEdge* seven = tslEdgeRes_Get(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->m_pages.size(), 2u);
    EXPECT_EQ(tslEdgeRes_Get(7), seven);
    EXPECT_EQ(seven->refcount(), 1); // the table's only
    QEdge* twenty_two = tslEdgeRes_Get(22);
    ASSERT_NE(twenty_two, nullptr);
    EXPECT_NE(twenty_two, seven);

    // A user's reference outlives the clear; the next request loads afresh.
    seven->addref();
    tslEdgeRes_Clear();
    EXPECT_EQ(seven->refcount(), 1);
    EXPECT_EQ(seven->m_pages.size(), 2u);
    QEdge* again = tslEdgeRes_Get(7);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, seven);
    seven->release();

    // Load hands out a new animation the table does not hold.
    QEdge* own = tslEdgeRes_Load(7);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, tslEdgeRes_Get(7));
    own->release();
}

TEST_F(DataTreeTest, AnimationLoadersReadTheCookedFiles)
{
    datakit::AniDoc ani;
    ani.pages.resize(3);
    datakit::BgDoc bg;
    bg.bounds = {0, 0, 640, 480};
    bg.primary = {{0, 400, 640, 400}};
    write({file("hero.edgex", datakit::edge2_file(two_pages(8, 3)), false),
           file("door.ani", datakit::ani_file(ani), true),
           file("stageclear.anilist", datakit::anilist_file({ani, std::nullopt}), true),
           file("stage1.bg", datakit::bg_file(bg), false),
           file("broken.edgex", datakit::edge2_wrap({1, 2, 3}), false)});

    QEdge* edge = tslData_OpenEdgex("hero.edg");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->m_pages.size(), 2u);
    edge->release();
    EXPECT_EQ(tslData_OpenEdgex("broken.edg"), nullptr);

    QAni* door = tslData_LoadAni("door.edg");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->page_count(), 3);
    door->release();

    QAniList* list = tslData_LoadStageClearAniList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_anis.size(), 2u);
    EXPECT_NE(list->m_anis[0], nullptr);
    EXPECT_EQ(list->m_anis[1], nullptr);
    list->release();

    QBackground* stage = tslData_LoadBackground("stage1");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->m_right, 640.0f);
    stage->release();
}

// A file that is there but that its reader refuses reaches its caller as null, which draws
// without it; the readers' reports are only counted, so the log names the file.
TEST_F(DataTreeTest, AFileItsReaderRefusesIsNamedInTheLog)
{
    const std::vector<uint8_t> junk = {'n', 'o', 'p', 'e', 0, 1, 2, 3};
    write({file("broken.edgex", datakit::edge2_wrap({1, 2, 3}), false), file("broken.ani", junk, true),
           file("broken.png", junk, false), file("stageclear.anilist", junk, true)});
    struct Case {
        const char* file;
        std::function<bool()> load; // whether the loader gave null
    };
    const Case cases[] = {
        {"broken.edgex", [] { return tslData_OpenEdgex("broken.edg") == nullptr; }},
        {"broken.ani", [] { return tslData_LoadAni("broken.edg") == nullptr; }},
        {"broken.png", [] { return tslData_LoadPngTexture("broken.png") == nullptr; }},
        {"stageclear.anilist", [] { return tslData_LoadStageClearAniList() == nullptr; }},
    };
    for (const Case& c : cases) {
        gfx_test::LogCapture log;
        EXPECT_TRUE(c.load()) << c.file;
        EXPECT_NE(log.text().find(std::string("DATA FILE NOT READABLE, going on without it: ") + c.file),
                  std::string::npos)
            << log.text();
    }
}

using BrokenBackgroundDeathTest = DataTreeTest;

// A background cut short or of another version stops the program with exit code 1; the message
// box and the log name the file below the reader's text, as a missing file is named.
TEST_F(BrokenBackgroundDeathTest, TheStopNamesTheFile)
{
    datakit::BgDoc bg;
    bg.bounds = {0, 0, 640, 480};
    bg.primary = {{0, 400, 640, 400}};
    const std::vector<uint8_t> whole = datakit::bg_file(bg);
    ASSERT_EQ(whole.size(), 68u);
    const std::string version = QBG_VERSION_MISMATCH;
    const std::string assertion = "評価式  : memcmp(sign, SIGN_FOOT, SIGN_SIZE) == 0\n情報    : ";
    struct Case {
        const char* what;
        size_t keep;         // bytes kept of the whole file
        bool stale;          // the version sign is another one
        std::string message; // what the box and the log show
    };
    const Case cases[] = {
        {"cut in the signs", 6, false, version + "\nstage1.bg\n"},
        {"cut in the bounds", 30, false, version + "\nstage1.bg\n"},
        {"cut in the line list", 50, false, assertion + "stage1.bg\n"},
        {"cut before the closing sign", 64, false, version + "\nstage1.bg\n"},
        {"another version", 68, true, version + "\nstage1.bg\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        if (c.stale)
            bytes[6] = '1';
        write({file("stage1.bg", bytes, false)});
        const stop_test::Seen seen = stop_test::run_to_stop([] { tslData_LoadBackground("stage1"); }, m_dir, c.what);
        const std::string& shown = seen.box;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << "\n" << shown;
        const std::string& logged = seen.log;
        EXPECT_NE(logged.find(c.message.substr(0, 24)), std::string::npos) << c.what << "\n" << logged;
        EXPECT_NE(logged.find("stage1.bg\n"), std::string::npos) << c.what << "\n" << logged;
    }
}

using DamagedDataDeathTest = DataTreeTest;

// Whichever loader reads a damaged animation or background and whichever check of its reader
// fails, the stop (exit code 1) names the file in the message box and in the log: as the
// information of the reader's assertion, or on a line below the reader's fatal text.
TEST_F(DamagedDataDeathTest, EveryStopNamesItsFile)
{
    auto cut = [](std::vector<uint8_t> a_bytes, size_t a_less) {
        a_bytes.resize(a_bytes.size() - a_less);
        return a_bytes;
    };
    datakit::AniDoc ani;
    ani.pages.resize(2);
    datakit::QedgDoc qedg;
    qedg.name = "hero";
    datakit::BgDoc bg;
    bg.bounds = {0, 0, 640, 480};
    bg.primary = {{0, 400, 640, 400}};
    std::vector<uint8_t> stale_bg = datakit::bg_file(bg);
    stale_bg[6] = '1';
    std::vector<uint8_t> resigned = datakit::edge2_file(two_pages(8, 3));
    resigned[4] = '3';
    const std::string info = "情報    : ";

    struct Case {
        const char* what;
        datakit::DataTreeFile file;
        void (*load)();
        std::string reader; // a line of the reader's own text
        std::string named;  // the line that names the file
    };
    const Case cases[] = {
        {"an effect's animation cut in its closing sign", file("effect12.ani", cut(datakit::ani_file(ani), 2), true),
         [] { tslData_LoadAni("effect12.edg"); }, "発生場所: QAni::load", info + "effect12.ani"},
        {"a motion read ahead, cut in its closing sign", file("nao_s.RUN.ani", cut(datakit::ani_file(ani), 2), false),
         [] {
             tslMotionAni_Nao.m_prefix = "nao_s";
             tslMotionAni_Nao.Preload();
             qfs_clear_paths(); // parsed from the bytes read ahead, not from the data
             tslMotionAni_Nao.Get(3);
         },
         "発生場所: QAni::load", info + "nao_s.RUN.ani"},
        {"the stage-clear list cut in its last closing sign",
         file("stageclear.anilist", cut(datakit::anilist_file({ani}), 2), true),
         [] { tslData_LoadStageClearAniList(); }, "発生場所: QAni::load", info + "stageclear.anilist"},
        {"an EDGE2 document with another sign", file("hero.edgex", resigned, true),
         [] { tslData_OpenEdgex("hero.edg"); }, "発生場所: QEdgeReader::unzip", info + "hero.edgex"},
        {"a cached document cut in its closing sign", file("hero.edgex", cut(datakit::qedg_file(qedg), 2), false),
         [] { tslData_LoadEdge("hero.edg"); }, "発生場所: QEdge::QEdge", info + "hero.edgex"},
        {"a background of another version", file("stage1.bg", stale_bg, false),
         [] { tslData_LoadBackground("stage1"); }, QBG_VERSION_MISMATCH, "stage1.bg"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_dir / c.file.name);
        write({c.file});
        const stop_test::Seen seen = stop_test::run_to_stop(c.load, m_dir, c.what);
        const std::string& shown = seen.box;
        EXPECT_NE(shown.find(c.reader), std::string::npos) << c.what << "\n" << shown;
        EXPECT_NE(shown.find("\n" + c.named + "\n"), std::string::npos) << c.what << "\n" << shown;
        const std::string& logged = seen.log;
        EXPECT_NE(logged.find("\t" + c.named + "\n"), std::string::npos) << c.what << "\n" << logged;
    }
}

using MissingAnimationDeathTest = DataTreeTest;

TEST_F(MissingAnimationDeathTest, AMissingSharedAnimationEndsTheProgramNamingItsFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tslEdgeRes_Get(0), ::testing::ExitedWithCode(tslData_MissingFileExitCode), "effect01.edgex");
}

} // namespace
