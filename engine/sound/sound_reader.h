// Sound readers: turn a stream holding an Ogg Vorbis or RIFF/WAVE file into 16-bit PCM bytes.
// Every reader describes its sound with the same 44-byte canonical WAVE header and measures
// positions in bytes of that PCM data. A reader is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/ref.h"
#include "engine/io/stream.h"

// The canonical 44-byte RIFF/WAVE header, little-endian.
struct QWaveHeader {
    static constexpr int32_t kSize = 44;
    uint8_t m_bytes[kSize] = {};

    // A 16-bit PCM header for `a_channels` channels at `a_rate` holding `a_data_size` bytes.
    static QWaveHeader build(uint16_t a_channels, uint32_t a_rate, uint32_t a_data_size);

    uint16_t format_tag() const { return u16(20); }
    uint16_t channels() const { return u16(22); }
    uint32_t rate() const { return u32(24); }
    uint32_t avg_bytes_per_sec() const { return u32(28); }
    uint16_t block_align() const { return u16(32); }
    uint16_t bits() const { return u16(34); }
    uint32_t data_size() const { return u32(40); }
    // Bytes per sample frame: bits / 8 × channels.
    int32_t block_size() const { return bits() / 8 * channels(); }

    uint16_t u16(int a_at) const;
    uint32_t u32(int a_at) const;
    void set_u16(int a_at, uint16_t a_value);
    void set_u32(int a_at, uint32_t a_value);
    void set_tag(int a_at, const char* a_four);
};

class QSoundReader : public QRef {
public:
    ~QSoundReader() override;

    virtual const char* getname() = 0;
    // Reads up to a_bytes PCM bytes; 0 at the end. May return fewer before the end.
    virtual int32_t read(void* a_buffer, int32_t a_bytes) = 0;
    virtual int32_t tell() = 0;
    virtual int32_t getsize() = 0;
    // a_origin: 0 from the start, 1 from the position, 2 from the end.
    virtual bool seek(int32_t a_offset, int32_t a_origin) = 0;
    virtual bool eof() = 0;
    virtual void get_header(uint8_t* a_out44);
    virtual QStream* getsource() { return m_source; }

    const QWaveHeader& header() const { return m_header; }
    // False when construction failed; such a reader reads nothing and is released at once.
    bool valid() const { return m_valid; }

protected:
    explicit QSoundReader(QStream* a_source);

    QStream* m_source = nullptr;
    QWaveHeader m_header;
    bool m_valid = false;
};

struct OggVorbis_File;

class QOggReader : public QSoundReader {
public:
    explicit QOggReader(QStream* a_source);
    ~QOggReader() override;

    const char* getname() override { return "<oggreader>"; }
    int32_t read(void* a_buffer, int32_t a_bytes) override;
    int32_t tell() override;
    int32_t getsize() override;
    bool seek(int32_t a_offset, int32_t a_origin) override;
    bool eof() override;

private:
    // The frames that decode from the start of the stream to its end.
    int64_t decoded_frames();

    std::unique_ptr<OggVorbis_File> m_vf;
    bool m_open = false;
    int64_t m_frames = 0; // the length, as the stream declares it where its bytes can hold that
    char m_scratch[4096];
};

class QWaveReader : public QSoundReader {
public:
    explicit QWaveReader(QStream* a_source);

    const char* getname() override { return "<wavereader>"; }
    int32_t read(void* a_buffer, int32_t a_bytes) override;
    int32_t tell() override;
    int32_t getsize() override;
    bool seek(int32_t a_offset, int32_t a_origin) override;
    bool eof() override;

private:
    bool walk();

    int32_t m_data_start = 0;
};

// A reader for the stream (Ogg Vorbis or WAVE, told apart by the first bytes), owned by the
// caller; null (after a report) for a null stream, an unknown format or a broken file.
QSoundReader* qsound_open_reader(QStream* a_stream);
