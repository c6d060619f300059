// Ogg Vorbis through vorbisfile, read over the engine's own stream.
#include "engine/sound/sound_reader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "engine/app/log.h"

namespace {

size_t ogg_read(void* a_ptr, size_t a_size, size_t a_count, void* a_source)
{
    if (a_size == 0)
        return 0;
    auto* stream = static_cast<QStream*>(a_source);
    const size_t want = std::min<size_t>(a_size * a_count, 0x7FFFFFFF);
    const int32_t got = stream->read(a_ptr, static_cast<int32_t>(want));
    return got > 0 ? static_cast<size_t>(got) / a_size : 0;
}

int ogg_seek(void* a_source, ogg_int64_t a_offset, int a_whence)
{
    auto* stream = static_cast<QStream*>(a_source);
    return stream->seek(static_cast<int32_t>(static_cast<uint32_t>(a_offset)), a_whence) ? 0 : -1;
}

long ogg_tell(void* a_source)
{
    return static_cast<QStream*>(a_source)->tell();
}

const ov_callbacks kCallbacks = {ogg_read, ogg_seek, nullptr, ogg_tell};

// Consecutive decoding errors after which a read gives up: a damaged link can report the same
// error again and again without moving on.
constexpr int kMaxErrorsInARow = 32;

// A Vorbis packet decodes to at most half the largest block, 4096 sample frames, and every packet
// costs the Ogg stream at least a byte of data and one of lacing: no stream holds more frames
// than this per byte, whatever its last page claims.
constexpr int64_t kMaxFramesPerByte = 4096;

// Positions and sizes are 32-bit counts of PCM bytes.
constexpr int64_t kMaxPcmBytes = INT32_MAX;

} // namespace

QOggReader::QOggReader(QStream* a_source)
    : QSoundReader(a_source),
      m_vf(std::make_unique<OggVorbis_File>())
{
    QASSERT(a_source, "a_source");
    const int result = ov_open_callbacks(a_source, m_vf.get(), nullptr, 0, kCallbacks);
    if (result != 0) {
        // A stream that does not start as Ogg Vorbis is reported and gives no sound.
        qerr_printf("qsr2: %d(0x%x)\n", result, static_cast<unsigned>(result));
        return;
    }
    m_open = true;
    const vorbis_info* info = ov_info(m_vf.get(), -1);
    if (!info || info->channels < 1) {
        qerr_printf("qsr2: %d(0x%x)\n", OV_EBADHEADER, static_cast<unsigned>(OV_EBADHEADER));
        return;
    }
    // The length is the last page's granule position, which nothing else backs: a length the
    // stream's bytes cannot hold is measured by decoding instead, so no buffer is sized for
    // samples that are not there.
    const ogg_int64_t declared = ov_pcm_total(m_vf.get(), -1);
    m_frames = std::max<int64_t>(declared, 0);
    if (m_frames > int64_t{a_source->getsize()} * kMaxFramesPerByte) {
        m_frames = decoded_frames();
        qlog_printf("qsr2: %s: %lld samples claimed, %lld decoded\n", a_source->getname(),
                    static_cast<long long>(declared), static_cast<long long>(m_frames));
    }
    const int32_t block = 2 * info->channels;
    m_frames = std::min<int64_t>(m_frames, kMaxPcmBytes / block);
    const auto data_size = static_cast<uint32_t>(m_frames * block);
    m_header = QWaveHeader::build(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), data_size);
    m_valid = true;
}

int64_t QOggReader::decoded_frames()
{
    // A decoder of its own reads the stream from the start, so the reader's decoder is left
    // where it stands; the stream goes back to where that decoder left it.
    const int32_t at = m_source->tell();
    int64_t frames = 0;
    OggVorbis_File vf;
    if (m_source->seek(0, 0) && ov_open_callbacks(m_source, &vf, nullptr, 0, kCallbacks) == 0) {
        int errors = 0;
        for (;;) {
            int section = 0;
            const long got = ov_read(&vf, m_scratch, sizeof m_scratch, 0, 2, 1, &section);
            if (got == 0 || got == OV_FALSE)
                break;
            if (got < 0) {
                if (++errors >= kMaxErrorsInARow)
                    break;
                continue;
            }
            errors = 0;
            const vorbis_info* info = ov_info(&vf, section);
            frames += got / (2 * (info ? std::max(info->channels, 1) : 1));
        }
        ov_clear(&vf);
    }
    m_source->seek(at, 0);
    return frames;
}

QOggReader::~QOggReader()
{
    if (m_open)
        ov_clear(m_vf.get());
}

int32_t QOggReader::read(void* a_buffer, int32_t a_bytes)
{
    if (!m_valid)
        return 0;
    auto* out = static_cast<char*>(a_buffer);
    int32_t done = 0;
    int errors = 0;
    for (;;) {
        const int32_t step = std::min<int32_t>(a_bytes - done, sizeof m_scratch);
        if (step <= 0)
            break;
        int section = 0;
        long got = ov_read(m_vf.get(), m_scratch, step, 0, 2, 1, &section);
        if (got == 0 || got == OV_FALSE)
            break;
        if (got < 0) {
            qerr_printf("qsr2: %d(0x%x)\n", static_cast<int>(got), static_cast<unsigned>(got));
            if (++errors >= kMaxErrorsInARow)
                break;
            got = 0;
        } else {
            errors = 0;
        }
        std::memcpy(out + done, m_scratch, static_cast<size_t>(got));
        done += static_cast<int32_t>(got);
        if (step < static_cast<int32_t>(sizeof m_scratch))
            break;
    }
    return done;
}

int32_t QOggReader::tell()
{
    if (!m_valid)
        return 0;
    return static_cast<int32_t>(ov_pcm_tell(m_vf.get()) * m_header.block_size());
}

int32_t QOggReader::getsize()
{
    return static_cast<int32_t>(m_frames * m_header.block_size());
}

bool QOggReader::seek(int32_t a_offset, int32_t a_origin)
{
    if (!m_valid)
        return false;
    const int64_t sample = static_cast<int64_t>(a_offset) / m_header.block_size();
    int64_t target = 0;
    switch (a_origin) {
    case 0: target = sample; break;
    case 1: target = ov_pcm_tell(m_vf.get()) + sample; break;
    case 2: target = m_frames + sample; break;
    default: target = 0; break;
    }
    return ov_pcm_seek(m_vf.get(), target) == 0;
}

bool QOggReader::eof()
{
    if (!m_valid)
        return true;
    return ov_pcm_tell(m_vf.get()) >= m_frames;
}
