/*
 * Checks the header scan, the file-name test and the key lookup against small archives built on
 * the spot. The scan and name tests pass the writer's bytes through a memory stream and compare
 * the returned entries and error. The key tests need real files instead, so their fixture works
 * inside a temporary folder. Search paths, key folders and the current directory are process-wide
 * state, which the fixture resets around each test.
 */
#include "engine/io/archive_scan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "tools/datakit/archive_writer.h"
#include "tools/datakit/data_tree.h"

namespace {

using datakit::ArchiveEntry;
using datakit::ArchiveWriter;
using datakit::Descriptor;

// At 58 characters the key is longer than any name scrambled with it here. The last test changes
// the characters at indexes 5 and 40, so rewording the key means choosing those positions again.
const std::string kScanKey = "scan-test-key-0123456789-abcdefghijklmnopqrstuvwxyzABCDEFG";

ArchiveEntry entry(const char* a_name, size_t a_size, bool a_own, Descriptor a_descriptor = Descriptor::None)
{
    ArchiveEntry e;
    e.name = a_name;
    e.data.assign(a_size, 'x');
    e.own_signature = a_own;
    e.descriptor = a_descriptor;
    return e;
}

// The entries differ in what follows their data: a descriptor with a signature takes 16 bytes, an
// unsigned one 12, and the last entry has none. The scan must step over each form correctly to
// land on the next header. The empty entry puts a descriptor directly after a name.
std::vector<uint8_t> mixed_archive(bool a_directory = true)
{
    ArchiveWriter w(kScanKey);
    w.add(entry("plain.txt", 5, false, Descriptor::Standard));
    w.add(entry("script\\settings.luabin", 40, true, Descriptor::Own));
    w.add(entry("after.bin", 0, false, Descriptor::Unsigned));
    w.add(entry("last.edgex", 7, true));
    return w.finish(a_directory);
}

QZipScan scan_bytes(const std::vector<uint8_t>& a_bytes, bool a_own_only = false)
{
    QMemoryStream* s = QMemoryStream::create_from_buffer("a", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
    QZipScan out = qzip_scan_headers(s, a_own_only);
    s->release();
    return out;
}

} // namespace

TEST(ArchiveScan, ReadsEveryHeaderAndName)
{
    // With a central directory the scan must stop at a foreign signature, without one at the end
    // of the bytes. Both are normal ends and give the same four entries.
    for (const bool directory : {true, false}) {
        const QZipScan scan = scan_bytes(mixed_archive(directory));
        EXPECT_EQ(scan.m_error, QZipScanError::none);
        ASSERT_EQ(scan.m_entries.size(), 4u);
        EXPECT_EQ(scan.m_entries[0].m_name, "plain.txt");
        EXPECT_FALSE(scan.m_entries[0].own());
        EXPECT_EQ(scan.m_entries[0].m_offset, 0u);
        // Scrambling works in place and undoes itself when applied twice, so a copy of the stored
        // name is turned back into the plain one.
        std::string unscrambled = scan.m_entries[1].m_name;
        qzip_scramble_name(unscrambled, kScanKey);
        EXPECT_EQ(unscrambled, "script\\settings.luabin");
        EXPECT_TRUE(scan.m_entries[1].own());
        EXPECT_EQ(scan.m_entries[1].m_header.m_compressed_size, 40u);
        EXPECT_EQ(scan.m_entries[2].m_name, "after.bin");
        EXPECT_TRUE(scan.m_entries[3].own());
    }
    const QZipScan own = scan_bytes(mixed_archive(), true);
    ASSERT_EQ(own.m_entries.size(), 2u);
    EXPECT_TRUE(own.m_entries[0].own() && own.m_entries[1].own());
    // No bytes at all is an empty archive.
    EXPECT_TRUE(scan_bytes({}).m_entries.empty());
}

TEST(ArchiveScan, DamageIsNamedWithItsPlace)
{
    // Without a central directory the bytes end with the last entry, so the trailing junk below
    // comes right after it.
    const std::vector<uint8_t> good = mixed_archive(false);
    const QZipLocalHeader first = qzip_decode_header(good.data());
    // Here 30 + 9 + 5 + 16 = 60: the fixed header, "plain.txt", its five data bytes and the
    // descriptor.
    const size_t second = 30 + first.m_name_length + first.m_compressed_size + 16; // descriptor with signature
    auto cut = [&](size_t a_size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(a_size));
    };
    std::vector<uint8_t> long_name = good;
    // The name length is a little-endian 16-bit field at offset 26, so the bytes 00 04 read as
    // 0x0400.
    long_name[second + 26] = 0x00;
    long_name[second + 27] = 0x04; // 1024 bytes
    std::vector<uint8_t> huge_data = good;
    // Offset 21 is the top byte of the 32-bit compressed size at offset 18, so 40 becomes
    // 0x7F000028. That is far past the end yet still positive as a signed number.
    huge_data[second + 21] = 0x7F;
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 0, 1});
    // The offset is where the damaged entry's header starts, not where the bytes run out. A cut at
    // 56 leaves 12 of the first descriptor's 16 bytes, and the error is placed at 0 with that
    // entry left out. A cut at 93 leaves 3 of the second name's 22 bytes, giving offset 60 and one
    // entry kept.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        QZipScanError error;
        uint32_t offset;
        size_t entries;
    };
    const Case cases[] = {
        {"inside the first header", cut(20), QZipScanError::truncated_header, 0, 0},
        {"inside a signature", cut(second + 2), QZipScanError::truncated_header, static_cast<uint32_t>(second), 1},
        {"inside the first descriptor", cut(second - 4), QZipScanError::truncated_header, 0, 0},
        {"inside the second name", cut(second + 33), QZipScanError::past_end, static_cast<uint32_t>(second), 1},
        {"absurd name length", long_name, QZipScanError::name_too_long, static_cast<uint32_t>(second), 1},
        {"data past the end", huge_data, QZipScanError::past_end, static_cast<uint32_t>(second), 1},
        {"junk after the last entry ends the scan", trailing, QZipScanError::none, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QZipScan scan = scan_bytes(c.bytes);
        EXPECT_EQ(scan.m_error, c.error);
        EXPECT_EQ(scan.m_error_offset, c.offset);
        EXPECT_EQ(scan.m_entries.size(), c.entries);
        // This holds for QZipScanError::none too, which has a text of its own.
        EXPECT_NE(std::string(qzip_scan_error_text(scan.m_error)), "");
    }
}

