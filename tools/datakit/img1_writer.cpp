/*
 * Reads and writes pictures as a byte stream that starts and ends with the sign IMG1. img1_file
 * appends header, optional palette, bounds and pixels in a fixed order, and img1_parse walks the
 * same order through Reader. Both the blank pictures and the parser size their rows with
 * img1_pitch, so the bit table in img1_bits governs the layout. img1_file does not compare the
 * rows with the header: the caller must supply pitch times height bytes, and a palette exactly
 * when the format has entries, or img1_parse will misread the stream.
 */
#include "tools/datakit/img1_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "tools/datakit/le_bytes.h"

namespace datakit {

namespace {

// Keeps a reference to the bytes, so the vector must outlive it. The position moves only past
// bytes that need() has already found present.
struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;

    void need(size_t a_count) const
    {
        // Since pos never passes the size, the subtraction cannot wrap, whereas pos + a_count
        // could for a huge count.
        if (bytes.size() - pos < a_count)
            throw std::runtime_error("IMG1: stream ends early");
    }
    uint8_t u8()
    {
        need(1);
        return bytes[pos++];
    }
    uint32_t u32()
    {
        need(4);
        // Low byte first. The top byte is widened to unsigned before the shift so that a value of
        // 0x80 or more does not run into the sign bit of an int.
        const uint32_t v = bytes[pos] | (bytes[pos + 1] << 8) | (bytes[pos + 2] << 16)
                           | (static_cast<uint32_t>(bytes[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    void expect(const char* a_sign)
    {
        const size_t n = std::strlen(a_sign);
        need(n);
        if (std::memcmp(&bytes[pos], a_sign, n) != 0)
            throw std::runtime_error(std::string("IMG1: expected ") + a_sign);
        pos += n;
    }
};

} // namespace

// Pitch and index access both build on this table, so a changed entry alters the layout of all
// rows in that format. An unlisted format gives 0 and thereby a pitch of 0.
uint32_t img1_bits(uint32_t a_format)
{
    switch (a_format) {
    case 0:
    case 1:
    case 3: return 32;
    case 2:
    case 9: return 16;
    case 4: return 1;
    case 5: return 2;
    case 6: return 4;
    case 7:
    case 10: return 8;
    case 8: return 64;
    default: return 0;
    }
}

uint32_t img1_palette_entries(uint32_t a_format)
{
    switch (a_format) {
    case 4: return 2;
    case 5: return 4;
    case 6: return 16;
    case 7:
    case 10: return 256;
    default: return 0;
    }
}

uint32_t img1_pitch(uint32_t a_format, uint32_t a_width)
{
    // Rounds up to whole 32-bit words, with the product taken in 64 bits. For 8 bits and width 7:
    // (56 + 31) / 32 = 2 words, 8 bytes. For 1 bit and width 33: 64 / 32 = 2 words, also 8 bytes.
    return static_cast<uint32_t>((static_cast<uint64_t>(img1_bits(a_format)) * a_width + 31) / 32 * 4);
}

Img1Image img1_blank(uint32_t a_width, uint32_t a_height, uint32_t a_format)
{
    Img1Image img;
    img.width = a_width;
    img.height = a_height;
    img.format = a_format;
    img.rows.assign(static_cast<size_t>(img1_pitch(a_format, a_width)) * a_height, 0);
    if (const uint32_t n = img1_palette_entries(a_format)) {
        Img1Palette pal;
        // Spreads the greys evenly from black to white. With 4 entries the levels are 0, 85, 170
        // and 255, and the multiplication copies each into red, green and blue under full alpha.
        for (uint32_t i = 0; i < n; ++i)
            pal.colors.push_back(0xFF000000u | (i * 255 / (n - 1)) * 0x010101u);
        img.palette = pal;
    }
    return img;
}

Img1Image img1_solid(uint32_t a_width, uint32_t a_height, uint32_t a_rgb)
{
    Img1Image img = img1_blank(a_width, a_height, 0);
    // Format 0 has four bytes a pixel and so no row padding, which lets one loop cover all rows.
    // The bytes lie in the order blue, green, red, alpha.
    for (size_t i = 0; i + 3 < img.rows.size(); i += 4) {
        img.rows[i] = a_rgb & 0xFF;
        img.rows[i + 1] = (a_rgb >> 8) & 0xFF;
        img.rows[i + 2] = (a_rgb >> 16) & 0xFF;
        img.rows[i + 3] = 0xFF;
    }
    return img;
}

std::vector<uint8_t> img1_file(const Img1Image& a_image, const Img1WriteOptions& a_options)
{
    std::vector<uint8_t> out = {'I', 'M', 'G', '1'};
    put32(out, a_image.width);
    put32(out, a_image.height);
    put32(out, a_image.format);
    put32(out, static_cast<uint32_t>(a_image.origin_x));
    put32(out, static_cast<uint32_t>(a_image.origin_y));
    // No marker is written for a missing palette. The parser decides from the format alone whether
    // to expect this block.
    if (a_image.palette) {
        out.push_back('P');
        put32(out, static_cast<uint32_t>(a_image.palette->colors.size()));
        put32(out, static_cast<uint32_t>(a_image.palette->transparent));
        for (uint32_t c : a_image.palette->colors)
            put32(out, c);
        out.push_back('P');
    }
    if (a_image.bounds) {
        out.push_back('B');
        out.push_back('R');
        put32(out, static_cast<uint32_t>(a_image.bounds->size()));
        for (const Img1Rect& r : *a_image.bounds) {
            put32(out, static_cast<uint32_t>(r.left));
            put32(out, static_cast<uint32_t>(r.top));
            put32(out, static_cast<uint32_t>(r.right));
            put32(out, static_cast<uint32_t>(r.bottom));
        }
        out.push_back('R');
    } else {
        out.push_back('b');
    }
    if (a_options.compressed) {
        // compressBound gives the worst case for the buffer. compress2 then replaces len with the
        // size really used, and only that many bytes go into the stream.
        uLongf len = compressBound(static_cast<uLong>(a_image.rows.size()));
        std::vector<uint8_t> packed(len);
        if (compress2(packed.data(), &len, a_image.rows.data(), static_cast<uLong>(a_image.rows.size()),
                      a_options.level)
            != Z_OK)
            throw std::runtime_error("IMG1: compression failed");
        out.push_back('Z');
        put32(out, static_cast<uint32_t>(len));
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(len));
    } else {
        // No length goes before raw rows, because a reader can work it out from the header. The
        // marker must not be 'Z', which announces a compressed block.
        out.push_back(a_options.raw_marker);
        out.insert(out.end(), a_image.rows.begin(), a_image.rows.end());
    }
    out.insert(out.end(), {'I', 'M', 'G', '1'});
    return out;
}

Img1Parsed img1_parse(const std::vector<uint8_t>& a_bytes)
{
    Img1Parsed parsed;
    Img1Image& img = parsed.image;
    Reader in{a_bytes};
    in.expect("IMG1");
    img.width = in.u32();
    img.height = in.u32();
    img.format = in.u32();
    img.origin_x = static_cast<int32_t>(in.u32());
    img.origin_y = static_cast<int32_t>(in.u32());
    parsed.blocks = "IMG1 header";
    // The size is taken in 64 bits and limited to 1 GiB before the row buffer is allocated, so a
    // damaged header cannot ask for more.
    const uint64_t row_bytes = static_cast<uint64_t>(img1_pitch(img.format, img.width)) * img.height;
    if (img.format > 10 || row_bytes > (1u << 30))
        throw std::runtime_error("IMG1: format or size out of range");
    if (img1_palette_entries(img.format)) {
        if (in.u8() != 'P')
            throw std::runtime_error("IMG1: palette block expected");
        Img1Palette pal;
        // The stored count is followed even if it differs from the format's own number of entries,
        // up to 256.
        const uint32_t count = in.u32();
        if (count > 256)
            throw std::runtime_error("IMG1: more than 256 colours");
        pal.transparent = static_cast<int32_t>(in.u32());
        for (uint32_t i = 0; i < count; ++i)
            pal.colors.push_back(in.u32());
        if (in.u8() != 'P')
            throw std::runtime_error("IMG1: palette block not closed");
        img.palette = pal;
        parsed.blocks += " P";
    }
    const uint8_t bounds = in.u8();
    if (bounds == 'B') {
        if (in.u8() != 'R')
            throw std::runtime_error("IMG1: rectangle block expected");
        const uint32_t count = in.u32();
        // A rectangle is four 32-bit values, 16 bytes. Checking them all at once rejects an absurd
        // count before the loop starts to fill the vector.
        in.need(static_cast<size_t>(count) * 16);
        std::vector<Img1Rect> rects;
        for (uint32_t i = 0; i < count; ++i) {
            Img1Rect r;
            r.left = static_cast<int32_t>(in.u32());
            r.top = static_cast<int32_t>(in.u32());
            r.right = static_cast<int32_t>(in.u32());
            r.bottom = static_cast<int32_t>(in.u32());
            rects.push_back(r);
        }
        if (in.u8() != 'R')
            throw std::runtime_error("IMG1: rectangle block not closed");
        img.bounds = rects;
        parsed.blocks += " B";
    } else {
        // A byte other than 'B' means no rectangles. It is recorded as found, not refused.
        parsed.blocks += " " + std::string(1, static_cast<char>(bounds));
    }
    const uint8_t pixels = in.u8();
    img.rows.resize(row_bytes);
    if (pixels == 'Z') {
        const uint32_t packed = in.u32();
        in.need(packed);
        uLongf len = static_cast<uLongf>(row_bytes);
        // len goes in as the room available and comes back as the bytes produced. The second test
        // catches a valid zlib stream that holds fewer rows than the header promises.
        if (uncompress(img.rows.data(), &len, &a_bytes[in.pos], packed) != Z_OK || len != row_bytes)
            throw std::runtime_error("IMG1: bad compressed pixel block");
        in.pos += packed;
        parsed.compressed = true;
        parsed.blocks += " Z rows";
    } else {
        in.need(row_bytes);
        std::memcpy(img.rows.data(), &a_bytes[in.pos], row_bytes);
        in.pos += row_bytes;
        parsed.blocks += " " + std::string(1, static_cast<char>(pixels)) + " rows";
    }
    in.expect("IMG1");
    parsed.blocks += " IMG1";
    // Bytes after the closing sign are not an error. The caller learns from size where the stream
    // ended.
    parsed.size = in.pos;
    return parsed;
}

uint32_t img1_get_index(const uint8_t* a_row, uint32_t a_format, uint32_t a_x)
{
    const uint32_t bits = img1_bits(a_format);
    const uint32_t per_byte = 8 / bits;
    // The leftmost pixel sits in the highest bits. In format 6, two pixels share a byte: x = 0
    // gives shift 4 and x = 1 gives shift 0. Formats above 8 bits must not come here, since
    // per_byte would be 0.
    const uint32_t shift = 8 - bits * (a_x % per_byte + 1);
    return (a_row[a_x / per_byte] >> shift) & ((1u << bits) - 1);
}

void img1_set_index(uint8_t* a_row, uint32_t a_format, uint32_t a_x, uint32_t a_index)
{
    const uint32_t bits = img1_bits(a_format);
    const uint32_t per_byte = 8 / bits;
    const uint32_t shift = 8 - bits * (a_x % per_byte + 1);
    const uint32_t mask = ((1u << bits) - 1) << shift;
    uint8_t& b = a_row[a_x / per_byte];
    // Clears only this pixel's bits, so its neighbours in the byte survive. Index bits too high
    // for the format are masked off.
    b = static_cast<uint8_t>((b & ~mask) | ((a_index << shift) & mask));
}

} // namespace datakit
