/*
 * Checks the sound readers on files built in memory, both well formed and deliberately damaged.
 * The bytes come from datakit, some are then patched at fixed offsets, and open_bytes() hands them
 * to the factory, which answers with a WAVE reader, an Ogg reader or null. Opened readers are
 * judged by header, size, position and what read_all() returns, refused files by the text of the
 * error report. That report belongs to the thread and outlives a test, so tests that compare it
 * empty it first.
 */
#include "engine/sound/sound_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/sound/sound_test_support.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

// Must stay the same, byte for byte, as the text in wave_reader.cpp: the refusal tests compare
// whole reports, including the final newline.
const char* const kBadFormat = "データフォーマットが正しくありません。未対応のデータを読もうとしているか、データのバー"
                               "ジョンが一致していない可能性があります\n";

// Gives null when the bytes are refused. The stream is released here on both outcomes, so tests
// that read on depend on the reader holding the stream by itself.
QSoundReader* open_bytes(const std::vector<uint8_t>& bytes, const char* name = "fixture")
{
    QMemoryStream* stream = sound_test_stream(bytes, name);
    QSoundReader* reader = qsound_open_reader(stream);
    stream->release();
    return reader;
}

// Starts at the current position, so after a seek it returns just the rest. A short count does not
// end the loop; zero or an error does.
std::vector<uint8_t> read_all(QSoundReader* r)
{
    std::vector<uint8_t> out;
    uint8_t chunk[10000];
    for (;;) {
        const int32_t n = r->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// Two samples per frame, whatever channel count the caller puts in the header, so a frame is 4
// bytes and ramp_pcm(300) gives 1200.
std::vector<uint8_t> ramp_pcm(uint32_t frames)
{
    std::vector<int16_t> s;
    for (uint32_t i = 0; i < frames * 2; ++i)
        s.push_back(static_cast<int16_t>(i * 7));
    return datakit::pcm16_bytes(s);
}

TEST(SoundReaderFactory, UnknownOrBrokenStartsGiveNoReader)
{
    sound_test_take_report();
    EXPECT_EQ(qsound_open_reader(nullptr), nullptr);

    struct Case {
        std::vector<uint8_t> bytes;
        std::string report;
    };
    std::vector<uint8_t> avi = datakit::wave_file(2, 44100, 16, ramp_pcm(4));
    std::memcpy(avi.data() + 8, "AVI ", 4);
    std::vector<uint8_t> ogg_garbage = {'O', 'g', 'g', 'S', 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const Case cases[] = {
        {avi, "qsr3: riff\n"},
        {{'R', 'I', 'F'}, "qsr3: riff\n"},
        {{}, "qsr3: riff\n"},
        // A stream starting "OggS" is never tried as WAVE; it fails as Ogg and is reported.
        {ogg_garbage, "qsr2: -132(0xffffff7c)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_bytes(c.bytes, "riff"), nullptr);
        EXPECT_EQ(sound_test_take_report(), c.report);
    }
}

TEST(WaveReader, ChunkLayoutsAreWalkedToTheData)
{
    const std::vector<uint8_t> pcm = ramp_pcm(300);
    struct Case {
        const char* name;
        datakit::WaveOptions options;
        int32_t data_start;
    };
    datakit::WaveOptions extended;
    extended.extended_format = true;
    datakit::WaveOptions odd_chunk;
    // LIST takes 8 + 3 bytes and a pad byte, fact takes 8 + 4, so each moves the data by 12.
    odd_chunk.chunks_before_data = {{"LIST", {1, 2, 3}}, {"fact", {4, 0, 0, 0}}};
    datakit::WaveOptions extensible;
    extensible.extensible = true;
    // The plain layout is 12 bytes of RIFF start, 8 + 16 of format chunk and 8 of data chunk
    // header: 44. A format chunk of 18 bytes gives 46 and one of 40 gives 68.
    const Case cases[] = {
        {"canonical", {}, 44},
        {"18-byte format chunk", extended, 46},
        {"extensible format chunk with PCM", extensible, 68},
        {"odd chunk before data", odd_chunk, 44 + 12 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = datakit::wave_file(2, 22050, 16, pcm, c.options);
        file.insert(file.end(), {'J', 'U', 'N', 'K', 2, 0, 0, 0, 9, 9}); // a chunk after the data
        QSoundReader* r = open_bytes(file);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->getname(), "<wavereader>");
        EXPECT_EQ(r->getsource()->tell(), c.data_start);
        const QWaveHeader& h = r->header();
        EXPECT_EQ(h.format_tag(), 1);
        EXPECT_EQ(h.channels(), 2);
        EXPECT_EQ(h.rate(), 22050u);
        EXPECT_EQ(h.avg_bytes_per_sec(), 22050u * 4);
        EXPECT_EQ(h.bits(), 16);
        EXPECT_EQ(h.data_size(), pcm.size());
        // The header is rebuilt in the plain 44-byte layout, so the data tag is at 36 even where
        // the file had it further on.
        uint8_t copy[44];
        r->get_header(copy);
        EXPECT_EQ(std::memcmp(copy + 36, "data", 4), 0);
        EXPECT_EQ(r->getsize(), static_cast<int32_t>(pcm.size()));
        EXPECT_EQ(read_all(r), pcm);
        EXPECT_TRUE(r->eof());
        EXPECT_EQ(r->tell(), r->getsize());
        r->release();
    }
}

TEST(WaveReader, BrokenFilesAreReportedAndRefused)
{
    const std::vector<uint8_t> pcm = ramp_pcm(10);
    datakit::WaveOptions adpcm;
    adpcm.format_tag = 2;
    std::vector<uint8_t> bad_fmt_tag = datakit::wave_file(2, 44100, 16, pcm);
    std::memcpy(bad_fmt_tag.data() + 12, "fmt_", 4);
    std::vector<uint8_t> no_data = datakit::wave_file(2, 44100, 16, pcm);
    // The walk skips this unknown chunk of 40 bytes, lands exactly on the end of the file and
    // finds no tag there. The report then names the last chunk that was read.
    std::memcpy(no_data.data() + 36, "xxxx", 4);
    std::vector<uint8_t> huge_chunk = datakit::wave_file(2, 44100, 16, pcm);
    std::memcpy(huge_chunk.data() + 36, "LIST", 4);
    // Little-endian 0x7FFFFFFF. The walk adds it to the position in 64 bits; in 32 bits the sum
    // would overflow and could pass the check against the file size.
    huge_chunk[40] = 0xFF, huge_chunk[41] = 0xFF, huge_chunk[42] = 0xFF, huge_chunk[43] = 0x7F;
    std::vector<uint8_t> zero_channels = datakit::wave_file(2, 44100, 16, pcm);
    zero_channels[22] = 0;
    datakit::WaveOptions extensible_float;
    extensible_float.extensible = true;
    extensible_float.sub_format = 3;
    datakit::WaveOptions extensible_pcm;
    extensible_pcm.extensible = true;
    std::vector<uint8_t> short_extension = datakit::wave_file(2, 44100, 16, pcm, extensible_pcm);
    short_extension[16] = 18; // the format chunk ends before the sub-format
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string report;
    };
    // The cut at 30 bytes falls inside the average byte rate, which occupies 28 to 31, so the
    // format chunk is reported with the size 16 already read.
    const Case cases[] = {
        {"not PCM", datakit::wave_file(2, 44100, 16, pcm, adpcm), kBadFormat},
        {"24-bit", datakit::wave_file(2, 44100, 24, pcm), kBadFormat},
        {"extensible float", datakit::wave_file(2, 44100, 16, pcm, extensible_float), kBadFormat},
        {"extensible without its sub-format", short_extension, kBadFormat},
        {"no channels", zero_channels, kBadFormat},
        {"no format chunk", bad_fmt_tag, kBadFormat},
        {"cut in the format chunk", std::vector<uint8_t>(no_data.begin(), no_data.begin() + 30),
         "データが途中で終わっていまするため、ロードに失敗しました: Tag='fmt ' Size=16\n"},
        {"no data chunk", no_data, "データが途中で終わっていまするため、ロードに失敗しました: Tag='xxxx' Size=40\n"},
        {"chunk past the end", huge_chunk,
         "データが途中で終わっていまするため、ロードに失敗しました: Tag='LIST' Size=2147483647\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound_test_take_report();
        EXPECT_EQ(open_bytes(c.bytes), nullptr);
        EXPECT_EQ(sound_test_take_report(), c.report);
    }
}

TEST(WaveReader, DataClaimingMoreThanTheFileIsCut)
{
    std::vector<uint8_t> file = datakit::wave_file(1, 8000, 16, ramp_pcm(50));
    file[40] = 0, file[41] = 0, file[42] = 0, file[43] = 0x10; // 256 MiB claimed
    QSoundReader* r = open_bytes(file);
    ASSERT_NE(r, nullptr);
    // 50 frames of two samples are 200 bytes and the file ends there, so the claimed size is
    // lowered to 244 - 44 = 200.
    EXPECT_EQ(r->getsize(), 200);
    r->release();
}

TEST(WaveReader, SeekClampsAndReportsMisalignment)
{
    QSoundReader* r = open_bytes(datakit::wave_file(2, 44100, 16, ramp_pcm(100)));
    ASSERT_NE(r, nullptr);
    sound_test_take_report();
    struct Case {
        int32_t offset, origin, tell;
        const char* report;
    };
    // The cases run in order, and origin 1 starts from where the previous case ended: 360 - 8 =
    // 352. The data is 400 bytes in blocks of 4, so 6 is off a block; it is reported with the
    // block size but still taken. Origin 7 is unknown and counts as the start.
    const Case cases[] = {
        {0, 2, 400, ""},    {-40, 2, 360, ""},      {-8, 1, 352, ""}, {-1000, 1, 0, ""},
        {5000, 0, 400, ""}, {6, 0, 6, "qsr1: 4\n"}, {12, 7, 12, ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(r->seek(c.offset, c.origin));
        EXPECT_EQ(r->tell(), c.tell);
        EXPECT_EQ(sound_test_take_report(), c.report);
    }
    r->seek(0, 2);
    EXPECT_EQ(r->tell(), r->getsize());
    uint8_t b[4];
    EXPECT_EQ(r->read(b, 4), 0);
    r->release();
}

TEST(OggReader, DecodesAndSeeksByBytesOfPcm)
{
    const auto tone = datakit::sine_tone(30000, 2, 44100, 440.0);
    QSoundReader* r = open_bytes(datakit::ogg_vorbis_file(tone, 2, 44100));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->getname(), "<oggreader>");
    // An Ogg file has no RIFF header, so the reader makes one for the decoded PCM: 30000 frames of
    // 4 bytes are 120000, plus 36 for the RIFF size.
    const QWaveHeader& h = r->header();
    EXPECT_EQ(std::memcmp(h.m_bytes, "RIFF", 4), 0);
    EXPECT_EQ(h.u32(4), 30000u * 4 + 36);
    EXPECT_EQ(h.format_tag(), 1);
    EXPECT_EQ(h.channels(), 2);
    EXPECT_EQ(h.rate(), 44100u);
    EXPECT_EQ(h.avg_bytes_per_sec(), 176400u);
    EXPECT_EQ(h.block_align(), 4);
    EXPECT_EQ(h.bits(), 16);
    EXPECT_EQ(h.data_size(), 30000u * 4);
    EXPECT_EQ(r->getsize(), 30000 * 4);

    // Steps of at most 4096 bytes: one call stops at a short step but never overruns.
    uint8_t small[5000];
    EXPECT_LE(r->read(small, 5000), 5000);
    EXPECT_GT(r->tell(), 0);
    const auto all = read_all(r);
    EXPECT_TRUE(r->eof());
    EXPECT_EQ(r->tell(), r->getsize());

    ASSERT_TRUE(r->seek(40002, 0)); // rounds down to a whole frame
    EXPECT_EQ(r->tell(), 40000);
    ASSERT_TRUE(r->seek(-400, 2));
    EXPECT_EQ(r->tell(), r->getsize() - 400);
    EXPECT_EQ(read_all(r).size(), 400u);
    // The WAVE reader keeps the offset when the origin is unknown; this one drops it.
    ASSERT_TRUE(r->seek(1000, 9)); // unknown origin: the start
    EXPECT_EQ(r->tell(), 0);
    // The decoded tone is close to what was encoded.
    const auto pcm = read_all(r);
    ASSERT_EQ(pcm.size(), tone.size() * 2);
    int16_t peak = 0;
    for (size_t i = 0; i < pcm.size(); i += 2)
        peak = std::max<int16_t>(peak, static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8)));
    EXPECT_NEAR(peak, 12000, 1500);
    r->release();
}

TEST(OggReader, SizeCoversEveryLinkOfAChainedStream)
{
    // Each link spans several pages, as real music does.
    auto first = datakit::ogg_vorbis_file(datakit::sine_tone(100000, 1, 22050, 300.0), 1, 22050, 0.3f, 11);
    const auto second = datakit::ogg_vorbis_file(datakit::sine_tone(7000, 1, 22050, 500.0), 1, 22050, 0.3f, 22);
    // Mono 16-bit is 2 bytes a frame, so 100000 + 7000 frames give 214000 bytes. A size taken from
    // the first link alone would be 200000.
    first.insert(first.end(), second.begin(), second.end());
    QSoundReader* r = open_bytes(first);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getsize(), 107000 * 2);
    EXPECT_EQ(r->header().data_size(), 107000u * 2);
    EXPECT_EQ(read_all(r).size(), 107000u * 2);
    r->release();
}

TEST(OggReader, DamagedOrCutDataIsReportedNotFatal)
{
    const auto file = datakit::ogg_vorbis_file(datakit::sine_tone(200000, 2, 44100, 440.0), 2, 44100);
    // Cut in the middle: what is there still decodes.
    {
        QSoundReader* r = open_bytes(std::vector<uint8_t>(file.begin(), file.begin() + file.size() * 6 / 10));
        ASSERT_NE(r, nullptr);
        EXPECT_LT(r->getsize(), 200000 * 4);
        EXPECT_GT(read_all(r).size(), 0u);
        r->release();
    }
    // Scribbled over: either refused at the start or decoded with reports, never a crash.
    for (size_t at : {file.size() / 3, file.size() / 2, file.size() - 100}) {
        std::vector<uint8_t> bad = file;
        for (size_t i = at; i < at + 64 && i < bad.size(); ++i)
            bad[i] ^= 0x5A;
        sound_test_take_report();
        QSoundReader* r = open_bytes(bad);
        if (!r) {
            EXPECT_EQ(sound_test_take_report().rfind("qsr2: ", 0), 0u);
            continue;
        }
        // Damage must not yield more sound than was encoded, apart from a margin of one 4096-byte
        // step.
        EXPECT_LE(read_all(r).size(), 200000u * 4 + 4096);
        r->release();
    }
}

} // namespace
