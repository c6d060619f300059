// RIFF/WAVE: the PCM data chunk passed straight through.
#include "engine/sound/sound_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/app/log.h"
#include "engine/io/le_bytes.h"

namespace {

const char* const kBadFormat = "データフォーマットが正しくありません。未対応のデータを読もうとしているか、データのバー"
                               "ジョンが一致していない可能性があります\n";

// Reads a four-character tag; a_tag keeps its old text when fewer than four bytes arrive.
bool read_tag(QStream* a_stream, char* a_tag)
{
    char next[4];
    if (a_stream->read(next, 4) != 4)
        return false;
    std::memcpy(a_tag, next, 4);
    a_tag[4] = 0;
    return true;
}

bool read_u32(QStream* a_stream, uint32_t* a_value)
{
    uint8_t b[4] = {};
    if (a_stream->read(b, 4) != 4)
        return false;
    *a_value = qio_le32(b);
    return true;
}

bool read_u16(QStream* a_stream, uint16_t* a_value)
{
    uint8_t b[2] = {};
    if (a_stream->read(b, 2) != 2)
        return false;
    *a_value = qio_le16(b);
    return true;
}

// The extensible format chunk (format tag 0xFFFE) names its format by a GUID whose first two
// bytes are the ordinary format code; PCM is code 1 followed by this fixed tail.
constexpr uint16_t kFormatExtensible = 0xFFFE;
const uint8_t kGuidTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

// Reads the extension of an extensible format chunk (the reader stands after the bits per
// sample): true when its sub-format is PCM.
bool extensible_is_pcm(QStream* a_stream, uint32_t a_fmt_size)
{
    uint8_t ext[24];
    if (a_fmt_size < 40 || a_stream->read(ext, 24) != 24)
        return false;
    return qio_le16(ext) >= 22 && qio_le16(ext + 8) == 1 && std::memcmp(ext + 10, kGuidTail, 14) == 0;
}

void report_truncated(const char* a_tag, uint32_t a_size)
{
    qerr_printf("データが途中で終わっていまするため、ロードに失敗しました: Tag='%s' Size=%d\n", a_tag,
                static_cast<int32_t>(a_size));
}

} // namespace

QWaveReader::QWaveReader(QStream* a_source)
    : QSoundReader(a_source)
{
    m_valid = a_source && walk();
}

// Reads the chunk list from the start of the stream up to the data chunk.
bool QWaveReader::walk()
{
    QStream* s = m_source;
    s->seek(0, 0);
    char tag[5] = {};
    uint32_t riff_size = 0;
    if (!read_tag(s, tag) || std::memcmp(tag, "RIFF", 4) != 0 || !read_u32(s, &riff_size) || !read_tag(s, tag)
        || std::memcmp(tag, "WAVE", 4) != 0 || !read_tag(s, tag) || std::memcmp(tag, "fmt ", 4) != 0) {
        qerr_handle(kBadFormat);
        return false;
    }
    uint32_t fmt_size = 0, rate = 0, avg = 0;
    uint16_t format_tag = 0, channels = 0, block_align = 0, bits = 0;
    const bool fmt_read = read_u32(s, &fmt_size) && read_u16(s, &format_tag) && read_u16(s, &channels)
                          && read_u32(s, &rate) && read_u32(s, &avg) && read_u16(s, &block_align) && read_u16(s, &bits);
    if (!fmt_read) {
        report_truncated("fmt ", fmt_size);
        return false;
    }
    // Many tools write PCM in the extensible format chunk: it plays as plain PCM.
    if (format_tag == kFormatExtensible && extensible_is_pcm(s, fmt_size))
        format_tag = 1;
    // Only PCM of 8 or 16 bits can be played; anything else (compressed, float, a broken
    // format chunk) is refused here rather than played as noise or divided by a zero block.
    if (fmt_size < 16 || format_tag != 1 || channels == 0 || rate == 0 || avg == 0 || (bits != 8 && bits != 16)) {
        qerr_handle(kBadFormat);
        return false;
    }
    if (fmt_size > 16) {
        // The rest of the format chunk (the extra size and what it counts) is skipped whole.
        const int64_t end = 20 + static_cast<int64_t>(fmt_size) + (fmt_size & 1);
        if (end > s->getsize() || !s->seek(static_cast<int32_t>(end), 0)) {
            report_truncated("fmt ", fmt_size);
            return false;
        }
    }
    uint32_t size = 0;
    for (;;) {
        const bool have_tag = read_tag(s, tag);
        if (!have_tag || !read_u32(s, &size)) {
            report_truncated(tag, size);
            return false;
        }
        if (std::memcmp(tag, "data", 4) == 0)
            break;
        // Chunks of odd size are followed by a pad byte.
        const int64_t next = static_cast<int64_t>(s->tell()) + size + (size & 1);
        if (next > s->getsize() || !s->seek(static_cast<int32_t>(next), 0)) {
            report_truncated(tag, size);
            return false;
        }
    }
    m_data_start = s->tell();
    // A data chunk claiming more than the file holds is cut to what is there, so nobody sizes
    // a buffer for samples that do not exist.
    const uint32_t present = static_cast<uint32_t>(std::max(0, s->getsize() - m_data_start));
    size = std::min(size, present);

    m_header.set_tag(0, "RIFF");
    m_header.set_u32(4, riff_size);
    m_header.set_tag(8, "WAVE");
    m_header.set_tag(12, "fmt ");
    m_header.set_u32(16, fmt_size);
    m_header.set_u16(20, format_tag);
    m_header.set_u16(22, channels);
    m_header.set_u32(24, rate);
    m_header.set_u32(28, avg);
    m_header.set_u16(32, block_align);
    m_header.set_u16(34, bits);
    m_header.set_tag(36, "data");
    m_header.set_u32(40, size);
    return true;
}

int32_t QWaveReader::read(void* a_buffer, int32_t a_bytes)
{
    if (!m_valid)
        return 0;
    // Never past the data chunk: chunks that follow it are not samples.
    const int32_t left = getsize() - tell();
    return m_source->read(a_buffer, std::clamp(a_bytes, 0, std::max(left, 0)));
}

int32_t QWaveReader::tell()
{
    return m_source->tell() - m_data_start;
}

int32_t QWaveReader::getsize()
{
    return static_cast<int32_t>(m_header.data_size());
}

bool QWaveReader::seek(int32_t a_offset, int32_t a_origin)
{
    if (!m_valid)
        return false;
    int64_t target = a_offset;
    if (a_origin == 1)
        target = static_cast<int64_t>(tell()) + a_offset;
    else if (a_origin == 2)
        target = static_cast<int64_t>(getsize()) + a_offset;
    target = std::clamp<int64_t>(target, 0, getsize());
    const int32_t block = m_header.block_size();
    if (target % block != 0)
        qerr_printf("qsr1: %d\n", block);
    return m_source->seek(static_cast<int32_t>(m_data_start + target), 0);
}

bool QWaveReader::eof()
{
    return m_source->eof() || tell() >= getsize();
}
