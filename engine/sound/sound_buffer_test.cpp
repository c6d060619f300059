#include "engine/sound/sound_buffer.h"

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

#include "engine/sound/sound_test_support.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrame = 4; // 16-bit stereo

// Frame i of the fixtures holds (i % 20000 + 1, -(i % 20000 + 1)): every frame is non-zero and
// tells where in the sound it came from.
int16_t ramp_value(int32_t frame)
{
    return static_cast<int16_t>(frame % 20000 + 1);
}

std::vector<int16_t> ramp(int32_t frames)
{
    std::vector<int16_t> s;
    for (int32_t i = 0; i < frames; ++i) {
        s.push_back(ramp_value(i));
        s.push_back(static_cast<int16_t>(-ramp_value(i)));
    }
    return s;
}

std::vector<int16_t> slice(const std::vector<int16_t>& s, int32_t from_frame, int32_t to_frame)
{
    return {s.begin() + from_frame * 2, s.begin() + to_frame * 2};
}

std::vector<int16_t> concat(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The ids of the program's threads as the system lists them. A joined thread can stay listed
// for a moment after the join returns (the join wakes when the thread lets go of its memory, a
// little before the system forgets it), so counts taken at one instant are not to be trusted:
// the tests look for the ids that appeared and wait for them to leave.
std::set<std::string> thread_ids()
{
    std::set<std::string> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ids.insert(e->d_name);
        closedir(d);
    }
    return ids;
}

std::set<std::string> ids_not_in(const std::set<std::string>& a_ids, const std::set<std::string>& a_old)
{
    std::set<std::string> out;
    std::set_difference(a_ids.begin(), a_ids.end(), a_old.begin(), a_old.end(),
                        std::inserter(out, out.end()));
    return out;
}

// The ids of `a_ids` still listed once none of them is, or 10 seconds have passed.
std::set<std::string> wait_threads_gone(const std::set<std::string>& a_ids)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::set<std::string> left;
        const std::set<std::string> now = thread_ids();
        std::set_intersection(a_ids.begin(), a_ids.end(), now.begin(), now.end(),
                              std::inserter(left, left.end()));
        if (left.empty() || std::chrono::steady_clock::now() >= deadline)
            return left;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qerr_flags = 0;
        plat::audio_use_capture(kRate);
        int window = 0;
        ASSERT_TRUE(qsound::ds_create(reinterpret_cast<plat::Window*>(&window)));
        plat::audio_use_capture(0);
        m_cache = new QSoundCache();
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_sound_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        delete m_cache;
        qsound::ds_release();
        std::filesystem::remove_all(m_dir);
    }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (m_dir / name).string();
        EXPECT_TRUE(datakit::write_bytes(path, bytes));
        return path;
    }
    std::string wave(const std::string& name, const std::vector<int16_t>& samples)
    {
        return write(name, datakit::wave_file(2, kRate, 16, datakit::pcm16_bytes(samples)));
    }
    static std::vector<int16_t> render(int32_t frames) { return g_qsound_ds->capture(frames); }

    // Renders a static buffer pass by pass: each step plays `frames` frames, then lets the
    // watcher look at the buffer.
    static std::vector<int16_t> render_static(QStaticSoundBuffer* b, int32_t frames, int passes)
    {
        std::vector<int16_t> out;
        for (int i = 0; i < passes; ++i) {
            const auto part = render(frames);
            out.insert(out.end(), part.begin(), part.end());
            b->wait_polls();
        }
        return out;
    }
    // Renders a streaming buffer in steps shorter than a half, letting the refill thread catch
    // up after each, until it stops by itself or `max_frames` have been rendered.
    static std::vector<int16_t> render_stream(QStreamingSoundBuffer* b, int32_t max_frames)
    {
        std::vector<int16_t> out;
        while (b->is_playing() && static_cast<int32_t>(out.size() / 2) < max_frames) {
            const auto part = render(16384);
            out.insert(out.end(), part.begin(), part.end());
            b->wait_polls();
        }
        return out;
    }

    QSoundCache* m_cache = nullptr;
    std::filesystem::path m_dir;
};

