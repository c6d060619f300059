#include "game/core/png_texture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/tex.h"
#include "engine/io/stream.h"
#include "game/core/data.h"

namespace {

std::atomic<bool> g_ignore_checksums{false};

// Everything the decoder shares with libpng's callbacks and keeps across a longjmp out of
// libpng lives here, on the heap: the functions that call setjmp hold no local that a jump could
// leave half-updated.
struct PngRead {
    QStream* stream = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;

    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    // The palette (missing entries black) and the one transparent index, or -1.
    std::array<png_color, 256> palette{};
    int32_t transparent = -1;

    size_t rowbytes = 0;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;

    ~PngRead()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng's error handler: keep the text and jump back to the decoder's recovery point. No
// exception may cross libpng's C frames.
void on_error(png_structp a_png, png_const_charp a_message)
{
    static_cast<PngRead*>(png_get_error_ptr(a_png))->error = a_message ? a_message : "";
    png_longjmp(a_png, 1);
}

void on_warning(png_structp, png_const_charp)
{
}

void read_stream(png_structp a_png, png_bytep a_out, size_t a_count)
{
    auto* st = static_cast<PngRead*>(png_get_io_ptr(a_png));
    if (a_count > static_cast<size_t>(INT32_MAX)
        || st->stream->read(a_out, static_cast<int32_t>(a_count)) != static_cast<int32_t>(a_count))
        png_error(a_png, "read error");
}

// Reads the header and asks libpng for rows of one byte per palette index, or of 8-bit R, G, B,
// A for every other colour type. False after a libpng error.
bool read_header(PngRead* a_st)
{
    if (setjmp(png_jmpbuf(a_st->png)))
        return false;
    png_set_read_fn(a_st->png, a_st, read_stream);
    png_read_info(a_st->png, a_st->info);
    a_st->width = png_get_image_width(a_st->png, a_st->info);
    a_st->height = png_get_image_height(a_st->png, a_st->info);
    const int color_type = png_get_color_type(a_st->png, a_st->info);
    const int depth = png_get_bit_depth(a_st->png, a_st->info);
    a_st->indexed = color_type == PNG_COLOR_TYPE_PALETTE;
    if (a_st->indexed) {
        png_colorp plte = nullptr;
        int count = 0;
        if (png_get_PLTE(a_st->png, a_st->info, &plte, &count) && plte)
            std::memcpy(a_st->palette.data(), plte, sizeof(png_color) * std::min<size_t>(count, 256));
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        if (png_get_tRNS(a_st->png, a_st->info, &alpha, &alpha_count, nullptr) && alpha && alpha_count > 0)
            a_st->transparent = alpha[0];
        png_set_packing(a_st->png);
    } else {
        png_set_strip_16(a_st->png);
        if (color_type == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(a_st->png);
        if (!(color_type & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(a_st->png);
        if (!(color_type & PNG_COLOR_MASK_ALPHA))
            png_set_filler(a_st->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(a_st->png);
    png_read_update_info(a_st->png, a_st->info);
    a_st->rowbytes = png_get_rowbytes(a_st->png, a_st->info);
    return true;
}

// Reads every row into the row buffers. False after a libpng error (damaged or short data).
bool read_rows(PngRead* a_st)
{
    if (setjmp(png_jmpbuf(a_st->png)))
        return false;
    png_read_image(a_st->png, a_st->rows.data());
    return true;
}

// Writes the decoded rows into the locked texture as B, G, R, A bytes.
void convert(const PngRead& a_st, uint8_t* a_bits, int32_t a_pitch)
{
    for (uint32_t y = 0; y < a_st.height; ++y) {
        const uint8_t* src = a_st.rows[y];
        uint8_t* dst = a_bits + static_cast<size_t>(y) * static_cast<size_t>(a_pitch);
        for (uint32_t x = 0; x < a_st.width; ++x, dst += 4) {
            if (a_st.indexed) {
                const uint8_t index = src[x];
                if (index == a_st.transparent) {
                    dst[0] = dst[1] = dst[2] = dst[3] = 0;
                } else {
                    const png_color& c = a_st.palette[index];
                    dst[0] = c.blue;
                    dst[1] = c.green;
                    dst[2] = c.red;
                    dst[3] = 0xFF;
                }
            } else {
                const uint8_t* p = src + static_cast<size_t>(x) * 4;
                dst[0] = p[2];
                dst[1] = p[1];
                dst[2] = p[0];
                dst[3] = p[3];
            }
        }
    }
}

struct TexRelease {
    void operator()(QTex* a_tex) const { a_tex->release(); }
};

} // namespace

QTex* tslData_DecodePngTexture(QStream* a_stream)
{
    if (!a_stream)
        return nullptr;
    auto st = std::make_unique<PngRead>();
    st->stream = a_stream;
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st.get(), on_error, on_warning);
    if (st->png)
        st->info = png_create_info_struct(st->png);
    if (st->png && g_ignore_checksums.load(std::memory_order_relaxed))
        png_set_crc_action(st->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (!st->png || !st->info) {
        qerr_printf("PNGを読み込めません: %s (メモリ不足)\n", a_stream->getname());
        return nullptr;
    }
    if (!read_header(st.get())) {
        qerr_printf("PNGを読み込めません: %s (%s)\n", a_stream->getname(), st->error.c_str());
        return nullptr;
    }

    // The texture is made before the rows are allocated, so a header claiming a picture larger
    // than the device takes costs no memory: the device's limits refuse it first.
    plat::Texture* d3dtex = d3dtex_create(static_cast<int32_t>(st->width), static_cast<int32_t>(st->height), 0,
                                          plat::fmt::a8r8g8b8, plat::pool::managed, 0);
    if (!d3dtex)
        return nullptr;
    std::unique_ptr<QTex, TexRelease> tex(new QTex);
    const bool loaded = tex->load(d3dtex);
    d3dtex->release();
    if (!loaded)
        return nullptr;

    st->pixels.resize(st->rowbytes * st->height);
    st->rows.resize(st->height);
    for (uint32_t y = 0; y < st->height; ++y)
        st->rows[y] = st->pixels.data() + st->rowbytes * y;
    if (!read_rows(st.get())) {
        qerr_printf("PNGを読み込めません: %s (%s)\n", a_stream->getname(), st->error.c_str());
        return nullptr;
    }

    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(tex->lock(QIMG_LOCK_WRITE, &pitch));
    if (!bits)
        return nullptr;
    convert(*st, bits, pitch);
    tex->unlock();
    tex->m_ox = static_cast<int32_t>(st->width / 2);
    tex->m_oy = static_cast<int32_t>(st->height / 2);
    return tex.release();
}

void tslData_SetPngChecksumsIgnoredForFuzzing(bool a_ignored)
{
    g_ignore_checksums.store(a_ignored);
}

QTex* tslData_LoadPngTexture(const char* a_path)
{
    QStream* stream = tslData_OpenRequired(a_path);
    QTex* tex = tslData_DecodePngTexture(stream);
    stream->release();
    if (!tex)
        tslData_LogUnreadable(a_path);
    return tex;
}
