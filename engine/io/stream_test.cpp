/*
 * Pins down the behaviour callers rely on in the three stream kinds: line-end translation, seek
 * limits, growth or its absence, copying from a position, and what comes back at the end or on
 * failure. Memory cases run on small byte lists, often as tables with a new stream for each row.
 * File cases work in a directory made for the test and removed after it, and one of them injects a
 * read fault to check that its code is kept.
 */
#include "engine/io/stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/sys/file_fault_test_support.h"

namespace {

// Streams are reference counted, so the smart pointer gives up its reference through release
// instead of deleting the object.
struct Releaser {
    void operator()(QRef* a_ref) const { a_ref->release(); }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

Owned<QMemoryStream> memory_of(const std::vector<uint8_t>& a_bytes)
{
    return Owned<QMemoryStream>(
        QMemoryStream::create_from_buffer("m", a_bytes.data(), static_cast<int32_t>(a_bytes.size())));
}

// The cap of a_max characters ends the loop even if eof() never turns true, so a broken stream
// fails the comparison instead of hanging the test.
std::vector<uint8_t> getc_all(QStream& a_stream, int a_max = 16)
{
    std::vector<uint8_t> out;
    while (!a_stream.eof() && a_max-- > 0)
        out.push_back(a_stream.getc());
    return out;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_stream_" + std::to_string(::getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

} // namespace

// Covers a CR before another byte, before LF, at the very end and before a second CR.
TEST(MemoryStream, GetcTranslatesLineEnds)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> chars;
    };
    const Case cases[] = {
        {{65, 13, 66}, {65, 10, 66}}, {{13, 10}, {10}},       {{13}, {10}}, {{13, 13, 10}, {10, 10}},
        {{10, 13, 67}, {10, 10, 67}}, {{0xFF, 0}, {0xFF, 0}},
    };
    for (const Case& c : cases) {
        auto s = memory_of(c.bytes);
        EXPECT_EQ(getc_all(*s), c.chars);
        // Ending exactly at the size shows that stepping back after a lone CR neither lost a byte
        // nor left one unread.
        EXPECT_EQ(s->tell(), static_cast<int32_t>(c.bytes.size()));
    }
}

TEST(MemoryStream, GetcAndReadAtEndGiveZero)
{
    auto s = memory_of({1});
    uint8_t b = 0;
    EXPECT_EQ(s->read(&b, 1), 1);
    EXPECT_EQ(s->read(&b, 1), 0);
    EXPECT_EQ(s->getc(), 0);
    // Seeking far past a one-byte stream succeeds; it is the read after it that gives nothing.
    EXPECT_TRUE(s->seek(100, 0));
    EXPECT_EQ(s->read(&b, 1), 0);
    EXPECT_EQ(s->read(nullptr, 1), 0);
}

TEST(MemoryStream, PutcWritesLineFeedAsCrLf)
{
    Owned<QMemoryStream> s(new QMemoryStream());
    s->putc('a');
    s->putc(10);
    s->putc(13);
    EXPECT_EQ(s->bytes(), (std::vector<uint8_t>{'a', 13, 10, 13}));
    EXPECT_STREQ(s->getname(), "<mstream>");
}

// From position 2, an offset of -2 reaches 0 and is accepted, while -3 would give -1 and is
// refused. Seeking to 7 passes the end and is allowed; from the end only offset 0 works.
TEST(MemoryStream, SeekRules)
{
    struct Case {
        int32_t offset, origin;
        bool ok;
        int32_t pos;
    };
    // Every case starts at position 2 of a 4-byte stream.
    const Case cases[] = {
        {0, 0, true, 0}, {7, 0, true, 7},  {-1, 0, false, 2}, {1, 1, true, 3},  {-2, 1, true, 0},  {-3, 1, false, 2},
        {0, 2, true, 4}, {5, 2, false, 2}, {-1, 2, false, 2}, {0, 3, false, 2}, {0, -1, false, 2},
    };
    for (const Case& c : cases) {
        auto s = memory_of({1, 2, 3, 4});
        ASSERT_TRUE(s->seek(2, 0));
        EXPECT_EQ(s->seek(c.offset, c.origin), c.ok) << c.offset << "," << c.origin;
        // A refused seek must leave the position at 2.
        EXPECT_EQ(s->tell(), c.pos) << c.offset << "," << c.origin;
    }
    // The linked kind is checked separately because its size and position are its own, though the
    // rule is shared.
    uint8_t buf[4] = {};
    QLinkedMemoryStream* linked = QLinkedMemoryStream::create(4, "l", buf);
    EXPECT_FALSE(linked->seek(-1, 0));
    EXPECT_TRUE(linked->seek(9, 0));
    EXPECT_FALSE(linked->seek(1, 2));
    linked->release();
}