// ---- volumes ----

TEST(SoundVolume, LogarithmicMapToHundredthsOfDecibel)
{
    const std::pair<int32_t, int32_t> table[]
        = {{-5, -10000}, {0, -10000}, {1, -10000}, {2, -8749}, {16, -4996}, {64, -2494},
           {128, -1243}, {192, -512}, {255, 0},    {256, 0},   {300, 0}};
    for (const auto& [volume, db] : table)
        EXPECT_EQ(qsound_volume_to_db(volume), db) << volume;
    EXPECT_EQ(qsound_db_to_volume(0), 255);
    EXPECT_EQ(qsound_db_to_volume(-10000), 0);
    for (int32_t v = 2; v <= 255; ++v)
        EXPECT_EQ(qsound_db_to_volume(qsound_volume_to_db(v)), v);
}

// ---- device ----

TEST(SoundDevice, PlatformRefusalIsReportedAndLeavesNoDevice)
{
    qerr_flags = 0;
    sound_test_take_report();
    plat::audio_fail_next_create(plat::kAudioNoDriver);
    int window = 0;
    EXPECT_FALSE(qsound::ds_create(reinterpret_cast<plat::Window*>(&window)));
    EXPECT_EQ(g_qsound_ds, nullptr);
    EXPECT_NE(sound_test_take_report().find("DirectSoundを初期化できません\n"), std::string::npos);
    // Without a device nothing can be created, and that is reported too.
    plat::PcmFormat f;
    EXPECT_EQ(qsound_create_dsbuffer(1024, f), nullptr);
    EXPECT_NE(sound_test_take_report().find("FailedtoIDirectSoundBufferCreateSoundBuffer\n"), std::string::npos);
}

TEST_F(SoundTest, UnplayableFormatGivesNoBuffer)
{
    sound_test_take_report();
    plat::PcmFormat f;
    f.bits_per_sample = 24;
    f.block_align = 6;
    EXPECT_EQ(qsound_create_dsbuffer(600, f), nullptr);
    EXPECT_NE(sound_test_take_report().find("FailedtoIDirectSoundBufferCreateSoundBuffer\n"), std::string::npos);
}

// ---- reading with loops ----

TEST_F(SoundTest, ReadsoundFollowsTheLoopSection)
{
    QSoundReader* r = qsound_open_file(wave("ramp.wav", ramp(100)).c_str());
    ASSERT_NE(r, nullptr);
    struct Case {
        const char* name;
        int32_t size, loops, start, end;
        int32_t read, loops_after, tell_after;
    };
    const Case cases[] = {
        {"no loop reads to the end", 1000, 0, 0, 0, 400, 0, 400},
        {"one loop of the whole", 1000, 1, 0, 0, 800, 0, 400},
        {"loop section twice, then stop at its end", 1000, 2, 40, 80, 80 + 40 + 40, 0, 80},
        {"endless loop fills the request", 1000, -1, 40, 80, 1000, -1, 80},
        {"start past the end does not spin", 1000, -1, 200, 80, 80, -1, 80},
        {"start at the end does not spin", 1000, -1, 80, 80, 80, -1, 80},
        {"negative start reads as 0", 500, 1, -8, 0, 500, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(r->seek(0, 0));
        std::vector<uint8_t> dst(c.size);
        int32_t loops = c.loops;
        EXPECT_EQ(_readsound(r, dst.data(), c.size, &loops, c.start, c.end), c.read);
        EXPECT_EQ(loops, c.loops_after);
        EXPECT_EQ(r->tell(), c.tell_after);
    }
    // Without a loop count pointer: no loops.
    ASSERT_TRUE(r->seek(0, 0));
    std::vector<uint8_t> dst(1000);
    EXPECT_EQ(_readsound(r, dst.data(), 1000, nullptr, 0, 0), 400);
    r->release();
}

// ---- static buffers ----

TEST_F(SoundTest, StaticWavePlaysOnceOrLoops)
{
    constexpr int32_t kFrames = 5000;
    const auto data = ramp(kFrames);
    const std::string path = wave("ramp.wav", data);
    const auto silence = std::vector<int16_t>(kFrames * 2, 0);
    struct Case {
        int32_t loops;
        int passes;
        std::vector<int16_t> expected;
        bool playing_after;
    };
    const Case cases[] = {
        {0, 2, concat({data, silence}), false},
        {1, 3, concat({data, data, silence}), false},
        {-1, 4, concat({data, data, data, data}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        auto* b = static_cast<QStaticSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), false));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getlength(), kFrames * kFrame);
        EXPECT_FLOAT_EQ(b->getlength_sec(), static_cast<float>(kFrames) / kRate);
        b->set_loop_count(c.loops);
        b->play();
        EXPECT_EQ(render_static(b, kFrames, c.passes), c.expected);
        EXPECT_EQ(b->is_playing(), c.playing_after);
        b->release();
    }
}

