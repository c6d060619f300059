/*
 * Creates the graphics device for a window, logs what it offers and wraps it in a
 * reference-counted QVideo that sees it through reset, present and destruction. Creation runs from
 * the capability report through the display-mode checks and the logged parameters to the device
 * attempts, then the initial device state, then the constructor. The constructor publishes the
 * device and the video in globals and binds the render-target and matrix stacks to the device; the
 * destructor undoes this. A reset must first drop the resources that depend on the device, and set
 * the device state again afterwards.
 */
#include "engine/gfx/video.h"

#include <cstdint>
#include <cstdio>

#include "engine/app/log.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "platform/gpu/debug_font.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gpu_math.h"

QVideo* g_qvideo = nullptr;
// Holds a reference of its own besides the one in QVideo::m_device. The constructor takes it and
// the destructor gives it back.
plat::Device* g_d3ddev = nullptr;
uint32_t g_color = 0xFFFFFFFF;
uint32_t g_specular = 0xFFFFFFFF;

// A windowed 640 x 480 ARGB back buffer with a D24S8 depth-stencil buffer, presented at once
// (not waiting for the vertical blank).
plat::PresentParameters g_default_present_parameters = [] {
    // create hands the device a copy of this, so whatever device creation writes into its
    // parameters does not reach the defaults.
    plat::PresentParameters pp;
    pp.back_buffer_width = 640;
    pp.back_buffer_height = 480;
    pp.back_buffer_format = plat::fmt::a8r8g8b8;
    pp.back_buffer_count = 1;
    pp.multisample_type = 0;
    pp.multisample_quality = 0;
    pp.swap_effect = plat::swap_effect::discard;
    pp.device_window = nullptr;
    pp.windowed = 1;
    pp.enable_auto_depth_stencil = 1;
    pp.auto_depth_stencil_format = plat::fmt::d24s8;
    pp.flags = 0;
    pp.fullscreen_refresh_rate = 0;
    pp.presentation_interval = plat::present_interval::immediate;
    return pp;
}();

// The window's native handle for the device (video_window.cpp).
void* qvideo_native_window(plat::Window* a_window);

