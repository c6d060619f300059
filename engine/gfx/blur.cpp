#include "engine/gfx/blur.h"

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

QTexRenderTarget* g_blur_targets[2] = {nullptr, nullptr};

namespace {

// Selects an image as the render target. False, after a report, when it cannot be: nothing was
// pushed then, so the caller skips its drawing and its pop.
bool begin_target(QImg* a_image)
{
    plat::Surface* surface = nullptr;
    if (a_image && (a_image->m_kind & QIMG_KIND_TEXTURE_BIT)) {
        plat::Texture* tex = static_cast<QTex*>(a_image)->m_d3dtex;
        const plat::GpuResult hr = tex ? tex->get_surface_level(0, &surface) : plat::gpu_err_invalid_call;
        if (plat::gpu_failed(hr) || !surface) {
            qerr_printf_win32(hr, "サーフェスを取得できません\n");
            return false;
        }
    } else if (a_image && a_image->m_kind == QIMG_KIND_SURF && static_cast<QSurf*>(a_image)->m_surface) {
        surface = static_cast<QSurf*>(a_image)->m_surface;
        surface->add_ref();
    } else {
        qerr_handle("互換性のないレンダーターゲットが指定されたため、レンダーターゲットの設定に失敗しました\n");
        return false;
    }
    qvideo_push_rendertarget_surface(surface);
    // A surface the device refused leaves the previous target current: draw nothing into it.
    plat::Surface* current = nullptr;
    g_qvideo->m_device->get_render_target(0, &current);
    const bool selected = current == surface;
    if (current)
        current->release();
    surface->release();
    if (!selected)
        qvideo_pop_rendertarget();
    return selected;
}

void clear_target(uint32_t a_color)
{
    const plat::GpuResult hr = g_qvideo->m_device->clear(0, nullptr, plat::clear_flag::target, a_color, 1.0f, 0);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(hr, "%s", "");
}

// The image at half size into the top-left of the current target, with its leftmost 2 columns
// and top 2 rows squeezed right of and below it, so that the doubling filters across the
// wrap-around edges.
void draw_halved(QImg* a_src, int32_t a_w, int32_t a_h)
{
    const int32_t hw = a_w / 2;
    const int32_t hh = a_h / 2;
    a_src->drawrect(QRect{0, 0, hw, hh}, QRect{0, 0, a_w, a_h});
    a_src->drawrect(QRect{hw, 0, hw + 2, hh}, QRect{0, 0, 2, a_h});
    a_src->drawrect(QRect{0, hh, hw, hh + 2}, QRect{0, 0, a_w, 2});
}

// The top-left half-size region of a target drawn enlarged over the whole w x h.
void draw_doubled(QImg* a_src, int32_t a_w, int32_t a_h)
{
    a_src->drawrect(QRect{0, 0, a_w, a_h}, QRect{0, 0, a_w / 2, a_h / 2});
}

// Texture stage 0's alpha arguments and the filters of sampler 0, set back as they were found.
struct SavedStates {
    explicit SavedStates(plat::Device* a_dev)
        : dev(a_dev)
    {
        dev->get_texture_stage_state(0, plat::tss::alpha_arg1, &alpha1);
        dev->get_texture_stage_state(0, plat::tss::alpha_arg2, &alpha2);
        dev->get_sampler_state(0, plat::samp::mag_filter, &mag);
        dev->get_sampler_state(0, plat::samp::min_filter, &min);
    }
    ~SavedStates()
    {
        dev->set_texture_stage_state(0, plat::tss::alpha_arg1, alpha1);
        dev->set_texture_stage_state(0, plat::tss::alpha_arg2, alpha2);
        dev->set_sampler_state(0, plat::samp::mag_filter, mag);
        dev->set_sampler_state(0, plat::samp::min_filter, min);
    }
    SavedStates(const SavedStates&) = delete;
    SavedStates& operator=(const SavedStates&) = delete;

    plat::Device* dev;
    uint32_t alpha1 = 0;
    uint32_t alpha2 = 0;
    uint32_t mag = 0;
    uint32_t min = 0;
};

} // namespace

void qblur_create_targets(int32_t a_width, int32_t a_height)
{
    qblur_release_targets();
    // The second target is made first. Freed pixel memory is handed out again last-in first-out,
    // and the first target of the previous blur is freed last (the device still samples it), so
    // this order gives the first target memory that was a first target before: its memory still
    // holds the clear colour outside the small corner the passes draw in, and the clear writes
    // only that corner.
    g_blur_targets[1] = new QTexRenderTarget(a_width, a_height);
    g_blur_targets[0] = new QTexRenderTarget(a_width, a_height);
}

void qblur_release_targets()
{
    for (QTexRenderTarget*& target : g_blur_targets) {
        qref_release(target);
        target = nullptr;
    }
}

void qblur_run(QImg* a_dst, QImg* a_src, int32_t a_passes)
{
    if (!g_qvideo || !g_qvideo->m_device || !a_dst || !a_src)
        return;
    plat::Device* dev = g_qvideo->m_device;
    if (a_passes <= 0) {
        g_qvideo->setblend(0);
        if (begin_target(a_dst)) {
            clear_target(0xFFFFFFFF);
            g_specular = 0;
            a_src->draw(0, 0);
            qvideo_pop_rendertarget();
        }
        return;
    }
    QTexRenderTarget* t0 = g_blur_targets[0];
    QTexRenderTarget* t1 = g_blur_targets[1];
    if (!t0 || !t1)
        return;
    const int32_t w = a_src->getwidth();
    const int32_t h = a_src->getheight();
    const SavedStates saved(dev);
    dev->set_texture_stage_state(0, plat::tss::alpha_arg1, plat::ta::texture);
    dev->set_texture_stage_state(0, plat::tss::alpha_arg2, plat::ta::texture);
    dev->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::linear);
    dev->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::linear);
    g_specular = 0;
    g_qvideo->setblend(0);
    clear_target(0xFFFFFFFF);
    if (begin_target(t0)) {
        clear_target(0xFF000000);
        draw_halved(a_src, w, h);
        qvideo_pop_rendertarget();
    }
    for (int32_t pass = 1; pass < a_passes; ++pass) {
        if (begin_target(t1)) {
            clear_target(0xFF000000);
            draw_doubled(t0, w, h);
            qvideo_pop_rendertarget();
        }
        if (begin_target(t0)) {
            clear_target(0xFF000000);
            draw_halved(t1, w, h);
            qvideo_pop_rendertarget();
        }
    }
    if (begin_target(a_dst)) {
        clear_target(0xFF000000);
        draw_doubled(t0, w, h);
        qvideo_pop_rendertarget();
    }
}

void qimg_draw_blurred(QImg* a_dst, QImg* a_src, int32_t a_passes)
{
    if (!g_qvideo || !g_qvideo->m_device || !a_dst || !a_src)
        return;
    qblur_create_targets(a_src->getwidth(), a_src->getheight());
    const float texel_offset = g_texel_offset;
    g_texel_offset = 0.0f;
    qblur_run(a_dst, a_src, a_passes);
    g_texel_offset = texel_offset;
    qblur_release_targets();
}
