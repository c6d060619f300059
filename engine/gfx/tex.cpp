/*
 * Wraps device textures and surfaces as images that hold their own counted reference. Locks nest
 * through a counter, so the device sees only the outermost lock and unlock. Drawing turns a
 * texture into one quad, or into one quad for each rectangle of its bounds list. Render-target
 * textures enter themselves in a global set; around a device reset, one walk over that set drops
 * their textures and a later one makes them again from the description each target kept.
 */
#include "engine/gfx/tex.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

// Holds plain pointers without owning them: the constructor inserts a target and the destructor
// erases it, so an entry lives exactly as long as its object.
std::set<QTexRenderTarget*> g_rendertargets;
bool g_debug_bounds = false;

QTex::QTex()
{
    m_kind = QIMG_KIND_TEX;
}

QTex::~QTex()
{
    if (m_d3dtex)
        m_d3dtex->release();
}

bool QTex::load(plat::Texture* a_src)
{
    // The image must be empty, since a texture already held would be overwritten without being
    // released. This is why release_device sets the pointer to null before restore_device comes
    // back here.
    if (m_d3dtex)
        qassert_fail("QTex::load", "m_d3dtex == NULL", __LINE__, "%s", "");
    if (!a_src)
        qassert_fail("QTex::load", "a_src", __LINE__, "%s", "");
    a_src->get_level_desc(0, &m_desc);
    set_format(GetQFormatByD3DFORMAT(m_desc.format));
    // This reference belongs to the image. A caller that created the texture still has to release
    // its own, as the render-target constructor and restore_device do.
    a_src->add_ref();
    m_d3dtex = a_src;
    // The picture is taken to fill the whole texture.
    m_imgwidth = static_cast<int32_t>(m_desc.width);
    m_imgheight = static_cast<int32_t>(m_desc.height);
    return true;
}

void* QTex::lock(int32_t a_mode, int32_t* a_pitch)
{
    // Only the first lock reaches the device; nested ones return the same pointer and pitch
    // without looking at their mode. A failed lock leaves the count at 0, so it must not be paired
    // with an unlock.
    if (m_locked == 0) {
        if (!is_lockable(a_mode)) {
            // The message says that a render target cannot be locked, though QTex::is_lockable
            // tests for the default pool, whatever the texture is used for.
            qerr_handle("レンダーターゲットをロックする事はできません\n");
            if (a_pitch)
                *a_pitch = 0;
            return nullptr;
        }
        // A missing texture is turned into an error code so that it takes the same reporting path
        // as a failed device lock.
        const plat::GpuResult hr = m_d3dtex
                                       ? m_d3dtex->lock_rect(0, &m_lockedrect, nullptr, plat::lock_flag::no_sys_lock)
                                       : plat::gpu_err_invalid_call;
        if (plat::gpu_failed(hr)) {
            qerr_printf_win32(hr, "FailedToTextureLockRect\n");
            if (a_pitch)
                *a_pitch = 0;
            return nullptr;
        }
    }
    ++m_locked;
    if (a_pitch)
        *a_pitch = m_lockedrect.pitch;
    return m_lockedrect.bits;
}

void QTex::unlock()
{
    --m_locked;
    if (!(m_locked >= 0))
        qassert_fail("QTex::unlock", "m_locked >= 0", __LINE__, "%s", "");
    // After two locks the first unlock leaves the count at 1 and the pixels stay mapped; the
    // second brings it to 0 and ends the device lock.
    if (m_locked == 0 && m_d3dtex)
        m_d3dtex->unlock_rect(0);
}

void QTex::draw(int32_t a_x, int32_t a_y)
{
    drawf(static_cast<float>(a_x), static_cast<float>(a_y));
}

