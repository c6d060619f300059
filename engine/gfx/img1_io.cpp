/*
 * Reads and writes pictures as IMG1 streams. Loading runs strictly front to back over one stream
 * position: qimg_load checks the sign, qimg_read_header validates the sizes, and only then is a
 * picture allocated for qimg_read_body and qimg_read_footer to work through. Each step relies on
 * the one before having consumed exactly its own bytes. QImg::save_stream emits the same blocks in
 * the same order, so a change to either side needs its match on the other.
 */
#include "engine/gfx/img1_io.h"

#include <cstring>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/img.h"
#include "engine/io/compress.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

// Consulted by QImg::save_stream only; loading goes by the marker stored in the stream, so both
// kinds load whatever this is set to.
bool qimg_save_compressed = false;

namespace {

constexpr char kSign[4] = {'I', 'M', 'G', '1'};
constexpr int64_t kMaxPixelBytes = 0x40000000;

void put32(uint8_t* a_out, uint32_t a_value)
{
    for (int i = 0; i < 4; ++i)
        a_out[i] = static_cast<uint8_t>(a_value >> (8 * i));
}

int64_t bytes_left(QStream* a_strm)
{
    return static_cast<int64_t>(a_strm->getsize()) - a_strm->tell();
}

bool data_error()
{
    // The constant false result lets a bool reader report and fail in a single return statement.
    qerr_handle(QERR_DATA_FORMAT);
    return false;
}

// zlib's worst case for n input bytes.
int64_t compress_bound(int64_t a_n)
{
    // For 65536 bytes this gives 65536 + 16 + 4 + 0 + 13 = 65569.
    return a_n + (a_n >> 12) + (a_n >> 14) + (a_n >> 25) + 13;
}

} // namespace

bool qimg_read_header(QStream* a_strm, int32_t* a_width, int32_t* a_height, int32_t* a_format)
{
    uint8_t head[12];
    if (a_strm->read(head, sizeof head) != sizeof head)
        return data_error();
    const uint32_t w = qio_le32(head);
    const uint32_t h = qio_le32(head + 4);
    const uint32_t fmt = qio_le32(head + 8);
    // The fields are compared unsigned, so a value with the top bit set is rejected here and the
    // casts to int32_t below keep their value.
    if (fmt > static_cast<uint32_t>(QFMT_A8) || w > INT32_MAX || h > INT32_MAX)
        return data_error();
    const int64_t pitch = qimg_calc_pitch(static_cast<int32_t>(fmt), w);
    // Dividing the limit by h avoids overflowing pitch * h. With a pitch of 240000 and 60000 rows,
    // the limit allows 17895 bytes a row, so the result becomes limit + 1 and the next test
    // rejects it. The h > 0 test also guards the division.
    const int64_t pixel_bytes = h > 0 && pitch > kMaxPixelBytes / h ? kMaxPixelBytes + 1 : pitch * h;
    if (pixel_bytes > kMaxPixelBytes) {
        qerr_printf("Require too many memory: %d", static_cast<int32_t>(std::min<int64_t>(pixel_bytes, INT32_MAX)));
        return data_error();
    }
    // Origin, bounds marker, the smallest pixel block and the footer must still follow.
    if (bytes_left(a_strm) < 8 + 1 + 1 + pixel_bytes / kQZlibMaxRatio + 4)
        return data_error();
    *a_width = static_cast<int32_t>(w);
    *a_height = static_cast<int32_t>(h);
    *a_format = static_cast<int32_t>(fmt);
    return true;
}

bool qimg_read_pixels(QStream* a_strm, void* a_buf, int32_t a_len)
{
    uint8_t kind = 0;
    if (a_strm->read(&kind, 1) != 1)
        return data_error();
    if (kind != 'Z') {
        // A picture without pixels has no raw bytes to read, so the zero length skips the read.
        if (a_len > 0 && a_strm->read(a_buf, a_len) != a_len)
            return data_error();
        return true;
    }
    uint8_t size_bytes[4];
    if (a_strm->read(size_bytes, 4) != 4)
        return data_error();
    const uint32_t packed = qio_le32(size_bytes);
    // Checked before the buffer below is sized from it, so a false length cannot force a huge
    // allocation.
    if (packed > static_cast<uint64_t>(bytes_left(a_strm)))
        return data_error();
    const auto packed_len = static_cast<int32_t>(packed);
    // A memory stream is inflated in place; other streams through one read into a buffer.
    const uint8_t* src = nullptr;
    // Declared outside the branch because src may point into it until the inflate call is done.
    std::vector<uint8_t> copy;
    if (uint8_t* data = a_strm->data()) {
        src = data + a_strm->tell();
        // Inflating from memory does not move the stream, so the block is skipped by hand;
        // otherwise the footer would be read from inside it.
        a_strm->seek(packed_len, 1);
    } else {
        copy.resize(packed);
        if (a_strm->read(copy.data(), packed_len) != packed_len)
            return data_error();
        src = copy.data();
    }
    const int32_t got = qzlib_uncompress(a_buf, a_len, src, packed_len);
    // Too few bytes would leave rows unset, so only an exact fill counts.
    if (got != a_len)
        return data_error();
    return true;
}

