// Making textures: device textures under the device's limits, the format maps, and the QTex
// creators (empty textures, IMG1 streams, copies of memory pictures, alpha textures).
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/img1_io.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/texpack.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "platform/gpu/device.h"
#include "platform/gpu/surface_load.h"

namespace {

// Makes device textures and fills them from streams or from pictures in memory. d3dtex_create
// checks a size against the device's limits, or adapts it, and QTex::create wraps the result.
// create_from_stream reads a 32-bit IMG1 picture of power-of-two size straight into such a texture
// through load_pixels, while other convertible pictures take a detour through a QPic and
// create_copy. A creator that fails returns null; a texture it returns is released by the caller.
constexpr char kImg1Sign[4] = {'I', 'M', 'G', '1'};

int32_t next_pow2(int32_t a_n)
{
    int32_t p = 1;
    // The second condition stops p at 2^30, since one more shift would overflow int32_t. With a_n
    // = 100 the loop ends at 128; a power of two comes back unchanged.
    while (p < a_n && p < (1 << 30))
        p <<= 1;
    return p;
}

// The smallest power of two at or above n, searched from the largest copy size downwards: never
// above that size, 0 for n <= 0.
int32_t copy_side(int32_t a_n)
{
    int32_t t = QTEX_MAX_COPY_SIZE;
    // Halves as long as the half still holds a_n: from 1024, a side of 60 ends at 64 because 32 is
    // too small, and 1100 stays at 1024. For 0 the loop goes on past 1 to 0, which create_copy
    // then refuses.
    while (t > 0 && t / 2 >= a_n)
        t /= 2;
    return t;
}

// Uploads w x h 32-bit pixels (rows a_pitch bytes apart) into the whole level 0 of a texture.
plat::GpuResult upload(QTex* a_tex, const void* a_bits, int32_t a_pitch, int32_t a_width, int32_t a_height)
{
    plat::Surface* surface = nullptr;
    plat::GpuResult hr = a_tex->m_d3dtex->get_surface_level(0, &surface);
    if (plat::gpu_failed(hr))
        return hr;
    // Right and bottom are exclusive here, so the full width and height cover the picture. The
    // QRects filled and copied in create_copy are inclusive and need the - 1.
    const plat::Rect src{0, 0, a_width, a_height};
    hr = plat::load_surface_from_memory(surface, nullptr, nullptr, a_bits, plat::fmt::a8r8g8b8,
                                        static_cast<uint32_t>(a_pitch), nullptr, &src, plat::default_value, 0);
    // get_surface_level handed out a reference, which is given back whether or not the load
    // worked.
    surface->release();
    return hr;
}

// Whether the picture's pixels can be read (a copy from it then covers its whole rectangle).
bool readable(QImg* a_img)
{
    // The lock is only a probe and is undone at once; create_copy asks this before it decides what
    // fill_around may skip.
    if (!a_img->lock(QIMG_LOCK_READ, nullptr))
        return false;
    a_img->unlock();
    return true;
}

// Fills the whole image with a_value, except a_keep when a_skip_keep is set: the copy that
// follows writes every pixel of it.
void fill_around(QImg* a_img, const QRect& a_keep, bool a_skip_keep, uint32_t a_value)
{
    const int32_t right = a_img->getwidth() - 1;
    const int32_t bottom = a_img->getheight() - 1;
    if (!a_skip_keep) {
        qimg_fill_rect(a_img, QRect{0, 0, right, bottom}, a_value);
        return;
    }
    // The four strips do not overlap: top and bottom span the full width, left and right only the
    // rows of a_keep. For a 100x60 picture centred in 128x64, a_keep is {14, 2, 113, 61}, which
    // leaves rows 0-1 and 62-63, then columns 0-13 and 114-127. The conditions skip strips that
    // would be empty.
    if (a_keep.top > 0)
        qimg_fill_rect(a_img, QRect{0, 0, right, a_keep.top - 1}, a_value);
    if (a_keep.bottom < bottom)
        qimg_fill_rect(a_img, QRect{0, a_keep.bottom + 1, right, bottom}, a_value);
    if (a_keep.left > 0)
        qimg_fill_rect(a_img, QRect{0, a_keep.top, a_keep.left - 1, a_keep.bottom}, a_value);
    if (a_keep.right < right)
        qimg_fill_rect(a_img, QRect{a_keep.right + 1, a_keep.top, right, a_keep.bottom}, a_value);
}

} // namespace

