/*
 * Provides the size arithmetic of pixel formats, row access for images and the picture held in
 * system memory. getline and setline reach the pixels only through the virtual size, lock and
 * unlock methods, so they also work on other image classes; m_format decides how a row is checked
 * and then converted. Indexed rows travel as one index per byte outside the image and are packed
 * or unpacked on the way. QPic::create checks the size in 64 bits before the constructor
 * allocates, and both use the same pitch formula.
 */
#include "engine/gfx/img.h"

#include <algorithm>
#include <cstring>

#include "engine/app/log.h"
#include "engine/app/memory.h"

namespace {

// Rounds a width up to a multiple of a_step (a power of two).
int64_t round_up(int64_t a_width, int64_t a_step)
{
    // With a step of 8, width 13 gives 20 / 8 = 2 and so 16, while 16 stays 16.
    return (a_width + a_step - 1) / a_step * a_step;
}

// Unpacks a_bytes packed bytes of a_bits-bit indices, the first index in the top bits.
void unpack_indices(uint8_t* a_out, const uint8_t* a_row, int64_t a_bytes, int a_bits)
{
    // Four-bit indices come two to a byte with mask 0x0F, so 0xA3 unpacks to 0xA and then 3. The
    // output must hold a_bytes x per_byte entries, padding indices included.
    const int per_byte = 8 / a_bits;
    const uint8_t mask = static_cast<uint8_t>((1 << a_bits) - 1);
    for (int64_t i = 0; i < a_bytes; ++i)
        for (int k = 0; k < per_byte; ++k)
            *a_out++ = static_cast<uint8_t>((a_row[i] >> (8 - a_bits * (k + 1))) & mask);
}

// Packs a_bytes output bytes from groups of 8 / a_bits indices.
void pack_indices(uint8_t* a_row, const uint8_t* a_in, int64_t a_bytes, int a_bits)
{
    const int per_byte = 8 / a_bits;
    const uint8_t mask = static_cast<uint8_t>((1 << a_bits) - 1);
    for (int64_t i = 0; i < a_bytes; ++i) {
        // Two-bit indices 1, 2, 3, 0 are shifted by 6, 4, 2 and 0 and combine to 0x6C. The mask
        // keeps an oversized index from spilling into its neighbours.
        uint8_t v = 0;
        for (int k = 0; k < per_byte; ++k)
            v = static_cast<uint8_t>(v | ((*a_in++ & mask) << (8 - a_bits * (k + 1))));
        a_row[i] = v;
    }
}

} // namespace

int32_t qimg_format_bits(int32_t a_format)
{
    switch (a_format) {
    case QFMT_ARGB32:
    case QFMT_XRGB32:
    case QFMT_UNNAMED32: return 32;
    case QFMT_ARGB16:
    case QFMT_R16F: return 16;
    case QFMT_P1: return 1;
    case QFMT_P2: return 2;
    case QFMT_P4: return 4;
    case QFMT_P8:
    case QFMT_A8: return 8;
    case QFMT_A16B16G16R16F: return 64;
    default: return 0;
    }
}

// A result of 0 means the format has no palette, and set_format relies on that to leave m_palette
// empty.
int32_t qimg_palette_entries(int32_t a_format)
{
    switch (a_format) {
    case QFMT_P1: return 2;
    case QFMT_P2: return 4;
    case QFMT_P4: return 16;
    case QFMT_P8:
    case QFMT_A8: return 256;
    default: return 0;
    }
}

// Nine pixels of 4 bits are 36 bits: (36 + 31) / 32 = 2 words, so 8 bytes. A format of 0 bits
// gives a pitch of 0.
int64_t qimg_calc_pitch(int32_t a_format, int64_t a_width)
{
    return (qimg_format_bits(a_format) * a_width + 31) / 32 * 4;
}

// ---------------------------------------------------------------------------------------------
// QImg

QImg::~QImg() = default;

void QImg::draw(int32_t a_x, int32_t a_y)
{
    qassert_fail("QImg::draw", "0", __LINE__, "%s", "");
}

void QImg::draw()
{
    // The call is virtual, so a class that overrides only the positioned form is drawn at the
    // origin through this one.
    draw(0, 0);
}

void QImg::drawf(float a_x, float a_y)
{
    qassert_fail("QImg::drawf", "0", __LINE__, "%s", "");
}

