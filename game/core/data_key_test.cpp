/*
 * Checks the key and archive messages against small archives written into a temporary folder tree,
 * with a game folder as current directory and a separate documents folder. A test writes the
 * archive and, where needed, a key file, registers the user folder, and compares the message with
 * the expected text; several also try to open an entry, so that message and behaviour are seen to
 * agree. Search paths, the documents override and the file fault hook outlive a single call, so
 * the fixture or the test resets them.
 */
#include "game/core/data_key.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "platform/sys/files.h"
#include "tools/datakit/archive_writer.h"

namespace {

// 58 characters (14 + 10 + 1 + 26 + 7), the length that the short-key test expects the message to
// give for a whole key.
const std::string kKey = "data-key-test-0123456789-abcdefghijklmnopqrstuvwxyzABCDEFG";

// Gives each test an empty game folder and user folder, and puts the process's current directory,
// search paths and documents folder back afterwards.
class DataKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered before the directory changes, so that TearDown can return to it.
        m_old = std::filesystem::current_path();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = std::filesystem::temp_directory_path() / ("tsl_datakey_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "docs" / "VELM WORKS" / "Tessaline");
        std::filesystem::create_directories(m_dir / "game");
        // kTslDataArchive is the relative path "./data_t.dat", so the current directory decides
        // which archive the tests see.
        std::filesystem::current_path(m_dir / "game");
        plat::set_documents_folder_override((m_dir / "docs").string());
        qfs_clear_paths();
    }
    void TearDown() override
    {
        qfs_clear_paths();
        plat::set_documents_folder_override("");
        // The process leaves the temporary tree before it is deleted; otherwise its current
        // directory would vanish beneath it.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    // Writes two entries with one byte of data each; the flag chooses whether their names need the
    // key. A failed ASSERT only leaves this helper, and the calling test goes on.
    static void write_archive(bool a_scrambled)
    {
        datakit::ArchiveWriter w(kKey);
        for (const char* name : {"settings.luabin", "stage01.xmlbin"}) {
            datakit::ArchiveEntry e;
            e.name = name;
            e.data = {'s'};
            e.own_signature = a_scrambled;
            w.add(e);
        }
        ASSERT_TRUE(w.write_file("data_t.dat"));
    }
    // Tries a real open through the search paths, loose files first and then the archive. Each
    // call adds both paths again, so a test that calls it in a loop clears them between rows.
    static bool opens_settings()
    {
        qfs_add_path(".");
        qfs_add_path(kTslDataArchive);
        QStream* s = nullptr;
        const bool ok = qfs_open("settings.luabin", "rb", &s);
        // Releases whatever stream was handed out, so that the archive is not held open by the
        // test.
        if (s)
            s->release();
        return ok;
    }
    std::filesystem::path m_old, m_dir;
};

} // namespace

TEST_F(DataKey, NoArchiveOrNothingScrambledNeedsNoKey)
{
    tslDataKey_AddUserFolder();
    // No archive has been written yet, so this is the case of data made up of loose files alone.
    EXPECT_EQ(tslDataKey_KeyMessage(kTslDataArchive), "");
    write_archive(false);
    EXPECT_EQ(tslDataKey_KeyMessage(kTslDataArchive), "");
}

TEST_F(DataKey, MissingKeyNamesTheCommandAndTheArchive)
{
    write_archive(true);
    tslDataKey_AddUserFolder();
    const std::string message = tslDataKey_KeyMessage(kTslDataArchive);
    const std::string archive = (m_dir / "game" / "data_t.dat").string();
    // The line break right after the closing quote matches the first command, the one without -o.
    EXPECT_NE(message.find("tsl-key \"" + archive + "\"\n"), std::string::npos) << message;
    // The second command must spell out the user folder's path, with the key's name made from the
    // archive's: "data_t.dat" gives "data_t.key".
    EXPECT_NE(message.find("-o \"" + (m_dir / "docs" / "VELM WORKS" / "Tessaline" / "data_t.key").string() + "\""),
              std::string::npos)
        << message;
    // The message is not a mere warning: without the key, the entry cannot be found under its
    // plain name.
    EXPECT_FALSE(opens_settings());
}