// Applies the limits in a fixed order: power of two, square, then maximum side. D3DTEX_ADJUST
// changes the size where it would otherwise be refused, and D3DTEX_QUIET drops the reports and log
// lines but not the failure. The texture has one level and the caller owns the reference.
plat::Texture* d3dtex_create(int32_t a_width, int32_t a_height, uint32_t a_usage, uint32_t a_format, uint32_t a_pool,
                             uint32_t a_flags)
{
    const bool quiet = (a_flags & D3DTEX_QUIET) != 0;
    const bool adjust = (a_flags & D3DTEX_ADJUST) != 0;
    if (!g_qvideo) {
        if (!quiet)
            qerr_handle("IDirect3D9が準備できていないため、テクスチャを作成できません\n");
        return nullptr;
    }
    plat::Device* dev = g_qvideo->m_device;
    if (!dev) {
        if (!quiet)
            qerr_handle("IDirect3DDevice9が準備できていないため、テクスチャを作成できません\n");
        return nullptr;
    }
    plat::DeviceCaps caps;
    const plat::GpuResult caps_hr = dev->get_device_caps(&caps);
    if (plat::gpu_failed(caps_hr)) {
        if (!quiet)
            qerr_printf_win32(caps_hr, "テクスチャの生成に失敗しました(GetDeviceCaps)\n");
        return nullptr;
    }
    int32_t w = a_width;
    int32_t h = a_height;
    // Render targets are exempt from the power-of-two rule, but not from the square and
    // maximum-size rules below.
    if (!(a_usage & plat::usage::render_target) && (caps.texture_caps & plat::texture_caps::pow2)) {
        // Sides of 1 or less become 1, so with D3DTEX_ADJUST a zero side is raised to 1 on such a
        // device.
        const int32_t pw = w <= 1 ? 1 : next_pow2(w);
        const int32_t ph = h <= 1 ? 1 : next_pow2(h);
        if (pw != w || ph != h) {
            if (!adjust) {
                if (!quiet)
                    qerr_printf("テクスチャのサイズが2^Nに制限されています: %dx%d\n", w, h);
                return nullptr;
            }
            if (!quiet)
                qlog_printf("テクスチャのサイズが2^Nに制限されているため値を変更します: %dx%d-->%dx%d\n", w, h, pw, ph);
            w = pw;
            h = ph;
        }
    }
    if ((caps.texture_caps & plat::texture_caps::square_only) && w != h) {
        // Takes the larger side so that nothing is cut off: 100x60 has become 128x64 by now and
        // ends as 128x128.
        const int32_t s = std::max(w, h);
        if (!adjust) {
            if (!quiet)
                qerr_printf("テクスチャが正方形に制限されています: %dx%d\n", w, h);
            return nullptr;
        }
        if (!quiet)
            qlog_printf("テクスチャが正方形に制限されているため値を変更します: %dx%d-->%dx%d\n", w, h, s, s);
        w = s;
        h = s;
    }
    // A side beyond the device's maximum is refused, or cut to it when the caller allows.
    auto fit_side = [&](int32_t* a_side, uint32_t a_cap, const char* a_name) {
        // The device states its maximum unsigned; clamping to INT32_MAX keeps the cast from
        // turning a huge value negative, which would refuse or cut every size.
        const auto max = static_cast<int32_t>(std::min<uint32_t>(a_cap, INT32_MAX));
        if (*a_side <= max)
            return true;
        if (!adjust) {
            if (!quiet)
                qerr_printf("作成可能な最大テクスチャ%sを超えています: %d (最大 %d)\n", a_name, *a_side, max);
            return false;
        }
        if (!quiet)
            qlog_printf("作成可能な最大テクスチャ%sを超えたため値を修正します: %d-->%d\n", a_name, *a_side, max);
        *a_side = max;
        return true;
    };
    // The width is fitted first, and if it is refused the height is neither checked nor reported.
    if (!fit_side(&w, caps.max_texture_width, "幅") || !fit_side(&h, caps.max_texture_height, "高さ"))
        return nullptr;
    plat::Texture* tex = nullptr;
    // A negative side must not reach the cast, where it would become a huge unsigned size. A zero
    // side is passed on and left to the device to refuse.
    const plat::GpuResult hr = w < 0 || h < 0 ? plat::gpu_err_invalid_call
                                              : dev->create_texture(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                                    1, a_usage, a_format, a_pool, &tex);
    if (plat::gpu_succeeded(hr) && tex)
        return tex;
    if (!quiet)
        qerr_printf_win32(hr, "テクスチャの生成に失敗しました: size=%dx%d usage=0x%08x format=%d pool=%d\n", w, h,
                          a_usage, static_cast<int32_t>(a_format), static_cast<int32_t>(a_pool));
    return nullptr;
}

