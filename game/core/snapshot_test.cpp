#include "game/core/snapshot.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/tex.h"
#include "engine/input/keyboard.h"
#include "engine/io/le_bytes.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/user_folder_test_support.h"
#include "platform/gpu/surface.h"
#include "platform/sys/file_fault_test_support.h"
#include "platform/sys/files.h"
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
    tslSnapshot_Flash = tslSnapshot_FlashFrames; // as a snapshot leaves it, drawn in its own frame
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

// A 640 x 480 surface of the back buffer's format holding a pattern.
QSurf* pattern_surface()
{
    plat::SurfaceDesc desc;
    desc.format = plat::fmt::a8r8g8b8;
    desc.width = 640;
    desc.height = 480;
    plat::Surface* surface = plat::Surface::create(nullptr, desc, true, nullptr);
    for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t x = 0; x < desc.width; ++x)
            surface->row32(y)[x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF);
    auto* image = new QSurf(surface);
    surface->release();
    return image;
}

// A new run's pictures never land on a file of an earlier run, whichever numbers are there: the
// first number is the one after the highest present (a gap below it stays a gap), and a picture
// saved next leaves the files that were there as they were.
TEST_F(Snapshot, ANewRunNeverOverwritesAnEarlierPicture)
{
    struct Case {
        std::vector<std::string> present;
        const char* next;
    };
    const Case cases[] = {
        {{"snapshot_0.bmp"}, "snapshot_1.bmp"},
        {{"snapshot_1.bmp"}, "snapshot_2.bmp"},
        {{"snapshot_0.bmp", "snapshot_2.bmp"}, "snapshot_3.bmp"},
        {{"snapshot_7.bmp", "snapshot_0.bmp", "snapshot_3.bmp"}, "snapshot_8.bmp"},
        {{"snapshot_998.bmp"}, "snapshot_999.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        std::filesystem::remove_all(tslSnapshot_Folder);
        for (const std::string& name : c.present)
            touch(name);
        tslSnapshot_Count = 500; // what an earlier run in this process left
        tslSnapshot_ContinueNumbering();
        QSurf* image = pattern_surface();
        tslSnapshot_Save(image);
        image->release();
        const std::string folder = std::string(tslSnapshot_Folder) + "/";
        EXPECT_EQ(files_in(tslSnapshot_Folder), c.present.size() + 1);
        EXPECT_GT(std::filesystem::file_size(folder + c.next), 54u);
        for (const std::string& name : c.present)
            EXPECT_EQ(read_text(folder + name), "x") << name;
    }
}

// At start-up, a snapshot whose writing was cut short by a kill leaves its temporary file beside
// it: those go, every other file of the folder stays.
TEST_F(Snapshot, StartUpRemovesOnlySnapshotTemporaries)
{
    // A temporary named with this process's id is an earlier process's: this one wrote none yet.
    const std::string mark = ".tmp" + std::to_string(getpid()) + "-0";
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"snapshot_0.bmp" + mark, true},  {"snapshot_12.bmp" + mark, true},  {"snapshot_0.bmp", false},
        {"snapshot_12.bmp", false},       {"snapshot_x.bmp" + mark, false},  {"notes.txt" + mark, false},
        {"snapshot_1000.bmp" + mark, false},
    };
    for (const auto& c : cases)
        touch(c.name);
    tslSnapshot_RemoveStaleTemporaries();
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(std::string(tslSnapshot_Folder) + "/" + c.name), !c.removed) << c.name;
}

// The snapshot is a 24-bit BMP of the surface, bottom-up; writing it leaves no other file.
TEST_F(Snapshot, SavesTheSurfaceAsABmpAndStartsTheFlash)
{
    QSurf* image = pattern_surface();
    tslSnapshot_Count = 41;
    tslSnapshot_Save(image);
    image->release();
    EXPECT_EQ(tslSnapshot_Flash, tslSnapshot_FlashFrames);
    EXPECT_EQ(tslSnapshot_Count, 42);
    EXPECT_EQ(files_in(tslSnapshot_Folder), 1u);
    const std::vector<uint8_t> bmp = read_bytes(std::string(tslSnapshot_Folder) + "/snapshot_41.bmp");
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(bmp[0] * 256 + bmp[1], 'B' * 256 + 'M');
    EXPECT_EQ(qio_le32(&bmp[18]), 640u);
    EXPECT_EQ(qio_le32(&bmp[22]), 480u);
    EXPECT_EQ(qio_le16(&bmp[28]), 24u);
    const uint32_t offset = qio_le32(&bmp[10]);
    // Picture row y is file row 479 - y; pixels are blue, green, red.
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {300, 200}, {5, 479}}) {
        const uint8_t* px = &bmp[offset + static_cast<size_t>(479 - y) * 640 * 3 + static_cast<size_t>(x) * 3];
        EXPECT_EQ(px[2], x & 0xFF) << x << "," << y;
        EXPECT_EQ(px[1], y & 0xFF) << x << "," << y;
        EXPECT_EQ(px[0], (x + y) & 0xFF) << x << "," << y;
    }
}