TEST_F(DataKey, KeyInTheUserFolderIsUsed)
{
    write_archive(true);
    // No key lies beside the archive, so only the registered user folder can supply it.
    ASSERT_TRUE(datakit::write_key_file((m_dir / "docs" / "VELM WORKS" / "Tessaline" / "data_t.key").string(), kKey));
    tslDataKey_AddUserFolder();
    EXPECT_EQ(tslDataKey_KeyMessage(kTslDataArchive), "");
    EXPECT_TRUE(opens_settings());
}

// A key file that is there but holds fewer bytes than a key is as good as none: the message says
// so and names the command that writes a whole key over it.
TEST_F(DataKey, ShortKeyFileNamesItsSizeAndTheCommand)
{
    write_archive(true);
    tslDataKey_AddUserFolder();
    const std::filesystem::path beside = m_dir / "game" / "data_t.key";
    const std::filesystem::path in_user = m_dir / "docs" / "VELM WORKS" / "Tessaline" / "data_t.key";
    // The sizes cover an empty file, one byte too few and exactly enough. The row without a
    // message stays last, because its branch leaves the loop body before the search paths are
    // reset.
    const struct {
        std::filesystem::path file;
        size_t size;
        const char* said; // null: no message, the key is used
    } cases[] = {
        {beside, 0, "holds 0 bytes instead of the 58 of a key"},
        {beside, 57, "holds 57 bytes instead of the 58 of a key"},
        {in_user, 20, "holds 20 bytes instead of the 58 of a key"},
        {beside, 58, nullptr},
    };
    const std::string archive = (m_dir / "game" / "data_t.dat").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string() + " " + std::to_string(c.size));
        // Both places are emptied, so that a key left by the row before cannot answer for the one
        // under test.
        std::filesystem::remove(beside);
        std::filesystem::remove(in_user);
        // A size of 57 drops just the last character of the key, the smallest possible shortage.
        ASSERT_TRUE(datakit::write_key_file(c.file.string(), kKey.substr(0, c.size)));
        const std::string message = tslDataKey_KeyMessage(kTslDataArchive);
        if (!c.said) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(opens_settings());
            continue;
        }
        EXPECT_NE(message.find("key file \"" + c.file.string() + "\" " + c.said), std::string::npos) << message;
        // The -o path follows the file that was found: beside the archive in the first two rows,
        // in the user folder in the third.
        EXPECT_NE(message.find("tsl-key \"" + archive + "\" -o \"" + c.file.string() + "\"\n"), std::string::npos)
            << message;
        EXPECT_FALSE(opens_settings());
        // The failed open has added search paths, so the next row starts from cleared ones with
        // the user folder registered anew.
        qfs_clear_paths();
        tslDataKey_AddUserFolder();
    }
}