TEST_F(SoundTest, StaticPositionWrapsIntoTheLoopWhileLoopsRemain)
{
    const std::string path = wave("second.wav", ramp(kRate));
    auto* b = static_cast<QStaticSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), false));
    ASSERT_NE(b, nullptr);
    b->set_loop_range(0.25f, 0.75f);
    EXPECT_EQ(b->get_loop_start(), 11025 * kFrame);
    EXPECT_EQ(b->get_loop_end(), 33075 * kFrame);
    struct Case {
        int32_t loops;
        float set, get;
    };
    const Case cases[] = {
        {-1, 0.5f, 0.5f}, {-1, 0.75f, 0.25f},  {-1, 0.875f, 0.375f},
        {2, 0.8f, 0.3f},  {0, 0.875f, 0.875f}, {-1, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        b->set_loop_count(c.loops);
        b->set_position_sec(c.set);
        EXPECT_NEAR(b->get_position_sec(), c.get, 1e-4) << c.set;
    }
    // An inverted loop section leaves positions alone instead of wrapping for ever.
    b->set_loop_count(-1);
    b->set_loop_range(0.75f, 0.25f);
    b->set_position_sec(0.875f);
    EXPECT_NEAR(b->get_position_sec(), 0.875f, 1e-4);
    // Played to its end, a pass rewinds to the start.
    b->set_loop_count(0);
    b->set_position_sec(0.5f);
    b->play();
    render_static(b, kRate / 2, 1);
    EXPECT_FALSE(b->is_playing());
    EXPECT_EQ(b->get_position(), 0);
    b->release();
}

TEST_F(SoundTest, EightBitSoundKeepsItsOwnBlockSize)
{
    // One second of 8-bit mono at 8000 Hz: positions in seconds follow its own format.
    const std::string path = write("byte.wav", datakit::wave_file(1, 8000, 8, std::vector<uint8_t>(8000, 0xA0)));
    for (bool streamed : {false, true}) {
        QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), streamed);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->getlength_sec(), 1.0f);
        b->set_position_sec(0.5f);
        if (streamed)
            b->play(); // a stream takes up the new position when it is next started
        EXPECT_FLOAT_EQ(b->get_position_sec(), 0.5f);
        b->release();
    }
    QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
    b->play();
    const auto out = render(100);
    EXPECT_NEAR(out[100], (0xA0 - 0x80) * 256, 64);
    b->release();
}

