/*
 * Picks a decoder for a sound stream by its leading bytes and supplies the header and stream
 * ownership both decoders share. qsound_open_reader checks the signature, constructs the matching
 * reader and hands it over only if it reports itself valid. The header is kept as raw
 * little-endian bytes, so get_header is a plain copy.
 */
#include "engine/sound/sound_reader.h"

#include <cstring>

#include "engine/app/log.h"
#include "engine/io/le_bytes.h"

QWaveHeader QWaveHeader::build(uint16_t a_channels, uint32_t a_rate, uint32_t a_data_size)
{
    QWaveHeader h;
    h.set_tag(0, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 1000 data
    // bytes give 1036.
    h.set_u32(4, a_data_size + 36);
    h.set_tag(8, "WAVE");
    h.set_tag(12, "fmt ");
    h.set_u32(16, 16);
    h.set_u16(20, 1);
    h.set_u16(22, a_channels);
    h.set_u32(24, a_rate);
    h.set_u32(28, a_rate * 2u * a_channels);
    h.set_u16(32, static_cast<uint16_t>(2 * a_channels));
    h.set_u16(34, 16);
    h.set_tag(36, "data");
    h.set_u32(40, a_data_size);
    return h;
}

uint16_t QWaveHeader::u16(int a_at) const
{
    return qio_le16(&m_bytes[a_at]);
}

uint32_t QWaveHeader::u32(int a_at) const
{
    return qio_le32(&m_bytes[a_at]);
}

void QWaveHeader::set_u16(int a_at, uint16_t a_value)
{
    m_bytes[a_at] = static_cast<uint8_t>(a_value);
    m_bytes[a_at + 1] = static_cast<uint8_t>(a_value >> 8);
}

// Low half first: 0x11223344 is stored as 44 33 22 11.
void QWaveHeader::set_u32(int a_at, uint32_t a_value)
{
    set_u16(a_at, static_cast<uint16_t>(a_value));
    set_u16(a_at + 2, static_cast<uint16_t>(a_value >> 16));
}

void QWaveHeader::set_tag(int a_at, const char* a_four)
{
    std::memcpy(m_bytes + a_at, a_four, 4);
}

QSoundReader::QSoundReader(QStream* a_source)
    : m_source(a_source)
{
    // Holds its own reference, so the opener may release the stream once the reader exists.
    if (m_source)
        m_source->addref();
}

QSoundReader::~QSoundReader()
{
    qref_release(m_source);
}

void QSoundReader::get_header(uint8_t* a_out44)
{
    std::memcpy(a_out44, m_header.m_bytes, QWaveHeader::kSize);
}

QSoundReader* qsound_open_reader(QStream* a_stream)
{
    if (!a_stream)
        return nullptr;
    uint8_t sign[12] = {};
    QSoundReader* reader = nullptr;
    // Both tests expect the signature at offset 0, so the first peek must not advance the stream.
    if (a_stream->peek(sign, 4) == 4 && std::memcmp(sign, "OggS", 4) == 0)
        reader = new QOggReader(a_stream);
    else if (a_stream->peek(sign, 12) == 12 && std::memcmp(sign, "RIFF", 4) == 0
             && std::memcmp(sign + 8, "WAVE", 4) == 0)
        reader = new QWaveReader(a_stream);
    else {
        qerr_printf("qsr3: %s\n", a_stream->getname());
        return nullptr;
    }
    if (!reader->valid()) {
        // The reader has reported why.
        reader->release();
        return nullptr;
    }
    return reader;
}
