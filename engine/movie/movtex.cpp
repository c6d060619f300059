/*
 * Turns frames decoded on a movie's own thread into the contents of a texture drawn on another.
 * The movie thread converts each sample into a back buffer and swaps it under a mutex with the
 * newest complete frame; the drawing thread later copies that frame into the texture under the
 * same mutex. Two counters, frames made ready and the frame last copied, tell whether a copy is
 * due. The media type must be set before samples arrive, since it creates the texture and sizes
 * both buffers. QMovTex wires renderer, source and graph together, and takes them down graph
 * first.
 */
#include "engine/movie/movtex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/app/log.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

namespace {

inline uint32_t to_x8r8g8b8(const uint8_t* a_bgr)
{
    return 0xFF000000u | static_cast<uint32_t>(a_bgr[2]) << 16 | static_cast<uint32_t>(a_bgr[1]) << 8 | a_bgr[0];
}

// Keeps the top five bits of each channel: bytes 0x12, 0x34, 0x56 become 2, 6 and 10, which pack
// to 0xA8C2 with the alpha bit.
inline uint16_t to_a1r5g5b5(const uint8_t* a_bgr)
{
    return static_cast<uint16_t>(0x8000u | (a_bgr[2] >> 3) << 10 | (a_bgr[1] >> 3) << 5 | (a_bgr[0] >> 3));
}

int32_t bytes_per_pixel(uint32_t a_format)
{
    return a_format == plat::fmt::a1r5g5b5 ? 2 : 4;
}

} // namespace