TEST_F(SoundTest, StaticFileIsDecodedOnceAndDuplicatesPlayApart)
{
    const auto data = ramp(1000);
    const std::string path = wave("once.wav", data);
    QSoundBuffer* a = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
    ASSERT_NE(a, nullptr);
    // The file is gone: the second request can only come from the cache.
    std::filesystem::remove(path);
    QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m_cache->m_sources.size(), 1u);
    a->play();
    const auto first = render(500);
    b->play();
    const auto both = render(500);
    EXPECT_EQ(first, slice(data, 0, 500));
    for (int32_t i = 0; i < 500; ++i)
        ASSERT_EQ(both[i * 2], data[(500 + i) * 2] + data[i * 2]) << i;
    a->release();
    b->release();
    // A name that cannot be opened gives nothing and caches nothing.
    EXPECT_EQ(QStaticSoundBuffer::create_dupplicated((m_dir / "missing.wav").string().c_str(), false), nullptr);
    EXPECT_EQ(m_cache->m_sources.size(), 1u);
    qsound_cache_clear(m_cache);
    EXPECT_TRUE(m_cache->m_sources.empty());
}

TEST_F(SoundTest, FailedDuplicationIsReportedNotFatal)
{
    const std::string path = wave("dup.wav", ramp(100));
    sound_test_take_report();
    plat::audio_fail_next_duplicate(plat::kAudioOutOfMemory);
    EXPECT_EQ(QStaticSoundBuffer::create_dupplicated(path.c_str(), false), nullptr);
    EXPECT_NE(sound_test_take_report().find("DuplicateSoundBuffer\n"), std::string::npos);
    QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
    EXPECT_NE(b, nullptr);
    b->release();
}

TEST_F(SoundTest, CorruptFileGivesNoSound)
{
    sound_test_take_report();
    const std::string path = write("bad.ogg", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 1, 2, 3});
    EXPECT_EQ(QStaticSoundBuffer::create_dupplicated(path.c_str(), false), nullptr);
    EXPECT_EQ(QStaticSoundBuffer::create_dupplicated(path.c_str(), true), nullptr);
    EXPECT_EQ(sound_test_take_report().rfind("qsr2: ", 0), 0u);
    EXPECT_TRUE(m_cache->m_sources.empty());
}

// ---- streaming buffers ----

TEST_F(SoundTest, StreamingWaveFollowsLoopCounts)
{
    // Longer than the device buffer, so the halves are refilled while it plays.
    constexpr int32_t kFrames = 150000;
    const auto data = ramp(kFrames);
    const std::string path = wave("long.wav", data);
    const int32_t a = 22050, e = 88200; // loop section in frames: 0.5 s to 2 s
    struct Case {
        const char* name;
        int32_t loops;
        bool range;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"once", 0, false, data},
        {"one more pass of the whole", 1, false, concat({data, data})},
        {"section twice more, ending at its end", 2, true,
         concat({slice(data, 0, e), slice(data, a, e), slice(data, a, e)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = static_cast<QStreamingSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), true));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getlength(), kFrames * kFrame);
        b->set_loop_count(c.loops);
        if (c.range)
            b->set_loop_range(static_cast<float>(a) / kRate, static_cast<float>(e) / kRate);
        b->play();
        const auto out = render_stream(b, 2000000);
        EXPECT_FALSE(b->is_playing());
        ASSERT_GE(out.size(), c.expected.size());
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), out.begin()));
        // Then silence: at most one further half and the last step.
        const size_t tail = out.size() - c.expected.size();
        EXPECT_LE(tail / 2, static_cast<size_t>(QStreamingSoundBuffer::kHalf / kFrame + 16384));
        EXPECT_TRUE(std::all_of(out.begin() + c.expected.size(), out.end(), [](int16_t s) { return s == 0; }));
        b->release();
    }
}

TEST_F(SoundTest, StreamingEndlessLoopStaysInsideTheSection)
{
    const std::string path = wave("loop.wav", ramp(kRate));
    auto* b = static_cast<QStreamingSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), true));
    ASSERT_NE(b, nullptr);
    b->set_loop_count(-1);
    b->set_loop_range(0.5f, 0.0f);
    b->play();
    for (int i = 0; i < 40; ++i) {
        render(16384);
        b->wait_polls();
        const float pos = b->get_position_sec();
        ASSERT_GE(pos, i < 2 ? 0.0f : 0.5f) << i;
        ASSERT_LT(pos, 1.0f) << i;
    }
    EXPECT_TRUE(b->is_playing());
    // Loop points: just before the end, then wrapped back to the loop start.
    b->stop();
    b->set_position(kRate * kFrame - 4 * kFrame);
    b->play();
    EXPECT_NEAR(b->get_position_sec(), 1.0f - 4.0f / kRate, 1e-5);
    render(8);
    EXPECT_NEAR(b->get_position_sec(), 0.5f + 4.0f / kRate, 1e-5);
    b->release();
}