// Maps an engine format to the device format used for a new texture, with -1 standing for ARGB32.
// A format that is not listed ends the program through the assertion, so formats such as QFMT_P8
// must be converted before a texture is made.
uint32_t d3dfmt_getdefault(int32_t a_format)
{
    switch (a_format) {
    case -1:
    case QFMT_ARGB32: return plat::fmt::a8r8g8b8;
    case QFMT_ARGB16: return plat::fmt::a4r4g4b4;
    case QFMT_A16B16G16R16F: return plat::fmt::a16b16g16r16f;
    case QFMT_R16F: return plat::fmt::r16f;
    case QFMT_A8: return plat::fmt::a8;
    case QFMT_DXT1: return plat::fmt::dxt1;
    case QFMT_DXT2: return plat::fmt::dxt2;
    case QFMT_DXT3: return plat::fmt::dxt3;
    case QFMT_DXT4: return plat::fmt::dxt4;
    case QFMT_DXT5: return plat::fmt::dxt5;
    default: qassert_fail("d3dfmt_getdefault", "0", __LINE__, "%s", "");
    }
}

// Not a full inverse of d3dfmt_getdefault: device formats without a case of their own, the DXT
// ones among them, come back as QFMT_ARGB32.
int32_t GetQFormatByD3DFORMAT(uint32_t a_format)
{
    switch (a_format) {
    case plat::fmt::unknown: qassert_fail("GetQFormatByD3DFORMAT", "a_d3dfmt", __LINE__, "%s", "");
    case plat::fmt::a8r8g8b8: return QFMT_ARGB32;
    case plat::fmt::x8r8g8b8: return QFMT_XRGB32;
    case plat::fmt::a4r4g4b4: return QFMT_ARGB16;
    case plat::fmt::a8: return QFMT_A8;
    case plat::fmt::r16f: return QFMT_R16F;
    case plat::fmt::a16b16g16r16f: return QFMT_A16B16G16R16F;
    default: return QFMT_ARGB32;
    }
}

bool qtex_is_pow2_size(int32_t a_width, int32_t a_height)
{
    // A power of two has a single bit set, so a_n & (a_n - 1) is 0: 64 & 63 is 0, but 60 & 59 is
    // 56. Zero passes as well, and the device gets to decide about it. The limit of 1024 sends
    // larger pictures to the copying path.
    auto ok = [](int32_t a_n) { return a_n >= 0 && a_n <= 1024 && (a_n & (a_n - 1)) == 0; };
    return ok(a_width) && ok(a_height);
}