// A snapshot that cannot be written is logged; the old file of that number is left whole.
TEST_F(Snapshot, UnwritableSnapshotIsLoggedAndLeavesTheOldFile)
{
    touch("snapshot_0.bmp");
    const std::string log_path = m_root + "/test.log";
    qlog_open(log_path.c_str());
    std::filesystem::permissions(tslSnapshot_Folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    QSurf* image = pattern_surface();
    tslSnapshot_Save(image);
    image->release();
    std::filesystem::permissions(tslSnapshot_Folder, std::filesystem::perms::owner_all);
    qlog_close(g_qlog);
    delete g_qlog;
    g_qlog = nullptr;
    if (geteuid() != 0) {
        EXPECT_NE(read_text(log_path).find("snapshot_0.bmp"), std::string::npos) << read_text(log_path);
        EXPECT_EQ(read_text(std::string(tslSnapshot_Folder) + "/snapshot_0.bmp"), "x");
        EXPECT_EQ(files_in(tslSnapshot_Folder), 1u);
    }
}

// The log names what kept a snapshot from being written, not a missing file: a folder in the
// picture's place for real, a full disk injected at the platform's writes.
TEST_F(Snapshot, UnwritableSnapshotIsLoggedWithItsCause)
{
    const std::string log_path = m_root + "/test.log";
    const std::string picture = std::string(tslSnapshot_Folder) + "/snapshot_0.bmp";
    for (const auto& c : plat_test::kWriteFaults) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tslSnapshot_Folder);
        if (!c.error)
            std::filesystem::create_directories(picture);
        std::optional<plat_test::ScopedFileFault> fault(std::in_place, plat::FileStep::Write, c.error);
        tslSnapshot_Count = 0;
        qlog_open(log_path.c_str());
        QSurf* image = pattern_surface();
        tslSnapshot_Save(image);
        image->release();
        fault.reset();
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        const std::string log = read_text(log_path);
        EXPECT_NE(log.find("スナップショットを書き込めません '" + picture + "': " + c.cause), std::string::npos) << log;
        EXPECT_EQ(log.find("ファイルが見つかりません"), std::string::npos) << log;
    }
}

// A data folder where the snapshot folder cannot be made (a read-only file system, no right to
// write there): the log names that cause, not the missing folder the picture then meets.
TEST_F(Snapshot, FolderThatCannotBeMadeIsTheCauseLogged)
{
    const std::string log_path = m_root + "/test.log";
    const std::string picture = std::string(tslSnapshot_Folder) + "/snapshot_0.bmp";
    const struct {
        const char* what;
        int error;
        const char* cause;
    } cases[] = {
        {"a read-only file system", EROFS, "19(0x13) 'ERROR_WRITE_PROTECT'"},
        {"no right to write in the data folder", EACCES, plat_test::kAccessDeniedCause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tslSnapshot_Folder);
        std::optional<plat_test::ScopedFileFault> fault(std::in_place, plat::FileStep::CreateDirectory, c.error);
        tslSnapshot_Count = 0;
        qlog_open(log_path.c_str());
        QSurf* image = pattern_surface();
        tslSnapshot_Save(image);
        image->release();
        fault.reset();
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        const std::string log = read_text(log_path);
        EXPECT_NE(log.find("スナップショットを書き込めません '" + picture + "': " + c.cause), std::string::npos) << log;
        EXPECT_EQ(log.find("ERROR_PATH_NOT_FOUND"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(tslSnapshot_Folder));
    }
}

TEST_F(Snapshot, NoSurfaceSavesNothingAndStartsNoFlash)
{
    tslSnapshot_Save(nullptr);
    EXPECT_EQ(tslSnapshot_Flash, 0);
    EXPECT_EQ(tslSnapshot_Count, 0);
    EXPECT_FALSE(std::filesystem::exists(tslSnapshot_Folder));
}

} // namespace
