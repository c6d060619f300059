/*
 * Turns an engine image into an uncompressed bitmap in memory, then writes it to a stream.
 * importimg drives the build: it picks a depth, calls load to size and zero the buffers, then runs
 * one pixel importer and, for indexed formats, importpalette. An importer called on its own needs
 * a load with matching dimensions first, because it writes straight into m_pixels. Header values
 * live both in the structs and as bytes in m_info; save takes the file header from the struct and
 * the rest from m_info and m_pixels.
 */
#include "engine/gfx/bitmap.h"

#include <algorithm>
#include <cstring>

#include "engine/app/log.h"
#include "engine/gfx/img.h"
#include "engine/io/stream.h"

namespace {

// A limit in bytes, compared with the padded size of all rows rather than with a pixel count.
// Sizes up to it also fit the int32_t members.
constexpr int64_t kMaxPixels = 0x40000000;

// Stores the low 16 bits, low byte first, and moves the caller's pointer past them, so consecutive
// calls lay fields out without gaps.
void put16(uint8_t*& a_out, uint32_t a_value)
{
    *a_out++ = static_cast<uint8_t>(a_value);
    *a_out++ = static_cast<uint8_t>(a_value >> 8);
}

void put32(uint8_t*& a_out, uint32_t a_value)
{
    put16(a_out, a_value & 0xFFFF);
    put16(a_out, a_value >> 16);
}

// Multiplying by 17 repeats the nibble in both halves of the byte: 0x8 becomes 0x88 and 0xF
// becomes 0xFF, so full intensity stays full. The mask lets callers pass a shifted word with
// higher bits still set.
uint8_t widen4(uint32_t a_nibble)
{
    return static_cast<uint8_t>((a_nibble & 0xF) * 17);
}

} // namespace

void QBitmap::load(int32_t a_width, int32_t a_height, int32_t a_pixelbits)
{
    if (!(a_width > 0 && a_height > 0))
        qassert_fail("QBitmap::load", "a_width > 0 && a_height > 0", __LINE__, "%s", "");
    if (!(0 <= a_pixelbits && a_pixelbits <= 32))
        qassert_fail("QBitmap::load", "0 <= a_pixelbits && a_pixelbits <= 32", __LINE__, "%s", "");
    // Bits are rounded up to whole bytes, then to a multiple of 4: 3 pixels at 24 bits are 72
    // bits, 9 bytes, 12 after padding. The arithmetic is 64-bit so that large dimensions reach the
    // limit check below without overflowing. A depth of 0 passes the range check above but gives 0
    // here.
    const int64_t aligned_bytes = ((static_cast<int64_t>(a_width) * a_pixelbits + 7) / 8 + 3) / 4 * 4;
    if (!(aligned_bytes > 0))
        qassert_fail("QBitmap::load", "aligned_bytes > 0", __LINE__, "%s", "");
    const int64_t pixel_size = aligned_bytes * a_height;
    if (pixel_size > kMaxPixels)
        qassert_fail("QBitmap::load", "m_pixels", __LINE__, "%s", "");
    // Depths above 8 bits store colours directly and get no table, so their pixel rows start at
    // byte 54, after the 14-byte and 40-byte headers.
    const uint32_t colors = a_pixelbits <= 8 ? 1u << a_pixelbits : 0;

    m_stride = static_cast<int32_t>(aligned_bytes);
    m_pixelsize = static_cast<int32_t>(pixel_size);
    m_filehead = QBmpFileHeader{};
    m_filehead.bfOffBits = 54 + colors * 4;
    m_filehead.bfSize = m_filehead.bfOffBits + static_cast<uint32_t>(pixel_size);
    m_infohead = QBmpInfoHeader{};
    m_infohead.biWidth = a_width;
    m_infohead.biHeight = a_height;
    m_infohead.biBitCount = static_cast<uint16_t>(a_pixelbits);
    // Row padding is not counted here, unlike in bfSize: a 3 x 1 image at 24 bits gives 9 while
    // its stored row takes 12.
    m_infohead.biSizeImage = static_cast<uint32_t>((static_cast<int64_t>(a_width) * a_height * a_pixelbits + 7) / 8);
    m_infohead.biClrUsed = colors;

    // The fields are written one by one in file order. They must add up to 40 bytes, because
    // importpalette and save find the colour table at that offset.
    m_info.assign(40 + colors * 4, 0);
    uint8_t* p = m_info.data();
    put32(p, m_infohead.biSize);
    put32(p, static_cast<uint32_t>(m_infohead.biWidth));
    put32(p, static_cast<uint32_t>(m_infohead.biHeight));
    put16(p, m_infohead.biPlanes);
    put16(p, m_infohead.biBitCount);
    put32(p, m_infohead.biCompression);
    put32(p, m_infohead.biSizeImage);
    put32(p, static_cast<uint32_t>(m_infohead.biXPelsPerMeter));
    put32(p, static_cast<uint32_t>(m_infohead.biYPelsPerMeter));
    put32(p, m_infohead.biClrUsed);
    put32(p, m_infohead.biClrImportant);
    m_pixels.assign(static_cast<size_t>(pixel_size), 0);
}

