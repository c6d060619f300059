#include "engine/io/archive.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/app/log.h"
#include "engine/io/compress.h"
#include "engine/io/crc32.h"
#include "engine/io/io_test_support.h"
#include "engine/io/le_bytes.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "platform/sys/debug.h"
#include "platform/sys/file_fault_test_support.h"
#include "platform/sys/files.h"
#include "tools/datakit/archive_writer.h"

namespace {

using datakit::ArchiveEntry;
using datakit::ArchiveWriter;
using datakit::Descriptor;

// Code page 932 names: 表 (95 5C) and ソ (83 5C) end in the byte of '\\'.
const std::string kHyou = "\x95\x5C";
const std::string kSort = "\x83\x5C\x81\x5B\x83\x67.txt"; // ソート.txt
const std::string kSortName = kHyou + "\\" + kSort;

const std::string kKey = "Tessaline-test-key-0123456789-abcdefghijklmnopqrstuvwxyz!!";

std::vector<uint8_t> bytes_of(const std::string& a_text)
{
    return {a_text.begin(), a_text.end()};
}

std::vector<uint8_t> patterned(size_t a_size, uint32_t a_seed)
{
    std::vector<uint8_t> out(a_size);
    uint32_t x = a_seed;
    for (size_t i = 0; i < a_size; ++i) {
        x = x * 1103515245u + 12345u;
        // Mostly repetitive with some noise, so deflate has work to do.
        out[i] = static_cast<uint8_t>((i % 97 < 60) ? 'a' + i % 7 : x >> 24);
    }
    return out;
}

std::vector<uint8_t> contents(QStream* a_stream)
{
    std::vector<uint8_t> out(static_cast<size_t>(a_stream->getsize()));
    a_stream->seek(0, 0);
    if (!out.empty())
        a_stream->read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// The fixture archive: every entry form the reader accepts, in a fixed order.
ArchiveWriter fixture_writer()
{
    ArchiveWriter w(kKey);
    auto add = [&](std::string name, std::vector<uint8_t> data, auto&&... setup) {
        ArchiveEntry e;
        e.name = std::move(name);
        e.data = std::move(data);
        (setup(e), ...);
        w.add(e);
    };
    auto own = [](ArchiveEntry& e) { e.own_signature = true; };
    auto enc = [](ArchiveEntry& e) { e.encrypted = true; };
    auto def = [](ArchiveEntry& e) { e.deflated = true; };
    auto crc = [](ArchiveEntry& e) { e.crc_name = true; };
    auto desc = [](Descriptor d) { return [d](ArchiveEntry& e) { e.descriptor = d; }; };

    add("shadow.txt", bytes_of("archived"));
    add("Data\\Hashed.bin", bytes_of("hashed"), crc);
    add("Script\\Settings.luabin", bytes_of("settings = { speed = 3 }\n"), own, enc, def, desc(Descriptor::Own));
    add("plain\\unsigned.txt", bytes_of("after an unsigned descriptor"), desc(Descriptor::Unsigned));
    add("order\\dup.txt", bytes_of("first"), own);
    add("other\\DUP.TXT", bytes_of("second"));
    add("enc.bin", bytes_of("12345"), enc, desc(Descriptor::Standard));
    add("big.bin", patterned(200000, 7), def, own, enc);
    ArchiveEntry padded;
    padded.name = "padded.bin";
    padded.data = bytes_of("short");
    padded.deflated = true;
    padded.declared_size = 9;
    w.add(padded);
    add(kSortName, bytes_of("sorted"), def);
    add("last.txt", bytes_of("the end"));
    return w;
}

class DataSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_io_" + std::to_string(::getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir / "loose");
        std::filesystem::current_path(m_dir);
        write_text("shadow.txt", "loose");
        write_text("loose/only.txt", "only loose");
        ASSERT_TRUE(fixture_writer().write_file("data_t.dat"));
        ASSERT_TRUE(datakit::write_key_file("data_t.key", kKey));
        qfs_clear_paths();
    }
    void TearDown() override
    {
        qfs_clear_paths();
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    static void write_text(const std::string& a_path, const std::string& a_text)
    {
        std::ofstream(a_path, std::ios::binary) << a_text;
    }
    // The bytes opened through the search paths, or "<none>".
    static std::string open_text(const char* a_path)
    {
        QStream* s = nullptr;
        if (!qfs_open(a_path, "rb", &s))
            return "<none>";
        const std::vector<uint8_t> got = contents(s);
        s->release();
        return {got.begin(), got.end()};
    }

    std::filesystem::path m_old, m_dir;
};

} // namespace

