#include "tools/namekey/key_recovery.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "engine/io/stream.h"
#include "tools/datakit/archive_writer.h"
#include "tools/namekey/known_names.h"

namespace {

using datakit::ArchiveEntry;
using datakit::ArchiveWriter;
using namekey::KeyByte;
using namekey::KeyRecovery;

std::string random_key(std::mt19937& a_rng)
{
    std::string key(kQZipKeyLength, '\0');
    for (char& c : key)
        c = static_cast<char>(a_rng() & 0xFF);
    return key;
}

std::vector<QZipScanEntry> scan(const std::vector<uint8_t>& a_bytes)
{
    QMemoryStream* s
        = QMemoryStream::create_from_buffer("archive", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
    QZipScan result = qzip_scan_headers(s);
    s->release();
    EXPECT_EQ(result.m_error, QZipScanError::none);
    return result.m_entries;
}

std::vector<uint8_t> read_entry(const std::vector<uint8_t>& a_archive, const std::string& a_name,
                                const std::string& a_key)
{
    QMemoryStream* s
        = QMemoryStream::create_from_buffer("archive", a_archive.data(), static_cast<int32_t>(a_archive.size()));
    QStream* entry = qzip_open_entry(s, a_name.c_str(), a_key);
    s->release();
    std::vector<uint8_t> out;
    if (!entry)
        return {'?', '?'};
    out.resize(static_cast<size_t>(entry->getsize()));
    if (!out.empty())
        entry->read(out.data(), static_cast<int32_t>(out.size()));
    entry->release();
    return out;
}

// A player's archive: known file names, some under folders, some stored under the CRC-32 of
// the name, some with standard signatures (names not scrambled); data of every form.
struct GameArchive {
    std::string key;
    std::vector<ArchiveEntry> entries;
    std::vector<uint8_t> bytes;
    std::array<bool, kQZipKeyLength> reached{};
};

GameArchive make_archive(uint32_t a_seed, size_t a_count, const std::vector<std::string>& a_folders,
                         int a_unknown_percent = 0)
{
    std::mt19937 rng(a_seed);
    GameArchive a;
    a.key = random_key(rng);
    std::vector<std::string> names = namekey::known_file_names();
    std::shuffle(names.begin(), names.end(), rng);
    names.resize(std::min(a_count, names.size()));
    for (std::string& n : names)
        if (static_cast<int>(rng() % 100) < a_unknown_percent) {
            const size_t len = 3 + rng() % 14;
            n.clear();
            for (size_t i = 0; i < len; ++i)
                n += "abcdefghijklmnopqrstuvwxyz_0123456789"[rng() % 37];
            n += rng() % 2 ? ".edgex" : ".dat";
        }
    ArchiveWriter writer(a.key);
    for (size_t i = 0; i < names.size(); ++i) {
        ArchiveEntry e;
        const std::string folder = a_folders.empty() ? "" : a_folders[rng() % a_folders.size()];
        e.name = folder.empty() ? names[i] : folder + "\\" + names[i];
        e.data.resize(1 + rng() % 40);
        for (uint8_t& b : e.data)
            b = static_cast<uint8_t>(rng());
        const uint32_t form = rng() % 10;
        e.own_signature = form != 0;         // a tenth keeps the standard signature
        e.crc_name = form == 1 || form == 2; // a fifth is stored under the hex CRC-32
        if (e.crc_name)
            e.name = names[i]; // the game asks for bare names
        e.encrypted = rng() % 2;
        e.deflated = rng() % 2;
        writer.add(e);
        if (e.own_signature) {
            const size_t stored = e.crc_name ? 8 : e.name.size();
            for (size_t p = 0; p < stored && p < a.reached.size(); ++p)
                a.reached[p] = true;
        }
        a.entries.push_back(e);
    }
    a.bytes = writer.finish();
    return a;
}

TEST(KeyRecovery, RecoversEveryReachedKeyByteAndReadsEveryEntry)
{
    struct Case {
        uint32_t seed;
        size_t count;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {1, 400, {}}, {2, 400, {"", "script", "edge", "data\\sound"}},   {3, 120, {"", "script"}},
        {4, 60, {}},  {5, 250, {"", "", "Script", "anim\\edge", "map"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const GameArchive a = make_archive(c.seed, c.count, c.folders);
        const KeyRecovery r = namekey::recover_key(scan(a.bytes));
        EXPECT_EQ(r.entries, a.entries.size());
        ASSERT_TRUE(r.exact()) << "ambiguous: " << r.positions(KeyByte::ambiguous).size();
        EXPECT_EQ(r.readable, r.own_entries);
        for (int p = 0; p < kQZipKeyLength; ++p) {
            if (a.reached[p]) {
                EXPECT_EQ(r.state[p], KeyByte::exact) << "position " << p;
                EXPECT_EQ(r.key[p], a.key[p]) << "position " << p;
            } else {
                EXPECT_EQ(r.state[p], KeyByte::uncovered) << "position " << p;
                EXPECT_EQ(r.key[p], 0) << "position " << p;
            }
        }
        for (const ArchiveEntry& e : a.entries)
            EXPECT_EQ(read_entry(a.bytes, e.name, r.key), e.data) << e.name;
    }
}

// Names the game does not open leave the positions only they reach undecided; whatever the
// mix, a key said to be exact is the archive's key.
TEST(KeyRecovery, UnknownNamesNeverGiveAWrongKey)
{
    int exact = 0;
    int undecided = 0;
    for (int unknown_percent : {30, 70}) {
        for (size_t count : {10, 40, 160}) {
            for (uint32_t seed = 0; seed < 12; ++seed) {
                const std::vector<std::string> folders
                    = seed % 2 ? std::vector<std::string>{"", "script", "Edge"} : std::vector<std::string>{};
                const GameArchive a = make_archive(1000 + seed * 31 + count, count, folders, unknown_percent);
                const KeyRecovery r = namekey::recover_key(scan(a.bytes));
                if (!r.exact()) {
                    ++undecided;
                    EXPECT_FALSE(r.positions(KeyByte::ambiguous).empty());
                    continue;
                }
                ++exact;
                for (int p = 0; p < kQZipKeyLength; ++p) {
                    if (!a.reached[p])
                        continue;
                    // A position told by spelling alone may hold the twin that reads "edge" for "Edge".
                    const bool spelled
                        = std::find(r.by_spelling.begin(), r.by_spelling.end(), p) != r.by_spelling.end();
                    if (!spelled || r.key[p] != (a.key[p] ^ 0x20)) {
                        ASSERT_EQ(r.key[p], a.key[p]) << "seed " << seed << " count " << count << " position " << p;
                    }
                }
            }
        }
    }
    // Both outcomes occur, so the check above is not empty.
    EXPECT_GT(exact, 0);
    EXPECT_GT(undecided, 0);
}

// Where every name has a letter, two key values differing in one bit read every name, once in
// each letter case. A CRC name (lower-case hex) tells them apart; otherwise the game's spelling
// decides, the position is listed, and every entry still opens by its name.
TEST(KeyRecovery, LetterCaseTwinsAreToldByCrcNamesOrSpelling)
{
    std::mt19937 rng(33);
    const std::string key = random_key(rng);
    std::vector<std::string> names;
    for (const std::string& n : namekey::known_file_names())
        if (n[0] >= 'a' && n[0] <= 'z' && rng() % 3 == 0)
            names.push_back(n);
    for (const bool with_crc : {false, true}) {
        SCOPED_TRACE(with_crc ? "with CRC names" : "capitalised names only");
        ArchiveWriter writer(key);
        for (size_t i = 0; i < names.size(); ++i) {
            ArchiveEntry e;
            e.name = names[i];
            e.name[0] = static_cast<char>(e.name[0] - 32); // "Settings.luabin"
            e.data = {static_cast<uint8_t>(i)};
            e.own_signature = true;
            e.crc_name = with_crc && i % 4 == 0;
            if (e.crc_name)
                e.name = names[i];
            writer.add(e);
        }
        const std::vector<uint8_t> bytes = writer.finish();
        const KeyRecovery r = namekey::recover_key(scan(bytes));
        ASSERT_TRUE(r.exact());
        for (int p = 0; p < kQZipKeyLength; ++p) {
            if (r.state[p] != KeyByte::exact)
                continue;
            const bool spelled = std::find(r.by_spelling.begin(), r.by_spelling.end(), p) != r.by_spelling.end();
            if (spelled)
                EXPECT_TRUE(r.key[p] == key[p] || r.key[p] == (key[p] ^ 0x20)) << "position " << p;
            else
                EXPECT_EQ(r.key[p], key[p]) << "position " << p;
        }
        // The capitals read as the game's lower-case spelling unless a CRC name says otherwise.
        const bool zero_spelled = std::find(r.by_spelling.begin(), r.by_spelling.end(), 0) != r.by_spelling.end();
        EXPECT_EQ(zero_spelled, !with_crc);
        EXPECT_EQ(r.key[0], with_crc ? key[0] : key[0] ^ 0x20);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(read_entry(bytes, names[i], r.key), std::vector<uint8_t>{static_cast<uint8_t>(i)}) << names[i];
    }
}

TEST(KeyRecovery, TooFewNamesWriteNoKey)
{
    std::mt19937 rng(9);
    const std::string key = random_key(rng);
    struct Case {
        const char* what;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // One short known name: other known names of its length read as well under other keys.
        {"one known name", {"logo.tex"}},
        // Names the game does not know leave every position to plausibility alone.
        {"unknown names", {"zz\\readme.doc", "abc.dat", "notes\\x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter writer(key);
        for (const std::string& n : c.names) {
            ArchiveEntry e;
            e.name = n;
            e.data = {1, 2, 3};
            e.own_signature = true;
            writer.add(e);
        }
        const KeyRecovery r = namekey::recover_key(scan(writer.finish()));
        EXPECT_FALSE(r.exact());
        EXPECT_FALSE(r.positions(KeyByte::ambiguous).empty());
        EXPECT_LT(r.readable, c.names.size());
    }
}

TEST(KeyRecovery, ArchiveWithoutScrambledNamesNeedsNoKey)
{
    ArchiveWriter writer;
    ArchiveEntry e;
    e.name = "settings.luabin";
    e.data = {1};
    writer.add(e);
    const KeyRecovery r = namekey::recover_key(scan(writer.finish()));
    EXPECT_EQ(r.entries, 1u);
    EXPECT_EQ(r.own_entries, 0u);
    EXPECT_FALSE(r.exact());
    EXPECT_EQ(r.positions(KeyByte::uncovered).size(), static_cast<size_t>(kQZipKeyLength));
}

class KeyRecoveryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("tsl_namekey_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string write(const char* a_file, const std::vector<uint8_t>& a_bytes)
    {
        const std::string path = (m_dir / a_file).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(a_bytes.data(), 1, a_bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    std::filesystem::path m_dir;
};

TEST_F(KeyRecoveryFile, ReadsTheArchiveFile)
{
    const GameArchive a = make_archive(11, 300, {"", "script"});
    KeyRecovery r;
    std::string error;
    ASSERT_TRUE(namekey::recover_key_from_file(write("data_t.dat", a.bytes), &r, &error)) << error;
    EXPECT_TRUE(r.exact());
    EXPECT_EQ(r.entries, a.entries.size());
}

TEST_F(KeyRecoveryFile, DamagedArchivesAreReportedNotRead)
{
    const GameArchive a = make_archive(12, 20, {});
    std::vector<uint8_t> truncated(a.bytes.begin(), a.bytes.begin() + 20);
    std::vector<uint8_t> long_name = a.bytes;
    long_name[26] = 0xFF;
    long_name[27] = 0xFF;
    // Cut one byte short of the first entry's data.
    const QZipLocalHeader first = qzip_decode_header(a.bytes.data());
    const size_t data_end = 30 + first.m_name_length + first.m_extra_length + first.m_compressed_size;
    std::vector<uint8_t> short_data(a.bytes.begin(), a.bytes.begin() + static_cast<std::ptrdiff_t>(data_end - 1));
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"truncated.dat", truncated, "ends inside a local header"},
        {"long_name.dat", long_name, "longer than the format allows"},
        {"short_data.dat", short_data, "runs past the end"},
        {"missing.dat", {}, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = c.bytes.empty() ? (m_dir / c.file).string() : write(c.file, c.bytes);
        KeyRecovery r;
        std::string error;
        EXPECT_FALSE(namekey::recover_key_from_file(path, &r, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace
