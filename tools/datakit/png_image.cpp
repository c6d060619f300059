/*
 * Converts pictures between PNG bytes, the PngPicture struct and IMG1 images. The PNG half gives
 * libpng a heap-held PngState through its error and I/O pointers: callbacks read from or append to
 * memory, and a libpng failure jumps back to the setjmp of the running function, which frees the
 * libpng structs and throws the saved message. The IMG1 half works on pixel arrays alone, choosing
 * the byte layout by format number: direct colour, palette indices or alpha. Pixels travel between
 * the halves as 0xAARRGGBB words, and palette pictures carry indices and palette as well, so that
 * an indexed image can go both ways without losing its indices.
 */
#include "tools/datakit/png_image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace datakit {

namespace {

// The IMG1 format whose one byte a pixel is the alpha (an alpha-only texture saved as IMG1).
constexpr uint32_t kAlphaOnly = 10;

// Everything libpng may touch lives here, on the heap, so that a longjmp out of libpng leaves
// no half-built local behind.
struct PngState {
    // Borrowed from the caller of png_decode, not owned; it has to outlive the decoding. Stays
    // null while encoding.
    const std::vector<uint8_t>* input = nullptr;
    // Read position in input. It grows by amounts read_bytes has checked, so it stays at or below
    // the input's size.
    size_t pos = 0;
    std::vector<uint8_t> output;
    // The pixel bytes of the whole picture, top row first without gaps. The row pointers handed to
    // libpng point into this buffer, so it must not be resized once they are taken.
    std::vector<uint8_t> rows;
    std::string error;
};

// libpng requires that an error handler does not return. The text is copied into PngState first,
// because the code after the jump builds its exception from it; the jump then makes setjmp return
// 1.
void on_error(png_structp a_png, png_const_charp a_message)
{
    static_cast<PngState*>(png_get_error_ptr(a_png))->error = a_message;
    png_longjmp(a_png, 1);
}

// Drops warnings and lets the work go on. Passing a null handler instead would make libpng print
// them to stderr.
void on_warning(png_structp, png_const_charp)
{
}

// Hands libpng exactly the bytes it asked for or fails. The test subtracts pos from the size
// rather than adding a_count to pos, so a huge count cannot wrap round; png_error does not return,
// so the copy below runs with enough input left.
void read_bytes(png_structp a_png, png_bytep a_out, size_t a_count)
{
    auto* st = static_cast<PngState*>(png_get_io_ptr(a_png));
    if (st->input->size() - st->pos < a_count)
        png_error(a_png, "PNG data ends early");
    std::memcpy(a_out, st->input->data() + st->pos, a_count);
    st->pos += a_count;
}

// Appends, since libpng delivers the file in many small pieces; the order of the calls is the
// order of the bytes in the file.
void write_bytes(png_structp a_png, png_bytep a_data, size_t a_count)
{
    auto* st = static_cast<PngState*>(png_get_io_ptr(a_png));
    st->output.insert(st->output.end(), a_data, a_data + a_count);
}

// Memory needs no flushing, but the function must exist: given a null flush function, libpng would
// install its default, which treats the I/O pointer as a FILE.
void flush_bytes(png_structp)
{
}

// Turns libpng's byte order R, G, B, A into one word: 10 20 30 FF becomes 0xFF102030. The alpha is
// widened to unsigned before the shift because a byte of 0x80 or more moved up 24 bits does not
// fit a signed int.
uint32_t pack_argb(const uint8_t* a_rgba)
{
    return (static_cast<uint32_t>(a_rgba[3]) << 24) | (a_rgba[0] << 16) | (a_rgba[1] << 8) | a_rgba[2];
}

} // namespace

// Decodes in two modes. A palette PNG keeps its indices and also gets argb looked up from them;
// any other kind is brought by libpng to 8-bit RGBA, so that one loop can read it. Throws for data
// that libpng rejects or that ends early.
PngPicture png_decode(const std::vector<uint8_t>& a_bytes)
{
    auto st = std::make_unique<PngState>();
    st->input = &a_bytes;
    PngPicture pic;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st.get(), on_error, on_warning);
    if (!png)
        throw std::runtime_error("PNG: out of memory");
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and 1 when on_error jumps here. The null test comes first, so a
    // failed info allocation takes the same way out, with an empty error text.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        throw std::runtime_error("PNG: " + st->error);
    }
    png_set_read_fn(png, st.get(), read_bytes);
    png_read_info(png, info);
    const uint32_t w = png_get_image_width(png, info);
    const uint32_t h = png_get_image_height(png, info);
    const int color_type = png_get_color_type(png, info);
    const bool indexed = color_type == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_set_packing(png); // one index per byte
    } else {
        // Together these calls leave four bytes a pixel whatever the source: low-depth grey and
        // colour keys are expanded, 16-bit samples cut to 8, grey spread over R, G and B, and an
        // opaque alpha added where the image has none.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Must come before png_read_update_info. It lets png_read_image put the passes of an
    // interlaced file together into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Asked after the update, so that it is the row size following the conversions above and not
    // the size stored in the file.
    const size_t rowbytes = png_get_rowbytes(png, info);
    st->rows.resize(rowbytes * h);
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = st->rows.data() + rowbytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);

    pic.width = w;
    pic.height = h;
    pic.indexed = indexed;
    pic.argb.resize(static_cast<size_t>(w) * h);
    if (indexed) {
        // plte and alpha point into memory owned by info, so the colours are copied out before the
        // structs are destroyed below.
        png_colorp plte = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &plte, &count);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_color_16p unused = nullptr;
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_get_tRNS(png, info, &alpha, &alpha_count, &unused);
        for (int i = 0; i < count; ++i) {
            // The transparency chunk may be shorter than the palette; entries past its end are
            // opaque. With 3 colours and 2 alpha bytes, entry 2 gets 0xFF.
            const uint32_t a = i < alpha_count ? alpha[i] : 0xFF;
            pic.palette.push_back((a << 24) | (plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue);
        }
        pic.indices.resize(static_cast<size_t>(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // An index beyond the palette is kept as it stands in indices, but its argb pixel
                // becomes 0, fully transparent.
                const uint8_t index = rows[y][x];
                pic.indices[static_cast<size_t>(y) * w + x] = index;
                pic.argb[static_cast<size_t>(y) * w + x] = index < pic.palette.size() ? pic.palette[index] : 0;
            }
    } else {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                pic.argb[static_cast<size_t>(y) * w + x] = pack_argb(rows[y] + x * 4);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return pic;
}

// Writes 8-bit RGBA, or 8-bit palette indices when the picture is indexed. The caller must supply
// width x height entries, in argb for the first kind and in indices for the second; an indexed
// picture's argb is not looked at.
std::vector<uint8_t> png_encode(const PngPicture& a_picture)
{
    const uint32_t w = a_picture.width;
    const uint32_t h = a_picture.height;
    const bool indexed = a_picture.indexed;
    if (w == 0 || h == 0)
        throw std::runtime_error("PNG: an image needs at least one pixel");
    if (indexed && (a_picture.palette.empty() || a_picture.palette.size() > 256))
        throw std::runtime_error("PNG: a palette holds 1 to 256 colours");
    auto st = std::make_unique<PngState>();
    const size_t rowbytes = indexed ? w : static_cast<size_t>(w) * 4;
    st->rows.resize(rowbytes * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (indexed) {
                st->rows[i] = a_picture.indices[i];
            } else {
                const uint32_t c = a_picture.argb[i];
                uint8_t* p = &st->rows[i * 4];
                // The reverse of pack_argb: 0xFF102030 is laid out as 10 20 30 FF.
                p[0] = static_cast<uint8_t>(c >> 16);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c);
                p[3] = static_cast<uint8_t>(c >> 24);
            }
        }
    std::vector<png_color> plte;
    std::vector<png_byte> alpha;
    for (uint32_t c : a_picture.palette) {
        plte.push_back(
            png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
        alpha.push_back(static_cast<png_byte>(c >> 24));
    }
    // Trailing opaque entries need not be stored, as PNG readers take missing alphas as 0xFF.
    // Alphas FF 00 FF shrink to FF 00; an opaque palette shrinks to nothing, and then no
    // transparency chunk is written.
    while (!alpha.empty() && alpha.back() == 0xFF)
        alpha.pop_back();
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = st->rows.data() + rowbytes * y;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st.get(), on_error, on_warning);
    if (!png)
        throw std::runtime_error("PNG: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("PNG: " + st->error);
    }
    png_set_write_fn(png, st.get(), write_bytes, flush_bytes);
    png_set_IHDR(png, info, w, h, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // precede the pixels.
    if (indexed) {
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
        if (!alpha.empty())
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The move is spelled out because output is a member reached through a pointer; a plain return
    // would copy the whole file.
    return std::move(st->output);
}

// Unlike png_encode, writes the samples at the depth and colour type asked for. The colour type
// and sample count are checked here; whether the depth suits the type is left to libpng, whose
// refusal arrives as an exception.
std::vector<uint8_t> png_encode_samples(const PngSamples& a_picture)
{
    const uint32_t w = a_picture.width;
    const uint32_t h = a_picture.height;
    const int depth = a_picture.bit_depth;
    int channels = 0;
    switch (a_picture.color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: throw std::runtime_error("PNG: unknown colour type");
    }
    if (w == 0 || h == 0 || a_picture.samples.size() != static_cast<size_t>(w) * h * channels)
        throw std::runtime_error("PNG: the samples do not fill the picture");

    // Rows packed as the file stores them: samples below 8 bits from the high bit of each byte,
    // 16-bit samples high byte first.
    auto st = std::make_unique<PngState>();
    // Bits per row rounded up to whole bytes, as each PNG row starts on a byte: 3 grey pixels of 4
    // bits are 12 bits, (12 + 7) / 8 = 2 bytes.
    const size_t rowbytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
    // Zero filling matters, because samples below 8 bits are ORed into their byte; unused bits at
    // a row's end stay 0.
    st->rows.assign(rowbytes * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = st->rows.data() + rowbytes * y;
        for (size_t i = 0; i < static_cast<size_t>(w) * channels; ++i) {
            const uint16_t v = a_picture.samples[static_cast<size_t>(y) * w * channels + i];
            if (depth == 16) {
                row[i * 2] = static_cast<uint8_t>(v >> 8);
                row[i * 2 + 1] = static_cast<uint8_t>(v);
            } else if (depth == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                // At depth 2, sample 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4, so the
                // value 3 sets 0x30. The mask keeps an oversized value from spilling into its
                // neighbours.
                const size_t bit = i * depth;
                row[bit / 8] |= static_cast<uint8_t>((v & ((1u << depth) - 1)) << (8 - depth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = st->rows.data() + rowbytes * y;
    std::vector<png_color> plte;
    for (uint32_t c : a_picture.palette)
        plte.push_back(
            png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    std::vector<png_byte> alpha(a_picture.trns_alpha.begin(), a_picture.trns_alpha.end());
    png_color_16 key{};
    const bool has_key = !a_picture.trns_color.empty();
    if (has_key) {
        // The first key value goes to both gray and red, since libpng reads gray for a grey image
        // and red, green and blue for a colour one.
        key.gray = a_picture.trns_color[0];
        key.red = a_picture.trns_color[0];
        key.green = a_picture.trns_color.size() > 1 ? a_picture.trns_color[1] : 0;
        key.blue = a_picture.trns_color.size() > 2 ? a_picture.trns_color[2] : 0;
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st.get(), on_error, on_warning);
    if (!png)
        throw std::runtime_error("PNG: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("PNG: " + st->error);
    }
    png_set_write_fn(png, st.get(), write_bytes, flush_bytes);
    png_set_IHDR(png, info, w, h, depth, a_picture.color_type,
                 a_picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!plte.empty())
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    // Palette alphas win over a colour key when both are given, as a PNG holds a single
    // transparency chunk.
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    else if (has_key)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(st->output);
}

// Walks the grid row by row and joins neighbouring cells that hold a pixel with alpha above 0. An
// empty cell ends the run, and a run does not continue into the next cell row. Edges stay on the
// grid, so a rectangle can reach past the right or bottom of the picture.
std::vector<Img1Rect> cell_bounds(const PngPicture& a_picture, uint32_t a_cell)
{
    std::vector<Img1Rect> rects;
    // A cell size of 0 would leave both grid loops standing still.
    if (a_cell == 0)
        return rects;
    for (uint32_t y0 = 0; y0 < a_picture.height; y0 += a_cell) {
        bool open = false;
        for (uint32_t x0 = 0; x0 < a_picture.width; x0 += a_cell) {
            bool any = false;
            // Cells at the right and bottom may be cut off by the picture, so the scan stops at
            // its edge; it also stops at the first visible pixel.
            for (uint32_t y = y0; y < std::min(y0 + a_cell, a_picture.height) && !any; ++y)
                for (uint32_t x = x0; x < std::min(x0 + a_cell, a_picture.width) && !any; ++x)
                    any = (a_picture.argb[static_cast<size_t>(y) * a_picture.width + x] >> 24) != 0;
            if (!any) {
                open = false;
            } else if (!open) {
                rects.push_back(Img1Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                         static_cast<int32_t>(x0 + a_cell), static_cast<int32_t>(y0 + a_cell)});
                open = true;
            } else {
                rects.back().right += static_cast<int32_t>(a_cell);
            }
        }
    }
    return rects;
}

// Starts from a blank image of the chosen format, then fills rows and palette by format family.
// Rows are addressed through the pitch from img1_pitch, not through the width, since bytes per
// pixel differ by format.
Img1Image png_to_img1(const PngPicture& a_picture, const PngToImg1Options& a_options)
{
    const uint32_t format
        = a_options.format >= 0 ? static_cast<uint32_t>(a_options.format) : (a_picture.indexed ? 7u : 0u);
    const uint32_t w = a_picture.width;
    const uint32_t h = a_picture.height;
    Img1Image img = img1_blank(w, h, format);
    img.origin_x = a_options.origin_x;
    img.origin_y = a_options.origin_y;
    const uint32_t pitch = img1_pitch(format, w);
    if (format <= 2) {
        img.palette.reset();
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t c = a_picture.argb[static_cast<size_t>(y) * w + x];
                uint8_t* p = &img.rows[static_cast<size_t>(y) * pitch];
                if (format == 2) {
                    // Keeps the upper four bits of each channel: 0xFF102030 becomes the word
                    // 0xF123, stored low byte first as 23 F1.
                    const uint32_t word
                        = ((c >> 28) << 12) | (((c >> 20) & 0xF) << 8) | (((c >> 12) & 0xF) << 4) | ((c >> 4) & 0xF);
                    p[x * 2] = static_cast<uint8_t>(word);
                    p[x * 2 + 1] = static_cast<uint8_t>(word >> 8);
                } else {
                    // Format 1 has its alpha byte forced to 0xFF; format 0 keeps the picture's
                    // alpha. Both are stored low byte first: B, G, R, A.
                    const uint32_t v = format == 1 ? (c | 0xFF000000u) : c;
                    for (int b = 0; b < 4; ++b)
                        p[x * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
                }
            }
    } else if (format == kAlphaOnly) {
        // One byte a pixel, the alpha; the palette block is the grey ramp the engine gives every
        // alpha-only image (it says nothing about the pixels).
        img.palette->transparent = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                img.rows[static_cast<size_t>(y) * pitch + x]
                    = static_cast<uint8_t>(a_picture.argb[static_cast<size_t>(y) * w + x] >> 24);
    } else if (format >= 4 && format <= 7) {
        if (!a_picture.indexed)
            throw std::runtime_error("formats 4-7 need a palette PNG");
        const uint32_t entries = img1_palette_entries(format);
        if (a_picture.palette.size() > entries)
            throw std::runtime_error("the PNG's palette has more colours than the format holds");
        img.palette->colors = a_picture.palette;
        // -1 stands for no transparent entry. The first entry with alpha 0 replaces it; later ones
        // keep their alpha in the palette but are not recorded as the transparent index.
        img.palette->transparent = -1;
        for (size_t i = 0; i < a_picture.palette.size(); ++i)
            if ((a_picture.palette[i] >> 24) == 0) {
                img.palette->transparent = static_cast<int32_t>(i);
                break;
            }
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                img1_set_index(&img.rows[static_cast<size_t>(y) * pitch], format, x,
                               a_picture.indices[static_cast<size_t>(y) * w + x]);
    } else {
        throw std::runtime_error("format " + std::to_string(format) + " cannot be made from a PNG");
    }
    if (a_options.bounds_cell > 0)
        img.bounds = cell_bounds(a_picture, a_options.bounds_cell);
    return img;
}

// Reverses png_to_img1. Direct colour and alpha-only images return early with argb alone; palette
// images also get indices and palette, and need the image to have a palette block.
PngPicture img1_to_png(const Img1Image& a_image)
{
    const uint32_t format = a_image.format;
    const uint32_t w = a_image.width;
    const uint32_t h = a_image.height;
    const uint32_t pitch = img1_pitch(format, w);
    PngPicture pic;
    pic.width = w;
    pic.height = h;
    pic.argb.resize(static_cast<size_t>(w) * h);
    if (format <= 2) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = &a_image.rows[static_cast<size_t>(y) * pitch];
                uint32_t c = 0;
                if (format == 2) {
                    const uint32_t word = p[x * 2] | (p[x * 2 + 1] << 8);
                    // Widens four bits to eight by multiplying by 17, so that 0 stays 0 and 0xF
                    // becomes 0xFF: the word 0xF123 reads as 0xFF112233.
                    for (int k = 0; k < 4; ++k)
                        c |= (((word >> (4 * k)) & 0xF) * 17) << (8 * k);
                } else {
                    c = p[x * 4] | (p[x * 4 + 1] << 8) | (p[x * 4 + 2] << 16)
                        | (static_cast<uint32_t>(p[x * 4 + 3]) << 24);
                    if (format == 1)
                        c |= 0xFF000000u;
                }
                pic.argb[static_cast<size_t>(y) * w + x] = c;
            }
        return pic;
    }
    if (format == kAlphaOnly) {
        // White, seen through the image's alpha.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                pic.argb[static_cast<size_t>(y) * w + x]
                    = static_cast<uint32_t>(a_image.rows[static_cast<size_t>(y) * pitch + x]) << 24 | 0x00FFFFFFu;
        return pic;
    }
    if (!(format >= 4 && format <= 7) || !a_image.palette)
        throw std::runtime_error("format " + std::to_string(format) + " cannot be written as PNG");
    pic.indexed = true;
    pic.palette = a_image.palette->colors;
    pic.indices.resize(static_cast<size_t>(w) * h);
    // The largest index in use. A palette too short for it is extended with opaque black: 2
    // colours and a top index of 4 give 5 entries.
    uint32_t top = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t index = img1_get_index(&a_image.rows[static_cast<size_t>(y) * pitch], format, x);
            pic.indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(index);
            top = std::max(top, index);
        }
    // Every index must name a palette entry; the stored transparent index reads as alpha 0.
    if (pic.palette.size() <= top)
        pic.palette.resize(top + 1, 0xFF000000u);
    const int32_t transparent = a_image.palette->transparent;
    // Clears the alpha and keeps the colour bits. It has to happen before argb is filled below, or
    // the transparent pixels would be looked up with their old alpha.
    if (transparent >= 0 && static_cast<size_t>(transparent) < pic.palette.size())
        pic.palette[static_cast<size_t>(transparent)] &= 0x00FFFFFFu;
    for (size_t i = 0; i < pic.indices.size(); ++i)
        pic.argb[i] = pic.palette[pic.indices[i]];
    return pic;
}

} // namespace datakit