TEST(MemoryStream, WriteBeyondEndFillsGapWithZeros)
{
    Owned<QMemoryStream> s(new QMemoryStream());
    // With no bytes held there is no buffer to hand out.
    EXPECT_EQ(s->data(), nullptr);
    ASSERT_TRUE(s->seek(10, 0));
    const uint8_t abc[3] = {'a', 'b', 'c'};
    EXPECT_EQ(s->write(abc, 3), 3);
    // The 10 skipped bytes count towards the size: 10 + 3 = 13.
    EXPECT_EQ(s->getsize(), 13);
    EXPECT_EQ(s->tell(), 13);
    std::vector<uint8_t> want(10, 0);
    want.insert(want.end(), abc, abc + 3);
    EXPECT_EQ(s->bytes(), want);
    EXPECT_EQ(s->write(nullptr, 3), 0);
    EXPECT_EQ(s->write(abc, 0), 0);
    // The zeros go through write at position 13, so they extend the stream to 15.
    EXPECT_EQ(s->write_zeros(2), 2);
    EXPECT_EQ(s->getsize(), 15);
    EXPECT_EQ(s->write_zeros(-1), 0);
}

TEST(MemoryStream, PeekKeepsPosition)
{
    auto s = memory_of({1, 2, 3});
    ASSERT_TRUE(s->seek(1, 0));
    uint8_t b[4] = {};
    // Four bytes are asked for at position 1 of 3, so 2 arrive and the position still returns to
    // 1.
    EXPECT_EQ(s->peek(b, 4), 2);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(s->tell(), 1);
}

TEST(MemoryStream, CreateCopyReadsFromSourcePosition)
{
    auto src = memory_of({1, 2, 3, 4, 5});
    ASSERT_TRUE(src->seek(2, 0));
    // The count of -1 becomes the whole size of 5, then is limited to the 3 bytes left after
    // position 2.
    Owned<QMemoryStream> all(QMemoryStream::create_copy(src.get(), -1, "all"));
    EXPECT_EQ(all->bytes(), (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_TRUE(src->eof());
    EXPECT_EQ(all->tell(), 0);
    EXPECT_STREQ(all->getname(), "all");

    ASSERT_TRUE(src->seek(0, 0));
    Owned<QMemoryStream> two(QMemoryStream::create_copy(src.get(), 2, "two"));
    EXPECT_EQ(two->bytes(), (std::vector<uint8_t>{1, 2}));
    // The source stays where the copy stopped, and the next copy starts from there.
    EXPECT_EQ(src->tell(), 2);

    // A count beyond what the source holds gives what was there, without a huge buffer.
    Owned<QMemoryStream> big(QMemoryStream::create_copy(src.get(), 0x7FFFFFFF, "big"));
    // The requested count is above the 1 GiB limit, which is only reported; the 3 bytes left
    // decide the size.
    EXPECT_EQ(big->bytes(), (std::vector<uint8_t>{3, 4, 5}));

    // A null source still gives a stream that has its name and must be released.
    Owned<QMemoryStream> none(QMemoryStream::create_copy(nullptr, 5, "none"));
    EXPECT_EQ(none->getsize(), 0);
    EXPECT_STREQ(none->getname(), "none");
}

TEST(MemoryStream, CreatorsSizeAndCopy)
{
    Owned<QMemoryStream> sized(QMemoryStream::create_sized("s", 3));
    EXPECT_EQ(sized->bytes(), (std::vector<uint8_t>{0, 0, 0}));
    // Negative sizes are raised to 0 instead of failing.
    Owned<QMemoryStream> neg(QMemoryStream::create_sized("n", -4));
    EXPECT_EQ(neg->getsize(), 0);
    Owned<QMemoryStream> nul(QMemoryStream::create_from_buffer("z", nullptr, 4));
    EXPECT_EQ(nul->getsize(), 0);
}

// The row with 0xF0 against 'a' needs bytes compared as unsigned: 240 is above 97, while as a
// signed char it would be below. The row with 'z' shows that the first difference decides.
TEST(StreamCompare, ShortStreamIsLessEvenWhenBytesMatch)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* expected;
        int32_t count;
        int32_t result;
    };
    const Case cases[] = {
        {{'a', 'b'}, "abc", 3, -1},
        {{'a', 'b', 'c'}, "abc", 3, 0},
        {{'a', 'b', 'd'}, "abc", 3, 1},
        {{'a', 'a', 'z'}, "abc", 3, -1},
        {{0xF0}, "a", 1, 1},
    };
    for (const Case& c : cases) {
        auto s = memory_of(c.bytes);
        EXPECT_EQ(qstream_compare(s.get(), c.count, c.expected), c.result) << c.expected;
    }
    auto s = memory_of({'a', 'b', 'c', 'd'});
    EXPECT_EQ(qstream_compare(s.get(), 2, "ab"), 0);
    // Only the compared bytes are consumed, so a caller can go on reading after a match.
    EXPECT_EQ(s->tell(), 2);
}