QTexPlacement qtex_place(uint32_t a_flags, int32_t a_width, int32_t a_height, int32_t a_texwidth, int32_t a_texheight)
{
    QTexPlacement p;
    p.width = a_width;
    p.height = a_height;
    // Centred unless a flag says otherwise: 100x60 in 128x64 lands at (14, 2). The right and
    // bottom flags are tested after left and top, so they win when both are set.
    p.x = (a_texwidth - a_width) / 2;
    p.y = (a_texheight - a_height) / 2;
    if (a_flags & QTEX_COPY_LEFT)
        p.x = 0;
    if (a_flags & QTEX_COPY_RIGHT)
        p.x = a_texwidth - a_width;
    if (a_flags & QTEX_COPY_TOP)
        p.y = 0;
    if (a_flags & QTEX_COPY_BOTTOM)
        p.y = a_texheight - a_height;
    return p;
}

// Creates without adjusting, so the texture has exactly the size asked for or there is none. The
// format is an engine format, or -1 for ARGB32.
QTex* QTex::create(int32_t a_format, int32_t a_width, int32_t a_height)
{
    plat::Texture* t = d3dtex_create(a_width, a_height, 0, d3dfmt_getdefault(a_format), plat::pool::managed, 0);
    if (!t)
        return nullptr;
    auto* tex = new QTex;
    tex->load(t);
    // QTex keeps using the texture after this, so the creator's reference may only be dropped once
    // load has taken it over.
    t->release();
    return tex;
}

// A render target in the default pool, fixed at 640x480. Unlike the managed textures made by
// create, it cannot be filled through lock.
QTex* QTex::create_screen_target()
{
    plat::Texture* t
        = d3dtex_create(640, 480, plat::usage::render_target, d3dfmt_getdefault(-1), plat::pool::default_pool, 0);
    if (!t)
        return nullptr;
    auto* tex = new QTex;
    tex->load(t);
    t->release();
    return tex;
}

QTex* QTex::create_from_stream(QStream* a_strm)
{
    if (!a_strm)
        return nullptr;
    // The position is kept because the stream need not start at 0. When the sign does not match,
    // the pack loader has to see the same bytes again.
    const int32_t start = a_strm->tell();
    char sign[4] = {};
    if (a_strm->read(sign, 4) != 4 || std::memcmp(sign, kImg1Sign, 4) != 0) {
        a_strm->seek(start, 0);
        QTex* pack = QTexPack::create_from_stream(a_strm);
        if (!pack)
            qerr_handle("テクスチャ画像のロードに失敗しました\n");
        return pack;
    }
    int32_t w = 0;
    int32_t h = 0;
    int32_t fmt = 0;
    if (!qimg_read_header(a_strm, &w, &h, &fmt))
        return nullptr;
    // The direct path needs pixels that already have the texture's layout and a size that needs no
    // padding, because load_pixels uploads the whole level at once.
    if (fmt == QFMT_ARGB32 && qtex_is_pow2_size(w, h)) {
        QTex* tex = QTex::create(QFMT_ARGB32, w, h);
        if (!tex)
            return nullptr;
        // A stream that breaks off inside the texture's data is reported by the readers; the
        // texture is dropped rather than handed out half filled.
        if (!QTex::load_pixels(tex, a_strm) || !qimg_read_footer(a_strm)) {
            tex->release();
            return nullptr;
        }
        return tex;
    }
    // The copy into the texture converts 32-bit and indexed pictures only, and needs pixels.
    const bool convertible = fmt == QFMT_ARGB32 || (fmt >= QFMT_P1 && fmt <= QFMT_P8);
    if (!convertible || w <= 0 || h <= 0) {
        qerr_handle(QERR_DATA_FORMAT);
        return nullptr;
    }
    QPic* pic = QPic::create(w, h, fmt);
    if (!pic)
        return nullptr;
    QTex* tex = nullptr;
    // The footer has to read well too before the picture is copied, so a stream cut short gives no
    // texture. The flags put the picture at the top left, which leaves its origin unshifted, and
    // the rest of the texture is filled with 0.
    if (qimg_read_body(a_strm, pic) && qimg_read_footer(a_strm))
        tex = QTex::create_copy(pic, QTEX_COPY_POW2 | QTEX_COPY_LEFT | QTEX_COPY_TOP, 0);
    pic->release();
    return tex;
}