void QTex::drawf(float a_x, float a_y)
{
    if (!g_qvideo)
        return;
    // The origin is the point of the picture that lands on the given position: origin (8, 16)
    // drawn at (100, 100) puts the top left corner at (92, 84).
    const float x = a_x - static_cast<float>(m_ox);
    const float y = a_y - static_cast<float>(m_oy);
    const auto w = static_cast<float>(getwidth());
    const auto h = static_cast<float>(getheight());
    if (!m_bounds) {
        QVertex q[4];
        qvideo_make_quad(q, x, y, x + w, y + h, 0.0f, 0.0f, w, h, w, h);
        if (g_qvideo->settexture(this))
            qvideo_draw_up(plat::prim::triangle_strip, 2, q);
        return;
    }
    if (!g_world_stack)
        return;
    // Moving the world to the picture's corner lets the rectangles, which are in texels, serve
    // unchanged as both positions and texture coordinates. Parts of the texture outside the
    // rectangles are not drawn.
    g_world_stack->push();
    qvideo_translate(x, y, 0.0f);
    if (g_qvideo->settexture(this)) {
        for (const QRect& r : *m_bounds) {
            const auto l = static_cast<float>(r.left);
            const auto t = static_cast<float>(r.top);
            const auto rr = static_cast<float>(r.right);
            const auto b = static_cast<float>(r.bottom);
            QVertex q[4];
            qvideo_make_quad(q, l, t, rr, b, l, t, rr, b, w, h);
            qvideo_draw_up(plat::prim::triangle_strip, 2, q);
        }
        // Drawn before the world is popped so that the outlines land on the picture. The colour is
        // put back because later drawing uses the same global.
        if (g_debug_bounds) {
            const uint32_t saved = g_color;
            g_color = 0x7F00FF00;
            qbound_draw_rects(m_bounds.get());
            g_color = saved;
        }
    }
    // Outside the texture check, so the push is undone even when settexture refuses the texture.
    qvideo_pop_world();
}

void QTex::drawrect(const QRect& a_dst, const QRect& a_src)
{
    if (!g_qvideo)
        return;
    const int32_t w = getwidth();
    const int32_t h = getheight();
    // A whole, unscaled copy goes through draw, which makes use of the bounds list. Any other copy
    // is a single quad that ignores the list and stretches when the two sizes differ.
    if (a_src.left == 0 && a_src.top == 0 && a_src.right == w && a_src.bottom == h && a_dst.right - a_dst.left == w
        && a_dst.bottom - a_dst.top == h) {
        // The destination is an absolute position, but draw subtracts the origin, so the origin is
        // zeroed for the call and then restored.
        const int32_t ox = m_ox;
        const int32_t oy = m_oy;
        m_ox = 0;
        m_oy = 0;
        draw(a_dst.left, a_dst.top);
        m_ox = ox;
        m_oy = oy;
        return;
    }
    QVertex q[4];
    qvideo_make_quad(q, static_cast<float>(a_dst.left), static_cast<float>(a_dst.top), static_cast<float>(a_dst.right),
                     static_cast<float>(a_dst.bottom), static_cast<float>(a_src.left), static_cast<float>(a_src.top),
                     static_cast<float>(a_src.right), static_cast<float>(a_src.bottom), static_cast<float>(w),
                     static_cast<float>(h));
    if (g_qvideo->settexture(this))
        qvideo_draw_up(plat::prim::triangle_strip, 2, q);
}

QTexRenderTarget::QTexRenderTarget(int32_t a_width, int32_t a_height)
{
    m_kind = QIMG_KIND_RENDERTARGET;
    plat::Texture* tex = d3dtex_create(a_width, a_height, plat::usage::render_target, plat::fmt::a8r8g8b8,
                                       plat::pool::default_pool, 0);
    if (tex) {
        load(tex);
        // load has added the image's own reference; dropping the one from creation leaves the
        // image as the only holder here.
        tex->release();
    } else {
        // Reported by d3dtex_create. The target stays without a texture, like one whose restore
        // after a reset was skipped (drawing with it or into it is refused with a report), and
        // keeps the size asked for so that the next device reset can make it.
        set_format(QFMT_ARGB32);
        // restore_device reads format, usage, pool and size from this description, so all of them
        // must be filled in here. The picture size stays 0 until a later load.
        m_desc.format = plat::fmt::a8r8g8b8;
        m_desc.type = plat::resource_type::surface;
        m_desc.usage = plat::usage::render_target;
        m_desc.pool = plat::pool::default_pool;
        // A negative size would turn into a huge unsigned number, so it becomes 0.
        m_desc.width = static_cast<uint32_t>(std::max(a_width, 0));
        m_desc.height = static_cast<uint32_t>(std::max(a_height, 0));
    }
    // Registered with or without a texture, so that a target whose creation failed gets another
    // try at the next restore.
    g_rendertargets.insert(this);
}