TEST(LinkedMemoryStream, NeverGrows)
{
    uint8_t buf[4] = {1, 2, 3, 4};
    QLinkedMemoryStream* s = QLinkedMemoryStream::create(4, "linked", buf);
    EXPECT_EQ(s->data(), buf);
    ASSERT_TRUE(s->seek(2, 0));
    const uint8_t w[3] = {7, 8, 9};
    // Two of the three bytes fit between position 2 and the end; the third is dropped and the
    // count says so.
    EXPECT_EQ(s->write(w, 3), 2);
    EXPECT_EQ(s->getsize(), 4);
    EXPECT_EQ(buf[2], 7);
    EXPECT_EQ(buf[3], 8);
    EXPECT_TRUE(s->eof());
    EXPECT_EQ(s->write(w, 1), 0);
    ASSERT_TRUE(s->seek(0, 0));
    uint8_t r[8] = {};
    EXPECT_EQ(s->read(r, 8), 4);
    EXPECT_EQ(s->getc(), 0);
    // At position 4 neither byte of the CR LF pair fits, so nothing is stored and the size holds.
    s->putc(10);
    EXPECT_EQ(s->getsize(), 4);
    s->release();
    // A size of 4 over a null buffer must read as nothing instead of touching memory.
    QLinkedMemoryStream* empty = QLinkedMemoryStream::create(4, "null", nullptr);
    EXPECT_EQ(empty->read(r, 1), 0);
    empty->release();
}

TEST_F(TempDir, FileStreamReadsWritesAndNamesByFileName)
{
    const auto path = m_dir / "sub" / "x.bin";
    std::filesystem::create_directories(path.parent_path());
    {
        QFileStream* out = QFileStream::create(path.c_str(), "wb", false);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out->getname(), "x.bin");
        EXPECT_STREQ(out->mode(), "wb");
        // A file stream writes LF as one byte, unlike the memory kinds. With 'A' and two zeros the
        // file is 4 bytes long, which the size check below depends on.
        out->putc(10);
        out->putc('A');
        EXPECT_EQ(out->write_zeros(2), 2);
        EXPECT_EQ(out->data(), nullptr);
        // Dropping the only reference closes the file, which flushes its bytes before it is opened
        // again for reading.
        out->release();
    }
    QFileStream* in = QFileStream::create(path.c_str(), "rb", false);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getsize(), 4);
    EXPECT_EQ(in->tell(), 0);
    EXPECT_EQ(in->getc(), 10);
    EXPECT_EQ(in->getc(), 'A');
    // Moving to the end does not set the end-of-file flag; the getc after it does, and that is why
    // eof() is checked last.
    EXPECT_TRUE(in->seek(0, 2));
    EXPECT_EQ(in->getc(), 0xFF);
    EXPECT_TRUE(in->eof());
    // The seek also clears the flag, so the peek that follows reads normally.
    EXPECT_TRUE(in->seek(1, 0));
    uint8_t b[2] = {};
    EXPECT_EQ(in->peek(b, 2), 2);
    EXPECT_EQ(b[0], 'A');
    EXPECT_EQ(in->tell(), 1);
    EXPECT_FALSE(in->seek(0, 7));
    in->release();

    EXPECT_EQ(QFileStream::create((m_dir / "missing").c_str(), "rb", false), nullptr);
    EXPECT_EQ(QFileStream::create_from_file(nullptr, "x"), nullptr);
    // The empty name is replaced by the default, and the stream takes over closing the handle.
    QFileStream* unnamed = QFileStream::create_from_file(std::fopen(path.c_str(), "rb"), "");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->getname(), "<fstream>");
    unnamed->release();
}

// A read of a file stream that fails is kept with its cause, also once later reads succeed: a
// reader that sees a short count can tell a failing disk from the end of the file. getc gives
// 0xFF there as at the end. A stream read to its end, and a memory stream, have no failure.
TEST_F(TempDir, FileStreamKeepsTheFirstFailedRead)
{
    const auto path = m_dir / "x.bin";
    std::ofstream(path, std::ios::binary) << "abcd";
    uint8_t b[8] = {};
    {
        Owned<QFileStream> in(QFileStream::create(path.c_str(), "rb", false));
        ASSERT_NE(in, nullptr);
        // Asking for 8 bytes of a 4-byte file gives a short count, and then 0, with no error
        // recorded: this is the plain end of data.
        EXPECT_EQ(in->read(b, 8), 4);
        EXPECT_EQ(in->read(b, 8), 0);
        EXPECT_EQ(in->read_error(), 0);
    }
    // Declared outside the fault's scope so that the same stream outlives the fault and can be
    // read again afterwards.
    Owned<QFileStream> in;
    {
        const plat_test::ScopedFileFault fault(plat::FileStep::Read, EIO, m_dir.string());
        in.reset(QFileStream::create(path.c_str(), "rb", false));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->read(b, 2), 0);
        EXPECT_EQ(in->getc(), 0xFF);
        EXPECT_EQ(in->read_error(), plat::ERR_READ_FAULT);
    }
    // The data arrives once the fault is gone, yet the recorded code stays.
    EXPECT_EQ(in->read(b, 2), 2);
    EXPECT_EQ(in->read_error(), plat::ERR_READ_FAULT);
    EXPECT_EQ(memory_of({1, 2})->read_error(), 0);
}
