#include "engine/gfx/tex.h"

#include "engine/app/log.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

std::set<QTexRenderTarget*> g_rendertargets;
bool g_debug_bounds = false;

namespace {

plat::Texture* create_target_texture(uint32_t a_width, uint32_t a_height)
{
    if (!g_d3ddev)
        return nullptr;
    plat::Texture* tex = nullptr;
    if (plat::gpu_failed(g_d3ddev->create_texture(a_width, a_height, 1, plat::usage::render_target,
                                                  plat::fmt::a8r8g8b8, plat::pool::default_pool, &tex)))
        return nullptr;
    return tex;
}

} // namespace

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
    if (m_d3dtex)
        qassert_fail("QTex::load", "m_d3dtex == NULL", __LINE__, "%s", "");
    if (!a_src)
        qassert_fail("QTex::load", "a_src", __LINE__, "%s", "");
    a_src->get_level_desc(0, &m_desc);
    switch (m_desc.format) {
    case plat::fmt::x8r8g8b8: set_format(QFMT_XRGB32); break;
    case plat::fmt::a4r4g4b4: set_format(QFMT_ARGB16); break;
    case plat::fmt::a8: set_format(QFMT_A8); break;
    default: set_format(QFMT_ARGB32); break;
    }
    a_src->add_ref();
    m_d3dtex = a_src;
    m_imgwidth = static_cast<int32_t>(m_desc.width);
    m_imgheight = static_cast<int32_t>(m_desc.height);
    return true;
}

void* QTex::lock(int32_t a_mode, int32_t* a_pitch)
{
    if (m_locked == 0) {
        if (!is_lockable(a_mode)) {
            qerr_handle("レンダーターゲットをロックする事はできません\n");
            if (a_pitch)
                *a_pitch = 0;
            return nullptr;
        }
        const plat::GpuResult hr = m_d3dtex ? m_d3dtex->lock_rect(0, &m_lockedrect, nullptr, plat::lock_flag::no_sys_lock)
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
    if (m_locked == 0 && m_d3dtex)
        m_d3dtex->unlock_rect(0);
}

QTexRenderTarget::QTexRenderTarget(int32_t a_width, int32_t a_height)
{
    m_kind = QIMG_KIND_RENDERTARGET;
    plat::Texture* tex = create_target_texture(static_cast<uint32_t>(a_width), static_cast<uint32_t>(a_height));
    load(tex);
    tex->release();
    g_rendertargets.insert(this);
}

QTexRenderTarget::~QTexRenderTarget()
{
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
    if (!g_d3ddev || g_d3ddev->test_cooperative_level() != plat::gpu_ok || m_d3dtex)
        return;
    plat::Texture* tex = create_target_texture(m_desc.width, m_desc.height);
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
    if (m_surface) {
        m_surface->add_ref();
        m_surface->get_desc(&m_desc);
    }
}

QSurf::~QSurf()
{
    if (m_surface)
        m_surface->release();
}

void* QSurf::lock(int32_t a_mode, int32_t* a_pitch)
{
    if (m_locked == 0) {
        const plat::GpuResult hr = m_surface ? m_surface->lock_rect(&m_lockedrect, nullptr, plat::lock_flag::no_sys_lock)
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
    for (QTexRenderTarget* target : g_rendertargets)
        target->release_device();
}

void qvideo_restore_rendertargets()
{
    for (QTexRenderTarget* target : g_rendertargets)
        target->restore_device();
}