TEST(ArchiveCrc, HashNameAndTable)
{
    EXPECT_EQ(qzip_hash_name("123456789"), "cbf43926");
    EXPECT_EQ(qzip_hash_name(""), "00000000");
    EXPECT_NE(qzip_hash_name("script\\settings.luabin"), qzip_hash_name("Script\\Settings.luabin"));
    uint32_t table[256];
    qcrc32_make_table(table);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST_F(DataSources, EntriesFoundByEveryMatchRule)
{
    qfs_add_path(" . ");
    qfs_add_path("./data_t.dat");
    struct Case {
        const char* wanted;
        std::string expected;
    };
    const Case cases[] = {
        {"shadow.txt", "loose"},           // a loose file shadows its entry
        {"loose\\only.txt", "only loose"}, // '\' separators in loose paths
        {"LOOSE/Only.TXT", "only loose"},  // loose lookup ignoring case
        {"Script\\Settings.luabin", "settings = { speed = 3 }\n"},
        {"script\\settings.luabin", "settings = { speed = 3 }\n"},
        {"settings.luabin", "settings = { speed = 3 }\n"},
        {"Data\\Hashed.bin", "hashed"}, // the CRC name by its exact path only
        {"data\\hashed.bin", "<none>"},
        {"Hashed.bin", "<none>"},
        {"plain\\unsigned.txt", "after an unsigned descriptor"},
        {"dup.txt", "first"}, // the first match in file order wins
        {"other\\dup.txt", "second"},
        {"enc.bin", "12345"}, // encrypted stored: the plain bytes
        {"padded.bin", std::string("short\0\0\0\0", 9)},
        {"last.txt", "the end"},
        {"missing.txt", "<none>"},
        {"", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(open_text(c.wanted), c.expected) << c.wanted;

    QStream* big = nullptr;
    ASSERT_TRUE(qfs_open("big.bin", "rb", &big));
    EXPECT_EQ(contents(big), patterned(200000, 7));
    EXPECT_STREQ(big->getname(), "big.bin");
    big->release();
}

TEST_F(DataSources, OnlyTheArchiveAndDirectOpens)
{
    qfs_add_path("./data_t.dat");
    EXPECT_EQ(open_text("shadow.txt"), "archived");
    // qfs_find looks at directories only.
    std::string full;
    EXPECT_FALSE(qfs_find("shadow.txt", &full));
    EXPECT_TRUE(full.empty());
    // An absolute path is opened directly even with search paths set.
    EXPECT_EQ(open_text((m_dir / "shadow.txt").c_str()), "loose");

    qfs_clear_paths();
    EXPECT_EQ(open_text("shadow.txt"), "loose");
    qfs_add_path(".\\");
    EXPECT_TRUE(qfs_find("shadow.txt", &full));
    EXPECT_EQ(full, (m_dir / "shadow.txt").string());
    std::FILE* f = qfs_fopen(&full, "missing", "rb");
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(full.empty());

    QFileStream* found = QFileStream::create("loose\\only.txt", "rb", true);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getname(), "only.txt");
    found->release();
}

TEST_F(DataSources, DoubleByteNamesKeepTheirSecondByte)
{
    qfs_add_path("./data_t.dat");
    EXPECT_EQ(open_text(kSortName.c_str()), "sorted");
    EXPECT_EQ(open_text((kSortName + "\\").c_str()), "sorted"); // one trailing backslash goes
    EXPECT_EQ(open_text(kSort.c_str()), "sorted");              // by the file-name part
    EXPECT_EQ(open_text(("\x83\x5C" + kSort.substr(2)).c_str()), "sorted");
    EXPECT_EQ(open_text("\x81\x5B\x83\x67.txt"), "<none>"); // not by a split character

    // Loose files: the folder 表 holding ソート.txt, as a search path of its own and below ".".
    std::filesystem::create_directory(kHyou);
    write_text(kHyou + "/" + kSort, "loose sorted");
    qfs_clear_paths();
    qfs_add_path(" . ");
    EXPECT_EQ(open_text(kSortName.c_str()), "loose sorted");
    QFileStream* named = QFileStream::create(kSortName.c_str(), "rb", true);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->getname()), kSort);
    named->release();
    qfs_clear_paths();
    qfs_add_path(kHyou.c_str());
    EXPECT_EQ(open_text(kSort.c_str()), "loose sorted");
}