TEST_F(SoundTest, StreamingSeekWhilePlayingPlaysFromThere)
{
    // Three halves of sound, so that the seek lands in the middle of it.
    constexpr int32_t kFrames = 3 * QStreamingSoundBuffer::kHalf / kFrame;
    const auto data = ramp(kFrames);
    auto* b = static_cast<QStreamingSoundBuffer*>(
        QStaticSoundBuffer::create_dupplicated(wave("seek.wav", data).c_str(), true));
    ASSERT_NE(b, nullptr);
    b->play();
    render(12345); // not a whole period of the ramp
    b->wait_polls();
    // The refill writes the half under the cursor with the device paused and plays the new
    // data from its start, never from where the cursor happened to be in the old data.
    constexpr int32_t kTarget = 100000;
    b->set_position(kTarget * kFrame);
    b->wait_polls();
    EXPECT_TRUE(b->is_playing());
    EXPECT_EQ(render(4096), slice(data, kTarget, kTarget + 4096));
    EXPECT_EQ(b->get_position(), (kTarget + 4096) * kFrame);
    // A stop and resume goes on from there too.
    b->stop();
    b->play();
    EXPECT_EQ(render(4096), slice(data, kTarget + 4096, kTarget + 8192));
    b->release();
}

TEST_F(SoundTest, LoopsEndedWhilePlayingLetTheSoundsStop)
{
    const std::string path = wave("loops.wav", ramp(3000));
    auto* s = static_cast<QStaticSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), false));
    auto* t = static_cast<QStreamingSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), true));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(t, nullptr);
    for (QSoundBuffer* b : {static_cast<QSoundBuffer*>(s), static_cast<QSoundBuffer*>(t)}) {
        b->set_loop_count(-1);
        b->play();
    }
    render_static(s, 3000, 3);
    EXPECT_TRUE(s->is_playing());
    EXPECT_TRUE(t->is_playing());
    // Changed while the watcher and the refill thread read them.
    for (QSoundBuffer* b : {static_cast<QSoundBuffer*>(s), static_cast<QSoundBuffer*>(t)}) {
        b->set_loop_range(0.25f, 0.0f);
        b->set_loop_count(0);
        EXPECT_EQ(b->get_loop_start(), 11025 * kFrame);
        EXPECT_EQ(b->get_loop_count(), 0);
    }
    render_stream(t, 1000000);
    EXPECT_FALSE(t->is_playing());
    render_static(s, 3000, 2);
    EXPECT_FALSE(s->is_playing());
    s->release();
    t->release();
}

TEST_F(SoundTest, ShortStreamPlaysOnceAndStopsByItself)
{
    constexpr int32_t kFrames = 20000; // well under one half
    const auto data = ramp(kFrames);
    auto* b = static_cast<QStreamingSoundBuffer*>(
        QStaticSoundBuffer::create_dupplicated(wave("short.wav", data).c_str(), true));
    ASSERT_NE(b, nullptr);
    b->play();
    const auto out = render_stream(b, 1000000);
    EXPECT_FALSE(b->is_playing());
    EXPECT_EQ(slice(out, 0, kFrames), data);
    EXPECT_LE(out.size() / 2, static_cast<size_t>(2 * QStreamingSoundBuffer::kHalf / kFrame + 16384));
    b->release();
}