void QImg::drawrect(const QRect& a_dst, const QRect& a_src)
{
    qassert_fail("QImg::drawrect", "0", __LINE__, "%s", "");
}

void QImg::set_format(int32_t a_format)
{
    // Dropping the old palette first leaves none behind when the new format needs none. Custom
    // colours are lost even if the format stays the same, and the pixels are not converted.
    m_palette.reset();
    m_format = a_format;
    if (const int32_t entries = qimg_palette_entries(a_format))
        m_palette = std::make_unique<QPalette>(entries);
}

void QImg::getline(QImg* a_img, int32_t a_y, void* a_buf, int32_t a_size)
{
    const int64_t w = a_img->getwidth();
    const int32_t fmt = a_img->m_format;
    switch (fmt) {
    case QFMT_ARGB32:
    case QFMT_XRGB32:
        if (!(a_size >= w * 4))
            qassert_fail("QImg::getline", "a_size >= w * 4", __LINE__, "%s", "");
        break;
    case QFMT_ARGB16:
        if (!(a_size >= w * 2))
            qassert_fail("QImg::getline", "a_size >= w * 2", __LINE__, "%s", "");
        break;
    case QFMT_P8:
        if (!(a_size >= w))
            qassert_fail("QImg::getline", "a_size >= w", __LINE__, "%s", "");
        break;
    case QFMT_P4:
        // Unpacking works on whole bytes, so a row of 5 four-bit pixels writes 6 indices and the
        // buffer needs room for the sixth.
        if (!(a_size >= round_up(w, 2)))
            qassert_fail("QImg::getline", "a_size >= qmath_ceili(w, 2)", __LINE__, "%s", "");
        break;
    case QFMT_P2:
        if (!(a_size >= round_up(w, 4)))
            qassert_fail("QImg::getline", "a_size >= qmath_ceili(w, 4)", __LINE__, "%s", "");
        break;
    case QFMT_P1:
        if (!(a_size >= round_up(w, 8)))
            qassert_fail("QImg::getline", "a_size >= qmath_ceili(w, 8)", __LINE__, "%s", "");
        break;
    default: qassert_fail("QImg::getline", "0", __LINE__, "%s", "");
    }
    auto* out = static_cast<uint8_t*>(a_buf);
    // Handled before locking, so this return owes no unlock. The clamp stops a negative size from
    // becoming a huge unsigned one.
    if (a_y < 0 || a_y >= a_img->getheight()) {
        std::memset(out, 0, static_cast<size_t>(std::max(a_size, 0)));
        return;
    }
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_img->lock(QIMG_LOCK_READ, &pitch));
    if (!bits) {
        std::memset(out, 0, static_cast<size_t>(std::max(a_size, 0)));
        return;
    }
    const uint8_t* row = bits + static_cast<int64_t>(a_y) * pitch;
    switch (fmt) {
    case QFMT_ARGB32:
    case QFMT_XRGB32: std::memcpy(out, row, static_cast<size_t>(w * 4)); break;
    case QFMT_ARGB16: std::memcpy(out, row, static_cast<size_t>(w * 2)); break;
    case QFMT_P8: std::memcpy(out, row, static_cast<size_t>(w)); break;
    case QFMT_P4: unpack_indices(out, row, round_up(w, 2) / 2, 4); break;
    case QFMT_P2: unpack_indices(out, row, round_up(w, 4) / 4, 2); break;
    // This branch serves the one-bit format: a width of 10 rounds up to 16, so 2 bytes are read
    // and 16 indices written.
    default: unpack_indices(out, row, round_up(w, 8) / 8, 1); break;
    }
    a_img->unlock();
}

