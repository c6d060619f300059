/*
 * Exercises the sound device through its public calls, from creation and close to the mixed
 * samples. The mixing tests share a fixture that opens a capture device and fills buffers with
 * samples whose value tells their frame, so captured output and byte cursors can be compared with
 * exact numbers. The other device tests create an ordinary device, whose output depends on SDL's
 * driver, and some of them run on a manual clock. The hooks are global: each is set just before
 * the creation, duplication or release it should affect.
 */
#include "platform/audio/audio.h"
#include "platform/sys/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace plat;

// Derives the two dependent fields so that the format is consistent: 16-bit stereo at 44100 Hz
// gives a block of 4 bytes and 176400 bytes per second.
PcmFormat pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    PcmFormat f;
    f.channels = channels;
    f.samples_per_sec = rate;
    f.bits_per_sample = bits;
    f.block_align = static_cast<uint16_t>(bits / 8 * channels);
    f.avg_bytes_per_sec = rate * f.block_align;
    return f;
}

class CaptureDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Capture is chosen for this one creation and switched off again, so devices created by
        // other tests get their usual output.
        audio_use_capture(44100);
        ASSERT_EQ(audio_create_device(&m_device), kAudioOk);
        audio_use_capture(0);
        ASSERT_EQ(m_device->output(), AudioOutput::Capture);
    }
    void TearDown() override
    {
        // Each entry stands for one reference; a test that releases a buffer itself must also take
        // it out of the list.
        for (AudioBuffer* b : m_buffers)
            b->release();
        if (m_device)
            m_device->release();
    }

    // A 16-bit stereo buffer whose frame i holds (left i + base, right -(i + base)).
    AudioBuffer* ramp(uint32_t frames, int16_t base = 1, PcmFormat format = pcm(2, 44100, 16))
    {
        BufferDesc desc;
        desc.flags = kBufferCtrlVolume | kBufferGlobalFocus;
        desc.buffer_bytes = frames * format.block_align;
        desc.format = &format;
        AudioBuffer* b = nullptr;
        EXPECT_EQ(m_device->create_buffer(desc, &b), kAudioOk);
        void* p1 = nullptr;
        uint32_t n1 = 0;
        // A lock of the whole buffer from offset 0 cannot wrap, so no second part is asked for.
        EXPECT_EQ(b->lock(0, desc.buffer_bytes, &p1, &n1, nullptr, nullptr), kAudioOk);
        EXPECT_EQ(n1, desc.buffer_bytes);
        if (format.bits_per_sample == 16 && format.channels == 2) {
            auto* s = static_cast<int16_t*>(p1);
            for (uint32_t i = 0; i < frames; ++i) {
                // With the default base of 1 no frame is silent, and the opposite signs would show
                // swapped channels.
                s[i * 2] = static_cast<int16_t>(base + i);
                s[i * 2 + 1] = static_cast<int16_t>(-(base + static_cast<int32_t>(i)));
            }
        } else {
            // A constant level for the other formats: as a byte or as a 16-bit sample, 0xC0
            // repeated is not silence.
            std::memset(p1, 0xC0, n1);
        }
        b->unlock(p1, n1, nullptr, 0);
        m_buffers.push_back(b);
        return b;
    }

    static bool playing(AudioBuffer* b)
    {
        uint32_t status = 0;
        b->get_status(&status);
        return (status & kStatusPlaying) != 0;
    }
    static uint32_t cursor(AudioBuffer* b)
    {
        uint32_t c = 0;
        b->get_current_position(&c, nullptr);
        return c;
    }

    AudioDevice* m_device = nullptr;
    std::vector<AudioBuffer*> m_buffers;
};

TEST(AudioGain, HundredthsOfDecibelToLinear)
{
    EXPECT_FLOAT_EQ(audio_gain(0), 1.0f);
    EXPECT_FLOAT_EQ(audio_gain(kVolumeMin), 0.0f);
    EXPECT_FLOAT_EQ(audio_gain(-20000), 0.0f);
    // 10^(-2000 / 2000) is 0.1 and 10^(-600 / 2000) is about 0.501; at kVolumeMin the gain is
    // exactly 0, not the 0.00001 of the formula.
    EXPECT_NEAR(audio_gain(-2000), 0.1f, 1e-6);
    EXPECT_NEAR(audio_gain(-600), 0.501187f, 1e-5);
}