// A wave reader that counts the bytes read on the thread that made it.
class CallerCountingReader : public QWaveReader {
public:
    explicit CallerCountingReader(QStream* a_source)
        : QWaveReader(a_source)
    {
    }
    int32_t read(void* a_buffer, int32_t a_bytes) override
    {
        const int32_t got = QWaveReader::read(a_buffer, a_bytes);
        if (std::this_thread::get_id() == m_maker)
            m_caller_bytes += got;
        return got;
    }

    const std::thread::id m_maker = std::this_thread::get_id();
    int32_t m_caller_bytes = 0;
};

// Starting a long stream decodes one half on the caller's thread; the refill thread reads the
// rest, and the sound plays on without a gap or a repeat, across a stop and a seek too.
TEST_F(SoundTest, StreamingPlayReadsOneHalfOnTheCallersThread)
{
    constexpr int32_t kFrames = 3 * QStreamingSoundBuffer::kHalf / kFrame;
    const auto data = ramp(kFrames);
    const auto bytes = datakit::wave_file(2, kRate, 16, datakit::pcm16_bytes(data));
    QMemoryStream* file = QMemoryStream::create_from_buffer("long.wav", bytes.data(), static_cast<int32_t>(bytes.size()));
    auto* reader = new CallerCountingReader(file);
    file->release();
    ASSERT_TRUE(reader->valid());
    QStreamingSoundBuffer* b = QStreamingSoundBuffer::create(reader);
    ASSERT_NE(b, nullptr);
    b->play();
    EXPECT_EQ(reader->m_caller_bytes, QStreamingSoundBuffer::kHalf);
    const auto out = render_stream(b, kFrames - 1000);
    EXPECT_EQ(out, slice(data, 0, static_cast<int32_t>(out.size() / 2)));
    EXPECT_GE(out.size() / 2, static_cast<size_t>(kFrames - 1000));
    b->stop();
    b->set_position(1000 * kFrame);
    reader->m_caller_bytes = 0;
    b->play();
    EXPECT_EQ(reader->m_caller_bytes, QStreamingSoundBuffer::kHalf);
    const auto again = render_stream(b, 2 * QStreamingSoundBuffer::kHalf / kFrame);
    EXPECT_EQ(again, slice(data, 1000, 1000 + static_cast<int32_t>(again.size() / 2)));
    EXPECT_GE(again.size() / 2, static_cast<size_t>(2 * QStreamingSoundBuffer::kHalf / kFrame));
    b->release();
    reader->release();
}

TEST_F(SoundTest, StreamingStopResumesAndSetPositionRefills)
{
    constexpr int32_t kFrames = 100000;
    const auto data = ramp(kFrames);
    auto* b = static_cast<QStreamingSoundBuffer*>(
        QStaticSoundBuffer::create_dupplicated(wave("resume.wav", data).c_str(), true));
    ASSERT_NE(b, nullptr);
    b->play();
    EXPECT_EQ(render(1000), slice(data, 0, 1000));
    b->stop();
    EXPECT_EQ(render(10), std::vector<int16_t>(20, 0));
    b->play();
    EXPECT_EQ(render(1000), slice(data, 1000, 2000));
    EXPECT_EQ(b->get_position(), 2000 * kFrame);
    b->stop();
    b->set_position(50000 * kFrame);
    b->play();
    EXPECT_EQ(render(1000), slice(data, 50000, 51000));
    EXPECT_EQ(b->get_position(), 51000 * kFrame);
    b->release();
}