// A key file of the right length that holds another key: the names it unscrambles are not file
// names, and the message names the key file and the command that writes the archive's key over it.
TEST_F(DataKey, KeyOfAnotherArchiveNamesTheKeyFileAndTheCommand)
{
    write_archive(true);
    tslDataKey_AddUserFolder();
    const std::filesystem::path beside = m_dir / "game" / "data_t.key";
    const std::filesystem::path in_user = m_dir / "docs" / "VELM WORKS" / "Tessaline" / "data_t.key";
    // Returns a copy of the right key with one byte replaced, so its length stays 58 and only the
    // fit of the names can give it away.
    auto changed = [](size_t a_at, char a_value) {
        std::string key = kKey;
        key[a_at] = a_value;
        return key;
    };
    // The fixed seed gives the same foreign key in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string other(kKey.size(), '\0');
    for (char& c : other)
        c = static_cast<char>(rng());
    // The entry names are 15 and 14 characters long, so index 5 falls inside both and index 50
    // beyond them. 'k' and 'K' differ by 0x20, which turns the '0' (0x30) of "stage01" into 0x10.
    const struct {
        const char* what;
        std::filesystem::path file;
        std::string key;
        bool fits;
    } cases[] = {
        {"another archive's key", beside, other, false},
        {"another archive's key in the user folder", in_user, other, false},
        // 'k' to 'K': the '0' of "stage01" becomes a control character.
        {"one byte changed", beside, changed(5, 'K'), false},
        {"one byte changed where no name reaches", beside, changed(50, '!'), true},
    };
    const std::string archive = (m_dir / "game" / "data_t.dat").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(beside);
        std::filesystem::remove(in_user);
        ASSERT_TRUE(datakit::write_key_file(c.file.string(), c.key));
        const std::string message = tslDataKey_KeyMessage(kTslDataArchive);
        // The check judges a key by the names alone: a key that differs only past their ends is
        // accepted, and the entry opens.
        if (c.fits) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(opens_settings());
        } else {
            EXPECT_NE(message.find("its key file \"" + c.file.string() + "\" does not belong to it"), std::string::npos)
                << message;
            EXPECT_NE(message.find("tsl-key \"" + archive + "\" -o \"" + c.file.string() + "\"\n"), std::string::npos)
                << message;
        }
        qfs_clear_paths();
        tslDataKey_AddUserFolder();
    }
}

TEST_F(DataKey, ArchiveMessageSaysWhenTheArchiveIsMissingOrEmpty)
{
    const std::string archive = (m_dir / "game" / "data_t.dat").string();
    EXPECT_EQ(tslDataKey_ArchiveMessage(kTslDataArchive),
              "The data archive \"" + archive
                  + "\" does not exist.\n"
                    "Start the game in the folder that holds the game's data and its archive \"data_t.dat\".\n");
    // Opening the stream creates the file, and the temporary closes it at the end of the
    // statement, so the archive exists with 0 bytes when the message is asked for.
    std::ofstream(archive, std::ios::binary).flush();
    EXPECT_EQ(tslDataKey_ArchiveMessage(kTslDataArchive),
              "The data archive \"" + archive
                  + "\" holds no entries (it is 0 bytes long).\n"
                    "Copy the game's \"data_t.dat\" there again, then start the game again.\n");
    // The names are scrambled and no key is there, yet nothing is reported: this message only asks
    // whether there are entries, and the key is the other message's concern.
    write_archive(true);
    EXPECT_EQ(tslDataKey_ArchiveMessage(kTslDataArchive), "");
}