TEST(AudioDeviceCreate, PlatformRefusalIsReported)
{
    audio_fail_next_create(kAudioNoDriver);
    // Starting from a non-null pointer shows that a failed creation writes null.
    AudioDevice* d = reinterpret_cast<AudioDevice*>(1);
    EXPECT_EQ(audio_create_device(&d), kAudioNoDriver);
    EXPECT_EQ(d, nullptr);
    // The refusal applies once.
    ASSERT_EQ(audio_create_device(&d), kAudioOk);
    d->release();
}

// Sets environment variables for its lifetime and puts back what was there.
class ScopedEnv {
public:
    // A null value unsets the variable. Names must differ within one list: they are put back in
    // list order, so a repeated name would end with its first override.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> a_values)
    {
        for (const auto& [name, value] : a_values) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // An empty optional marks a variable that was not set, which differs from one set to an empty
    // string.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// No sound card, no sound server, an unknown driver: the device plays silent on the clock and
// says which driver it tried and SDL's reason. Silence that was chosen needs no reason.
TEST(AudioDeviceCreate, WithoutAnOutputDeviceItSaysWhy)
{
    const struct {
        const char* driver;
        const char* setting; // a variable that makes the driver fail
        const char* value;
        const char* reason;  // how the reason begins; "" for none
    } cases[] = {
        {"no-such-driver", nullptr, nullptr,
         "driver \"no-such-driver\" chosen in SDL_AUDIODRIVER: Audio target 'no-such-driver'"},
        {"alsa", "AUDIODEV", "tsl-no-such-card", "driver \"alsa\": ALSA: "},
        {"pulseaudio", "PULSE_SERVER", "unix:/nonexistent/tsl-no-such-server",
         "driver \"pulseaudio\" chosen in SDL_AUDIODRIVER: "},
        {"disk", "SDL_DISKAUDIOFILE", "/nonexistent/tsl-sound.raw", "driver \"disk\": Couldn't open /nonexistent/"},
        {"dummy", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        // Rows without a setting pass a null value for the placeholder name, which merely unsets
        // it. The variables stay in force until the device of the row is released.
        const ScopedEnv env{{"SDL_AUDIODRIVER", c.driver}, {c.setting ? c.setting : "TSL_UNUSED", c.value}};
        AudioDevice* d = nullptr;
        // A driver that fails does not fail the creation; the device falls back to the clock.
        ASSERT_EQ(audio_create_device(&d), kAudioOk);
        EXPECT_EQ(d->output(), AudioOutput::Clock);
        const std::string& reason = d->silence_reason();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix; an empty prefix matches too.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        if (*c.reason)
            EXPECT_GT(reason.size(), std::strlen(c.reason)) << "SDL's reason follows: " << reason;
        else
            EXPECT_EQ(reason, "");
        d->release();
    }
}

// A sound server that stops answering keeps the output device's close from returning: the last
// release goes on without it at the deadline, and says so. A close that returns is waited for.
TEST(AudioDeviceClose, AReleaseWaitsForTheCloseUntilItsDeadlineOnly)
{
    // The hung close comes first, so the second row also shows that an ordinary close resets the
    // abandoned flag.
    for (const bool hung : {true, false}) {
        SCOPED_TRACE(hung ? "the close does not return" : "the close returns");
        AudioDevice* d = nullptr;
        ASSERT_EQ(audio_create_device(&d), kAudioOk);
        // Held only after the creation, so that nothing but the close in the release below is
        // affected.
        audio_hold_close(hung);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(d->release(), 0u);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(audio_close_abandoned(), hung);
        // The 3000 ms on top of the deadline are slack for a slow machine; the lower bound below
        // applies only when the close hangs.
        EXPECT_LT(took, std::chrono::milliseconds(kAudioCloseDeadlineMs + 3000));
        if (hung)
            EXPECT_GE(took, std::chrono::milliseconds(kAudioCloseDeadlineMs));
        // The close left behind returns now, before the next row.
        audio_hold_close(false);
    }
}

TEST(AudioDeviceCreate, WithoutSoundCardCursorsFollowTheClock)
{
    // CTest runs with SDL's dummy driver: no output device, the clock drives the cursors.
    install_manual_clock(1000);
    AudioDevice* d = nullptr;
    ASSERT_EQ(audio_create_device(&d), kAudioOk);
    if (d->output() == AudioOutput::Speakers) {
        d->release();
        remove_manual_clock();
        GTEST_SKIP() << "a real audio device is open";
    }
    EXPECT_EQ(d->output(), AudioOutput::Clock);
    PcmFormat f = pcm(2, 44100, 16);
    BufferDesc desc;
    desc.buffer_bytes = 44100 * 4;
    desc.format = &f;
    AudioBuffer* b = nullptr;
    ASSERT_EQ(d->create_buffer(desc, &b), kAudioOk);
    ASSERT_EQ(b->play(0), kAudioOk);
    uint32_t c = 1;
    b->get_current_position(&c, nullptr);
    EXPECT_EQ(c, 0u);
    advance_manual_clock(250);
    b->get_current_position(&c, nullptr);
    // 250 ms at 44100 Hz are 11025 frames of 4 bytes each.
    EXPECT_EQ(c, 11025u * 4);
    // Past the end a buffer played once stops; a looping one wraps.
    advance_manual_clock(1000);
    // The one-second buffer has now had 1250 ms. Starting from 1, the playing bit, shows that the
    // call really writes the 0.
    uint32_t status = 1;
    b->get_status(&status);
    EXPECT_EQ(status, 0u);
    b->play(kPlayLooping);
    // Playing starts from the beginning again: 1500 ms are 66150 frames, and one loop of 44100
    // leaves 22050.
    advance_manual_clock(1500);
    b->get_current_position(&c, nullptr);
    EXPECT_EQ(c, 22050u * 4);
    b->release();
    d->release();
    remove_manual_clock();
}

TEST_F(CaptureDevice, PlaysOnceThenStopsAndRewinds)
{
    AudioBuffer* b = ramp(100);
    ASSERT_EQ(b->play(0), kAudioOk);
    const auto out = m_device->capture(150);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(out[i * 2], 1 + i);
        ASSERT_EQ(out[i * 2 + 1], -(1 + i));
    }
    // The 50 frames asked for past the end are silence.
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ(out[i * 2], 0);
    EXPECT_FALSE(playing(b));
    // Reaching the end rewinds the cursor, whereas stop() leaves it where it is.
    EXPECT_EQ(cursor(b), 0u);
}

TEST_F(CaptureDevice, EndingExactlyAtTheLastFrameStopsAtOnce)
{
    AudioBuffer* b = ramp(64);
    b->play(0);
    // Exactly as many frames as the buffer holds: the mix that takes the last one must already end
    // the playing, not the next mix.
    m_device->capture(64);
    EXPECT_FALSE(playing(b));
}

TEST_F(CaptureDevice, LoopingWrapsAndStopKeepsTheCursor)
{
    AudioBuffer* b = ramp(100);
    b->play(kPlayLooping);
    const auto out = m_device->capture(250);
    // Output frame 100 is buffer frame 0 again, with value 1; frame 249 is buffer frame 49, with
    // value 50.
    EXPECT_EQ(out[100 * 2], 1);
    EXPECT_EQ(out[249 * 2], 50);
    EXPECT_TRUE(playing(b));
    EXPECT_EQ(cursor(b), 50u * 4);
    b->stop();
    m_device->capture(10);
    EXPECT_EQ(cursor(b), 50u * 4);
    // Playing resumes at the kept cursor, frame 50, whose left sample is 51.
    b->play(0);
    EXPECT_EQ(m_device->capture(1)[0], 51);
}

TEST_F(CaptureDevice, SetPositionIsBlockAlignedAndChecked)
{
    AudioBuffer* b = ramp(100);
    // Byte 42 is rounded down to the block at 40, which is frame 10 with left sample 11. Byte 400
    // is the size itself and already out of range.
    EXPECT_EQ(b->set_current_position(42), kAudioOk);
    EXPECT_EQ(cursor(b), 40u);
    EXPECT_EQ(b->set_current_position(400), kAudioInvalidParam);
    b->play(0);
    EXPECT_EQ(m_device->capture(1)[0], 11);
}

TEST_F(CaptureDevice, VolumeScalesAndSumIsClamped)
{
    AudioBuffer* loud1 = ramp(10, 30000);
    AudioBuffer* loud2 = ramp(10, 30000);
    AudioBuffer* quiet = ramp(10, 10000);
    ASSERT_EQ(quiet->set_volume(-2000), kAudioOk);
    // Volumes outside kVolumeMin to kVolumeMax are refused and leave the earlier setting in place.
    EXPECT_EQ(quiet->set_volume(1), kAudioInvalidParam);
    EXPECT_EQ(quiet->set_volume(-10001), kAudioInvalidParam);
    int32_t v = 1;
    quiet->get_volume(&v);
    EXPECT_EQ(v, -2000);
    quiet->play(0);
    auto out = m_device->capture(1);
    // A gain of 0.1 turns 10000 into 1000.
    EXPECT_NEAR(out[0], 1000, 1);
    loud1->play(0);
    loud2->play(0);
    out = m_device->capture(1);
    // The left sum is about 61000 and the right about -61000, so both stop at the 16-bit limits
    // instead of wrapping round.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    loud1->set_volume(kVolumeMin);
    loud2->set_volume(kVolumeMin);
    out = m_device->capture(1);
    // The loud buffers now add nothing, and the quiet one is at its third frame: 10002 * 0.1 is
    // about 1000.
    EXPECT_NEAR(out[0], 1001, 1);
}

TEST_F(CaptureDevice, DuplicatesShareSamplesButNotState)
{
    AudioBuffer* src = ramp(50);
    AudioBuffer* dup = nullptr;
    ASSERT_EQ(m_device->duplicate_buffer(src, &dup), kAudioOk);
    m_buffers.push_back(dup);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(src->lock(0, 4, &p1, &n1, nullptr, nullptr), kAudioOk);
    // Written after the duplication, so hearing it through the duplicate proves that the memory is
    // shared and not copied.
    static_cast<int16_t*>(p1)[0] = 7777;
    src->unlock(p1, n1, nullptr, 0);
    dup->play(0);
    EXPECT_EQ(m_device->capture(1)[0], 7777);
    EXPECT_FALSE(playing(src));
    EXPECT_EQ(cursor(src), 0u);
    EXPECT_EQ(cursor(dup), 4u);
    // The source may go first; the duplicate keeps the memory.
    src->release();
    // The source was the first buffer added; without this TearDown would release it a second time.
    m_buffers.erase(m_buffers.begin());
    EXPECT_EQ(m_device->capture(1)[0], 2);

    audio_fail_next_duplicate(kAudioOutOfMemory);
    AudioBuffer* none = nullptr;
    EXPECT_EQ(m_device->duplicate_buffer(dup, &none), kAudioOutOfMemory);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CaptureDevice, LockOfAWrappedRegionHasTwoParts)
{
    AudioBuffer* b = ramp(16);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The buffer has 64 bytes, so 16 bytes from 56 give 8 up to the end and 8 from the start.
    ASSERT_EQ(b->lock(56, 16, &p1, &n1, &p2, &n2), kAudioOk);
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(n2, 8u);
    // The distance of 56 shows that the second part begins at byte 0 of the same memory.
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 56);
    EXPECT_EQ(b->unlock(p1, n1, p2, n2), kAudioOk);
    // An offset must lie below the size, and a length may not exceed it.
    EXPECT_EQ(b->lock(64, 4, &p1, &n1, &p2, &n2), kAudioInvalidParam);
    EXPECT_EQ(b->lock(0, 65, &p1, &n1, &p2, &n2), kAudioInvalidParam);
}

TEST_F(CaptureDevice, RefusesFormatsItCannotPlay)
{
    struct Case {
        PcmFormat format;
        uint32_t bytes;
        int32_t result;
    };
    PcmFormat float32 = pcm(2, 44100, 32);
    PcmFormat misaligned = pcm(2, 44100, 16);
    // 16-bit stereo needs a block of 4 bytes, so 3 contradicts the other fields.
    misaligned.block_align = 3;
    PcmFormat not_pcm = pcm(2, 44100, 16);
    not_pcm.format_tag = 3;
    const Case cases[] = {
        {float32, 64, kAudioBadFormat},           {misaligned, 64, kAudioBadFormat},
        {not_pcm, 64, kAudioBadFormat},           {pcm(2, 44100, 16), 0, kAudioInvalidParam},
        {pcm(0, 44100, 16), 64, kAudioBadFormat}, {pcm(1, 0, 16), 64, kAudioBadFormat},
    };
    for (const Case& c : cases) {
        BufferDesc desc;
        desc.buffer_bytes = c.bytes;
        desc.format = &c.format;
        // As with the device, a refusal must overwrite the pointer with null.
        AudioBuffer* b = reinterpret_cast<AudioBuffer*>(1);
        EXPECT_EQ(m_device->create_buffer(desc, &b), c.result);
        EXPECT_EQ(b, nullptr);
    }
}

TEST_F(CaptureDevice, OtherFormatsAreConvertedToTheOutputRate)
{
    // Half a second of 8-bit mono at 22050 Hz lasts half a second of output too.
    AudioBuffer* b = ramp(11025, 0, pcm(1, 22050, 8));
    b->play(0);
    // 11025 frames at 22050 Hz become 22050 output frames. Stopping 512 short leaves room for the
    // conversion to run ahead; the 2048 asked for later pass the end.
    const auto out = m_device->capture(22050 - 512);
    EXPECT_TRUE(playing(b));
    EXPECT_NE(out[10000 * 2], 0);
    // A mono buffer is heard equally on both sides.
    EXPECT_EQ(out[10000 * 2], out[10000 * 2 + 1]);
    m_device->capture(2048);
    EXPECT_FALSE(playing(b));
}

TEST_F(CaptureDevice, ConvertedLoopingCursorStaysInsideTheBuffer)
{
    // A looping buffer in another format than the output's: however the mixes fall, the play
    // cursor read between them lies inside the buffer (a streaming reader takes cursor / half as
    // the index of one of two halves).
    const PcmFormat formats[] = {pcm(1, 22050, 16), pcm(1, 44100, 8), pcm(2, 11025, 16)};
    for (const PcmFormat& format : formats) {
        // Packs channels and rate into one number for the failure message: mono at 22050 Hz shows
        // as 122050.
        SCOPED_TRACE(format.channels * 100000 + format.samples_per_sec);
        AudioBuffer* b = ramp(1000, 0, format);
        const uint32_t size = 1000u * format.block_align;
        b->play(kPlayLooping);
        bool seen_wrap = false;
        uint32_t last = 0;
        for (int i = 0; i < 300; ++i) {
            // Small, odd-sized mixes put the wrap at varying places. The 300 mixes make 11100
            // output frames, enough for at least two loops of even the 11025 Hz buffer, which
            // lasts about 4000.
            m_device->capture(37);
            const uint32_t c = cursor(b);
            ASSERT_LT(c, size) << "after mix " << i;
            // A cursor lower than the one before means a wrap; a mix of 37 frames is far shorter
            // than a loop, so none is skipped.
            seen_wrap = seen_wrap || c < last;
            last = c;
        }
        EXPECT_TRUE(seen_wrap);
        EXPECT_TRUE(playing(b));
    }
}

} // namespace
