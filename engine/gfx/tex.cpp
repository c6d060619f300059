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
    case plat::fmt::x8r8g8b8: m_format = QFMT_XRGB32; break;
    case plat::fmt::a4r4g4b4: m_format = QFMT_ARGB16; break;
    case plat::fmt::a8: m_format = QFMT_A8; break;
    default: m_format = QFMT_ARGB32; break;
    }
    a_src->add_ref();
    m_d3dtex = a_src;
    m_imgwidth = static_cast<int32_t>(m_desc.width);
    m_imgheight = static_cast<int32_t>(m_desc.height);
    return true;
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
