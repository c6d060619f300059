#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/ani.h"
#include "game/core/core_test_support.h"
#include "game/player/motion_ani_set.h"
#include "tools/datakit/anim_writer.h"

namespace {

using core_test::DataTreeTest;
using core_test::ReportWatch;

// A loose ".ani" file of a_pages pages with a_loops one-page loop sections.
datakit::DataTreeFile motion_file(const std::string& a_name, int32_t a_pages, int32_t a_loops)
{
    datakit::AniDoc doc;
    doc.pages.resize(static_cast<size_t>(a_pages));
    doc.loop_count = a_loops;
    for (int32_t i = 0; i < a_loops; ++i)
        doc.loops[static_cast<size_t>(i)] = {i, 1};
    return {a_name, datakit::ani_file(doc), false};
}

class MotionAniSetTest : public DataTreeTest {
protected:
    void SetUp() override
    {
        DataTreeTest::SetUp();
        m_set.m_prefix = "nao_s";
    }
    void TearDown() override
    {
        m_set.Clear();
        DataTreeTest::TearDown();
    }

    tslMotionAniSet m_set;
};

TEST_F(MotionAniSetTest, AMotionLoadsOnceUnderThePrefixAndAgainAfterClear)
{
    write({motion_file("nao_s.RUN.ani", 3, 1)});
    ReportWatch reports;
    QAni* run = m_set.Get(3);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->page_count(), 3);
    EXPECT_EQ(reports.count(), 0);

    // With the file gone, a second load would end the program: the cached entry answers.
    std::filesystem::remove(m_dir / "nao_s.RUN.ani");
    EXPECT_EQ(m_set.Get(3), run);
    EXPECT_EQ(run->refcount(), 1); // the set's only

    write({motion_file("nao_s.RUN.ani", 2, 1)});
    m_set.Clear();
    QAni* again = m_set.Get(3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->page_count(), 2);
}

TEST_F(MotionAniSetTest, IdsOutsideTheSharedMotionsStoreNullWithoutTouchingTheData)
{
    // No file exists: loading any of them would end the test process.
    for (int32_t id : {44, 50, 56, 57, -1}) {
        EXPECT_EQ(m_set.Get(id), nullptr) << id;
        ASSERT_EQ(m_set.m_anis.count(id), 1u) << id;
        EXPECT_EQ(m_set.m_anis.at(id), nullptr) << id;
    }
}

TEST_F(MotionAniSetTest, AWrongLoopCountIsReportedAndTheAnimationKept)
{
    write({motion_file("nao_s.VERTJUMP.ani", 4, 1), motion_file("nao_s.STAND.ani", 4, 3),
           motion_file("nao_s.LOOKUP_TURN.ani", 2, 0)});
    ReportWatch reports;
    QAni* stand = m_set.Get(0); // any count
    QAni* turn = m_set.Get(2);  // none, as required
    EXPECT_NE(stand, nullptr);
    EXPECT_NE(turn, nullptr);
    EXPECT_EQ(reports.count(), 0);

    QAni* jump = m_set.Get(20);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->m_loop_count, 1);
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last(), "aniloop nao_s.VERTJUMP.ani 2 1\n");
    EXPECT_EQ(m_set.Get(20), jump);
    EXPECT_EQ(reports.count(), 1);
}

// Preloading reads the files only: the first use parses them, with its reports, even once the
// files are gone from the data; a map change's clear keeps the files, a scene change's drops
// them, and a new prefix reads its own.
TEST_F(MotionAniSetTest, PreloadedFilesAreParsedAtFirstUse)
{
    write({motion_file("nao_s.RUN.ani", 3, 1), motion_file("nao_s.VERTJUMP.ani", 4, 1)});
    ReportWatch reports;
    m_set.Preload(); // STAND and the others are missing: skipped, nothing reported
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(m_set.m_anis.size(), 0u);
    std::filesystem::remove(m_dir / "nao_s.RUN.ani");
    std::filesystem::remove(m_dir / "nao_s.VERTJUMP.ani");

    for (int round = 0; round < 2; ++round) {
        QAni* run = m_set.Get(3);
        ASSERT_NE(run, nullptr) << round;
        EXPECT_EQ(run->page_count(), 3);
        ASSERT_NE(m_set.Get(20), nullptr) << round;
        EXPECT_EQ(reports.count(), round + 1);
        EXPECT_EQ(reports.last(), "aniloop nao_s.VERTJUMP.ani 2 1\n");
        m_set.Clear(true);
    }

    m_set.Clear();
    EXPECT_TRUE(m_set.m_files.empty());
    write({motion_file("nao_s.RUN.ani", 5, 1), motion_file("nao_b.RUN.ani", 2, 1)});
    m_set.Preload();
    m_set.m_prefix = "nao_b";
    m_set.Preload();
    std::filesystem::remove(m_dir / "nao_b.RUN.ani");
    QAni* run = m_set.Get(3);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->page_count(), 2);
}

TEST(MotionAniSetNames, TheFileNameJoinsPrefixAndMotionName)
{
    tslMotionAniSet set;
    set.m_prefix = "rie_b";
    EXPECT_EQ(set.FileName(3), "rie_b.RUN.ani");
    EXPECT_EQ(set.FileName(56), "rie_b.RIE_BACKSTEP.ani");
}

} // namespace