TEST_F(DataSources, RelativeNamesStayInsideTheirSearchPath)
{
    std::filesystem::create_directories("loose/sub");
    qfs_add_path("loose");
    std::string full;
    const char* const outside[] = {"../shadow.txt", "..\\shadow.txt", "sub/../../shadow.txt", "../loose/only.txt"};
    for (const char* name : outside) {
        EXPECT_EQ(open_text(name), "<none>") << name;
        EXPECT_FALSE(qfs_find(name, &full)) << name;
    }
    EXPECT_EQ(open_text("sub/../only.txt"), "only loose");
    EXPECT_EQ(open_text("./sub\\..\\only.txt"), "only loose");
    EXPECT_TRUE(qfs_find("sub/../only.txt", &full));
    // Absolute names are opened as they are.
    EXPECT_EQ(open_text((m_dir / "loose" / ".." / "shadow.txt").c_str()), "loose");
}

TEST_F(DataSources, WithoutKeyFileScrambledNamesAreSkipped)
{
    std::filesystem::remove("data_t.key");
    qfs_add_path("./data_t.dat");
    EXPECT_EQ(open_text("settings.luabin"), "<none>");
    EXPECT_EQ(open_text("dup.txt"), "second");
    EXPECT_EQ(open_text("Data\\Hashed.bin"), "hashed");
    EXPECT_EQ(open_text("enc.bin"), "12345");
    // A short key file counts as none.
    write_text("data_t.key", "short");
    EXPECT_EQ(open_text("settings.luabin"), "<none>");
}

// A key file that is there but does not open leaves the scrambled names out as none would, and
// the log says why it did not open: a folder in its place for real, too many open files injected.
TEST_F(DataSources, KeyFileThatDoesNotOpenIsLoggedWithTheCause)
{
    const struct {
        const char* archive;
        int injected; // 0: a folder in the key file's place
        const char* cause;
    } cases[] = {
        {"folder_key.dat", 0, "Access is denied. (ERROR_ACCESS_DENIED)"},
        {"busy_key.dat", EMFILE, "The system cannot open the file. (ERROR_TOO_MANY_OPEN_FILES)"},
    };
    const std::filesystem::path log = m_dir / "key.log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::filesystem::path archive = m_dir / c.archive;
        const std::filesystem::path key = std::filesystem::path(archive).replace_extension(".key");
        std::filesystem::copy_file("data_t.dat", archive);
        if (c.injected)
            ASSERT_TRUE(datakit::write_key_file(key.string(), kKey));
        else
            std::filesystem::create_directory(key);
        qfs_clear_paths();
        qfs_add_path(archive.c_str());
        qlog_open(log.c_str());
        plat::set_file_fault_hook([&](plat::FileStep a_step, const std::string& a_path) {
            return a_step == plat::FileStep::Open && a_path.ends_with(".key") ? c.injected : 0;
        });
        const std::string opened = open_text("settings.luabin");
        plat::set_file_fault_hook(nullptr);
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        EXPECT_EQ(opened, "<none>");
        std::ifstream in(log, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(archive.string() + ": the key file \"" + key.string() + "\" cannot be opened: " + c.cause
                            + "; entries with scrambled names are skipped\n"),
                  std::string::npos)
            << text;
    }
}

