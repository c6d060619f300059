// Feeds arbitrary bytes to the sound reader factory as a sound file (Ogg Vorbis, WAVE, or
// whatever else they look like), then reads, seeks and loops through what it accepts, and makes
// the whole-sound buffer that plays it, sized by the length the reader gives (so that the
// memory ceiling catches a length the input cannot hold). The ogg and wave targets share this
// entry point and differ in their seed corpus.
#include <cstdint>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_reader.h"
#include "tests/fuzz/fuzz_quiet.h"

// vorbisfile loses a few bytes of its own on some broken headers (the stack then often ends in
// the codec library it calls); that is the libraries', not ours, so the leak checker is told to
// let it pass.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

namespace {

// A capture device: buffers are made and filled, nothing is played aloud.
void open_device()
{
    static const bool opened = [] {
        plat::audio_use_capture(44100);
        static int window = 0;
        return qsound::ds_create(reinterpret_cast<plat::Window*>(&window));
    }();
    (void)opened;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    open_device();
    QMemoryStream* stream = QMemoryStream::create_from_buffer("fuzz", data, static_cast<int32_t>(size));
    QSoundReader* reader = qsound_open_reader(stream);
    stream->release();
    if (!reader)
        return 0;
    const int32_t total = reader->getsize();
    std::vector<uint8_t> buf(8192);
    int32_t left = 1 << 20;
    while (left > 0) {
        const int32_t n = reader->read(buf.data(), static_cast<int32_t>(buf.size()));
        if (n <= 0)
            break;
        left -= n;
    }
    reader->eof();
    const int32_t offsets[] = {0, 1, 3, total / 2, total, total + 7, -5};
    for (int32_t origin = 0; origin < 4; ++origin)
        for (int32_t offset : offsets) {
            reader->seek(offset, origin);
            reader->tell();
            reader->read(buf.data(), 64);
        }
    // Loop sections, including empty and inverted ones, with an endless loop count.
    reader->seek(0, 0);
    int32_t loops = -1;
    _readsound(reader, buf.data(), static_cast<int32_t>(buf.size()), &loops, total / 3, total / 4);
    reader->seek(0, 0);
    loops = 3;
    _readsound(reader, buf.data(), static_cast<int32_t>(buf.size()), &loops, 4, total / 2);
    uint8_t header[44];
    reader->get_header(header);
    reader->seek(0, 0);
    if (QStaticSoundBuffer* whole = QStaticSoundBuffer::create(reader))
        whole->release();
    reader->release();
    return 0;
}
