/*
 * Compares the cost of decoding a minute of Ogg Vorbis through QSoundReader with plain ov_read on
 * the same bytes, and times the mixing of 32 looping buffers into one second of output. The
 * encoded clip is built in memory and shared by both decoders, so no file access enters their
 * times. The two mixing runs go through one routine and differ only in the buffers' channel count
 * and rate. main runs everything under CPU time, then prints the decode ratio and each mix time as
 * a share of one core.
 */
#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/sound/sound_reader.h"
#include "platform/audio/audio.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

constexpr int kRate = 44100;

// The static is filled on the first call only. Both decoders fetch the bytes before their timed
// loop, so the slow encoding stays out of the measurement.
const std::vector<uint8_t>& minute_of_ogg()
{
    static const std::vector<uint8_t> bytes = [] {
        // A chord that changes every second, so the encoder has real work to describe.
        std::vector<int16_t> s;
        s.reserve(static_cast<size_t>(kRate) * 60 * 2);
        for (int sec = 0; sec < 60; ++sec) {
            // The two tones climb at different steps: 220 and 331 Hz in second 0, 1105 and 744 Hz
            // in second 59.
            const auto a = datakit::sine_tone(kRate, 2, kRate, 220.0 + 15 * sec, 6000);
            const auto b = datakit::sine_tone(kRate, 2, kRate, 331.0 + 7 * sec, 5000);
            // Amplitudes of 6000 and 5000 add up to at most 11000, so the sum fits int16_t.
            for (size_t i = 0; i < a.size(); ++i)
                s.push_back(static_cast<int16_t>(a[i] + b[i]));
        }
        return datakit::ogg_vorbis_file(s, 2, kRate, 0.4f);
    }();
    return bytes;
}

void BM_OggReader(benchmark::State& a_state)
{
    const auto& ogg = minute_of_ogg();
    std::vector<uint8_t> out(65536);
    int64_t total = 0;
    for (auto _ : a_state) {
        QMemoryStream* stream
            = QMemoryStream::create_from_buffer("bench", ogg.data(), static_cast<int32_t>(ogg.size()));
        QSoundReader* reader = qsound_open_reader(stream);
        // The reader is read from after this release, so it has to hold the stream by itself.
        stream->release();
        int32_t n = 0;
        while ((n = reader->read(out.data(), static_cast<int32_t>(out.size()))) > 0)
            total += n;
        reader->release();
    }
    benchmark::DoNotOptimize(total);
}

// A cursor over bytes it doesn't own. pos must stay between 0 and size, or size - pos in mem_read
// would wrap around.
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Works like fread: copies no more than what is left and returns whole items, 0 at the end. With
// 10 bytes left, a request for 4 items of 4 bytes copies 10 and returns 2.
size_t mem_read(void* a_ptr, size_t a_size, size_t a_count, void* a_src)
{
    auto* m = static_cast<MemorySource*>(a_src);
    const size_t n = std::min(a_size * a_count, m->size - m->pos);
    std::memcpy(a_ptr, m->data + m->pos, n);
    m->pos += n;
    return a_size ? n / a_size : 0;
}

// Takes whence as fseek does: 0 from the start, 1 from pos, otherwise from the end. A target
// outside the data returns -1 and leaves pos alone; one exactly at size is allowed, because
// vorbisfile seeks there and asks mem_tell for the length.
int mem_seek(void* a_src, ogg_int64_t a_offset, int a_whence)
{
    auto* m = static_cast<MemorySource*>(a_src);
    const int64_t base = a_whence == 0   ? 0
                         : a_whence == 1 ? static_cast<int64_t>(m->pos)
                                         : static_cast<int64_t>(m->size);
    const int64_t target = base + a_offset;
    if (target < 0 || target > static_cast<int64_t>(m->size))
        return -1;
    m->pos = static_cast<size_t>(target);
    return 0;
}

long mem_tell(void* a_src)
{
    return static_cast<long>(static_cast<MemorySource*>(a_src)->pos);
}

