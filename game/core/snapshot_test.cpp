#include "game/core/snapshot.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/input/keyboard.h"
#include "game/core/app.h"
#include "game/core/user_folder_test_support.h"
#include "game/core/game_flags.h"
#include "platform/sys/keys.h"

namespace {

// Runs in a fresh working folder, with the game's keyboard standing alone (no window).
class Snapshot : public UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldcwd = cwd;
        ASSERT_EQ(chdir(m_root.c_str()), 0);
        tslGameFlags_Reset();
        tslSnapshot_Count = 0;
        tslSnapshot_Flash = 0;
        tslSnapshot_NoLogo = false;
        tslApp_Keyboard = &m_keyboard;
    }
    void TearDown() override
    {
        tslApp_Keyboard = nullptr;
        tslSnapshot_NoLogo = false;
        tslSnapshot_Flash = 0;
        ASSERT_EQ(chdir(m_oldcwd.c_str()), 0);
        UserFolderTest::TearDown();
    }
    // One frame of the snapshot key with the keys' hold counters given.
    int frame(int32_t a_printscreen, int32_t a_shift = 0)
    {
        m_keyboard.m_counter[plat::VK_SNAPSHOT] = a_printscreen;
        m_keyboard.m_counter[plat::VK_SHIFT] = a_shift;
        m_app.m_snapshot = 0;
        m_app.ReadSnapshotKey();
        return m_app.m_snapshot;
    }
    void touch(const std::string& a_name)
    {
        std::filesystem::create_directories(tslSnapshot_Folder);
        std::ofstream(std::string(tslSnapshot_Folder) + "/" + a_name) << "x";
    }

    std::string m_oldcwd;
    QKeyboard m_keyboard;
    tslCApp m_app;
};

TEST_F(Snapshot, PrintScreenTakesOneSnapshotWithTheLogoUnlessSomethingForbidsIt)
{
    EXPECT_EQ(frame(1), 3);
    EXPECT_EQ(frame(2), 0) << "holding the key takes no second snapshot";
    EXPECT_EQ(frame(3), 0);
    EXPECT_EQ(frame(0), 0);
    EXPECT_EQ(frame(1, 1), 1) << "Shift held: no logo";
    EXPECT_EQ(frame(1, 7), 1);
    tslSnapshot_NoLogo = true;
    EXPECT_EQ(frame(1), 1) << "title or conversation window: no logo";
    tslSnapshot_NoLogo = false;
    tslGameFlags[33] = 1;
    EXPECT_EQ(frame(1), 1);
}

TEST_F(Snapshot, FlashFadesOverTwentyFrames)
{
    tslSnapshot_Flash = tslSnapshot_FlashFrames;  // as a snapshot leaves it, drawn in its own frame
    std::vector<uint32_t> alphas{tslSnapshot_FlashAlpha()};
    for (int i = 0; i < 21; ++i) {
        frame(0);
        alphas.push_back(tslSnapshot_FlashAlpha());
    }
    const std::vector<uint32_t> expected{255, 242, 229, 216, 204, 191, 178, 165, 153, 140, 127,
                                         114, 102, 89,  76,  63,  51,  38,  25,  12,  0,   0};
    EXPECT_EQ(alphas, expected);
}

TEST_F(Snapshot, NumberingContinuesAfterEarlierRunsAndWrapsAtAThousand)
{
    tslSnapshot_ContinueNumbering();
    EXPECT_EQ(tslSnapshot_Count, 0) << "no folder yet";
    EXPECT_EQ(tslSnapshot_NextPath(), "スナップショット/snapshot_0.bmp");
    EXPECT_TRUE(std::filesystem::is_directory(tslSnapshot_Folder));

    for (const char* name : {"snapshot_4.bmp", "snapshot_17.bmp", "snapshot_x.bmp", "snapshot_1000.bmp",
                             "snapshot_-3.bmp", "snapshot_20.png", "other_50.bmp"})
        touch(name);
    tslSnapshot_ContinueNumbering();
    EXPECT_EQ(tslSnapshot_NextPath(), "スナップショット/snapshot_18.bmp");
    EXPECT_EQ(tslSnapshot_NextPath(), "スナップショット/snapshot_19.bmp");

    touch("snapshot_999.bmp");
    tslSnapshot_ContinueNumbering();
    EXPECT_EQ(tslSnapshot_Count, 0);
    tslSnapshot_Count = 999;
    EXPECT_EQ(tslSnapshot_NextPath(), "スナップショット/snapshot_999.bmp");
    EXPECT_EQ(tslSnapshot_Count, 0) << "the 1001st snapshot of a run overwrites number 0";
}

TEST_F(Snapshot, NoSurfaceSavesNothingAndStartsNoFlash)
{
    tslSnapshot_Save(nullptr);
    EXPECT_EQ(tslSnapshot_Flash, 0);
    EXPECT_EQ(tslSnapshot_Count, 0);
    EXPECT_FALSE(std::filesystem::exists(tslSnapshot_Folder));
}

} // namespace