// An archive whose read fails (a failing disk, a medium taken away) is not taken for one that
// lacks the entry: the open fails naming the archive and the cause, wherever in the archive the
// read fails (its first header, a header in the middle of the walk, the entry's own data), and
// without a caller to hand the failure to it is logged. The walk a failed read cut short is not
// kept as the archive's index: once the disk reads again, so does the entry.
TEST_F(DataSources, AnArchiveThatFailsToReadIsNamedWithTheCause)
{
    static std::atomic<int> s_reads;
    static std::atomic<int> s_fail_from;
    plat_test::ScopedFileFault fault([](plat::FileStep a_step, const std::string& a_path) {
        if (a_step != plat::FileStep::Read || !a_path.ends_with("data_t.dat"))
            return 0;
        return s_reads++ >= s_fail_from.load() ? EIO : 0;
    });
    const auto reopen_paths = [] {
        qfs_clear_paths();
        qfs_add_path(".");
        qfs_add_path("./data_t.dat");
        s_reads = 0;
    };
    // The reads of a whole open of the last entry but one, from the first header to its data.
    reopen_paths();
    s_fail_from = INT32_MAX;
    ASSERT_EQ(open_text(kSortName.c_str()), "sorted");
    const int reads = s_reads.load();
    ASSERT_GT(reads, 20);
    for (const int fail_from : {0, reads / 2, reads - 1}) {
        SCOPED_TRACE("reads fail from read " + std::to_string(fail_from) + " of " + std::to_string(reads));
        reopen_paths();
        s_fail_from = fail_from;
        QStream* s = nullptr;
        QReadFailure failure;
        EXPECT_FALSE(qfs_open(kSortName.c_str(), "rb", &s, &failure));
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(failure.m_file, "./data_t.dat");
        EXPECT_EQ(failure.m_code, plat::ERR_READ_FAULT) << plat::error_name(failure.m_code);
        s_fail_from = INT32_MAX;
        EXPECT_EQ(open_text(kSortName.c_str()), "sorted");
    }
    // A name the archive does not hold, read whole, is no failure.
    reopen_paths();
    QReadFailure failure{"x", 1};
    QStream* s = nullptr;
    EXPECT_FALSE(qfs_open("nothere.txt", "rb", &s, &failure));
    EXPECT_EQ(failure.m_code, 0);
    EXPECT_EQ(failure.m_file, "");

    const std::filesystem::path log = m_dir / "read.log";
    qlog_open(log.c_str());
    reopen_paths();
    s_fail_from = 0;
    EXPECT_EQ(open_text(kSortName.c_str()), "<none>");
    qlog_close(g_qlog);
    delete g_qlog;
    g_qlog = nullptr;
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(kSortName
                        + ": \"./data_t.dat\" cannot be read: The system cannot read from the specified "
                          "device. (ERROR_READ_FAULT)\n"),
              std::string::npos)
        << text;
}