TEST_F(SoundTest, OggPlaysStaticAndStreamedAsDecoded)
{
    const auto tone = datakit::sine_tone(kRate * 2, 2, kRate, 330.0);
    const std::string path = write("tone.ogg", datakit::ogg_vorbis_file(tone, 2, kRate));
    // What the reader decodes is what must come out of the mix.
    QSoundReader* r = qsound_open_file(path.c_str());
    ASSERT_NE(r, nullptr);
    std::vector<int16_t> decoded(static_cast<size_t>(r->getsize()) / 2);
    int32_t loops = 0;
    ASSERT_EQ(_readsound(r, reinterpret_cast<uint8_t*>(decoded.data()), r->getsize(), &loops, 0, 0), r->getsize());
    r->release();
    const int32_t frames = static_cast<int32_t>(decoded.size() / 2);
    EXPECT_EQ(frames, kRate * 2);

    auto* s = static_cast<QStaticSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), false));
    ASSERT_NE(s, nullptr);
    s->set_loop_count(1);
    s->play();
    EXPECT_EQ(render_static(s, frames, 2), concat({decoded, decoded}));
    s->release();

    auto* t = static_cast<QStreamingSoundBuffer*>(QStaticSoundBuffer::create_dupplicated(path.c_str(), true));
    ASSERT_NE(t, nullptr);
    t->set_loop_count(1);
    t->play();
    const auto out = render_stream(t, 10 * kRate);
    ASSERT_GE(out.size(), decoded.size() * 2);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), out.begin()));
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), out.begin() + static_cast<std::ptrdiff_t>(decoded.size())));
    EXPECT_FALSE(t->is_playing());
    t->release();
}

TEST_F(SoundTest, LengthsAFileCannotHoldSizeNoBuffer)
{
    // Short sounds whose headers claim far more than their bytes hold: the reader's length and
    // the buffer hold what decodes (an Ogg stream measured so keeps its last block whole, the
    // end its last page would have cut), and reading ends there.
    constexpr int32_t kFrames = 200000;
    const auto tone = datakit::sine_tone(kFrames, 2, kRate, 440.0);
    std::vector<uint8_t> wave_claim = datakit::wave_file(2, kRate, 16, datakit::pcm16_bytes(tone));
    wave_claim[40] = 0, wave_claim[41] = 0, wave_claim[42] = 0, wave_claim[43] = 0x40; // 1 GiB of data
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t most_frames;
    };
    const Case cases[] = {
        {"claim_billion.ogg", datakit::ogg_vorbis_file(tone, 2, kRate, 0.3f, 1, 1000000000), kFrames + 4096},
        {"claim_far.ogg", datakit::ogg_vorbis_file(tone, 2, kRate, 0.3f, 1, int64_t{1} << 50), kFrames + 4096},
        {"claim_huge.wav", wave_claim, kFrames},
        {"honest.ogg", datakit::ogg_vorbis_file(tone, 2, kRate), kFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        QSoundReader* r = qsound_open_file(path.c_str());
        ASSERT_NE(r, nullptr);
        const int32_t size = r->getsize();
        EXPECT_GE(size, kFrames * kFrame);
        EXPECT_LE(size, c.most_frames * kFrame);
        std::vector<uint8_t> all(static_cast<size_t>(c.most_frames) * kFrame + 4096);
        int32_t loops = 0;
        EXPECT_EQ(_readsound(r, all.data(), static_cast<int32_t>(all.size()), &loops, 0, 0), size);
        EXPECT_TRUE(r->eof());
        r->release();
        QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getlength(), size);
        b->release();
    }
}

TEST_F(SoundTest, StaticBuffersShareOneWatcherAndReleasedBuffersLeaveNoThreads)
{
    const std::string path = wave("threads.wav", ramp(2000));
    // A sanitizer may start a thread of its own with the first thread the program makes: let
    // it do so before counting.
    std::thread([] {}).join();
    const std::set<std::string> before = thread_ids();
    std::vector<QSoundBuffer*> buffers;
    for (int i = 0; i < 4; ++i) {
        buffers.push_back(QStaticSoundBuffer::create_dupplicated(path.c_str(), false));
        buffers.push_back(QStaticSoundBuffer::create_dupplicated(path.c_str(), true));
    }
    for (QSoundBuffer* b : buffers) {
        ASSERT_NE(b, nullptr);
        b->play();
    }
    // The four streams run a refill thread each; the cached source and its four duplicates
    // share one watcher.
    const std::set<std::string> started = ids_not_in(thread_ids(), before);
    EXPECT_EQ(started.size(), 5u);
    for (QSoundBuffer* b : buffers)
        b->release();
    qsound_cache_clear(m_cache);
    EXPECT_EQ(wait_threads_gone(started), std::set<std::string>{});
}