namespace {

constexpr uint32_t kSdkVersion = 32;

const char* yes_no(uint32_t a_bits, uint32_t a_bit)
{
    return (a_bits & a_bit) ? "Yes" : "No";
}

void log_blend_caps(uint32_t a_bits)
{
    namespace bc = plat::blend_caps;
    qlog_printf("D3DPBLENDCAPS_BLENDFACTOR      : %s\n", yes_no(a_bits, bc::blend_factor));
    qlog_printf("D3DPBLENDCAPS_BOTHINVSRCALPHA  : %s\n", yes_no(a_bits, bc::both_inv_src_alpha));
    qlog_printf("D3DPBLENDCAPS_DESTALPHA        : %s\n", yes_no(a_bits, bc::dest_alpha));
    qlog_printf("D3DPBLENDCAPS_DESTCOLOR        : %s\n", yes_no(a_bits, bc::dest_color));
    qlog_printf("D3DPBLENDCAPS_INVDESTALPHA     : %s\n", yes_no(a_bits, bc::inv_dest_alpha));
    qlog_printf("D3DPBLENDCAPS_INVDESTCOLOR     : %s\n", yes_no(a_bits, bc::inv_dest_color));
    qlog_printf("D3DPBLENDCAPS_INVSRCALPHA      : %s\n", yes_no(a_bits, bc::inv_src_alpha));
    qlog_printf("D3DPBLENDCAPS_INVSRCCOLOR      : %s\n", yes_no(a_bits, bc::inv_src_color));
    qlog_printf("D3DPBLENDCAPS_ONE              : %s\n", yes_no(a_bits, bc::one));
    qlog_printf("D3DPBLENDCAPS_SRCALPHA         : %s\n", yes_no(a_bits, bc::src_alpha));
    qlog_printf("D3DPBLENDCAPS_SRCALPHASAT      : %s\n", yes_no(a_bits, bc::src_alpha_sat));
    qlog_printf("D3DPBLENDCAPS_SRCCOLOR         : %s\n", yes_no(a_bits, bc::src_color));
    qlog_printf("D3DPBLENDCAPS_ZERO             : %s\n", yes_no(a_bits, bc::zero));
}

void check_device_types(plat::Gpu* a_d3d, bool a_windowed)
{
    // Each pair is a display format followed by a back-buffer format: three display formats, each
    // with a 32-bit and a 16-bit back buffer that has alpha.
    static const uint32_t kPairs[6][2] = {
        {plat::fmt::x8r8g8b8, plat::fmt::a8r8g8b8}, {plat::fmt::x8r8g8b8, plat::fmt::a4r4g4b4},
        {plat::fmt::x4r4g4b4, plat::fmt::a8r8g8b8}, {plat::fmt::x4r4g4b4, plat::fmt::a4r4g4b4},
        {plat::fmt::r5g6b5, plat::fmt::a8r8g8b8},   {plat::fmt::r5g6b5, plat::fmt::a4r4g4b4},
    };
    qlog_puts(a_windowed ? "[ウィンドウモードで生成できるデバイスをチェック]\n"
                         : "[フルスクリーンモードで生成できるデバイスをチェック]\n");
    qlog_indent();
    for (const auto& pair : kPairs) {
        // The outcome is only logged. A pair that is not available neither stops the loop nor
        // affects the parameters the device is created with.
        const plat::GpuResult hr = a_d3d->check_device_type(0, plat::device_type::hal, pair[0], pair[1], a_windowed);
        qlog_printf("CheckDeviceType : disp=%s, back=%s, win=%d --> %s\n", d3dfmt_label(pair[0]).c_str(),
                    d3dfmt_label(pair[1]).c_str(), a_windowed ? 1 : 0,
                    plat::gpu_succeeded(hr) ? "OK" : "NOT AVAILABLED");
    }
    qlog_unindent();
}

void apply_initial_state(plat::Device* a_dev)
{
    // Shared by creation and reset, since a reset device comes back with its states at their
    // defaults. An initial state the program counts on belongs in the functions called here, or it
    // is gone after the first reset.
    d3ddev_set_default_renderstates(a_dev);
    d3ddev_set_default_texturestates(a_dev);
    const plat::Material material{};
    a_dev->set_material(&material);
    d3ddev_set_identity_transforms(a_dev);
}

} // namespace