TEST_F(DataSources, ThreadsOpeningEntriesAtOnceGetTheirBytes)
{
    qfs_add_path(".");
    qfs_add_path("./data_t.dat");
    const std::vector<uint8_t> big = patterned(200000, 7);
    std::atomic<int> wrong{0};
    auto worker = [&](int a_seed) {
        for (int i = 0; i < 20; ++i) {
            QStream* s = nullptr;
            const bool want_big = (i + a_seed) % 2 == 0;
            if (!qfs_open(want_big ? "big.bin" : "script\\settings.luabin", "rb", &s)) {
                ++wrong;
                continue;
            }
            const std::vector<uint8_t> got = contents(s);
            if (want_big ? got != big : got != bytes_of("settings = { speed = 3 }\n"))
                ++wrong;
            s->release();
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Archive, CorruptArchivesFindNothing)
{
    ArchiveWriter w(kKey);
    ArchiveEntry e;
    e.name = "a.txt";
    e.data = bytes_of("abc");
    w.add(e);
    e.name = "b.txt";
    e.descriptor = Descriptor::Unsigned;
    w.add(e);
    const std::vector<uint8_t> good = w.finish(false);
    auto find = [](std::vector<uint8_t> a_bytes, const char* a_name) {
        QMemoryStream* s = QMemoryStream::create_from_buffer("a", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
        QStream* entry = qzip_open_entry(s, a_name, kKey);
        s->release();
        std::string text = "<none>";
        if (entry) {
            const std::vector<uint8_t> got = contents(entry);
            text.assign(got.begin(), got.end());
            entry->release();
        }
        return text;
    };
    // Running off the end of an archive held in memory is "not found", as with a file.
    EXPECT_EQ(find(good, "b.txt"), "abc");
    EXPECT_EQ(find(good, "c.txt"), "<none>");
    // Cut anywhere: nothing until b's data and its data descriptor are all there; never a part
    // of it.
    const size_t second = 30 + 5 + 3;
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(find({good.begin(), good.begin() + cut}, "b.txt"), "<none>") << cut;

    struct Patch {
        size_t at;
        uint32_t value;
        int width;
        std::string b;
    };
    const Patch patches[] = {
        {18, 0xFFFFFFF0u, 4, "<none>"},     // a size that would seek backwards
        {18, 0x7FFFFFFFu, 4, "<none>"},     // a size past the end
        {26, 0xFFFFu, 2, "<none>"},         // a name longer than the name buffer
        {28, 0x4000u, 2, "<none>"},         // an extra field past the end
        {second, 0x12345678u, 4, "<none>"}, // a wrong signature ends the scan
        {second + 6, 0x0001u, 2, "<none>"}, // encrypted, but shorter than the cipher header
    };
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < p.width; ++i)
            bad[p.at + i] = static_cast<uint8_t>(p.value >> (8 * i));
        EXPECT_EQ(find(bad, "b.txt"), p.b) << p.at;
    }
    // The found entry's size runs past the end: refused, not the bytes that are there.
    std::vector<uint8_t> longer = good;
    longer[second + 18] = 0x40;
    EXPECT_EQ(find(longer, "b.txt"), "<none>");
}

// Opens a_name in an archive held in memory; the last report goes to a_report.
QStream* open_in_memory(const std::vector<uint8_t>& a_bytes, const char* a_name, std::string* a_report = nullptr)
{
    QMemoryStream* s = QMemoryStream::create_from_buffer("a", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
    clear_error();
    QStream* entry = qzip_open_entry(s, a_name);
    s->release();
    if (a_report)
        *a_report = last_error();
    return entry;
}

// An archive of one entry "z.bin", without a central directory (so a data descriptor is last).
std::vector<uint8_t> z_archive(std::vector<uint8_t> a_data, bool a_deflated, bool a_encrypted,
                               std::optional<uint32_t> a_declared = {}, Descriptor a_descriptor = Descriptor::None,
                               bool a_streamed = false)
{
    ArchiveWriter w;
    ArchiveEntry e;
    e.name = "z.bin";
    e.data = std::move(a_data);
    e.deflated = a_deflated;
    e.encrypted = a_encrypted;
    e.declared_size = a_declared;
    e.descriptor = a_descriptor;
    e.streamed = a_streamed;
    w.add(e);
    return w.finish(false);
}

TEST(Archive, CorruptEntriesFailTheOpenWithAReport)
{
    const auto archive = [](auto&&... a_args) { return z_archive(a_args...); };
    const std::vector<uint8_t> plain = patterned(5000, 3);
    const size_t data_at = 30 + 5;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* report; // the start of the report
    };
    std::vector<Case> cases;
    std::vector<uint8_t> cut = archive(plain, true, false);
    cut.resize(cut.size() - 40);
    cases.push_back({"cut archive", cut, "z.bin: archive entry cut short"});
    // The sizes agree with the data, but the deflate stream stops early: inflation runs dry.
    std::vector<uint8_t> dry = cut;
    const uint32_t dry_size = qio_le32(dry.data() + 18) - 40;
    for (int i = 0; i < 4; ++i)
        dry[18 + i] = static_cast<uint8_t>(dry_size >> (8 * i));
    cases.push_back({"deflate stream ends early", dry, "z.bin: archive entry does not inflate"});
    std::vector<uint8_t> garbage = archive(plain, true, false);
    garbage[data_at] = 0xFF; // an invalid block type
    cases.push_back({"invalid deflate data", garbage, "z.bin: archive entry does not inflate"});
    cases.push_back({"unreachable declared size", archive(bytes_of("tiny"), true, false, 0x7FFFFFF0u),
                     "z.bin: archive entry larger than its data can hold"});
    std::vector<uint8_t> flipped = archive(plain, false, false);
    flipped[data_at + 100] ^= 1;
    cases.push_back({"stored byte changed", flipped, "z.bin: archive entry does not match its CRC-32"});
    std::vector<uint8_t> sealed = archive(plain, true, true);
    sealed[data_at + 3] ^= 0x40; // the cipher header: every byte after it deciphers wrong
    cases.push_back({"wrong cipher header", sealed, "z.bin: archive entry "});
    std::vector<uint8_t> crc = archive(plain, true, false);
    crc[14] ^= 1;
    cases.push_back({"header CRC changed", crc, "z.bin: archive entry does not match its CRC-32"});
    for (const Case& c : cases) {
        std::string report;
        QStream* entry = open_in_memory(c.bytes, "z.bin", &report);
        EXPECT_EQ(entry, nullptr) << c.what;
        EXPECT_EQ(report.rfind(c.report, 0), 0u) << c.what << ": " << report;
        qref_release(entry);
    }
}

// Entries written by a streaming writer (CRC-32 and size 0 in the local header, the real values
// in the data descriptor), and the size rule: the larger of the declared size and the bytes
// inflated, within what deflate can produce from the entry's data.
TEST(Archive, StreamedEntriesAndTheSizeRule)
{
    const std::vector<uint8_t> plain = patterned(5000, 3);
    const std::vector<uint8_t> zeros(4 << 20, 0);
    const std::vector<uint8_t> tiny = bytes_of("tiny");
    // The compressed size of "tiny"; deflate can make at most 1032 bytes of each.
    const uint32_t tiny_packed = qio_le32(z_archive(tiny, true, false).data() + 18);
    const uint32_t reach = tiny_packed * 1032;
    auto padded = [&](size_t a_size) {
        std::vector<uint8_t> out = tiny;
        out.resize(a_size, 0);
        return out;
    };
    auto flip = [](std::vector<uint8_t> a_bytes, size_t a_from_end) {
        a_bytes[a_bytes.size() - a_from_end] ^= 1;
        return a_bytes;
    };
    auto cut = [](std::vector<uint8_t> a_bytes, size_t a_by) {
        a_bytes.resize(a_bytes.size() - a_by);
        return a_bytes;
    };
    const std::vector<uint8_t> standard = z_archive(plain, true, false, 0, Descriptor::Standard, true);
    const std::vector<uint8_t> unsigned_ = z_archive(plain, true, false, 0, Descriptor::Unsigned, true);
    std::vector<uint8_t> header_crc_kept = z_archive(plain, true, false, {}, Descriptor::Unsigned);
    header_crc_kept[header_crc_kept.size() - 12] ^= 1; // the descriptor's CRC-32 is not used
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        std::optional<std::vector<uint8_t>> bytes; // none: refused with the report
        const char* report;
    };
    const Case cases[] = {
        {"standard descriptor", standard, plain, ""},
        {"unsigned descriptor", unsigned_, plain, ""},
        {"own descriptor, encrypted", z_archive(plain, true, true, 0, Descriptor::Own, true), plain, ""},
        {"stored", z_archive(plain, false, false, 0, Descriptor::Unsigned, true), plain, ""},
        {"highest ratio", z_archive(zeros, true, false, 0, Descriptor::Standard, true), zeros, ""},
        {"more than declared", z_archive(plain, true, false, 4999), plain, ""},
        {"header CRC-32 used when set", header_crc_kept, plain, ""},
        {"declared at the reach", z_archive(tiny, true, false, reach), padded(reach), ""},
        {"wrong descriptor CRC-32", flip(standard, 12), {}, "z.bin: archive entry does not match its CRC-32"},
        {"wrong unsigned descriptor CRC-32", flip(unsigned_, 12), {}, "z.bin: archive entry does not match its CRC-32"},
        {"descriptor cut", cut(standard, 1), {}, "z.bin: archive entry's data descriptor cut short"},
        {"descriptor cut after its signature", cut(standard, 12), {},
         "z.bin: archive entry's data descriptor cut short"},
        {"unsigned descriptor cut", cut(unsigned_, 4), {}, "z.bin: archive entry's data descriptor cut short"},
        {"declared past the reach", z_archive(tiny, true, false, reach + 1), {},
         "z.bin: archive entry larger than its data can hold"},
        {"bomb-sized claim", z_archive(tiny, true, false, 0xFFFFFFFFu, Descriptor::Standard), {},
         "z.bin: archive entry larger than its data can hold"},
    };
    for (const Case& c : cases) {
        std::string report;
        QStream* entry = open_in_memory(c.archive, "z.bin", &report);
        if (c.bytes) {
            ASSERT_NE(entry, nullptr) << c.what << ": " << report;
            EXPECT_TRUE(contents(entry) == *c.bytes) << c.what;
        } else {
            EXPECT_EQ(entry, nullptr) << c.what;
            EXPECT_EQ(report.rfind(c.report, 0), 0u) << c.what << ": " << report;
        }
        qref_release(entry);
    }
}