bool qimg_read_footer(QStream* a_strm)
{
    char footer[4] = {};
    if (a_strm->read(footer, 4) == 4 && std::memcmp(footer, kSign, 4) == 0)
        return true;
    qlog_printf("フッタ識別子が一致しません: '%s'\n", a_strm->getname());
    return data_error();
}

bool qimg_read_body(QStream* a_strm, QImg* a_img)
{
    uint8_t origin[8];
    if (a_strm->read(origin, sizeof origin) != sizeof origin)
        return data_error();
    a_img->m_ox = static_cast<int32_t>(qio_le32(origin));
    a_img->m_oy = static_cast<int32_t>(qio_le32(origin + 4));
    // The image, created from the header's format, decides whether a palette block is expected;
    // the stream carries no separate flag for it.
    if (a_img->m_palette && !QPalette::read(a_strm, a_img->m_palette.get()))
        return false;
    a_img->m_bounds = qbound_read_list(a_strm);
    int32_t pitch = 0;
    void* bits = a_img->lock(QIMG_LOCK_WRITE, &pitch);
    if (!bits)
        return false;
    // The result is kept so that the image is unlocked on failure too.
    const bool ok = qimg_read_pixels(a_strm, bits, pitch * a_img->getheight());
    a_img->unlock();
    return ok;
}

QPic* qimg_load(QStream* a_strm)
{
    char sign[4] = {};
    if (a_strm->read(sign, 4) != 4 || std::memcmp(sign, kSign, 4) != 0)
        return nullptr;
    int32_t w = 0;
    int32_t h = 0;
    int32_t fmt = 0;
    if (!qimg_read_header(a_strm, &w, &h, &fmt))
        return nullptr;
    auto* pic = new QPic(w, h, fmt);
    // Evaluated left to right: the footer is looked for only once the body has been consumed. On
    // failure the half-filled picture is released here, as the caller never sees it.
    if (!qimg_read_body(a_strm, pic) || !qimg_read_footer(a_strm)) {
        pic->release();
        return nullptr;
    }
    return pic;
}

void QImg::save_stream(QStream* a_strm)
{
    if (!a_strm)
        qassert_fail("QImg::save_stream", "a_strm", __LINE__, "%s", "");
    const int32_t w = getwidth();
    const int32_t h = getheight();
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(lock(QIMG_LOCK_READ, &pitch));
    if (!bits)
        qassert_fail("QImg::save_stream", "bits", __LINE__, "%s", "");
    // Sign plus five 32-bit fields: 4 + 5 * 4 = 24 bytes.
    uint8_t head[24];
    std::memcpy(head, kSign, 4);
    put32(head + 4, static_cast<uint32_t>(w));
    put32(head + 8, static_cast<uint32_t>(h));
    put32(head + 12, static_cast<uint32_t>(m_format));
    put32(head + 16, static_cast<uint32_t>(m_ox));
    put32(head + 20, static_cast<uint32_t>(m_oy));
    a_strm->write(head, sizeof head);
    if (m_palette)
        QPalette::write(a_strm, m_palette.get());
    qbound_write_list(a_strm, m_bounds.get());
    const int32_t n = pitch * h;
    bool written = false;
    if (qimg_save_compressed) {
        // zlib's own bound, so a block never fails to fit; should compression still fail, the
        // rows are stored raw rather than as an empty block.
        std::vector<uint8_t> packed(static_cast<size_t>(compress_bound(n)));
        const int32_t size = qzlib_compress2(packed.data(), static_cast<int32_t>(packed.size()), bits, n);
        if (size > 0) {
            // Marker and little-endian length, the five bytes qimg_read_pixels takes before the
            // zlib data.
            uint8_t block[5] = {'Z'};
            put32(block + 1, static_cast<uint32_t>(size));
            a_strm->write(block, sizeof block);
            a_strm->write(packed.data(), size);
            written = true;
        }
    }
    if (!written) {
        const uint8_t raw = 'z';
        a_strm->write(&raw, 1);
        a_strm->write(bits, n);
    }
    a_strm->write(kSign, 4);
    // The raw path writes straight from the locked bits, so the lock has to last until here.
    unlock();
}

void QImg::save(const char* a_path)
{
    QFileStream* file = QFileStream::create(a_path, "wb", false);
    if (!file) {
        qlog_printf("ファイルが見つかりません: '%s'\n", a_path);
        return;
    }
    save_stream(file);
    file->release();
}