void qmovtex_convert_rows(uint8_t* a_dst, int32_t a_dstpitch, const uint8_t* a_src, int32_t a_srcpitch, int32_t a_width,
                          int32_t a_height, uint32_t a_format)
{
    for (int32_t y = 0; y < a_height; ++y) {
        // Each row starts again from its own offset, so padding at the end of a source or
        // destination row is skipped. The size_t cast keeps the offset of a large frame out of
        // 32-bit arithmetic.
        const uint8_t* src = a_src + static_cast<size_t>(y) * a_srcpitch;
        uint8_t* dst = a_dst + static_cast<size_t>(y) * a_dstpitch;
        if (a_format == plat::fmt::x8r8g8b8) {
            auto* out = reinterpret_cast<uint32_t*>(dst);
            // At width 6 the first loop takes pixels 0 to 3 and the second takes 4 and 5; the x +
            // 4 test keeps a group from running past the row.
            int32_t x = 0;
            // Whole groups of four pixels (12 source bytes into 16), then the rest one by one.
            for (; x + 4 <= a_width; x += 4, src += 12, out += 4) {
                out[0] = to_x8r8g8b8(src);
                out[1] = to_x8r8g8b8(src + 3);
                out[2] = to_x8r8g8b8(src + 6);
                out[3] = to_x8r8g8b8(src + 9);
            }
            for (; x < a_width; ++x, src += 3)
                *out++ = to_x8r8g8b8(src);
        } else if (a_format == plat::fmt::a1r5g5b5) {
            auto* out = reinterpret_cast<uint16_t*>(dst);
            for (int32_t x = 0; x < a_width; ++x, src += 3)
                *out++ = to_a1r5g5b5(src);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The renderer

_DShowRenderer::~_DShowRenderer()
{
    if (m_tex)
        m_tex->release();
}

plat::MovieResult _DShowRenderer::check_media_type(const plat::MediaType* a_mt)
{
    if (!a_mt)
        return plat::mov_e_pointer;
    // The format type is tested first, so RGB24 video with another format block gives invalidarg,
    // not fail.
    if (a_mt->format_type != plat::media_format::video_info)
        return plat::mov_e_invalidarg;
    if (a_mt->major == plat::media_major::video && a_mt->subtype == plat::media_subtype::rgb24)
        return plat::mov_ok;
    return plat::mov_e_fail;
}

plat::MovieResult _DShowRenderer::set_media_type(const plat::MediaType* a_mt)
{
    if (!a_mt)
        return plat::mov_e_pointer;
    m_width = a_mt->width;
    // A negative height marks rows stored top-down; only its size matters here, as rows are never
    // reordered.
    m_height = std::abs(a_mt->height);
    m_srcpitch = plat::movie_rgb24_pitch(m_width);
    plat::DeviceCaps caps;
    const plat::GpuResult hr = g_d3ddev ? g_d3ddev->get_device_caps(&caps) : plat::gpu_err_invalid_call;
    if (plat::gpu_failed(hr))
        qassert_fail("_DShowRenderer::SetMediaType", "SUCCEEDED(hr)", 67, "%s", "");
    // A renderer given a second media type drops its earlier texture before making the new one.
    if (m_tex) {
        m_tex->release();
        m_tex = nullptr;
    }
    plat::GpuResult r = g_d3ddev->create_texture(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height), 1, 0,
                                                 plat::fmt::x8r8g8b8, plat::pool::managed, &m_tex);
    if (plat::gpu_failed(r))
        return r;
    plat::SurfaceDesc desc;
    r = m_tex->get_level_desc(0, &desc);
    if (plat::gpu_failed(r))
        return r;
    // The format is read back from the texture, because the conversion and the staging pitch both
    // follow what was really created.
    m_texformat = desc.format;
    if (m_texformat != plat::fmt::x8r8g8b8 && m_texformat != plat::fmt::a1r5g5b5) {
        qerr_printf("サポート外のフォーマットが指定されました: %d\n", static_cast<int>(m_texformat));
        return plat::mov_e_type_not_accepted;
    }
    const size_t size = static_cast<size_t>(staging_pitch()) * m_height;
    m_back.assign(size, 0);
    std::lock_guard<std::mutex> guard(m_lock);
    // With both counters at 0, upload copies nothing until a frame of the new size has been
    // converted.
    m_ready.assign(size, 0);
    m_serial = 0;
    m_uploaded = 0;
    return plat::mov_ok;
}

int32_t _DShowRenderer::staging_pitch() const
{
    return m_width * bytes_per_pixel(m_texformat);
}

plat::MovieResult _DShowRenderer::do_render_sample(const plat::MovieSample* a_sample)
{
    if (!a_sample)
        qassert_fail("_DShowRenderer::DoRenderSample", "a_sample", 124, "%s", "");
    if (!m_tex)
        qassert_fail("_DShowRenderer::DoRenderSample", "m_tex", 125, "%s", "");
    // The conversion reads m_height full source rows, so a shorter sample is refused: a 6 x 3
    // frame needs 20 * 3 = 60 bytes.
    if (!a_sample->data || a_sample->size < static_cast<int64_t>(m_srcpitch) * m_height)
        return plat::mov_e_fail;
    // Converted outside the lock; only the hand-over of the finished frame is guarded, so the
    // drawing thread never waits for a conversion and never sees half a frame.
    qmovtex_convert_rows(m_back.data(), staging_pitch(), a_sample->data, m_srcpitch, m_width, m_height, m_texformat);
    std::lock_guard<std::mutex> guard(m_lock);
    // The swap exchanges buffers of equal size without copying pixels. The back buffer then holds
    // an older frame, which the next conversion overwrites whole.
    m_back.swap(m_ready);
    ++m_serial;
    return plat::mov_ok;
}

bool _DShowRenderer::upload()
{
    // Held through the whole copy, so the movie thread cannot swap m_ready away midway; it waits
    // at its hand-over instead.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_tex || m_serial == m_uploaded)
        return false;
    plat::LockedRect locked;
    // m_uploaded stays as it was, so the next call tries the same frame again.
    if (plat::gpu_failed(m_tex->lock_rect(0, &locked, nullptr, 0)))
        return false;
    const int32_t pitch = staging_pitch();
    // Copied row by row because the texture's pitch may be wider than the tightly packed staging
    // rows.
    for (int32_t y = 0; y < m_height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                    m_ready.data() + static_cast<size_t>(y) * pitch, static_cast<size_t>(pitch));
    m_tex->unlock_rect(0);
    // Frames that came between two copies are skipped: with 1 copied and 3 ready, one copy moves
    // the count straight to 3.
    m_uploaded = m_serial;
    return true;
}

uint64_t _DShowRenderer::frames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_serial;
}

// ---------------------------------------------------------------------------------------------
// The movie texture

QMovTex::QMovTex() = default;

// Members are destroyed in reverse order of declaration, which would take the renderer before the
// graph, so both are reset by hand.
QMovTex::~QMovTex()
{
    if (m_graph)
        m_graph->stop();
    // The graph's thread ends before the renderer it calls goes.
    m_graph.reset();
    m_renderer.reset();
}

bool QMovTex::open(const char* a_path)
{
    m_graph = std::make_unique<plat::MovieGraph>();
    m_renderer.reset(new (std::nothrow) _DShowRenderer);
    if (!m_renderer) {
        qerr_printf_win32(plat::mov_e_outofmemory, "テクスチャへの動画レンダリングオブジェクトを作成できません\n");
        return false;
    }
    // The graph gets a plain pointer; m_renderer stays the owner and must outlive the graph's use
    // of it.
    plat::MovieResult hr = m_graph->add_filter(m_renderer.get(), "TextureRenderer");
    if (plat::mov_failed(hr)) {
        qerr_printf_win32(hr, "Builder::AddFilterに失敗しました\n");
        return false;
    }
    hr = m_graph->add_source_filter(a_path, "SOURCE");
    if (plat::mov_failed(hr) || hr == plat::mov_e_not_found) {
        qerr_printf_win32(hr, "Builder::AddSourceFilterに失敗しました\n");
        return false;
    }
    // The source's video goes to the renderer; its sound is never decoded, so the movie is silent.
    hr = m_graph->connect();
    if (plat::mov_failed(hr)) {
        qerr_printf_win32(hr, "FiledToIGraphBuilderConnect\n");
        return false;
    }
    hr = m_graph->run();
    if (plat::mov_failed(hr)) {
        qerr_printf_win32(hr, "FailedToIMediaControlRun\n");
        return false;
    }
    // Frames may already be arriving by now; they wait in the renderer's buffer until the first
    // update.
    load(m_renderer->m_tex);
    // The scale is the share of the texture that the movie covers, 1.0 when the sizes agree; a
    // movie 6 wide in a texture 8 wide would give 0.75.
    m_uscale = static_cast<float>(m_renderer->m_width) / static_cast<float>(getwidth());
    m_vscale = static_cast<float>(m_renderer->m_height) / static_cast<float>(getheight());
    return true;
}

void QMovTex::update()
{
    // Upload locks the texture itself, so nothing is copied while a caller holds it locked; the
    // newest frame waits for a later update.
    if (m_renderer && m_d3dtex && m_locked == 0)
        m_renderer->upload();
}

void* QMovTex::lock(int32_t a_mode, int32_t* a_pitch)
{
    // Must come before the base lock, as update copies nothing once m_locked is non-zero.
    update();
    return QTex::lock(a_mode, a_pitch);
}
