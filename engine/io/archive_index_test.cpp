/*
 * Checks that opening an entry through an index gives the same bytes and the same error report as
 * walking the archive anew, and that opens by file path notice when the archive on disk has
 * changed. The first test builds one archive in memory, derives damaged copies from it and sends
 * every lookup down both routes. The last error report is state both routes share, so it is
 * cleared before each. The second test works on a real file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/archive.h"
#include "engine/io/archive_scan.h"
#include "engine/io/io_test_support.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "tools/datakit/archive_writer.h"

namespace {

using datakit::ArchiveEntry;
using datakit::ArchiveWriter;
using datakit::Descriptor;

// Exactly 58 characters, the length kQZipKeyLength sets for a name key.
const std::string kKey = "Tessaline-index-key-0123456789-abcdefghijklmnopqrstuvwxyz!";

// An entry's bytes as text, or "<none>"; releases the entry.
std::string text_of(QStream* a_entry)
{
    // A null entry gets a text of its own, so an absent entry can't pass for an empty one, which
    // gives "".
    if (!a_entry)
        return "<none>";
    std::string text(static_cast<size_t>(a_entry->getsize()), '\0');
    a_entry->seek(0, 0);
    if (!text.empty())
        a_entry->read(text.data(), static_cast<int32_t>(text.size()));
    a_entry->release();
    return text;
}

// Leaves the other fields at their defaults, so a caller switches on only the feature its entry is
// there to test.
ArchiveEntry entry(const std::string& a_name, const std::string& a_text)
{
    ArchiveEntry e;
    e.name = a_name;
    e.data.assign(a_text.begin(), a_text.end());
    return e;
}

// Entries for every name rule, the first of two names equal but for case scrambled, and two
// entries after the middle one that the damaged forms make unreachable.
std::vector<uint8_t> rules_archive()
{
    // The order of the entries counts: header_of is asked for position 4 (middle.txt) and position
    // 6 (tail.txt), counted from 0.
    ArchiveWriter w(kKey);
    ArchiveEntry hashed = entry("Data\\Hashed.bin", "hashed");
    hashed.crc_name = true;
    w.add(hashed);
    ArchiveEntry settings = entry("Script\\Settings.luabin", "settings = 3");
    settings.own_signature = settings.encrypted = settings.deflated = true;
    settings.descriptor = Descriptor::Own;
    w.add(settings);
    ArchiveEntry first = entry("order\\dup.txt", "first");
    // Scrambling only the first of the pair lets one lookup tell the cases apart: "DUP.txt" gives
    // "first" with the key and "second" without it.
    first.own_signature = true;
    w.add(first);
    w.add(entry("other\\DUP.TXT", "second"));
    ArchiveEntry middle = entry("middle.txt", "middle");
    middle.descriptor = Descriptor::Unsigned;
    w.add(middle);
    w.add(entry("folder\\", "a folder's entry"));
    w.add(entry("tail.txt", "the tail"));
    return w.finish(false);
}

// Where the local header of the entry at a_position starts.
size_t header_of(const std::vector<uint8_t>& a_bytes, size_t a_position)
{
    QLinkedMemoryStream* s
        = QLinkedMemoryStream::create(static_cast<int32_t>(a_bytes.size()), "a", const_cast<uint8_t*>(a_bytes.data()));
    const QZipScan scan = qzip_scan_headers(s);
    s->release();
    // at() throws when the scan found fewer entries, so a broken scan fails the test instead of
    // giving a wild offset.
    return scan.m_entries.at(a_position).m_offset;
}

} // namespace

TEST(ArchiveIndex, IndexedOpensGiveWhatTheWalkGives)
{
    const std::vector<uint8_t> good = rules_archive();
    const size_t middle = header_of(good, 4);
    const size_t tail = header_of(good, 6);
    std::vector<uint8_t> bad_name = good; // the middle entry's name length over the limit
    // The name length is the 16-bit value at byte 26 of the local header; two 0xFF bytes make it
    // 65535, far over the limit of 1023.
    bad_name[middle + 26] = 0xFF;
    bad_name[middle + 27] = 0xFF;
    std::vector<uint8_t> bad_sig = good; // something other than a local header after "second"
    // Changes the first signature byte, so the walk ends here as it would at the end of the
    // entries, without a report.
    bad_sig[middle] = 'X';
    // "the tail" is 8 bytes and ends the archive, so 5 of them remain.
    const std::vector<uint8_t> cut_data(good.begin(), good.end() - 3);               // inside the tail's data
    // Keeps the 30-byte header and 4 of the 8 bytes of "tail.txt".
    const std::vector<uint8_t> cut_name(good.begin(), good.begin() + tail + 30 + 4); // inside its name

    // Only this part of the message is looked for, so the wording around it may differ.
    const std::string format_report = "データフォーマット";
    struct Case {
        const char* what;
        const std::vector<uint8_t>* archive;
        const char* name;
        // False passes an empty key, with which own-signature names never match.
        bool key;
        std::string text;   // what both give
        std::string report; // a part of the report both leave, or "" for none
    };
    // The "before" rows matter most for the index: the walk stops at its match and never meets the
    // damage, while the index is built right up to it and must still open the earlier entries
    // without a report.
    const Case cases[] = {
        {"exact", &good, "Script\\Settings.luabin", true, "settings = 3", ""},
        {"ignoring case", &good, "script\\SETTINGS.luabin", true, "settings = 3", ""},
        {"by file name", &good, "settings.luabin", true, "settings = 3", ""},
        {"scrambled without the key", &good, "settings.luabin", false, "<none>", ""},
        {"hash name by the exact path", &good, "Data\\Hashed.bin", true, "hashed", ""},
        {"hash name not ignoring case", &good, "data\\hashed.bin", true, "<none>", ""},
        {"first of two in archive order", &good, "DUP.txt", true, "first", ""},
        {"the second without the key", &good, "DUP.txt", false, "second", ""},
        {"after a data descriptor", &good, "tail.txt", true, "the tail", ""},
        {"trailing backslash on both sides", &good, "FOLDER\\", true, "a folder's entry", ""},
        {"missing", &good, "missing.txt", true, "<none>", ""},
        {"empty name", &good, "", true, "<none>", ""},
        {"before a bad name length", &bad_name, "dup.txt", true, "first", ""},
        {"past a bad name length", &bad_name, "tail.txt", true, "<none>", format_report},
        {"missing past a bad name length", &bad_name, "missing.txt", false, "<none>", format_report},
        {"past a wrong signature", &bad_sig, "tail.txt", true, "<none>", ""},
        {"before a wrong signature", &bad_sig, "other\\dup.txt", true, "second", ""},
        {"data cut short", &cut_data, "tail.txt", true, "<none>", "cut short"},
        {"name cut short", &cut_name, "tail.txt", true, "<none>", ""},
        {"before the cut", &cut_name, "middle.txt", true, "middle", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = c.key ? kKey : std::string();
        QMemoryStream* s
            = QMemoryStream::create_from_buffer("a", c.archive->data(), static_cast<int32_t>(c.archive->size()));
        // Without clearing again before the second route, a report left by the walk would pass for
        // one made by the index.
        clear_error();
        const std::string walked = text_of(qzip_open_entry(s, c.name, key));
        const std::string walk_report = last_error();
        clear_error();
        const QZipIndex index = qzip_index_entries(s, key);
        EXPECT_EQ(last_error(), ""); // the index reports nothing by itself
        const std::string indexed = text_of(qzip_open_indexed(s, index, c.name));
        const std::string index_report = last_error();
        s->release();
        EXPECT_EQ(walked, c.text);
        EXPECT_EQ(indexed, c.text);
        EXPECT_EQ(index_report, walk_report);
        // An empty expectation needs its own check: find("") succeeds on any text and would let an
        // unwanted report through.
        if (c.report.empty())
            EXPECT_EQ(index_report, "");
        else
            EXPECT_NE(index_report.find(c.report), std::string::npos) << index_report;
    }
}

// Gives each test an empty search-path list and a current directory of its own, since the archive
// is named by a relative path. The process id in the directory name keeps test processes running
// side by side apart.
class ArchiveIndexFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the change of directory, so TearDown can go back. The new directory must
        // exist before it can become the current one.
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("tsl_index_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        qfs_clear_paths();
    }
    void TearDown() override
    {
        qfs_clear_paths();
        // Leaves the directory before deleting it, as some systems refuse to remove the current
        // directory.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    // Replaces data_t.dat in the current directory, written without a name key. A failed
    // ASSERT_TRUE returns from this helper only; the calling test goes on.
    static void write(std::initializer_list<std::pair<const char*, const char*>> a_entries)
    {
        ArchiveWriter w;
        for (const auto& [name, text] : a_entries)
            w.add(entry(name, text));
        ASSERT_TRUE(w.write_file("data_t.dat"));
    }
    static std::string open_text(const char* a_name)
    {
        QStream* s = nullptr;
        qfs_open_in("./data_t.dat", "rb", a_name, &s);
        return text_of(s);
    }
    std::filesystem::path m_old, m_dir;
};

// Each write puts another archive under the same path, so anything remembered from the earlier
// opens would give old text or find entries that are gone. The steps build on each other and must
// stay in order.
TEST_F(ArchiveIndexFile, ARewrittenArchiveIsIndexedAgain)
{
    write({{"a.txt", "one"}, {"b.txt", "bee"}});
    EXPECT_EQ(open_text("a.txt"), "one");
    EXPECT_EQ(open_text("b.txt"), "bee");

    // Other contents of another size.
    write({{"a.txt", "longer"}});
    EXPECT_EQ(open_text("a.txt"), "longer");
    EXPECT_EQ(open_text("b.txt"), "<none>");

    // Contents of the same size written in place: only the modification time tells.
    const auto before = std::filesystem::last_write_time("data_t.dat");
    // "second" is as long as "longer" and the entry name is the same, so the file size can't give
    // the change away.
    write({{"a.txt", "second"}});
    // Moves the time on by hand, because two quick writes may get the same time stamp on a coarse
    // file system clock.
    std::filesystem::last_write_time("data_t.dat", before + std::chrono::seconds(10));
    EXPECT_EQ(open_text("a.txt"), "second");

    // A new entry in front of the old one wins by archive order.
    write({{"x\\A.TXT", "front"}, {"a.txt", "back"}});
    // "a.txt" matches the file name of "x\A.TXT" ignoring case; the exact match further back does
    // not take precedence.
    EXPECT_EQ(open_text("a.txt"), "front");
    EXPECT_EQ(open_text("c.txt"), "<none>");
}