// a_len counts bytes of the row format, not pixels: ten pixels are 40 for ARGB32, 20 for ARGB16
// and 10 for the indexed formats. A short length leaves the rest of the row as it was.
void QImg::setline(QImg* a_img, int32_t a_y, const void* a_buf, int32_t a_len)
{
    if (a_y < 0 || a_y >= a_img->getheight())
        return;
    const int32_t fmt = a_img->m_format;
    switch (fmt) {
    case QFMT_ARGB32:
    case QFMT_XRGB32:
    case QFMT_ARGB16:
    case QFMT_P8:
    case QFMT_P1: break;
    case QFMT_P4:
        // Two indices share a byte here and four in the next case, and pack_indices writes only
        // whole bytes. The one-bit format has its own path for odd lengths.
        if (a_len & 1)
            qassert_fail("QImg::setline", "(a_len & 1) == 0", __LINE__, "%s", "");
        break;
    case QFMT_P2:
        if (a_len & 3)
            qassert_fail("QImg::setline", "(a_len & 3) == 0", __LINE__, "%s", "");
        break;
    default: qassert_fail("QImg::setline", "0", __LINE__, "%s", "");
    }
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(a_img->lock(QIMG_LOCK_WRITE, &pitch));
    if (!bits)
        return;
    uint8_t* row = bits + static_cast<int64_t>(a_y) * pitch;
    const auto* in = static_cast<const uint8_t*>(a_buf);
    // Never past the row, whatever length the caller gives.
    const int64_t len = std::max(a_len, 0);
    switch (fmt) {
    case QFMT_P4: pack_indices(row, in, std::min<int64_t>(len / 2, pitch), 4); break;
    case QFMT_P2: pack_indices(row, in, std::min<int64_t>(len / 4, pitch), 2); break;
    case QFMT_P1:
        if (len % 8 == 0) {
            pack_indices(row, in, std::min<int64_t>(len / 8, pitch), 1);
        } else {
            for (int64_t i = 0; i < len && i / 8 < pitch; ++i) {
                // Pixel 10 lies in byte 1 under mask 0x80 >> 2 = 0x20. Changing single bits
                // preserves the pixels of the last byte that lie beyond a_len.
                const auto mask = static_cast<uint8_t>(0x80 >> (i & 7));
                row[i / 8] = static_cast<uint8_t>((in[i] & 1) ? (row[i / 8] | mask) : (row[i / 8] & ~mask));
            }
        }
        break;
    default: std::memcpy(row, in, static_cast<size_t>(std::min<int64_t>(len, pitch))); break;
    }
    a_img->unlock();
}

// ---------------------------------------------------------------------------------------------
// QPic

namespace {

// The bytes of a_height rows of a_pitch bytes. A pitch of up to 34 bits (eight bytes a pixel) times
// a 31-bit height can pass 64 bits: such a product saturates at the end of the range its sign
// points to, so the checks on it still see a size far too large, or negative.
int64_t rows_size(int64_t a_pitch, int64_t a_height)
{
    int64_t size = 0;
    if (__builtin_mul_overflow(a_pitch, a_height, &size))
        return (a_pitch < 0) != (a_height < 0) ? INT64_MIN : INT64_MAX;
    return size;
}

} // namespace

QPic::QPic(int32_t a_width, int32_t a_height, int32_t a_format)
{
    m_kind = QIMG_KIND_PIC;
    m_width = a_width;
    m_height = a_height;
    const int64_t pitch = qimg_calc_pitch(a_format, a_width);
    const int64_t size = rows_size(pitch, a_height);
    m_pitch = static_cast<int32_t>(std::clamp<int64_t>(pitch, INT32_MIN, INT32_MAX));
    // The size is clamped before it is narrowed to 32 bits; otherwise 0x100000010 bytes would turn
    // into a request for 16. A negative size is passed on as -1.
    m_pixels.reset(static_cast<uint8_t*>(qmem_calloc(static_cast<int32_t>(std::clamp<int64_t>(size, -1, INT32_MAX)))));
    set_format(a_format);
}

QPic* QPic::create(int32_t a_width, int32_t a_height, int32_t a_format)
{
    const int64_t size = rows_size(qimg_calc_pitch(a_format, a_width), a_height);
    // Width and height are tested separately because two negative values can multiply to a
    // positive size. At 8 bits, -8 x -4 gives a pitch of -4 and a size of 16, which the clamp
    // reports as -1.
    if (a_width < 0 || a_height < 0) {
        qerr_printf("Invalid memory size: %d", static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, -1)));
        return nullptr;
    }
    // The limit itself is allowed: 16384 x 16384 pixels of 32 bits are exactly 0x40000000 bytes,
    // and one more row is refused.
    if (size > 0x40000000) {
        qerr_printf("Require too many memory: %d", static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
        return nullptr;
    }
    return new QPic(a_width, a_height, a_format);
}

// The mode is ignored and no lock state is kept, so locks can nest freely and unlock has nothing
// to do.
void* QPic::lock(int32_t a_mode, int32_t* a_pitch)
{
    if (a_pitch)
        *a_pitch = m_pitch;
    return m_pixels.get();
}