// Reads, in stream order, the origin, the bounds list and the pixels; the header must already be
// consumed, and the footer is left to the caller. The texture must have the size from that header,
// since the number of bytes to read is taken from it.
bool QTex::load_pixels(QTex* a_tex, QStream* a_strm)
{
    uint8_t origin[8];
    if (a_strm->read(origin, sizeof origin) != sizeof origin) {
        qerr_handle(QERR_DATA_FORMAT);
        return false;
    }
    // Two little-endian 32-bit values; bytes 03 00 00 00 give 3. The top byte is widened to
    // unsigned first because shifting it into an int's sign bit is not portable.
    a_tex->m_ox = static_cast<int32_t>(static_cast<uint32_t>(origin[0]) | origin[1] << 8 | origin[2] << 16
                                       | static_cast<uint32_t>(origin[3]) << 24);
    a_tex->m_oy = static_cast<int32_t>(static_cast<uint32_t>(origin[4]) | origin[5] << 8 | origin[6] << 16
                                       | static_cast<uint32_t>(origin[7]) << 24);
    a_tex->m_bounds = qbound_read_list(a_strm);
    const int32_t w = a_tex->getwidth();
    const int32_t h = a_tex->getheight();
    // Rows are packed without gaps, so the pitch given to upload is w * 4: a 64x32 picture takes
    // 8192 bytes with 256 in a row.
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * h * 4);
    if (!qimg_read_pixels(a_strm, buffer.data(), static_cast<int32_t>(buffer.size())))
        return false;
    const plat::GpuResult hr = upload(a_tex, buffer.data(), w * 4, w, h);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(hr, "D3DXLoadSurfaceFromMemory\n");
    return true;
}

QTex* QTex::create_copy(QImg* a_img, uint32_t a_flags, uint32_t a_fill)
{
    // Without the power-of-two flag the placement flags and a_fill have no effect, as the texture
    // has exactly the picture's size.
    if (!(a_flags & QTEX_COPY_POW2))
        return create_copyrect(a_img, a_img->getwidth(), a_img->getheight());
    int32_t w = a_img->getwidth();
    int32_t h = a_img->getheight();
    const int32_t tw = copy_side(w);
    const int32_t th = copy_side(h);
    if (!(tw > 0))
        qassert_fail("QTex::create_copy", "texsize.cx > 0", __LINE__, "%s", "");
    if (!(th > 0))
        qassert_fail("QTex::create_copy", "texsize.cy > 0", __LINE__, "%s", "");
    if (w > tw || h > th) {
        // The texture never grows past the largest copy size: the picture is cut at its right
        // and bottom, and the image size is what the texture holds.
        qerr_printf("テクスチャの最大サイズを超えるため画像を切り詰めます: %dx%d-->%dx%d\n", w, h, std::min(w, tw),
                    std::min(h, th));
        w = std::min(w, tw);
        h = std::min(h, th);
    }
    const QTexPlacement at = qtex_place(a_flags, w, h, tw, th);
    QTex* tex = QTex::create(-1, tw, th);
    if (!tex) {
        qerr_handle("テクスチャを生成できません\n");
        return nullptr;
    }
    tex->m_imgwidth = at.width;
    tex->m_imgheight = at.height;
    // The origin moves with the picture, so it still marks the same picture pixel: origin 7 with
    // the picture placed at x = 14 becomes 21.
    tex->m_ox = a_img->m_ox + at.x;
    tex->m_oy = a_img->m_oy + at.y;
    if (tex->lock(QIMG_LOCK_WRITE, nullptr)) {
        // Inclusive edges: a 100 pixel wide picture at x = 14 ends at 113.
        const QRect picture{at.x, at.y, at.x + at.width - 1, at.y + at.height - 1};
        // Where the picture cannot be read the copy would leave its area unwritten, so then that
        // area is filled too.
        fill_around(tex, picture, readable(a_img), a_fill);
        QImg::copyrect(tex, picture, a_img, QRect{0, 0, at.width - 1, at.height - 1});
        tex->unlock();
    }
    return tex;
}