TEST(Compress, BoundedInflationNeverWritesPastItsLimit)
{
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> packed(1 << 20);
    const int32_t n = qzlib_compress2(packed.data(), 1 << 20, zeros.data(), 1 << 20);
    ASSERT_GT(n, 0);
    for (const int32_t limit : {1 << 20, (1 << 20) + 7, (1 << 20) - 1, 1000, 0}) {
        QMemoryStream* in = QMemoryStream::create_from_buffer("in", packed.data(), n);
        QMemoryStream* out = new QMemoryStream();
        int32_t total = -1;
        const bool fits = limit >= (1 << 20);
        EXPECT_EQ(qzlib_inflate_stream(in, out, true, limit, &total), fits) << limit;
        EXPECT_EQ(total, out->getsize()) << limit;
        if (fits)
            EXPECT_EQ(out->bytes(), zeros);
        else
            EXPECT_LE(total, limit);
        in->release();
        out->release();

        // The same from memory, whatever room the output starts with.
        for (const int32_t hint : {0, 1000, (1 << 20) - 1, 1 << 20, 4 << 20}) {
            out = QMemoryStream::create_sized("out", 3);
            const int32_t got = qzlib_inflate_memory(packed.data(), n, true, out, hint, limit);
            EXPECT_EQ(got, fits ? 1 << 20 : -1) << limit << " " << hint;
            if (fits)
                EXPECT_TRUE(out->bytes() == zeros) << limit << " " << hint;
            else
                EXPECT_LE(out->getsize(), limit) << limit << " " << hint;
            out->release();
        }
    }
}