std::string d3dfmt_label(uint32_t a_format)
{
    switch (a_format) {
    case plat::fmt::a8r8g8b8: return "A8R8G8B8(32)";
    case plat::fmt::x8r8g8b8: return "X8R8G8B8(32)";
    case plat::fmt::r8g8b8: return "R8G8B8  (24)";
    case plat::fmt::r5g6b5: return "R5G6B5  (16)";
    case plat::fmt::a4r4g4b4: return "A4R4G4B4(16)";
    case plat::fmt::x4r4g4b4: return "X4R4G4B4(16)";
    default: {
        char text[32];
        // The text fits for any value: 11 characters of prefix, at most 11 for a signed 32-bit
        // number and the terminator make 23 of the 32 bytes.
        std::snprintf(text, sizeof text, "(D3DFORMAT)%d", static_cast<int>(a_format));
        return text;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

QVideo* QVideo::create_from_windowsize(plat::Window* a_window)
{
    plat::Gpu* d3d9 = plat::Gpu::create(kSdkVersion);
    if (!d3d9)
        qassert_fail("QVideo::create_from_windowsize", "d3d9", __LINE__, "FailedToDirect3DCreate9\n");
    g_default_present_parameters.back_buffer_width = 640;
    g_default_present_parameters.back_buffer_height = 480;
    plat::DeviceCaps caps;
    // The capabilities feed the log and nothing else here, so a failed query is reported and
    // creation goes on.
    const plat::GpuResult hr = d3d9->get_device_caps(0, plat::device_type::hal, &caps);
    if (plat::gpu_succeeded(hr)) {
        qlog_puts("[IDirect3D9_GetDeviceCaps(D3DDEVTYPE_HAL)]\n");
        d3ddev_log_caps(caps);
    } else {
        qerr_printf_win32(hr, "FailedToGetDeviceCaps\n");
    }
    QVideo* video = create(d3d9, a_window);
    // The video has fetched its own reference through get_gpu by now, so this one can go. It is
    // released when create returned null, too.
    d3d9->release();
    return video;
}

QVideo* QVideo::create(plat::Gpu* a_d3d, plat::Window* a_window)
{
    plat::PresentParameters pp = g_default_present_parameters;
    plat::Device* dev = d3ddev_create(a_d3d, &pp, a_window);
    if (!dev)
        return nullptr;
    auto* video = new QVideo(dev, pp);
    // The constructor added one reference for m_device and one for g_d3ddev. Dropping the creation
    // reference leaves those two, and the destructor releases both.
    dev->release();
    return video;
}

plat::Device* d3ddev_create(plat::Gpu* a_d3d, plat::PresentParameters* a_pp, plat::Window* a_window)
{
    // The reports come before the attempts so that the log holds them even when no device can be
    // made.
    d3ddev_check_displaymodes(a_d3d);
    d3ddev_log_present_parameters(*a_pp);
    plat::Device* dev = d3ddev_rawcreate(a_d3d, a_window, a_pp);
    if (!dev)
        return nullptr;
    apply_initial_state(dev);
    return dev;
}

plat::Device* d3ddev_rawcreate(plat::Gpu* a_d3d, plat::Window* a_window, plat::PresentParameters* a_pp)
{
    if (!a_d3d)
        qassert_fail("d3ddev_rawcreate", "a_d3d", __LINE__, "不正なパラメータ\n");
    if (!a_window)
        qassert_fail("d3ddev_rawcreate", "a_win", __LINE__, "不正なパラメータ\n");
    if (!a_pp)
        qassert_fail("d3ddev_rawcreate", "a_pp", __LINE__, "不正なパラメータ\n");
    // In order of preference: hardware vertex processing, then software vertex processing on the
    // same device type, then the reference device. The first success ends the loop. Each attempt
    // passes the same parameters, so this list does not fall back to another size or format.
    static const struct {
        uint32_t type;
        uint32_t flags;
    } kAttempts[] = {
        {plat::device_type::hal, plat::create_flag::hardware_vertex_processing | plat::create_flag::multithreaded},
        {plat::device_type::hal, plat::create_flag::software_vertex_processing | plat::create_flag::multithreaded},
        {plat::device_type::ref, plat::create_flag::software_vertex_processing | plat::create_flag::multithreaded},
    };
    // Starts as a failure and ends up with the result of the last attempt, the one the message
    // below reports; earlier results are overwritten.
    plat::GpuResult hr = plat::gpu_err_fail;
    for (const auto& attempt : kAttempts) {
        plat::Device* dev = nullptr;
        hr = a_d3d->create_device(0, attempt.type, qvideo_native_window(a_window), attempt.flags, a_pp, &dev);
        if (plat::gpu_succeeded(hr) && dev)
            return dev;
    }
    qerr_printf_win32(
        hr, "グラフィックデバイスの初期化に失敗しました\n要求された画面サイズ、色フォーマットを使うことができません\n"
            "グラフィックドライバがインストールされていないか、バージョンが古い可能性があります\n");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reports

void d3ddev_check_displaymodes(plat::Gpu* a_d3d)
{
    plat::DisplayMode mode;
    const plat::GpuResult hr = a_d3d->get_adapter_display_mode(0, &mode);
    if (!plat::gpu_succeeded(hr))
        qassert_fail("d3ddev_check_displaymodes", "SUCCEEDED(hr)", __LINE__, "%s", "");
    check_device_types(a_d3d, true);
    check_device_types(a_d3d, false);
}

void d3ddev_log_present_parameters(const plat::PresentParameters& a_pp)
{
    qlog_puts("[ビデオ設定 (D3DPRESENT_PARAMETERS)]\n");
    qlog_indent();
    qlog_printf("BackBufferWidth       : %d\n", static_cast<int>(a_pp.back_buffer_width));
    qlog_printf("BackBufferHeight      : %d\n", static_cast<int>(a_pp.back_buffer_height));
    qlog_printf("BackBufferFormat      : %d\n", static_cast<int>(a_pp.back_buffer_format));
    qlog_printf("BackBufferCount       : %d\n", static_cast<int>(a_pp.back_buffer_count));
    qlog_printf("MultiSampleType       : %d\n", static_cast<int>(a_pp.multisample_type));
    qlog_printf("MultiSampleQuality    : %d\n", static_cast<int>(a_pp.multisample_quality));
    qlog_printf("SwapEffect            : %d\n", static_cast<int>(a_pp.swap_effect));
    qlog_printf("hDeviceWindow         : %d\n", static_cast<int>(reinterpret_cast<intptr_t>(a_pp.device_window)));
    qlog_printf("Windowed              : %d\n", static_cast<int>(a_pp.windowed));
    qlog_printf("EnableAutoDepthStencil: %d\n", static_cast<int>(a_pp.enable_auto_depth_stencil));
    qlog_printf("AutoDepthStencilFormat: %d\n", static_cast<int>(a_pp.auto_depth_stencil_format));
    qlog_printf("Flags                 : %d (0x%x)\n", static_cast<int>(a_pp.flags), a_pp.flags);
    qlog_printf("FullScreen_RefreshRate: %d\n", static_cast<int>(a_pp.fullscreen_refresh_rate));
    // Printed as a signed number and in hex because the immediate interval has the top bit set:
    // 0x80000000 shows as -2147483648.
    qlog_printf("PresentationInterval  : %d (0x%x)\n", static_cast<int>(a_pp.presentation_interval),
                a_pp.presentation_interval);
    qlog_unindent();
}

void d3ddev_log_caps(const plat::DeviceCaps& a_caps)
{
    namespace mc = plat::misc_caps;
    qlog_printf("MaxTextureWidth  : %d\n", static_cast<int>(a_caps.max_texture_width));
    qlog_printf("MaxTextureHeight : %d\n", static_cast<int>(a_caps.max_texture_height));
    qlog_printf("StencilCaps      : 0x%x(%d)\n", a_caps.stencil_caps, static_cast<int>(a_caps.stencil_caps));
    qlog_printf("MaxStreams       : %d\n", static_cast<int>(a_caps.max_streams));
    const uint32_t misc = a_caps.primitive_misc_caps;
    qlog_puts("PrimitiveMiscCaps\n");
    qlog_indent();
    qlog_printf("D3DPMISCCAPS_MASKZ             : %s\n", yes_no(misc, mc::mask_z));
    qlog_printf("D3DPMISCCAPS_CULLNONE          : %s\n", yes_no(misc, mc::cull_none));
    qlog_printf("D3DPMISCCAPS_CULLCW            : %s\n", yes_no(misc, mc::cull_cw));
    qlog_printf("D3DPMISCCAPS_CULLCCW           : %s\n", yes_no(misc, mc::cull_ccw));
    qlog_printf("D3DPMISCCAPS_BLENDOP           : %s\n", yes_no(misc, mc::blend_op));
    qlog_printf("D3DPMISCCAPS_COLORWRITEENABLE  : %s\n", yes_no(misc, mc::color_write_enable));
    qlog_printf("D3DPMISCCAPS_SEPARATEALPHABLEND: %s\n", yes_no(misc, mc::separate_alpha_blend));
    qlog_unindent();
    qlog_puts("SrcBlendCaps\n");
    qlog_indent();
    log_blend_caps(a_caps.src_blend_caps);
    qlog_unindent();
    qlog_puts("DestBlendCaps\n");
    qlog_indent();
    log_blend_caps(a_caps.dest_blend_caps);
    qlog_unindent();
}

// ---------------------------------------------------------------------------------------------
// Initial device state

void d3ddev_set_default_renderstates(plat::Device* a_dev)
{
    // With depth testing and culling off, later draws cover earlier ones and a quad shows
    // whichever way its corners wind.
    a_dev->set_render_state(plat::rs::z_enable, plat::zb::off);
    a_dev->set_render_state(plat::rs::cull_mode, plat::cull::none);
    a_dev->set_render_state(plat::rs::shade_mode, plat::shade::gouraud);
    // The vertex specular colour is added: this is how g_specular brightens.
    a_dev->set_render_state(plat::rs::specular_enable, 1);
    a_dev->set_render_state(plat::rs::lighting, 0);
    a_dev->set_render_state(plat::rs::fill_mode, plat::fill::solid);
    a_dev->set_render_state(plat::rs::alpha_blend_enable, 1);
    // This sets the comparison without enabling the alpha test. When the test is on, a pixel
    // passes with an alpha of 8 or more out of 255.
    a_dev->set_render_state(plat::rs::alpha_func, plat::cmp::greater_equal);
    a_dev->set_render_state(plat::rs::alpha_ref, 8);
    // Blend mode 1.
    a_dev->set_render_state(plat::rs::blend_op, plat::blend_op::add);
    // The source counts by its alpha and the target by the rest: at alpha 0x40, about a quarter
    // new and three quarters old. m_blend starts as 1 to match, so a change here has to keep the
    // two in step.
    a_dev->set_render_state(plat::rs::src_blend, plat::blend::src_alpha);
    a_dev->set_render_state(plat::rs::dest_blend, plat::blend::inv_src_alpha);
}

void d3ddev_set_default_texturestates(plat::Device* a_dev)
{
    a_dev->set_texture(0, nullptr);
    // Texture times vertex diffuse, for colour and alpha alike: opaque white leaves the texture as
    // it is, and a diffuse alpha of 0x80 about halves the texture's alpha.
    a_dev->set_texture_stage_state(0, plat::tss::color_op, plat::top::modulate);
    a_dev->set_texture_stage_state(0, plat::tss::color_arg1, plat::ta::texture);
    a_dev->set_texture_stage_state(0, plat::tss::color_arg2, plat::ta::diffuse);
    a_dev->set_texture_stage_state(0, plat::tss::alpha_op, plat::top::modulate);
    a_dev->set_texture_stage_state(0, plat::tss::alpha_arg1, plat::ta::texture);
    a_dev->set_texture_stage_state(0, plat::tss::alpha_arg2, plat::ta::diffuse);
    a_dev->set_sampler_state(0, plat::samp::address_u, plat::tex_address::clamp);
    a_dev->set_sampler_state(0, plat::samp::address_v, plat::tex_address::clamp);
    a_dev->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::point);
    a_dev->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::point);
}

void d3ddev_set_identity_transforms(plat::Device* a_dev)
{
    const plat::Matrix identity = plat::matrix_identity();
    a_dev->set_transform(plat::ts::world, &identity);
    a_dev->set_transform(plat::ts::view, &identity);
    a_dev->set_transform(plat::ts::projection, &identity);
}

// ---------------------------------------------------------------------------------------------
// Life

QVideo::QVideo(plat::Device* a_device, const plat::PresentParameters& a_pp)
{
    g_color = 0xFFFFFFFF;
    g_specular = 0xFFFFFFFF;
    m_device = a_device;
    m_device->add_ref();
    m_device->get_gpu(&m_d3d);
    m_pp = std::make_unique<plat::PresentParameters>(a_pp);
    m_width = static_cast<int>(m_pp->back_buffer_width);
    m_height = static_cast<int>(m_pp->back_buffer_height);
    qvideo_rendertarget_init(m_device);
    qvideo_matrix_init(m_device);
    // An earlier video may still have its device in the global. That reference is dropped before
    // the new device takes its place.
    if (g_d3ddev)
        g_d3ddev->release();
    g_d3ddev = m_device;
    g_d3ddev->add_ref();
    m_ready = m_device->test_cooperative_level() == plat::gpu_ok;
    g_qvideo_base = this;
}

QVideo::~QVideo()
{
    // A newer video may have taken over the pointer, and then it must stay.
    if (g_qvideo_base == this)
        g_qvideo_base = nullptr;
    // Null unbinds the stacks while the device is still alive, before the references go.
    qvideo_rendertarget_init(nullptr);
    qvideo_matrix_init(nullptr);
    if (g_d3ddev) {
        g_d3ddev->release();
        g_d3ddev = nullptr;
    }
    // The font depends on the device and the device on m_d3d, so they are released in that order.
    if (m_font)
        m_font->release();
    if (m_device)
        m_device->release();
    if (m_d3d)
        m_d3d->release();
}

int QVideo::reset(int a_width, int a_height, int a_mode)
{
    // The changes are made to a copy. m_pp takes it over only after the device accepts, so a
    // failed reset leaves the last working parameters for the next try.
    plat::PresentParameters pp = *m_pp;
    if (a_width > 0)
        pp.back_buffer_width = static_cast<uint32_t>(a_width);
    if (a_height > 0)
        pp.back_buffer_height = static_cast<uint32_t>(a_height);
    // The sense is reversed: a_mode 0 means window and gives windowed = 1, anything above gives 0.
    if (a_mode >= 0)
        pp.windowed = a_mode == 0 ? 1 : 0;
    pp.back_buffer_count = 1;
    // The font and the render targets depend on the device and have to go before it resets. The
    // font is not made again here: m_font stays null afterwards.
    if (m_font) {
        m_font->release();
        m_font = nullptr;
    }
    qvideo_release_rendertargets();
    d3ddev_log_present_parameters(pp);
    const plat::GpuResult hr = m_device->reset(&pp);
    qlog_printf("IDirect3DDevice9::Reset: %d x %d: windowed=%d\n", static_cast<int>(pp.back_buffer_width),
                static_cast<int>(pp.back_buffer_height), static_cast<int>(pp.windowed));
    // The font and the render-target resources are already gone at this point and this path does
    // not restore them; the targets come back with the next reset that succeeds.
    if (plat::gpu_failed(hr)) {
        m_ready = false;
        return -1;
    }
    qlog_puts("デバイスをリセットしました\n");
    *m_pp = pp;
    m_width = static_cast<int>(m_pp->back_buffer_width);
    m_height = static_cast<int>(m_pp->back_buffer_height);
    apply_initial_state(m_device);
    // apply_initial_state has just put blend mode 1 on the device, so the recorded mode has to say
    // the same.
    m_blend = 1;
    qvideo_restore_rendertargets();
    m_ready = true;
    return 0;
}

bool QVideo::rendertarget_size(int* a_width, int* a_height) const
{
    *a_width = qvideo_get_target_width();
    *a_height = qvideo_get_target_height();
    return *a_width > 0 || *a_height > 0;
}

void QVideo::clear(uint32_t a_color)
{
    m_device->clear(0, nullptr, plat::clear_flag::target, a_color, 1.0f, 0);
}

int QVideo::present()
{
    if (plat::gpu_succeeded(m_device->present(nullptr, nullptr, nullptr, nullptr)))
        return 0;
    qlog_puts("デバイスロストが発生しました\n");
    // present neither resets the device nor touches m_ready. The caller has to act on the result:
    // reset on -1, try again later on -2.
    return m_device->test_cooperative_level() == plat::gpu_err_device_not_reset ? -1 : -2;
}