// ---- channels ----

TEST_F(SoundTest, VoiceLimitPushesOutTheOldest)
{
    const std::string path = wave("voice.wav", ramp(1000));
    QSoundChannel channel;
    channel.m_voice_limit = 8;
    channel.m_volume = 128;
    std::vector<QSoundBuffer*> mine;
    for (int i = 0; i < 9; ++i) {
        QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
        ASSERT_NE(b, nullptr);
        mine.push_back(b);
        EXPECT_EQ(channel.play(b), std::min(i, 7));
        EXPECT_EQ(b->get_volume(), 128);
        EXPECT_EQ(b->get_raw_volume(), 128);
        EXPECT_TRUE(b->is_playing());
    }
    ASSERT_EQ(channel.m_buffers.size(), 8u);
    EXPECT_EQ(channel.m_buffers.front(), mine[1]);
    EXPECT_EQ(channel.m_buffers.back(), mine[8]);
    EXPECT_EQ(mine[0]->refcount(), 1); // the channel let go of the oldest
    EXPECT_EQ(mine[1]->refcount(), 2);
    channel.clear();
    for (QSoundBuffer* b : mine) {
        EXPECT_EQ(b->refcount(), 1);
        b->release();
    }
}

TEST_F(SoundTest, FadeoutStopsAndRemovesAfterItsLastStep)
{
    const std::string path = wave("fade.wav", ramp(1000));
    QSoundChannel channel;
    channel.m_voice_limit = 0;
    for (int i = 0; i < 3; ++i) {
        QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
        b->set_loop_count(-1);
        channel.play(b);
        b->release();
    }
    channel.fadeout(60);
    channel.update();
    ASSERT_EQ(channel.m_buffers.size(), 3u);
    EXPECT_FLOAT_EQ(channel.m_buffers[0]->m_fade, 1.0f);
    EXPECT_EQ(channel.m_buffers[0]->get_raw_volume(), 255);
    for (int i = 1; i < 31; ++i)
        channel.update();
    EXPECT_NEAR(channel.m_buffers[0]->m_fade, 0.5f, 1e-6);
    EXPECT_EQ(channel.m_buffers[0]->get_raw_volume(), 127);
    for (int i = 31; i < 60; ++i)
        channel.update();
    ASSERT_EQ(channel.m_buffers.size(), 3u);
    EXPECT_TRUE(channel.m_buffers[0]->is_playing());
    channel.update(); // the 61st
    EXPECT_TRUE(channel.m_buffers.empty());
}

TEST_F(SoundTest, FadeToClampsAndKeepsPlaying)
{
    const std::string path = wave("fadeto.wav", ramp(1000));
    QSoundChannel channel;
    QSoundBuffer* b = QStaticSoundBuffer::create_dupplicated(path.c_str(), false);
    b->set_loop_count(-1);
    channel.play(b);
    b->release();
    channel.fade_to(0, 4);
    for (int i = 0; i < 5; ++i)
        channel.update();
    EXPECT_FLOAT_EQ(b->m_fade, 0.0f);
    EXPECT_EQ(b->get_raw_volume(), 0);
    channel.fade_to(300, 10);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(b->step_fade() || i == 10, true);
    }
    EXPECT_FLOAT_EQ(b->m_fade, 1.0f);
    EXPECT_EQ(b->get_raw_volume(), 255);
    channel.update();
    ASSERT_EQ(channel.m_buffers.size(), 1u);
    EXPECT_TRUE(b->is_playing());
    // set_volume applies the fade factor on top.
    b->m_fade = 0.5f;
    b->set_volume(400);
    EXPECT_EQ(b->get_volume(), 255);
    EXPECT_EQ(b->get_raw_volume(), 127);
}

} // namespace
