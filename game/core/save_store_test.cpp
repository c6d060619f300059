/*
 * Checks the save store against files built byte by byte with the datakit writer, so a mistake
 * shared by the store's own read and write would still show. The first tests cover the record
 * format and the clean-up a rewrite does. The later ones make a write fail or interrupt it, then
 * look at the file, the log or the exit of a child process. The log and the fault hook are global,
 * so each test that sets them in this process puts them back.
 */
#include "game/core/save_store.h"

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/app/log.h"
#include "game/core/user_folder_test_support.h"
#include "platform/sys/file_fault_test_support.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "tools/datakit/save_store_writer.h"

namespace {

using SaveStore = UserFolderTest;

TEST_F(SaveStore, SetWritesOneRecordWithTheNamesCrc)
{
    EXPECT_EQ(tslSaveStore_Get("GameClearedLevel"), 0) << "a name never stored reads as 0";
    tslSaveStore_Set("GameClearedLevel", 3);
    const uint32_t key = datakit::save_store_key("GameClearedLevel");
    EXPECT_EQ(tslSaveStore_Hash("GameClearedLevel"), key);
    EXPECT_EQ(read_bytes(user_path("tsl_trial.sav")), datakit::save_store({{key, 3}}));
    EXPECT_EQ(tslSaveStore_Get("GameClearedLevel"), 3);
    EXPECT_EQ(tslSaveStore_Get("@StartStart0"), 0);
}

TEST_F(SaveStore, ReadsRecordsToTheEndAndRewritesThemSorted)
{
    const uint32_t a = datakit::save_store_key("@StartStart1");
    const uint32_t b = datakit::save_store_key("talk_001.txt");
    // A later record of a key replaces an earlier one; the last 4 bytes are a cut record.
    std::vector<uint8_t> bytes = datakit::save_store({{b, 7}, {a, 1}, {b, -9}});
    // The file is now 28 bytes: three whole records and half of a fourth.
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    write_bytes(user_path("tsl_trial.sav"), bytes);
    EXPECT_EQ(tslSaveStore_Get("talk_001.txt"), -9);
    EXPECT_EQ(tslSaveStore_Get("@StartStart1"), 1);

    // The value is the one already stored, so any change in the file comes from the rewrite
    // itself: 28 bytes shrink to two records, 16 bytes.
    tslSaveStore_Set("@StartStart1", 1);
    // The order depends on the two CRCs and not on the names, so it is worked out here.
    const auto sorted = a < b ? datakit::save_store({{a, 1}, {b, -9}}) : datakit::save_store({{b, -9}, {a, 1}});
    EXPECT_EQ(read_bytes(user_path("tsl_trial.sav")), sorted);

    // The bytes 10 20 30 40 read as little-endian give the key 0x40302010; the four 9s are half a
    // record and are dropped.
    write_bytes(user_path("tsl_trial.sav"), {0x10, 0x20, 0x30, 0x40, 5, 0, 0, 0, 9, 9, 9, 9});
    tslSaveStoreMap map;
    tslSaveStore_Read(map);
    EXPECT_EQ(map, (tslSaveStoreMap{{0x40302010u, 5}})) << "a 12-byte file holds one value";
}

// A write that fails half way (the file-size limit stands in for a full disk) keeps the old file
// and is reported in the log.
TEST_F(SaveStore, FailedWriteKeepsTheOldFileAndIsLogged)
{
    std::vector<std::pair<uint32_t, int32_t>> records;
    for (uint32_t key = 0; key < 8192; ++key)
        records.emplace_back(key, static_cast<int32_t>(key));
    const std::vector<uint8_t> old = datakit::save_store(records); // 64 KiB
    write_bytes(user_path("tsl_trial.sav"), old);
    const std::string log_path = m_root + "/test.log";
    qlog_open(log_path.c_str());

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write past the
    // limit returns an error that the store can handle.
    auto* handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // The limit equals the old file's 65536 bytes. One more record makes 65544, so the write fails
    // only near its end. The log stays far below the limit and can still be written.
    limit.rlim_cur = old.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    tslSaveStore_Set("GameClearedLevel", 3);
    // The limit and the signal action hold for the whole process, so both are restored before
    // anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    qlog_close(g_qlog);
    delete g_qlog;
    g_qlog = nullptr;

    EXPECT_EQ(read_bytes(user_path("tsl_trial.sav")), old);
    EXPECT_EQ(files_in(tslUserDir_GetPath("")), 1u) << "no temporary file is left behind";
    EXPECT_NE(read_text(log_path).find("セーブデータを書き込めません"), std::string::npos);
}

// A store that cannot be written is named in the log with the cause, as the desktop system gives
// it: a folder in the store's place for real, the causes a test cannot make injected at the
// platform's file calls.
TEST_F(SaveStore, FailedWriteNamesItsCause)
{
    using plat::FileStep;
    const struct {
        const char* what;
        FileStep step;
        int error; // 0: made for real
        const char* cause;
    } cases[] = {
        {"a folder where the store should be", FileStep::Open, 0, plat_test::kAccessDeniedCause},
        {"a full disk", FileStep::Write, ENOSPC,
         plat_test::kDiskFullCause},
        {"a full disk found at the flush", FileStep::Flush, ENOSPC,
         plat_test::kDiskFullCause},
        {"too many open files", FileStep::Open, EMFILE,
         "4(0x4) 'ERROR_TOO_MANY_OPEN_FILES' 'The system cannot open the file.\n'"},
        {"a read-only file system", FileStep::Open, EROFS,
         "19(0x13) 'ERROR_WRITE_PROTECT' 'The media is write protected.\n'"},
        {"a device error", FileStep::Write, EIO,
         "1117(0x45D) 'ERROR_IO_DEVICE' 'The request could not be performed because of an I/O device error.\n'"},
        {"a stale network handle", FileStep::Rename, ESTALE, "536871028(0x20000074) 'ESTALE' 'Stale file handle\n'"},
    };
    const std::string store = user_path("tsl_trial.sav");
    const std::string log_path = m_root + "/test.log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, such as the folder of the first one, which would
        // otherwise make the later cases fail for the wrong reason.
        std::filesystem::remove_all(store);
        if (!c.error)
            std::filesystem::create_directory(store);
        qlog_open(log_path.c_str());
        plat::set_file_fault_hook([&c, &store](FileStep a_step, const std::string& a_path) {
            // The match is on the start of the path because the temporary file's name begins with
            // the store's. For the folder case c.error is 0, so the hook injects nothing and the
            // folder alone causes the failure.
            return a_step == c.step && a_path.starts_with(store) ? c.error : 0;
        });
        tslSaveStore_Set("GameClearedLevel", 3);
        // The hook holds references to c and store, so it is removed before they go out of scope.
        plat::set_file_fault_hook(nullptr);
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        const std::string expected = "セーブデータを書き込めません '" + store + "': " + c.cause;
        EXPECT_NE(read_text(log_path).find(expected), std::string::npos) << read_text(log_path);
    }
}