void QBitmap::importimg(QImg* a_src)
{
    const int32_t w = a_src->getwidth();
    const int32_t h = a_src->getheight();
    switch (a_src->getfmt()) {
    case QFMT_ARGB32:
    case QFMT_XRGB32:
        load(w, h, 24);
        importpixels_32to24(a_src);
        return;
    case QFMT_ARGB16:
        load(w, h, 24);
        importpixels_16to24(a_src);
        return;
    case QFMT_P1: load(w, h, 1); break;
    // Needs its own importer because the stored depth differs from the image's, so a plain row
    // copy would misplace the indices. The table has 16 entries, of which a four-colour palette
    // fills the first 4.
    case QFMT_P2:
        load(w, h, 4);
        importpixels_2to4(a_src);
        importpalette(a_src->m_palette.get());
        return;
    case QFMT_P4: load(w, h, 4); break;
    case QFMT_P8: load(w, h, 8); break;
    default: qassert_fail("QBitmap::importimg", "0", __LINE__, "%s", "");
    }
    importpixels(a_src);
    importpalette(a_src->m_palette.get());
}

// The importers index rows by the image's height and columns by its width, so a mismatch with the
// loaded size would put writes outside m_pixels.
void QBitmap::check_size(QImg* a_src) const
{
    if (!(m_infohead.biWidth == a_src->getwidth()))
        qassert_fail("QBitmap::importpixels", "m_infohead.biWidth == a_src->getwidth()", __LINE__, "%s", "");
    if (!(m_infohead.biHeight == a_src->getheight()))
        qassert_fail("QBitmap::importpixels", "m_infohead.biHeight == a_src->getheight()", __LINE__, "%s", "");
}

void QBitmap::importpixels(QImg* a_src)
{
    check_size(a_src);
    const int32_t h = a_src->getheight();
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_src->lock(QIMG_LOCK_READ, &pitch));
    if (!bits)
        return;
    // The two row lengths can differ, so only the bytes both rows have are copied. A negative
    // pitch is clamped to 0, as it would otherwise turn into a huge size_t.
    const size_t n = static_cast<size_t>(std::max(std::min(m_stride, pitch), 0));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(row(h - 1 - y), bits + static_cast<int64_t>(y) * pitch, n);
    a_src->unlock();
}

void QBitmap::importpixels_32to24(QImg* a_src)
{
    if (!(a_src->getfmt() == QFMT_ARGB32 || a_src->getfmt() == QFMT_XRGB32))
        qassert_fail("QBitmap::importpixels_32to24", "a_src->getfmt()==QFMT_ARGB32 || a_src->getfmt()==QFMT_XRGB32",
                     __LINE__, "%s", "");
    if (!(m_infohead.biBitCount == 24))
        qassert_fail("QBitmap::importpixels_32to24", "m_infohead.biBitCount == 24", __LINE__, "%s", "");
    check_size(a_src);
    const int32_t w = a_src->getwidth();
    const int32_t h = a_src->getheight();
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_src->lock(QIMG_LOCK_READ, &pitch));
    // Without a lock there is nothing to unlock, and the rows keep what they held, which is zeros
    // right after load.
    if (!bits)
        return;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = bits + static_cast<int64_t>(y) * pitch;
        uint8_t* out = row(h - 1 - y);
        // The fourth source byte is skipped, so alpha is dropped without being blended in. Padding
        // at the row's end is not written and stays as load left it.
        for (int32_t x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    a_src->unlock();
}