// Runs each test in a temporary folder holding a scrambled archive, data_t.dat, and one without
// scrambled names, plain.dat. The process id in the folder name keeps test programs running at
// once apart.
class ArchiveKeyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("tsl_keyfolder_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "user");
        // The archives, the key files and the paths in the tests are relative, so the folder must
        // be current before anything is written.
        std::filesystem::current_path(m_dir);
        ArchiveWriter w(kScanKey);
        ArchiveEntry e = entry("script\\settings.luabin", 3, true);
        e.data = {'a', 'b', 'c'};
        w.add(e);
        ASSERT_TRUE(w.write_file("data_t.dat"));
        ArchiveWriter plain;
        plain.add(entry("plain.txt", 1, false));
        ASSERT_TRUE(plain.write_file("plain.dat"));
        qfs_clear_paths();
    }
    void TearDown() override
    {
        qfs_clear_paths();
        // The process leaves the folder before it is deleted, since some systems refuse to remove
        // a current directory.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    // Names the archive directly, so the result depends on the key lookup and not on any search
    // path.
    static bool opens(const char* a_path)
    {
        QStream* s = nullptr;
        const bool ok = qfs_open_in("./data_t.dat", "rb", a_path, &s);
        if (s)
            s->release();
        return ok;
    }
    std::filesystem::path m_old, m_dir;
};

TEST_F(ArchiveKeyFolder, KeyFileFoundBesideTheArchiveOrInAKeyFolder)
{
    EXPECT_TRUE(qfs_archive_needs_key("./data_t.dat"));
    EXPECT_FALSE(qfs_archive_needs_key("./plain.dat"));   // nothing scrambled
    EXPECT_FALSE(qfs_archive_needs_key("./missing.dat")); // no archive, nothing to read
    EXPECT_EQ(qfs_find_key_file("./data_t.dat"), "");
    EXPECT_FALSE(opens("settings.luabin"));

    ASSERT_TRUE(datakit::write_key_file((m_dir / "user" / "data_t.key").string(), kScanKey));
    // The key file already exists in "user" here, which shows that only registered folders are
    // searched.
    EXPECT_TRUE(qfs_archive_needs_key("./data_t.dat")); // not a key folder yet
    qfs_add_key_folder((m_dir / "user").c_str());
    EXPECT_FALSE(qfs_archive_needs_key("./data_t.dat"));
    EXPECT_EQ(qfs_find_key_file("./data_t.dat"), (m_dir / "user" / "data_t.key").string());
    EXPECT_TRUE(opens("settings.luabin"));

    // A key beside the archive comes first.
    ASSERT_TRUE(datakit::write_key_file("data_t.key", kScanKey));
    EXPECT_NE(qfs_find_key_file("./data_t.dat").find("data_t.key"), std::string::npos);
    // Both places hold a key at this point, so a path without "user" can only be the one beside
    // the archive.
    EXPECT_EQ(qfs_find_key_file("./data_t.dat").find("user"), std::string::npos);

    // The key folders are forgotten with the paths.
    std::filesystem::remove("data_t.key");
    // The file user/data_t.key stays on disk; the key is needed again only because its folder is
    // no longer registered.
    qfs_clear_paths();
    EXPECT_TRUE(qfs_archive_needs_key("./data_t.dat"));
}