// Ctrl+C twice while the store is written (the second a stop for real): the program stops as it
// would have, once the new store is renamed into place.
TEST_F(SaveStore, AStopForRealWaitsUntilTheStoreIsWritten)
{
    // In this style the child process runs the test binary anew instead of going on from a fork,
    // which matters for code that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so its signal handlers, its hook and its death do not reach
    // the other tests.
    EXPECT_EXIT(
        {
            plat::handle_process_signals();
            plat::set_file_fault_hook([](plat::FileStep a_step, const std::string& a_path) {
                if (a_path.find("tsl_trial.sav") == std::string::npos)
                    return 0;
                // The flush comes before the rename, so both signals arrive while the new data is
                // still only in the temporary file.
                if (a_step == plat::FileStep::Flush) {
                    raise(SIGINT);
                    raise(SIGINT);
                }
                // The two markers show when the stop took effect: "<renamed>" must appear, as the
                // write went on to its rename, and "<went on>" must not, as the signal killed the
                // process before the code after Set ran.
                if (a_step == plat::FileStep::Rename)
                    std::fputs("<renamed>", stderr);
                return 0;
            });
            tslSaveStore_Set("GameClearedLevel", 3);
            std::fputs("<went on>", stderr);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), ::testing::AllOf(::testing::HasSubstr("<renamed>"),
                                                            ::testing::Not(::testing::HasSubstr("<went on>"))));
}

} // namespace