void QBitmap::importpixels_16to24(QImg* a_src)
{
    if (!(a_src->getfmt() == QFMT_ARGB16))
        qassert_fail("QBitmap::importpixels_16to24", "a_src->getfmt()==QFMT_ARGB16", __LINE__, "%s", "");
    if (!(m_infohead.biBitCount == 24))
        qassert_fail("QBitmap::importpixels_16to24", "m_infohead.biBitCount == 24", __LINE__, "%s", "");
    check_size(a_src);
    const int32_t w = a_src->getwidth();
    const int32_t h = a_src->getheight();
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_src->lock(QIMG_LOCK_READ, &pitch));
    if (!bits)
        return;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = bits + static_cast<int64_t>(y) * pitch;
        uint8_t* out = row(h - 1 - y);
        for (int32_t x = 0; x < w; ++x, in += 2, out += 3) {
            // The lowest nibble becomes the first output byte and the top nibble is ignored:
            // 0xF84C gives 0xCC, 0x44, 0x88.
            const uint32_t word = in[0] | (in[1] << 8);
            out[0] = widen4(word);
            out[1] = widen4(word >> 4);
            out[2] = widen4(word >> 8);
        }
    }
    a_src->unlock();
}

void QBitmap::importpixels_2to4(QImg* a_src)
{
    check_size(a_src);
    const int32_t w = a_src->getwidth();
    const int32_t h = a_src->getheight();
    // One byte per index, with the count rounded up to a multiple of 4, the number of 2-bit
    // indices in a byte: a width of 5 gives 8.
    std::vector<uint8_t> indices(static_cast<size_t>((w + 3) / 4 * 4));
    for (int32_t y = 0; y < h; ++y) {
        QImg::getline(a_src, y, indices.data(), static_cast<int32_t>(indices.size()));
        uint8_t* out = row(h - 1 - y);
        // Even columns go to the high nibble and odd ones to the low, so indices 1, 0, 3 become
        // 0x10, 0x30. The values are ORed in, which relies on rows zeroed by load; a second import
        // over the same rows would mix the indices.
        for (int32_t x = 0; x < w; ++x)
            out[x / 2]
                = static_cast<uint8_t>(out[x / 2] | ((indices[static_cast<size_t>(x)] & 0xF) << (x % 2 ? 0 : 4)));
    }
}

void QBitmap::importpalette(const QPalette* a_palette)
{
    // A null palette counts as having no colours, which leaves the whole table black.
    const int32_t count = a_palette ? a_palette->m_numcolors : 0;
    for (uint32_t i = 0; i < m_infohead.biClrUsed; ++i) {
        uint8_t* entry = &m_info[40 + i * 4];
        const uint32_t color = static_cast<int32_t>(i) < count ? a_palette->m_colors[i] : 0;
        entry[0] = static_cast<uint8_t>(color);
        entry[1] = static_cast<uint8_t>(color >> 8);
        entry[2] = static_cast<uint8_t>(color >> 16);
        entry[3] = 0;
    }
}

void QBitmap::save(QStream* a_strm)
{
    // Packed by hand because the struct may have padding after its 16-bit bfType, while the file
    // format has none.
    uint8_t head[14];
    uint8_t* p = head;
    put16(p, m_filehead.bfType);
    put32(p, m_filehead.bfSize);
    put16(p, m_filehead.bfReserved1);
    put16(p, m_filehead.bfReserved2);
    put32(p, m_filehead.bfOffBits);
    a_strm->write(head, sizeof head);
    // A colour count of 0 at 8 bits or less stands for a full table in this format. m_info must
    // already hold that many entries, as it does after load: 1064 bytes at 8 bits.
    uint32_t entries = 0;
    if (m_infohead.biBitCount <= 8)
        entries = m_infohead.biClrUsed ? m_infohead.biClrUsed : 1u << m_infohead.biBitCount;
    a_strm->write(m_info.data(), static_cast<int32_t>(40 + entries * 4));
    a_strm->write(m_pixels.data(), m_pixelsize);
}

void qbmp_save(QStream* a_strm, QImg* a_img)
{
    if (!a_img)
        qassert_fail("qbmp_save", "a_img", __LINE__, "%s", "");
    if (!a_strm)
        qassert_fail("qbmp_save", "a_strm", __LINE__, "%s", "");
    auto* bitmap = new QBitmap;
    bitmap->importimg(a_img);
    bitmap->save(a_strm);
    // Drops the reference held here; the stream stays with the caller.
    bitmap->release();
}

void qbmp_save(const char* a_path, QImg* a_img)
{
    if (!a_img)
        qassert_fail("qbmp_save", "a_img", __LINE__, "%s", "");
    if (!a_path)
        qassert_fail("qbmp_save", "a_path", __LINE__, "%s", "");
    QFileStream* file = QFileStream::create(a_path, "wb", false);
    // A path that cannot be opened is only logged, and the caller gets no result to test.
    if (!file) {
        qlog_printf("ファイルが見つかりません: '%s'\n", a_path);
        return;
    }
    qbmp_save(file, a_img);
    file->release();
}