// A key file or an archive that is there but does not open is named with the cause, not taken
// for a short key or an empty archive: a folder in the key file's place for real, the causes a
// test cannot make injected at the open of that one file.
TEST_F(DataKey, KeyFileOrArchiveThatDoesNotOpenIsNamedWithTheCause)
{
    write_archive(true);
    tslDataKey_AddUserFolder();
    const std::string archive = (m_dir / "game" / "data_t.dat").string();
    const std::string key = (m_dir / "game" / "data_t.key").string();
    const struct {
        const char* what;
        const char* failing; // the file name whose opens fail, or null
        int error;
        bool folder_for_key;
        std::string said;
    } cases[] = {
        {"a folder as the key file", nullptr, 0, true,
         "its key file \"" + key + "\" cannot be opened: Access is denied. (ERROR_ACCESS_DENIED)\n"},
        {"too many open files at the key", "data_t.key", EMFILE, false,
         "its key file \"" + key
             + "\" cannot be opened: The system cannot open the file. (ERROR_TOO_MANY_OPEN_FILES)\n"},
        {"an unreadable key", "data_t.key", EACCES, false,
         "its key file \"" + key + "\" cannot be opened: Access is denied. (ERROR_ACCESS_DENIED)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away either kind of leftover, the folder of the first row or the key file of a
        // later one.
        std::filesystem::remove_all(key);
        if (c.folder_for_key)
            std::filesystem::create_directory(key);
        else
            ASSERT_TRUE(datakit::write_key_file(key, kKey));
        // A null name becomes an empty string, which the hook tests for, so the folder row runs
        // without an injected fault.
        const std::string failing = c.failing ? c.failing : "";
        // The hook returns the errno value a step is to fail with, or 0 to let it go ahead. It
        // refers to this row's locals, so it must be removed before the row ends.
        plat::set_file_fault_hook([&](plat::FileStep a_step, const std::string& a_path) {
            return a_step == plat::FileStep::Open && !failing.empty() && a_path.ends_with("/" + failing) ? c.error : 0;
        });
        const std::string message = tslDataKey_KeyMessage(kTslDataArchive);
        // Removed before the checks, so the fault touches nothing but the one call.
        plat::set_file_fault_hook(nullptr);
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        // Unlike a failing read, a failing open still gets the recovery command, since writing the
        // key anew may help.
        EXPECT_NE(message.find("tsl-key \"" + archive + "\" -o \"" + key + "\"\n"), std::string::npos) << message;
    }

    // The same fault, now at the archive. The slash in the pattern makes it match the whole file
    // name and not just the end of a longer one.
    plat::set_file_fault_hook([](plat::FileStep a_step, const std::string& a_path) {
        return a_step == plat::FileStep::Open && a_path.ends_with("/data_t.dat") ? EACCES : 0;
    });
    const std::string message = tslDataKey_ArchiveMessage(kTslDataArchive);
    plat::set_file_fault_hook(nullptr);
    EXPECT_EQ(message, "The data archive \"" + archive
                           + "\" cannot be opened: Access is denied. (ERROR_ACCESS_DENIED)\n"
                             "Make it readable, or copy the game's \"data_t.dat\" there again, then start the game "
                             "again.\n");
}

// A key file or an archive that opens but fails to read (a failing disk, a medium taken away,
// injected at the reads of that one file) is named with the cause, not taken for a short key or an
// empty archive, and gets no advice to recover the key or copy the archive again: neither helps
// while the medium fails.
TEST_F(DataKey, KeyFileOrArchiveThatFailsToReadIsNamedWithTheCause)
{
    write_archive(true);
    // A whole, fitting key, so that the injected read fault is the only thing that can go wrong in
    // either row.
    ASSERT_TRUE(datakit::write_key_file("data_t.key", kKey));
    tslDataKey_AddUserFolder();
    const std::string archive = (m_dir / "game" / "data_t.dat").string();
    const std::string key = (m_dir / "game" / "data_t.key").string();
    const std::string advice = "Check the disk or the device that holds it, then start the game again.\n";
    const struct {
        const char* what;
        const char* failing;
        int error;
        // Both message functions have the same signature, so one loop can drive them through a
        // pointer.
        std::string (*message)(const char*);
        std::string said;
    } cases[] = {
        {"the key file", "/data_t.key", EIO, tslDataKey_KeyMessage,
         "The data archive \"" + archive + "\" has scrambled entry names and its key file \"" + key
             + "\" cannot be read: The system cannot read from the specified device. (ERROR_READ_FAULT)\n" + advice},
        {"the archive", "/data_t.dat", EBADMSG, tslDataKey_ArchiveMessage,
         "The data archive \"" + archive + "\" cannot be read: Data error (cyclic redundancy check). (ERROR_CRC)\n"
             + advice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::set_file_fault_hook([&](plat::FileStep a_step, const std::string& a_path) {
            // Only reads fail; the open succeeds, which takes the functions past their open checks
            // to the read error.
            return a_step == plat::FileStep::Read && a_path.ends_with(c.failing) ? c.error : 0;
        });
        const std::string message = c.message(kTslDataArchive);
        plat::set_file_fault_hook(nullptr);
        // The whole text is compared, so a recovery command or advice to copy the archive, added
        // by mistake, would fail the test.
        EXPECT_EQ(message, c.said);
        // Read whole again, both say nothing.
        EXPECT_EQ(c.message(kTslDataArchive), "");
    }
}