// Takes the top-left a_width x a_height part of a 32-bit picture into a texture of that size. The
// bounds list is copied, the origin is not.
QTex* QTex::create_copyrect(QImg* a_img, int32_t a_width, int32_t a_height)
{
    QTex* tex = QTex::create(-1, a_width, a_height);
    if (!tex)
        return nullptr;
    if (a_img->getfmt() != QFMT_ARGB32)
        qassert_fail("QTex::create_copyrect", "0", __LINE__, "%s", "");
    QImg* src = a_img;
    if (a_img->getwidth() == a_width && a_img->getheight() == a_height) {
        // The extra reference balances the release at the end, which frees the temporary picture
        // in the other branch.
        a_img->addref();
    } else {
        QPic* pic = QPic::create(a_width, a_height, a_img->getfmt());
        if (!pic) {
            tex->release();
            return nullptr;
        }
        if (a_img->m_palette && pic->m_palette)
            QPalette::copy(pic->m_palette.get(), a_img->m_palette.get());
        QImg::copyrect(pic, QRect{0, 0, a_width - 1, a_height - 1}, a_img, QRect{0, 0, a_width - 1, a_height - 1});
        src = pic;
    }
    int32_t pitch = 0;
    if (const void* bits = src->lock(QIMG_LOCK_READ, &pitch)) {
        const plat::GpuResult hr = upload(tex, bits, pitch, a_width, a_height);
        if (plat::gpu_failed(hr))
            qerr_printf_win32(hr, "D3DXLoadSurfaceFromMemory\n");
        src->unlock();
    }
    // Copies the list itself, so the texture does not depend on the picture's lifetime.
    if (a_img->m_bounds)
        tex->m_bounds = std::make_unique<QBoundList>(*a_img->m_bounds);
    src->release();
    return tex;
}

// The colour stays white for the whole texture and the picture only decides the alpha. Formats
// other than P8 and ARGB32 end the program.
QTex* QTex::create_alpha(QImg* a_img)
{
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    QTex* tex = QTex::create(QFMT_ARGB32, w, h);
    if (!tex) {
        qerr_handle("テクスチャを生成できません\n");
        return nullptr;
    }
    tex->m_imgwidth = w;
    tex->m_imgheight = h;
    const int32_t fmt = a_img->getfmt();
    if (fmt != QFMT_P8 && fmt != QFMT_ARGB32)
        qassert_fail("QTex::create_alpha", "0", __LINE__, "%s", "");
    int32_t spitch = 0;
    int32_t dpitch = 0;
    const auto* src = static_cast<const uint8_t*>(a_img->lock(QIMG_LOCK_READ, &spitch));
    auto* dst = static_cast<uint8_t*>(tex->lock(QIMG_LOCK_WRITE, &dpitch));
    if (src && dst) {
        // One byte per pixel for P8. For ARGB32 the step of 4 picks the lowest byte of each pixel:
        // 0x12345633 becomes 0x33FFFFFF.
        const int32_t step = fmt == QFMT_P8 ? 1 : 4;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = src + static_cast<size_t>(y) * spitch;
            auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dpitch);
            for (int32_t x = 0; x < w; ++x)
                d[x] = static_cast<uint32_t>(s[x * step]) << 24 | 0x00FFFFFFu;
        }
    }
    // Each lock is undone on its own condition, because one can succeed while the other fails.
    if (dst)
        tex->unlock();
    if (src)
        a_img->unlock();
    return tex;
}