TEST(Compress, WrappersRoundTripAndReport)
{
    const std::vector<uint8_t> plain = patterned(10000, 1);
    std::vector<uint8_t> packed(20000);
    const int32_t n = qzlib_compress2(packed.data(), 20000, plain.data(), 10000);
    ASSERT_GT(n, 0);
    std::vector<uint8_t> back(10000);
    EXPECT_EQ(qzlib_uncompress(back.data(), 10000, packed.data(), n), 10000);
    EXPECT_EQ(back, plain);

    clear_error();
    EXPECT_EQ(qzlib_uncompress(back.data(), 100, packed.data(), n), 0);
    EXPECT_EQ(last_error(), "FailedToZUncompress: -5\n");
    EXPECT_EQ(qzlib_compress2(packed.data(), 4, plain.data(), 10000), 0);
    EXPECT_EQ(last_error(), "FailedToZCompress2: -5");

    QMemoryStream* in = QMemoryStream::create_from_buffer("in", packed.data(), n);
    QMemoryStream* out = new QMemoryStream();
    EXPECT_EQ(qzlib_uncompress_stream(in, out, true), 10000);
    EXPECT_EQ(out->bytes(), plain);
    in->seek(0, 0);
    EXPECT_EQ(qzlib_uncompress_stream(in, out, false), 0);
    EXPECT_EQ(last_error().rfind("FailedToZInflate: ", 0), 0u);
    in->release();
    out->release();
}