QTexRenderTarget::QTexRenderTarget()
    : QTexRenderTarget(qvideo_get_target_width(), qvideo_get_target_height())
{
}

QTexRenderTarget::~QTexRenderTarget()
{
    // Runs before the base destructor releases the texture, so the reset walks can no longer reach
    // a target that is half destroyed.
    g_rendertargets.erase(this);
}

void QTexRenderTarget::release_device()
{
    if (m_d3dtex) {
        m_d3dtex->release();
        m_d3dtex = nullptr;
    }
}

void QTexRenderTarget::restore_device()
{
    // A target that still has its texture is left alone, which makes a repeated call harmless.
    // While the device is not ready, the target simply stays empty.
    if (!g_qvideo || !g_qvideo->m_device || g_qvideo->m_device->test_cooperative_level() != plat::gpu_ok || m_d3dtex)
        return;
    // A failure here is silent; the description is untouched, so the next restore can try again.
    plat::Texture* tex = d3dtex_create(static_cast<int32_t>(m_desc.width), static_cast<int32_t>(m_desc.height),
                                       m_desc.usage, m_desc.format, m_desc.pool, D3DTEX_QUIET);
    if (!tex)
        return;
    load(tex);
    tex->release();
}

void QTexRenderTarget::begin()
{
    qvideo_push_rendertarget(this);
}

QSurf::QSurf(plat::Surface* a_surface)
{
    m_kind = QIMG_KIND_SURF;
    m_surface = a_surface;
    // A null surface is accepted and leaves the description at its defaults; lock then reports an
    // invalid call.
    if (m_surface) {
        set_format(GetQFormatByD3DFORMAT(m_surface->desc().format));
        m_surface->add_ref();
        m_surface->get_desc(&m_desc);
    }
}

QSurf* QSurf::create_rendertarget()
{
    if (!g_qvideo || !g_qvideo->m_device) {
        // The message says that a feature was used before it was initialised.
        qerr_handle("初期化されていない機能を使おうとしました\n");
        return nullptr;
    }
    plat::Surface* surface = nullptr;
    const plat::GpuResult hr = g_qvideo->m_device->create_render_target(g_qvideo->m_pp->back_buffer_width,
                                                                        g_qvideo->m_pp->back_buffer_height,
                                                                        plat::fmt::a8r8g8b8, 0, 0, true, &surface);
    if (plat::gpu_failed(hr) || !surface) {
        qerr_printf_win32(hr, "FailedToCreateRenderTarget\n");
        return nullptr;
    }
    auto* surf = new QSurf(surface);
    // The new image holds its own reference, so this gives up the one from creation and the caller
    // owns the surface only through the image.
    surface->release();
    return surf;
}

QSurf::~QSurf()
{
    if (m_surface)
        m_surface->release();
}

void* QSurf::lock(int32_t a_mode, int32_t* a_pitch)
{
    // Counts nested locks as QTex does, but without a lockable check: the device alone decides
    // whether the surface can be locked.
    if (m_locked == 0) {
        const plat::GpuResult hr = m_surface
                                       ? m_surface->lock_rect(&m_lockedrect, nullptr, plat::lock_flag::no_sys_lock)
                                       : plat::gpu_err_invalid_call;
        if (plat::gpu_failed(hr)) {
            qerr_printf_win32(hr, "LockRect\n");
            if (a_pitch)
                *a_pitch = 0;
            return nullptr;
        }
    }
    ++m_locked;
    if (a_pitch)
        *a_pitch = m_lockedrect.pitch;
    return m_lockedrect.bits;
}

void QSurf::unlock()
{
    --m_locked;
    if (!(m_locked >= 0))
        qassert_fail("QSurf::unlock", "m_locked >= 0", __LINE__, "%s", "");
    if (m_locked == 0 && m_surface)
        m_surface->unlock_rect();
}

void qvideo_release_rendertargets()
{
    // No target may be destroyed during this walk, because its destructor erases the set entry
    // being visited.
    for (QTexRenderTarget* target : g_rendertargets)
        target->release_device();
}

void qvideo_restore_rendertargets()
{
    // Each target decides for itself whether it needs a texture, so one failure does not stop the
    // rest.
    for (QTexRenderTarget* target : g_rendertargets)
        target->restore_device();
}
