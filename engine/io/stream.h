// Byte streams: the one interface every reader and writer of the engine goes through. A memory
// stream owns a growable buffer, a linked memory stream works on a buffer somebody else owns, a
// file stream wraps a C runtime file handle. Streams are reference counted (QRef) and used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/ref.h"

class QStream : public QRef {
public:
    ~QStream() override = default;

    virtual const char* getname() = 0;
    virtual int32_t write(const void* a_src, int32_t a_count) = 0;
    virtual int32_t read(void* a_dst, int32_t a_count) = 0;
    virtual int32_t tell() = 0;
    virtual int32_t getsize() = 0;
    // a_origin: 0 from the start, 1 from the position, 2 from the end.
    virtual bool seek(int32_t a_offset, int32_t a_origin) = 0;
    virtual bool eof() = 0;
    virtual void flush() = 0;
    // The stream's bytes, or null when it has none in memory.
    virtual uint8_t* data() = 0;
    // Reads without moving the position.
    virtual int32_t peek(void* a_dst, int32_t a_count);
    // Text-mode character access: memory streams read CR LF and a lone CR as LF and write LF
    // as CR LF; a memory stream gives 0 at its end, a file stream 0xFF.
    virtual uint8_t getc();
    virtual void putc(uint8_t a_ch);
    virtual int32_t write_zeros(int32_t a_count);
    // The platform code of the first read that failed (a failing disk, a medium taken away), 0
    // when none did: a short count then means an error, not the end of the data. Memory streams
    // never fail.
    virtual int32_t read_error() { return 0; }
};

class QMemoryStream : public QStream {
public:
    QMemoryStream() = default;

    // A stream of a_count zero bytes (none when a_count < 1).
    static QMemoryStream* create_sized(const char* a_name, int32_t a_count);
    // A stream holding a copy of the first a_count bytes of a_src.
    static QMemoryStream* create_from_buffer(const char* a_name, const void* a_src, int32_t a_count);
    // A stream holding up to a_count bytes read from a_src at its position (a_count < 0: the
    // source's whole size). A null source gives an empty stream.
    static QMemoryStream* create_copy(QStream* a_src, int32_t a_count, const char* a_name);

    const char* getname() override { return m_name.c_str(); }
    int32_t write(const void* a_src, int32_t a_count) override;
    int32_t read(void* a_dst, int32_t a_count) override;
    int32_t tell() override { return m_pos; }
    int32_t getsize() override { return m_size; }
    bool seek(int32_t a_offset, int32_t a_origin) override;
    bool eof() override { return m_pos >= m_size; }
    void flush() override {}
    uint8_t* data() override { return m_size > 0 ? m_bytes.get() : nullptr; }

    // A copy of the stream's bytes.
    std::vector<uint8_t> bytes() const;
    // Makes the stream a_count bytes long for a caller that fills the bytes itself in one pass
    // (a file read, inflation): the bytes it held are kept, bytes past them are left as they
    // are, not cleared. Returns the bytes, which may have moved; null for a negative count or
    // no bytes. The position is unchanged.
    uint8_t* resize_for_overwrite(int32_t a_count);

private:
    // Makes room for a_count bytes, keeping the bytes held.
    void reserve(int32_t a_count);

    int32_t m_pos = 0;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    std::unique_ptr<uint8_t[]> m_bytes;
    std::string m_name = "<mstream>";
};

class QLinkedMemoryStream : public QStream {
public:
    // A stream over a caller-owned buffer of a_size bytes; the buffer must outlive the stream.
    static QLinkedMemoryStream* create(int32_t a_size, const char* a_name, void* a_buffer);

    const char* getname() override { return m_name.c_str(); }
    int32_t write(const void* a_src, int32_t a_count) override;
    int32_t read(void* a_dst, int32_t a_count) override;
    int32_t tell() override { return m_pos; }
    int32_t getsize() override { return m_size; }
    bool seek(int32_t a_offset, int32_t a_origin) override;
    bool eof() override { return m_pos >= m_size; }
    void flush() override {}
    uint8_t* data() override { return m_write_buf; }

private:
    int32_t m_pos = 0;
    int32_t m_size = 0;
    uint8_t* m_write_buf = nullptr;
    const uint8_t* m_read_buf = nullptr;
    std::string m_name;
};

class QFileStream : public QStream {
public:
    ~QFileStream() override;

    // Takes ownership of a_file (closed when the stream dies); null for a null handle.
    static QFileStream* create_from_file(std::FILE* a_file, const char* a_name);
    // Opens a_path with a_mode; with a_search the path is looked up in the search-path
    // directories. Null when the file cannot be opened.
    static QFileStream* create(const char* a_path, const char* a_mode, bool a_search);

    const char* getname() override { return m_name.c_str(); }
    int32_t write(const void* a_src, int32_t a_count) override;
    int32_t read(void* a_dst, int32_t a_count) override;
    int32_t tell() override;
    int32_t getsize() override;
    bool seek(int32_t a_offset, int32_t a_origin) override;
    bool eof() override;
    void flush() override;
    uint8_t* data() override { return nullptr; }
    uint8_t getc() override;
    void putc(uint8_t a_ch) override;
    int32_t read_error() override { return m_read_error; }

    std::FILE* handle() const { return m_file; }
    const char* mode() const { return m_mode; }

private:
    QFileStream() = default;

    std::string m_name;
    std::FILE* m_file = nullptr;
    char m_mode[4] = {};
    int (*m_closer)(std::FILE*) = nullptr;
    int32_t m_read_error = 0;
};

// Reads a_count bytes and compares them with a_expected like memcmp; -1 when fewer arrive.
int32_t qstream_compare(QStream* a_stream, int32_t a_count, const void* a_expected);

// The size checks every buffer allocation from a count makes: reports a negative count and a
// count above 1 GiB. Returns false for a negative count (nothing can be allocated).
bool qstream_check_size(int32_t a_count);