// Names as a right key gives them, in the game's code page and in UTF-8, against the bytes that a
// name read with a wrong key shows.
TEST(ArchiveNames, FileNamesAndWhatNoFileNameHolds)
{
    // One valid reading is enough. The bytes E3 81 82 before ".png" fail as code page 932, where
    // 82 would start a pair that '.' cannot finish, but pass as UTF-8. B1 B2 is the reverse. The
    // name with a zero byte is given its length, because a plain literal would end at that byte.
    const struct {
        std::string name;
        bool file;
    } cases[] = {
        {"settings.luabin", true},
        {"Script\\Settings.luabin", true},
        {"data/sub dir/a-b (1)~[x]@{y}.png", true},
        {"3f2a9c01", true},
        {"", true},
        // Code page 932: second bytes that are '\', '|' or a byte of half-width katakana.
        {"\x83\x58\x83\x65\x81\x5B\x83\x57\\\x95\x5C\x8E\xA6.xmlbin", true}, // ステージ\表示.xmlbin
        {"\x83\x7C\x83\x5C.txt", true},                                      // ポソ.txt
        {"\xB1\xB2.bin", true},                                              // half-width katakana
        // UTF-8 names that are no code page 932 text.
        {"\xE3\x81\x82.png", true}, // あ.png
        {"\xC3\x80.txt", true},     // À.txt
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"del\x7F", false},
        {"a:b", false},
        {"what?.png", false},
        {"a|b", false},
        {"x*y", false},
        {"\"q\"", false},
        {"<a>", false},
        {"name\x83", false}, // a first byte at the end
        {"\x83.txt", false}, // a first byte before a byte that cannot follow it
        {"\xFF\xFE.bin", false},
        {"\x80.bin", false},
        {"\xC2\x85.bin", false},     // a UTF-8 control character
        {"\xED\xA0\x80.bin", false}, // a UTF-8 surrogate, no code page 932 text either
    };
    for (const auto& c : cases)
        EXPECT_EQ(qzip_is_file_name(c.name), c.file) << "\"" << c.name << "\"";
}

// Only the archive's own key reads its scrambled names as file names; where no name reaches,
// any key byte serves, and names that are not scrambled are not read with the key at all.
TEST(ArchiveNames, OnlyTheArchivesOwnKeyReadsItsNames)
{
    ArchiveWriter w(kScanKey);
    w.add(entry("settings.luabin", 1, true));
    w.add(entry("stage01.xmlbin", 1, true));
    w.add(entry("\x83\x58\x83\x65\x81\x5B\x83\x57\\\x95\x5C\x8E\xA6.xmlbin", 1, true));
    // The control character would fail the file-name check, so the right key passes only if
    // entries without the own signature are skipped.
    w.add(entry("plain\x01.txt", 1, false));
    const std::vector<QZipScanEntry> entries = scan_bytes(w.finish()).m_entries;
    ASSERT_EQ(entries.size(), 4u);
    auto changed = [](size_t a_at, char a_value) {
        std::string key = kScanKey;
        key[a_at] = a_value;
        return key;
    };
    // The longest scrambled name has 20 bytes, so index 40 is never used. Index 5 meets the '0' of
    // "stage01": 't' and 'T' differ by 0x20, which turns 0x30 into 0x10. The same change in
    // "settings" only turns 'n' into 'N', so a single bad name is enough to reject a key.
    const struct {
        const char* what;
        std::string key;
        bool reads;
    } cases[] = {
        {"its own key", kScanKey, true},
        {"a byte changed where no name reaches", changed(40, '#'), true},
        {"another archive's key", datakit::test_name_key(), false},
        {"one letter's case changed", changed(5, 'T'), false}, // "stage01": '0' becomes a control character
    };
    for (const auto& c : cases)
        EXPECT_EQ(qzip_key_reads_names(entries, c.key), c.reads) << c.what;
}