void BM_BareOvRead(benchmark::State& a_state)
{
    const auto& ogg = minute_of_ogg();
    std::vector<char> out(65536);
    int64_t total = 0;
    for (auto _ : a_state) {
        MemorySource src{ogg.data(), ogg.size(), 0};
        OggVorbis_File vf;
        // The close callback is null because the bytes belong to the shared clip and there is
        // nothing to close.
        ov_open_callbacks(&src, &vf, nullptr, 0, {mem_read, mem_seek, nullptr, mem_tell});
        int section = 0;
        long n = 0;
        while ((n = ov_read(&vf, out.data(), static_cast<int>(out.size()), 0, 2, 1, &section)) != 0)
            if (n > 0)
                total += n;
        ov_clear(&vf);
    }
    benchmark::DoNotOptimize(total);
}

// One second of output from 32 looping buffers at different volumes.
void mix_32(benchmark::State& a_state, uint16_t a_channels, uint32_t a_rate)
{
    // The capture rate is set only around the creation, so it is in place for this device and back
    // at 0 afterwards.
    plat::audio_use_capture(kRate);
    plat::AudioDevice* device = nullptr;
    plat::audio_create_device(&device);
    plat::audio_use_capture(0);
    plat::PcmFormat f;
    f.channels = a_channels;
    f.samples_per_sec = a_rate;
    f.bits_per_sample = 16;
    f.block_align = static_cast<uint16_t>(2 * a_channels);
    f.avg_bytes_per_sec = a_rate * f.block_align;
    // One second of 440 Hz holds whole cycles, so the loop has no jump at its seam.
    const auto tone = datakit::pcm16_bytes(datakit::sine_tone(a_rate, a_channels, a_rate, 440.0, 3000));
    std::vector<plat::AudioBuffer*> buffers;
    for (int i = 0; i < 32; ++i) {
        plat::BufferDesc desc;
        desc.flags = plat::kBufferCtrlVolume | plat::kBufferGlobalFocus;
        desc.buffer_bytes = static_cast<uint32_t>(tone.size());
        desc.format = &f;
        plat::AudioBuffer* b = nullptr;
        device->create_buffer(desc, &b);
        void* p = nullptr;
        uint32_t n = 0;
        // Locking the whole buffer from offset 0 can't wrap, so the second region isn't asked for.
        b->lock(0, desc.buffer_bytes, &p, &n, nullptr, nullptr);
        std::memcpy(p, tone.data(), n);
        b->unlock(p, n, nullptr, 0);
        b->set_volume(i == 0 ? 0 : -100 * i);
        b->set_current_position(static_cast<uint32_t>(i * 1000 * f.block_align));
        b->play(plat::kPlayLooping);
        buffers.push_back(b);
    }
    for (auto _ : a_state)
        benchmark::DoNotOptimize(device->capture(kRate));
    for (plat::AudioBuffer* b : buffers)
        b->release();
    device->release();
}

void BM_Mix32(benchmark::State& a_state)
{
    mix_32(a_state, 2, kRate);
}

// Sources at 22050 Hz are half the capture rate, so mixing has to resample each of them as well.
void BM_Mix32Converted(benchmark::State& a_state)
{
    mix_32(a_state, 1, 22050);
}

BENCHMARK(BM_OggReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMillisecond);
// main's division by 10 relies on milliseconds here: 8 ms for a second of output is 0.8% of a
// core.
BENCHMARK(BM_Mix32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Converted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qerr_flags = 0;
    benchmark::Initialize(&argc, argv);
    // CPU time per iteration: steadier than wall time on a busy machine.
    tsl_bench::RatioReporter reporter(tsl_bench::RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark filter can leave names out of this map, hence the count checks below before at,
    // which throws on a missing key.
    const auto& t = reporter.times();
    reporter.print_ratio("Ogg reader CPU time / bare ov_read CPU time: %.3f (goal <= 1.05)\n", "BM_OggReader",
                         "BM_BareOvRead");
    // Times are in milliseconds per second of output: share of one core in percent = ms / 10.
    if (t.count("BM_Mix32"))
        std::printf("mixing 32 buffers: %.3f%% of one core (goal < 1%%)\n", t.at("BM_Mix32") / 10.0);
    if (t.count("BM_Mix32Converted"))
        std::printf("mixing 32 converted buffers: %.3f%% of one core\n", t.at("BM_Mix32Converted") / 10.0);
    benchmark::Shutdown();
    return 0;
}
