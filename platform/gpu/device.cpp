/*
 * Carries out a fixed-function graphics device in software, from states and vertices to pixels in
 * memory. A draw checks its arguments, transforms the vertices into vbuf_, decodes the states and
 * lets assemble feed the rasterizer; present passes the finished back buffer on. Clears and draws
 * share records kept with the surfaces (pending fills, stencil and depth bounds) that let later
 * calls write fewer pixels, so each write to a surface has to settle or update them. Clearing,
 * drawing, copying, presenting and resetting hold the ledger's mutex. With fast_paths_ off,
 * prepared states are rebuilt for every draw and clears ignore the bounds.
 */
#include "platform/gpu/device.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_math.h"
#include "platform/gpu/pixel_format.h"
#include "platform/gpu/pixel_pipeline.h"
#include "platform/gpu/presenter.h"
#include "platform/gpu/vertex_pipeline.h"

namespace plat {
namespace {

// Both light arrays have this fixed size, and every light index is checked against it before use.
constexpr uint32_t kMaxLights = 8;
// Back buffers are reckoned at 4 bytes a pixel and textures at 8, so the largest sizes of
// default_caps stay below it: 4096 x 4096 comes to 64 and 128 MiB.
constexpr uint64_t kMaxSurfaceBytes = 256ull << 20;

// The render states the vertex stage reads (Device::vertex_stage_state).
bool affects_vertex_stage(uint32_t state)
{
    // The list must name each render state that vertex_stage_state reads. One missing here would
    // change without marking the prepared stage stale, and draws would go on with the old value.
    switch (state) {
    case rs::lighting:
    case rs::ambient:
    case rs::specular_enable:
    case rs::color_vertex:
    case rs::local_viewer:
    case rs::normalize_normals:
    case rs::diffuse_material_source:
    case rs::specular_material_source:
    case rs::ambient_material_source:
    case rs::emissive_material_source: return true;
    default: return false;
    }
}

bool is_back_buffer_format(uint32_t f)
{
    // Both formats take one 32-bit word a pixel, which the fills and copies by row32 count on.
    // Render targets of every kind are limited to them as well.
    return f == fmt::a8r8g8b8 || f == fmt::x8r8g8b8;
}

// Vertices that n primitives of a type use; 0 for an unknown type or when more than 32 bits
// would be needed to count them.
uint32_t vertex_count_for(uint32_t type, uint32_t n)
{
    // Counting in 64 bits keeps the product from wrapping: 0x60000000 triangles of a list need
    // 4831838208 vertices, which is reported as 0. Two triangles of a strip need 4. Callers treat
    // 0 as an invalid call.
    uint64_t v = 0;
    switch (type) {
    case prim::point_list: v = n; break;
    case prim::line_list: v = 2ull * n; break;
    case prim::line_strip: v = n + 1ull; break;
    case prim::triangle_list: v = 3ull * n; break;
    case prim::triangle_strip:
    case prim::triangle_fan: v = n + 2ull; break;
    default: break;
    }
    return v > UINT32_MAX ? 0 : uint32_t(v);
}

// The viewport as a rectangle, limited to the surface it draws on.
Rect viewport_clip(const Viewport& vp, const Surface& target)
{
    // The rectangle is half open. The sums cannot wrap for a viewport that set_viewport accepted,
    // because it checks them in 64 bits against the size of the target.
    Rect r{int32_t(vp.x), int32_t(vp.y), int32_t(vp.x + vp.width), int32_t(vp.y + vp.height)};
    return intersect(r, {0, 0, int32_t(target.width()), int32_t(target.height())});
}

// A new depth-stencil surface holds the far depth (1.0) and stencil 0 everywhere.
void fill_far_depth(Surface* s)
{
    // The depth takes the upper 24 bits of a word and the stencil the lower 8, so 0xFFFFFF00 is
    // depth 1.0 with stencil 0.
    for (uint32_t y = 0; y < s->height(); ++y)
        std::fill(s->row32(y), s->row32(y) + s->width(), 0xFFFFFF00u);
    // The bounds follow the writing, since writing rows from outside can drop them. Their empty
    // rectangle says that no pixel differs from the value given.
    s->set_stencil_bounds({true, 0, Rect{}});
    s->set_depth_bounds({true, 0xFFFFFFu, Rect{}});
}

// Fills in what a request for a swap chain leaves open (a zero size takes width x height) and
// says whether the device can make it.
bool complete_present_parameters(PresentParameters* p, uint32_t width, uint32_t height, const DeviceCaps& caps)
{
    // Fields are filled in before the request is judged, so *p may be changed even when the answer
    // is no. Callers pass a copy and hand it back after success.
    if (p->back_buffer_width == 0)
        p->back_buffer_width = width;
    if (p->back_buffer_height == 0)
        p->back_buffer_height = height;
    // An open format is settled for a window alone; a full-screen request that leaves it unknown
    // fails the check below.
    if (p->back_buffer_format == fmt::unknown && p->windowed)
        p->back_buffer_format = fmt::x8r8g8b8;
    if (p->back_buffer_count == 0)
        p->back_buffer_count = 1;
    return is_back_buffer_format(p->back_buffer_format) && p->back_buffer_width <= caps.max_texture_width
           && p->back_buffer_height <= caps.max_texture_height
           && (!p->enable_auto_depth_stencil || p->auto_depth_stencil_format == fmt::d24s8);
}

// Each slot owns one reference to what it holds, and either side may be null. Passing null lets
// the slot's object go.
template <class T>
void replace_ref(T*& slot, T* value)
{
    // The engine sets its texture before every draw, mostly the one already set.
    if (slot == value)
        return;
    // The new object gets its reference before the old one is released: the old one may be all
    // that keeps the new one alive.
    if (value)
        value->add_ref();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Gpu

Gpu::Gpu()
    : caps_(default_caps())
{
}

Gpu* Gpu::create(uint32_t)
{
    // The argument is not looked at; every value gives the same Gpu.
    return new Gpu();
}

DeviceCaps Gpu::default_caps()
{
    DeviceCaps c;
    // With no capability bits here, create_texture accepts sizes that are neither powers of two
    // nor square. Its checks for both take effect as soon as the bits are set.
    c.texture_caps = 0;
    c.primitive_misc_caps = misc_caps::mask_z | misc_caps::cull_none | misc_caps::cull_cw | misc_caps::cull_ccw
                            | misc_caps::color_write_enable | misc_caps::blend_op;
    uint32_t blends = blend_caps::zero | blend_caps::one | blend_caps::src_color | blend_caps::inv_src_color
                      | blend_caps::src_alpha | blend_caps::inv_src_alpha | blend_caps::dest_alpha
                      | blend_caps::inv_dest_alpha | blend_caps::dest_color | blend_caps::inv_dest_color
                      | blend_caps::src_alpha_sat | blend_caps::both_src_alpha | blend_caps::both_inv_src_alpha;
    // Source and destination offer the same factors, so one mask serves both.
    c.src_blend_caps = blends;
    c.dest_blend_caps = blends;
    c.stencil_caps = 0xFF;
    c.max_texture_width = 4096;
    c.max_texture_height = 4096;
    c.max_streams = 1;
    c.max_active_lights = kMaxLights;
    // The limit also bounds the vertex counts: a triangle list of this length needs 3 * 0xFFFFF =
    // 3145725 vertices, far from overflowing 32 bits.
    c.max_primitive_count = 0xFFFFF;
    c.max_vertex_index = 0xFFFFFF;
    return c;
}

GpuResult Gpu::get_device_caps(uint32_t adapter, uint32_t type, DeviceCaps* out) const
{
    if (!out || adapter != 0)
        return gpu_err_invalid_call;
    if (type != device_type::hal && type != device_type::ref)
        return gpu_err_invalid_call;
    *out = caps_;
    // The caller's copy names the device type asked for; the capabilities are otherwise the same
    // for both types.
    out->device_type = type;
    return gpu_ok;
}

GpuResult Gpu::get_adapter_display_mode(uint32_t adapter, DisplayMode* out) const
{
    if (!out || adapter != 0)
        return gpu_err_invalid_call;
    *out = DisplayMode{};
    return gpu_ok;
}

GpuResult Gpu::check_device_type(uint32_t adapter, uint32_t type, uint32_t display_format, uint32_t back_buffer_format,
                                 bool) const
{
    if (adapter != 0 || (type != device_type::hal && type != device_type::ref))
        return gpu_err_invalid_call;
    // An unknown adapter or type is an invalid call, while a well-formed question about an
    // unsupported format is answered with not available. The display format is limited to one; the
    // back buffer may also have an alpha channel.
    if (display_format != fmt::x8r8g8b8)
        return gpu_err_not_available;
    if (!is_back_buffer_format(back_buffer_format))
        return gpu_err_not_available;
    return gpu_ok;
}

GpuResult Gpu::create_device(uint32_t adapter, uint32_t type, void* focus_window, uint32_t behavior,
                             PresentParameters* pp, Device** out)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = nullptr;
    if (!pp || adapter != 0)
        return gpu_err_invalid_call;
    // The failure bits make chosen requests fail. With the hardware bit set, a request for
    // hardware vertex processing is refused while one for software still succeeds. Apart from that
    // the behaviour flags have no influence on the device made.
    if (type == device_type::hal) {
        if ((behavior & create_flag::hardware_vertex_processing) && (creation_failures_ & fail_hal_hardware_vp))
            return gpu_err_not_available;
        if ((behavior & create_flag::software_vertex_processing) && (creation_failures_ & fail_hal_software_vp))
            return gpu_err_not_available;
    } else if (type == device_type::ref) {
        if (creation_failures_ & fail_reference)
            return gpu_err_not_available;
    } else {
        return gpu_err_invalid_call;
    }
    // The work is done on a copy, so a refused request leaves the caller's parameters as they
    // were. An accepted one tells the caller the size and format chosen, 640 x 480 if the size was
    // open.
    PresentParameters p = *pp;
    if (!complete_present_parameters(&p, 640, 480, caps_))
        return gpu_err_invalid_call;
    *pp = p;
    // The presentation window takes precedence, and the focus window serves when none was named.
    void* window = p.device_window ? p.device_window : focus_window;
    auto* dev = new Device(this, p, caps_, window);
    if (gpu_failed(dev->build_swap_chain())) {
        dev->release();
        return gpu_err_out_of_video_memory;
    }
    dev->set_default_states();
    *out = dev;
    return gpu_ok;
}

// ---------------------------------------------------------------------------------------------
// Device life

Device::Device(Gpu* gpu, const PresentParameters& pp, const DeviceCaps& caps, void* window)
    : gpu_(gpu),
      pp_(pp),
      caps_(caps),
      window_(window),
      presenter_(std::make_unique<Presenter>(window)),
      ledger_(std::make_shared<ResourceLedger>())
{
    // The device keeps its Gpu alive and gives this reference back as the last step of the
    // destructor.
    gpu_->add_ref();
    lights_.resize(kMaxLights);
    light_on_.assign(kMaxLights, false);
}

Device::~Device()
{
    // Each slot has its own reference, even where two name the same surface, as the render target
    // and the back buffer usually do. All are released one by one.
    replace_ref(texture_, static_cast<Texture*>(nullptr));
    replace_ref(render_target_, static_cast<Surface*>(nullptr));
    replace_ref(depth_, static_cast<Surface*>(nullptr));
    replace_ref(back_buffer_, static_cast<Surface*>(nullptr));
    replace_ref(auto_depth_, static_cast<Surface*>(nullptr));
    presenter_.reset();
    gpu_->release();
}

GpuResult Device::build_swap_chain()
{
    // The size is worked out in 64 bits before anything is made, so a huge request is refused
    // without touching the present swap chain.
    uint64_t bytes = uint64_t(pp_.back_buffer_width) * pp_.back_buffer_height * 4;
    if (bytes == 0 || bytes > kMaxSurfaceBytes)
        return gpu_err_out_of_video_memory;
    SurfaceDesc d;
    d.format = pp_.back_buffer_format;
    d.usage = usage::render_target;
    d.pool = pool::default_pool;
    d.width = pp_.back_buffer_width;
    d.height = pp_.back_buffer_height;
    // The new back buffer is made before the old one is released. If that fails, the old swap
    // chain is still complete and reset can fall back on it.
    Surface* bb = Surface::create(this, d, (pp_.flags & 1) != 0, ledger_, true);
    if (!bb)
        return gpu_err_out_of_video_memory;
    if (back_buffer_)
        back_buffer_->release();
    back_buffer_ = bb;
    // The old depth buffer goes in either case. When the new parameters ask for none, auto_depth_
    // stays null and the device ends up without a depth buffer.
    if (auto_depth_) {
        auto_depth_->release();
        auto_depth_ = nullptr;
    }
    if (pp_.enable_auto_depth_stencil) {
        d.format = fmt::d24s8;
        d.usage = usage::depth_stencil;
        auto_depth_ = Surface::create(this, d, false, ledger_, true);
        fill_far_depth(auto_depth_);
    }
    // The bindings still hold references to the old surfaces up to here. Replacing them lets those
    // go and makes the new back buffer the target.
    replace_ref(render_target_, back_buffer_);
    replace_ref(depth_, auto_depth_);
    presenter_->configure(pp_.back_buffer_width, pp_.back_buffer_height, pp_.windowed != 0);
    return gpu_ok;
}

void Device::set_default_states()
{
    // States not named below start as 0. The arrays are written directly and not through the
    // setters, which is why both stale flags have to be set at the end.
    rs_.fill(0);
    // Depth testing starts switched on exactly when the swap chain brings its own depth buffer.
    rs_[rs::z_enable] = pp_.enable_auto_depth_stencil ? zb::on : zb::off;
    rs_[rs::fill_mode] = fill::solid;
    rs_[rs::shade_mode] = shade::gouraud;
    rs_[rs::z_write_enable] = 1;
    rs_[rs::alpha_test_enable] = 0;
    rs_[rs::last_pixel] = 1;
    rs_[rs::src_blend] = blend::one;
    rs_[rs::dest_blend] = blend::zero;
    rs_[rs::cull_mode] = cull::ccw;
    rs_[rs::z_func] = cmp::less_equal;
    rs_[rs::alpha_ref] = 0;
    rs_[rs::alpha_func] = cmp::always;
    rs_[rs::alpha_blend_enable] = 0;
    rs_[rs::specular_enable] = 0;
    rs_[rs::stencil_enable] = 0;
    rs_[rs::stencil_fail] = stencil_op::keep;
    rs_[rs::stencil_z_fail] = stencil_op::keep;
    rs_[rs::stencil_pass] = stencil_op::keep;
    rs_[rs::stencil_func] = cmp::always;
    rs_[rs::stencil_ref] = 0;
    rs_[rs::stencil_mask] = 0xFFFFFFFFu;
    rs_[rs::stencil_write_mask] = 0xFFFFFFFFu;
    rs_[rs::texture_factor] = 0xFFFFFFFFu;
    rs_[rs::clipping] = 1;
    rs_[rs::lighting] = 1;
    rs_[rs::ambient] = 0;
    rs_[rs::color_vertex] = 1;
    rs_[rs::local_viewer] = 1;
    rs_[rs::normalize_normals] = 0;
    rs_[rs::diffuse_material_source] = material_source::color1;
    rs_[rs::specular_material_source] = material_source::color2;
    rs_[rs::ambient_material_source] = material_source::material;
    rs_[rs::emissive_material_source] = material_source::material;
    rs_[rs::color_write_enable] = color_write::all;
    rs_[rs::blend_op] = blend_op::add;
    tss_.fill(0);
    tss_[tss::color_op] = top::modulate;
    tss_[tss::color_arg1] = ta::texture;
    tss_[tss::color_arg2] = ta::current;
    tss_[tss::alpha_op] = top::select_arg1;
    tss_[tss::alpha_arg1] = ta::texture;
    tss_[tss::alpha_arg2] = ta::current;
    tss_[tss::color_arg0] = ta::current;
    tss_[tss::alpha_arg0] = ta::current;
    tss_[tss::result_arg] = ta::current;
    samp_.fill(0);
    samp_[samp::address_u] = tex_address::wrap;
    samp_[samp::address_v] = tex_address::wrap;
    samp_[samp::address_w] = tex_address::wrap;
    samp_[samp::mag_filter] = tex_filter::point;
    samp_[samp::min_filter] = tex_filter::point;
    samp_[samp::mip_filter] = tex_filter::none;
    world_ = view_ = projection_ = matrix_identity();
    // The back buffer's size is right for the viewport because both callers have just run
    // build_swap_chain, which makes the back buffer the target.
    viewport_ = {0, 0, pp_.back_buffer_width, pp_.back_buffer_height, 0.0f, 1.0f};
    material_ = Material{};
    for (auto& l : lights_)
        l = Light{};
    light_on_.assign(kMaxLights, false);
    replace_ref(texture_, static_cast<Texture*>(nullptr));
    fvf_ = 0;
    in_scene_ = false;
    // Without these flags the first draw after a reset would still use the transforms, lights and
    // pixel states prepared before it.
    vertex_stage_stale_ = true;
    pixel_states_stale_ = true;
}

GpuResult Device::test_cooperative_level() const
{
    // A device goes from ok to lost, from lost to not_reset once a reset is allowed, and back to
    // ok by a successful reset. A failed reset also ends in not_reset.
    switch (life_) {
    case Life::lost: return gpu_err_device_lost;
    case Life::not_reset: return gpu_err_device_not_reset;
    default: return gpu_ok;
    }
}

void Device::simulate_device_lost()
{
    life_ = Life::lost;
}
void Device::allow_reset()
{
    // Only a lost device moves on; a call in another state changes nothing.
    if (life_ == Life::lost)
        life_ = Life::not_reset;
}

GpuResult Device::reset(PresentParameters* pp)
{
    // The mutex is held throughout, so no draw or copy on another thread meets a half-replaced
    // swap chain.
    std::lock_guard<std::recursive_mutex> hold(ledger_->mutex);
    if (!pp)
        return gpu_err_invalid_call;
    if (life_ == Life::lost)
        return gpu_err_device_lost;
    // The device's own bindings keep no resource alive across a reset: the bound texture is
    // dropped and the swap chain's target and depth buffer come back before the live default-pool
    // resources are counted.
    replace_ref(texture_, static_cast<Texture*>(nullptr));
    replace_ref(render_target_, back_buffer_);
    replace_ref(depth_, auto_depth_);
    // A size left at zero keeps the present back buffer's size, not the 640 x 480 of a new device.
    // The caller's parameters are written back after success alone.
    PresentParameters p = *pp;
    if (!complete_present_parameters(&p, pp_.back_buffer_width, pp_.back_buffer_height, caps_)
        || ledger_->default_pool_alive.load() > 0) {
        // A failed reset leaves the device waiting for another reset.
        life_ = Life::not_reset;
        return gpu_err_invalid_call;
    }
    // A request without a window keeps the one given before.
    if (!p.device_window)
        p.device_window = pp_.device_window;
    // build_swap_chain reads its sizes and formats from pp_, so the new parameters go in first and
    // the old ones return if it fails.
    PresentParameters old = pp_;
    pp_ = p;
    if (gpu_failed(build_swap_chain())) {
        pp_ = old;
        life_ = Life::not_reset;
        return gpu_err_out_of_video_memory;
    }
    *pp = p;
    // A reset also loses transforms, lights, material, vertex format and every state, so the
    // caller has to set them again.
    set_default_states();
    life_ = Life::ok;
    return gpu_ok;
}

GpuResult Device::present(const Rect*, const Rect*, void*, const void*)
{
    std::lock_guard<std::recursive_mutex> hold(ledger_->mutex);
    // A device waiting for its reset is reported as lost here too; test_cooperative_level tells
    // the two apart.
    if (life_ != Life::ok)
        return gpu_err_device_lost;
    // The rectangles and the window passed in are ignored: the whole back buffer is shown,
    // whichever target is selected at the moment. The last argument tells whether the pixels have
    // an alpha channel.
    presenter_->present(back_buffer_->row32(0), back_buffer_->width(), back_buffer_->height(), back_buffer_->pitch(),
                        back_buffer_->format() == fmt::a8r8g8b8);
    // Counts the frames handed on, not the calls refused above.
    ++presents_;
    return gpu_ok;
}

GpuResult Device::get_gpu(Gpu** out)
{
    if (!out)
        return gpu_err_invalid_call;
    // The caller receives a reference of its own and has to release it, as with the other getters
    // that hand out objects.
    gpu_->add_ref();
    *out = gpu_;
    return gpu_ok;
}

GpuResult Device::get_device_caps(DeviceCaps* out) const
{
    if (!out)
        return gpu_err_invalid_call;
    *out = caps_;
    return gpu_ok;
}

GpuResult Device::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t, Surface** out)
{
    // There is one swap chain with one back buffer to hand out, whatever count was asked for at
    // creation.
    if (!out || swap_chain != 0 || index != 0)
        return gpu_err_invalid_call;
    back_buffer_->add_ref();
    *out = back_buffer_;
    return gpu_ok;
}

// ---------------------------------------------------------------------------------------------
// Resources

GpuResult Device::create_texture(uint32_t w, uint32_t h, uint32_t, uint32_t use, uint32_t format, uint32_t pool_kind,
                                 Texture** out, void*)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = nullptr;
    // The third argument is not looked at. *out is already null here, so each refusal below leaves
    // the caller with no texture.
    const FormatInfo* info = format_info(format);
    if (!info || w == 0 || h == 0 || pool_kind > pool::scratch)
        return gpu_err_invalid_call;
    if (w > caps_.max_texture_width || h > caps_.max_texture_height)
        return gpu_err_invalid_call;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    bool pow2 = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    // Render targets may have any size, as on devices whose power-of-two rule is conditional.
    if ((caps_.texture_caps & texture_caps::pow2) && !pow2 && !(use & usage::render_target))
        return gpu_err_invalid_call;
    if ((caps_.texture_caps & texture_caps::square_only) && w != h)
        return gpu_err_invalid_call;
    // A texture that is drawn into has to live in the default pool and have one of the two 32-bit
    // formats, as set_render_target requires.
    if (use & usage::render_target) {
        if (pool_kind != pool::default_pool || !is_back_buffer_format(format))
            return gpu_err_invalid_call;
    }
    if (uint64_t(w) * h * 8 > kMaxSurfaceBytes)
        return gpu_err_out_of_video_memory;
    Texture* t = Texture::create(this, w, h, use, format, pool_kind, ledger_);
    if (!t)
        return gpu_err_invalid_call;
    *out = t;
    return gpu_ok;
}

GpuResult Device::create_render_target(uint32_t w, uint32_t h, uint32_t format, uint32_t, uint32_t, bool lockable,
                                       Surface** out, void*)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = nullptr;
    // The unnamed arguments have no influence. Whether the surface may be locked is passed on from
    // the caller.
    if (!is_back_buffer_format(format) || w == 0 || h == 0 || w > caps_.max_texture_width
        || h > caps_.max_texture_height)
        return gpu_err_invalid_call;
    SurfaceDesc d;
    d.format = format;
    d.usage = usage::render_target;
    d.pool = pool::default_pool;
    d.width = w;
    d.height = h;
    *out = Surface::create(this, d, lockable, ledger_);
    return gpu_ok;
}

GpuResult Device::create_depth_stencil_surface(uint32_t w, uint32_t h, uint32_t format, uint32_t, uint32_t, bool,
                                               Surface** out, void*)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = nullptr;
    if (format != fmt::d24s8 || w == 0 || h == 0 || w > caps_.max_texture_width || h > caps_.max_texture_height)
        return gpu_err_invalid_call;
    SurfaceDesc d;
    d.format = format;
    d.usage = usage::depth_stencil;
    d.pool = pool::default_pool;
    d.width = w;
    d.height = h;
    Surface* s = Surface::create(this, d, false, ledger_);
    // The new buffer is filled before the caller sees it, so a depth test passes on it even if it
    // is bound without a clear.
    fill_far_depth(s);
    *out = s;
    return gpu_ok;
}

GpuResult Device::create_offscreen_plain_surface(uint32_t w, uint32_t h, uint32_t format, uint32_t pool_kind,
                                                 Surface** out, void*)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = nullptr;
    // Every pool but the managed one is accepted here, and every format that format_info knows,
    // not just the 32-bit ones. The surface is made lockable.
    if (!format_info(format) || w == 0 || h == 0 || pool_kind == pool::managed || w > caps_.max_texture_width
        || h > caps_.max_texture_height)
        return gpu_err_invalid_call;
    SurfaceDesc d;
    d.format = format;
    d.pool = pool_kind;
    d.width = w;
    d.height = h;
    *out = Surface::create(this, d, true, ledger_);
    return *out ? gpu_ok : gpu_err_invalid_call;
}

GpuResult Device::get_render_target(uint32_t index, Surface** out)
{
    if (!out || index != 0)
        return gpu_err_invalid_call;
    *out = render_target_;
    // Without a target *out has been set to null and the call fails, so a caller that ignores the
    // result still finds no pointer to release.
    if (!render_target_)
        return gpu_err_not_available;
    render_target_->add_ref();
    return gpu_ok;
}

GpuResult Device::set_render_target(uint32_t index, Surface* s)
{
    if (index != 0 || !s)
        return gpu_err_invalid_call;
    // The target can be replaced but not removed. The usage has to say render target and the
    // pixels must be 32-bit words, because the drawing code writes them as such.
    if (!(s->desc().usage & usage::render_target) || !s->is_color32())
        return gpu_err_invalid_call;
    replace_ref(render_target_, s);
    // A new target resets the viewport to its whole area, even if the same surface is set again,
    // so a caller's own viewport has to follow this call. A fill pending on the former target
    // stays with that surface.
    viewport_ = {0, 0, s->width(), s->height(), 0.0f, 1.0f};
    return gpu_ok;
}

GpuResult Device::get_depth_stencil_surface(Surface** out)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = depth_;
    if (!depth_)
        return gpu_err_not_available;
    depth_->add_ref();
    return gpu_ok;
}

GpuResult Device::set_depth_stencil_surface(Surface* s)
{
    // Null is allowed and switches depth and stencil off. The size is not compared with the target
    // here; depth_bound does that for each draw and passes over a buffer that is too small.
    if (s && s->format() != fmt::d24s8)
        return gpu_err_invalid_call;
    replace_ref(depth_, s);
    return gpu_ok;
}

GpuResult Device::stretch_rect(Surface* src, const Rect* sr, Surface* dst, const Rect* dr, uint32_t filter)
{
    // A unique_lock is needed because waiting for the source to be unlocked has to give the mutex
    // up for a while.
    std::unique_lock<std::recursive_mutex> hold(ledger_->mutex);
    if (!src || !dst || !src->is_color32() || !dst->is_color32())
        return gpu_err_invalid_call;
    wait_until_unlocked(hold, src);
    Rect s = sr ? *sr : Rect{0, 0, int32_t(src->width()), int32_t(src->height())};
    Rect d = dr ? *dr : Rect{0, 0, int32_t(dst->width()), int32_t(dst->height())};
    // The rectangles are refused, not clipped, when they are empty, turned round or reach beyond
    // their surface. The right and bottom edges are exclusive and may equal the width and height.
    auto inside = [](const Rect& r, const Surface* sf) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= int32_t(sf->width())
               && r.bottom <= int32_t(sf->height());
    };
    if (!inside(s, src) || !inside(d, dst))
        return gpu_err_invalid_call;
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    // Equal sizes are copied row by row without sampling, whatever the filter. memmove allows for
    // both rectangles sharing pixels of the same row in one surface.
    if (sw == dw && sh == dh) {
        for (int y = 0; y < dh; ++y)
            std::memmove(dst->row32(uint32_t(d.top + y)) + d.left, src->row32(uint32_t(s.top + y)) + s.left,
                         size_t(dw) * 4);
    } else {
        uint32_t stride;
        TextureView tv{src->texels(&stride), stride, src->width(), src->height()};
        SamplerSettings smp;
        // Every filter other than linear counts as point.
        smp.mag_filter = smp.min_filter = filter == tex_filter::linear ? tex_filter::linear : tex_filter::point;
        // The scaled image is sampled completely into memory of its own before a pixel is written,
        // so source and destination may be the same surface.
        std::vector<uint32_t> out(size_t(dw) * dh);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // The centre of each destination pixel is carried over to the source: from 8
                // columns to 4 on a surface 8 wide, x = 0 gives 0.5 * 8 / 4 = 1.0, and u = 1 / 8 =
                // 0.125.
                float u = float((s.left + (x + 0.5) * sw / dw) / src->width());
                float v = float((s.top + (y + 0.5) * sh / dh) / src->height());
                out[size_t(y) * dw + x] = sample_texture(tv, smp, u, v, false);
            }
        for (int y = 0; y < dh; ++y)
            std::memcpy(dst->row32(uint32_t(d.top + y)) + d.left, &out[size_t(y) * dw], size_t(dw) * 4);
    }
    dst->mark_dirty();
    return gpu_ok;
}

GpuResult Device::get_render_target_data(Surface* rt, Surface* dst)
{
    std::lock_guard<std::recursive_mutex> hold(ledger_->mutex);
    // Sizes and formats have to agree, as the rows are copied as they are. Because the formats are
    // equal, testing one surface for 32-bit pixels covers the other.
    if (!rt || !dst || rt->width() != dst->width() || rt->height() != dst->height() || rt->format() != dst->format()
        || !rt->is_color32())
        return gpu_err_invalid_call;
    for (uint32_t y = 0; y < rt->height(); ++y)
        std::memcpy(dst->row32(y), rt->row32(y), size_t(rt->width()) * 4);
    dst->mark_dirty();
    return gpu_ok;
}

// ---------------------------------------------------------------------------------------------
// Frame

GpuResult Device::begin_scene()
{
    // Begin and end must alternate, and that is all the flag is for: draws and clears are accepted
    // outside a scene as well.
    if (in_scene_)
        return gpu_err_invalid_call;
    in_scene_ = true;
    return gpu_ok;
}

GpuResult Device::end_scene()
{
    if (!in_scene_)
        return gpu_err_invalid_call;
    in_scene_ = false;
    return gpu_ok;
}

GpuResult Device::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    std::lock_guard<std::recursive_mutex> hold(ledger_->mutex);
    // These checks come before the one for a lost device, so a wrong call fails in either state. A
    // correct one on a device that is not ok succeeds without doing anything.
    if ((flags & (clear_flag::zbuffer | clear_flag::stencil)) && !depth_)
        return gpu_err_invalid_call;
    if (!render_target_)
        return gpu_err_invalid_call;
    if (life_ != Life::ok)
        return gpu_ok;
    // Every area is cut down to the viewport. With a viewport smaller than the target no area can
    // contain the whole target, so such a clear is written at once.
    const Rect vp = viewport_clip(viewport_, *render_target_);
    std::vector<Rect> areas;
    if (count && rects) {
        for (uint32_t i = 0; i < count; ++i)
            areas.push_back(intersect(rects[i], vp));
    } else {
        areas.push_back(vp);
    }
    // A clear of the whole target is kept pending until its pixels are needed: the draw that
    // usually follows overwrites most or all of them anyway.
    bool fill_target = (flags & clear_flag::target) != 0;
    const Rect whole{0, 0, int32_t(render_target_->width()), int32_t(render_target_->height())};
    // Only a single area is deferred. Two halves that cover the target together are written here.
    if (fill_target && areas.size() == 1 && contains(areas[0], whole)) {
        render_target_->defer_fill(color);
        fill_target = false;
    }
    for (const Rect& r : areas) {
        if (!fill_target || is_empty(r))
            continue;
        // An area left empty by the cut was skipped above, so left is below right in every row
        // filled.
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::fill(render_target_->row32(uint32_t(y)) + r.left, render_target_->row32(uint32_t(y)) + r.right,
                      color);
    }
    // The areas are those cut to the viewport, so a viewport or target smaller than the depth
    // buffer clears only part of it.
    if (flags & (clear_flag::zbuffer | clear_flag::stencil))
        clear_depth_stencil(areas, flags, z, stencil);
    // A deferred fill counts as a change too: the pixels are logically new even though none has
    // been written.
    render_target_->mark_dirty();
    return gpu_ok;
}

// The buffer's stencil bounds follow the clear: one over the whole buffer starts them afresh
// with its value; one with the value they hold leaves them (or empties them when it covers
// them); one with another value grows them by the cleared areas. A clear of the stencil alone
// with the value the bounds hold writes only the pixels inside them: the others hold it already.
void Device::clear_depth_stencil(const std::vector<Rect>& areas, uint32_t flags, float z, uint32_t stencil)
{
    const bool clear_z = (flags & clear_flag::zbuffer) != 0, clear_s = (flags & clear_flag::stencil) != 0;
    // The clear's depth is turned into the 24-bit form kept in the buffer, so that two clears are
    // compared by what they would store and not by their floats.
    const uint32_t z24 = depth_to_24(z), s8 = stencil & 0xFF;
    // Both sets of bounds are copied here, judged as they were before this clear, and written back
    // at the end.
    Surface::StencilBounds b = depth_->stencil_bounds();
    const bool same_value = b.known && b.value == s8;
    Surface::DepthBounds zb = depth_->depth_bounds();
    const bool same_depth = zb.known && zb.value == z24;
    const Rect whole{0, 0, int32_t(depth_->width()), int32_t(depth_->height())};
    // The loop below goes straight to the stored words and may keep half of each. A fill still
    // pending has to be in them first, or the bits kept would be older than the buffer's logical
    // contents.
    depth_->settle_fill();
    depth_->forget_contents();
    bool whole_cleared = false, bounds_cleared = false, depth_bounds_cleared = false;
    Rect grown = b.dirty;
    // Each word keeps the bits not cleared and takes the cleared ones' new value.
    const uint32_t keep = (clear_z ? 0 : 0xFFFFFF00u) | (clear_s ? 0 : 0xFFu);
    // A depth-only clear to 1.0 keeps 0xFF and sets 0xFFFFFF00, so 0x12345603 becomes 0xFFFFFF03
    // and the stencil value 3 survives.
    const uint32_t set = (clear_z ? z24 << 8 : 0) | (clear_s ? s8 : 0);
    for (const Rect& area : areas) {
        const Rect a = intersect(area, whole);
        if (is_empty(a))
            continue;
        // The area to write starts as the whole cleared part and shrinks only when one half of the
        // word is cleared, with the value its bounds hold. Clearing both halves at once writes
        // everything.
        Rect w = a;
        if (clear_s && !clear_z && same_value && fast_paths_) {
            // Written when the pixels are next needed (a mask drawn again over the cleared one
            // takes its own rectangle off first).
            if (areas.size() == 1) {
                // The empty rectangle makes the loop below write nothing for this area; the
                // surface keeps the rest to be written later.
                depth_->defer_stencil(intersect(a, b.dirty), s8);
                w = Rect{};
            } else {
                // Several areas are written now, but still only where the stencil may differ. With
                // bounds of {8, 8, 20, 20}, an area {0, 0, 12, 48} is reduced to {8, 8, 12, 20}.
                w = intersect(a, b.dirty);
            }
        } else if (clear_z && !clear_s && same_depth && fast_paths_)
            w = intersect(a, zb.dirty);
        // The pixels passed over outside this rectangle already hold the value asked for.
        for (int32_t y = w.top; y < w.bottom; ++y) {
            uint32_t* row = depth_->stored_row32(uint32_t(y));
            for (int32_t x = w.left; x < w.right; ++x)
                row[x] = (row[x] & keep) | set;
        }
        if (clear_s && !is_empty(w))
            depth_->note_stencil_solid(w, s8);
        // These three look at one area at a time. Two halves do not count as a whole clear, so the
        // bounds stay wider or unknown, which costs writing later but loses no pixel. The full
        // area is used, not the part written.
        whole_cleared |= contains(a, whole);
        bounds_cleared |= contains(a, b.dirty);
        depth_bounds_cleared |= contains(a, zb.dirty);
        grown = unite(grown, a);
    }
    // Depth bounds are given up when a part is cleared to another depth, unlike the stencil
    // bounds, which grow. A part with the same depth that does not cover them leaves them as they
    // are.
    if (clear_z) {
        if (whole_cleared)
            zb = {true, z24, Rect{}};
        else if (same_depth && depth_bounds_cleared)
            zb.dirty = Rect{};
        else if (!same_depth)
            zb.known = false;
        depth_->set_depth_bounds(zb);
    }
    // Unknown stencil bounds can start again with a clear of the whole buffer only: after a
    // partial one nothing is known of the rest.
    if (!clear_s || (!b.known && !whole_cleared))
        return;
    // A part cleared to another value leaves the bounds' value alone: with value 0 and {8, 8, 20,
    // 20}, clearing {10, 10, 30, 30} to 3 gives {8, 8, 30, 30}, still with value 0 outside.
    if (whole_cleared)
        b = {true, s8, Rect{}};
    else if (same_value && bounds_cleared)
        b.dirty = Rect{};
    else if (!same_value)
        b.dirty = grown;
    depth_->set_stencil_bounds(b);
}

// ---------------------------------------------------------------------------------------------
// State

GpuResult Device::set_render_state(uint32_t state, uint32_t value)
{
    if (state >= rs::count)
        return gpu_err_invalid_call;
    // Setting a state to the value it has costs nothing later. Any real change marks the pixel
    // states stale, and the vertex stage as well when it reads that state; a mark already set is
    // kept.
    if (rs_[state] != value) {
        vertex_stage_stale_ = vertex_stage_stale_ || affects_vertex_stage(state);
        pixel_states_stale_ = true;
    }
    rs_[state] = value;
    return gpu_ok;
}

GpuResult Device::get_render_state(uint32_t state, uint32_t* value) const
{
    if (state >= rs::count || !value)
        return gpu_err_invalid_call;
    *value = rs_[state];
    return gpu_ok;
}

GpuResult Device::set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value)
{
    if (type >= tss::count)
        return gpu_err_invalid_call;
    if (stage != 0)
        return stage < 8 ? gpu_ok : gpu_err_invalid_call; // only stage 0 draws
    // Stage 0 alone has storage. Values for stages 1 to 7 are accepted above and dropped, and a
    // stage of 8 or more is an error.
    tss_[type] = value;
    pixel_states_stale_ = true;
    return gpu_ok;
}

GpuResult Device::get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* value) const
{
    // Stages 1 to 7 answer with fixed values, disable for the two operations and 0 otherwise,
    // whatever was set on them before.
    if (type >= tss::count || !value || stage >= 8)
        return gpu_err_invalid_call;
    *value = stage == 0 ? tss_[type] : (type == tss::color_op || type == tss::alpha_op ? top::disable : 0);
    return gpu_ok;
}

GpuResult Device::set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value)
{
    if (type >= samp::count)
        return gpu_err_invalid_call;
    // Samplers 1 to 15 are accepted without being stored, and the getter below refuses them.
    if (sampler != 0)
        return sampler < 16 ? gpu_ok : gpu_err_invalid_call;
    samp_[type] = value;
    pixel_states_stale_ = true;
    return gpu_ok;
}

GpuResult Device::get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* value) const
{
    if (type >= samp::count || !value || sampler != 0)
        return gpu_err_invalid_call;
    *value = samp_[type];
    return gpu_ok;
}

GpuResult Device::set_texture(uint32_t stage, Texture* t)
{
    if (stage != 0)
        return stage < 8 ? gpu_ok : gpu_err_invalid_call;
    // No stale flag is set: pixel_state reads the texture's pointers and size afresh for every
    // draw. The device's reference keeps the texture alive while it is bound.
    replace_ref(texture_, t);
    return gpu_ok;
}

GpuResult Device::get_texture(uint32_t stage, Texture** out) const
{
    if (!out || stage != 0)
        return gpu_err_invalid_call;
    *out = texture_;
    // Having no texture is no failure: the call succeeds with null. Otherwise the caller owns the
    // added reference.
    if (texture_)
        texture_->add_ref();
    return gpu_ok;
}

GpuResult Device::set_transform(uint32_t state, const Matrix* m)
{
    if (!m)
        return gpu_err_invalid_call;
    Matrix* slot = nullptr;
    // The choice of slot also decides how much is prepared again: the world matrix has a lighter
    // path of its own.
    switch (state) {
    case ts::world: slot = &world_; break;
    case ts::view: slot = &view_; break;
    case ts::projection: slot = &projection_; break;
    default: return gpu_err_invalid_call;
    }
    // The engine sends its world matrix before every draw, mostly unchanged: the combined
    // transform is only worked out again when a bit of one of them changed, and a new world
    // matrix leaves the lights as they were prepared.
    if (std::memcmp(slot, m, sizeof(Matrix)) != 0) {
        *slot = *m;
        // A new world matrix is handled by prepare_vertex_world alone at the next draw. View and
        // projection need the whole stage again, which takes the world matrix along.
        if (slot == &world_)
            world_stale_ = true;
        else
            vertex_stage_stale_ = true;
    }
    return gpu_ok;
}

GpuResult Device::get_transform(uint32_t state, Matrix* m) const
{
    if (!m)
        return gpu_err_invalid_call;
    switch (state) {
    case ts::world: *m = world_; return gpu_ok;
    case ts::view: *m = view_; return gpu_ok;
    case ts::projection: *m = projection_; return gpu_ok;
    default: return gpu_err_invalid_call;
    }
}

GpuResult Device::set_viewport(const Viewport* vp)
{
    if (!vp || !render_target_)
        return gpu_err_invalid_call;
    // The sums are made in 64 bits: x = 0xFFFFFFFF with width 1 would wrap to 0 in 32 bits and
    // pass. The depth range is tested as a negated condition so that a NaN, which fails every
    // comparison, is refused too.
    if (uint64_t(vp->x) + vp->width > render_target_->width() || uint64_t(vp->y) + vp->height > render_target_->height()
        || vp->width == 0 || vp->height == 0
        || !(vp->min_z >= 0.0f && vp->min_z <= 1.0f && vp->max_z >= 0.0f && vp->max_z <= 1.0f))
        return gpu_err_invalid_call;
    viewport_ = *vp;
    return gpu_ok;
}

GpuResult Device::get_viewport(Viewport* vp) const
{
    if (!vp)
        return gpu_err_invalid_call;
    *vp = viewport_;
    return gpu_ok;
}

GpuResult Device::set_light(uint32_t index, const Light* light)
{
    if (!light || index >= kMaxLights)
        return gpu_err_invalid_call;
    // Types are checked when a light is set, so the vertex stage meets no unknown one in a light
    // the caller has set.
    if (light->type < light_type::point || light->type > light_type::directional)
        return gpu_err_invalid_call;
    // A light that is switched off may be set as well; it is stored and takes part once
    // light_enable turns it on.
    lights_[index] = *light;
    vertex_stage_stale_ = true;
    return gpu_ok;
}

GpuResult Device::get_light(uint32_t index, Light* light) const
{
    if (!light || index >= kMaxLights)
        return gpu_err_invalid_call;
    *light = lights_[index];
    return gpu_ok;
}

GpuResult Device::light_enable(uint32_t index, bool enable)
{
    if (index >= kMaxLights)
        return gpu_err_invalid_call;
    // The list of lights in the prepared stage holds the enabled ones, so switching one rebuilds
    // the stage.
    light_on_[index] = enable;
    vertex_stage_stale_ = true;
    return gpu_ok;
}

GpuResult Device::get_light_enable(uint32_t index, bool* enable) const
{
    if (index >= kMaxLights || !enable)
        return gpu_err_invalid_call;
    *enable = light_on_[index];
    return gpu_ok;
}

GpuResult Device::set_material(const Material* m)
{
    if (!m)
        return gpu_err_invalid_call;
    // The device's copy is updated in either case, because the next full preparation of the stage
    // takes the material from here. If the stage is stale already, there is no use in patching it.
    material_ = *m;
    // The prepared vertex stage derives nothing from the material: one prepared for the fast
    // paths takes the new material as it is (a cell pass sets one for every cube it draws).
    if (fast_paths_ && !vertex_stage_stale_)
        vertex_stage_.state.material = *m;
    else
        vertex_stage_stale_ = true;
    return gpu_ok;
}

GpuResult Device::get_material(Material* m) const
{
    if (!m)
        return gpu_err_invalid_call;
    *m = material_;
    return gpu_ok;
}

GpuResult Device::set_fvf(uint32_t f)
{
    // Any value is accepted here. Whether the format can be decoded is found out by draw, which
    // then fails.
    fvf_ = f;
    return gpu_ok;
}

GpuResult Device::get_fvf(uint32_t* f) const
{
    if (!f)
        return gpu_err_invalid_call;
    *f = fvf_;
    return gpu_ok;
}

bool Device::target_view(uint32_t** pixels, uint32_t* stride, Rect* clip)
{
    // Hands the target's pixels to a caller that writes them itself. The stride is in pixels, not
    // bytes, and the clip is the viewport cut to the target; the caller has to stay inside it.
    if (!render_target_ || life_ != Life::ok)
        return false;
    *pixels = render_target_->row32(0);
    *stride = render_target_->pitch() / 4;
    *clip = viewport_clip(viewport_, *render_target_);
    // The surface is marked before the caller has written anything, since the device does not
    // learn when it is done.
    render_target_->mark_dirty();
    return true;
}

void Device::mark_target_dirty()
{
    if (render_target_)
        render_target_->mark_dirty();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Device::wait_until_unlocked(std::unique_lock<std::recursive_mutex>& hold, const Surface* s)
{
    // Waiting gives the mutex up so that the thread holding the lock can unlock the surface. The
    // condition is tested again after each wake-up, which may concern another surface. The caller
    // must hold this recursive mutex just once, or it would stay locked during the wait.
    while (s && s->locked_elsewhere())
        ledger_->unlocked.wait(hold);
}

GpuResult Device::draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride)
{
    if (!vertices || stride == 0)
        return gpu_err_invalid_call;
    if (type < prim::point_list || type > prim::triangle_fan)
        return gpu_err_invalid_call;
    // Drawing nothing is a success, but only after the pointer, stride and type have been found
    // valid.
    if (count == 0)
        return gpu_ok;
    if (count > caps_.max_primitive_count)
        return gpu_err_invalid_call;
    uint32_t n = vertex_count_for(type, count);
    if (n == 0)
        return gpu_err_invalid_call;
    // The wait has to happen here, before draw takes the mutex a second time. The lock stays held
    // until draw returns, so the texture cannot be locked again in between by another thread.
    std::unique_lock<std::recursive_mutex> hold(ledger_->mutex);
    wait_until_unlocked(hold, texture_ ? texture_->surface() : nullptr);
    return draw(type, count, static_cast<const uint8_t*>(vertices), stride, 0, n, nullptr);
}

GpuResult Device::draw_indexed_primitive_up(uint32_t type, uint32_t min_index, uint32_t num_vertices, uint32_t count,
                                            const void* indices, uint32_t index_format, const void* vertices,
                                            uint32_t stride)
{
    if (!vertices || !indices || stride == 0)
        return gpu_err_invalid_call;
    if (index_format != fmt::index16 && index_format != fmt::index32)
        return gpu_err_invalid_call;
    if (type < prim::point_list || type > prim::triangle_fan)
        return gpu_err_invalid_call;
    if (count == 0 || num_vertices == 0)
        return gpu_ok;
    // The subtraction cannot wrap, as zero vertices returned above.
    if (count > caps_.max_primitive_count || num_vertices - 1 > caps_.max_vertex_index
        || min_index > caps_.max_vertex_index)
        return gpu_err_invalid_call;
    uint32_t n = vertex_count_for(type, count);
    if (n == 0)
        return gpu_err_invalid_call;
    std::unique_lock<std::recursive_mutex> hold(ledger_->mutex);
    wait_until_unlocked(hold, texture_ ? texture_->surface() : nullptr);
    // The indices are widened to 32 bits so that assemble has one kind to deal with. They stay
    // absolute; min_index is taken off when a vertex is looked up. The caller's array must hold n
    // of them.
    ibuf_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        ibuf_[i] = index_format == fmt::index16 ? static_cast<const uint16_t*>(indices)[i]
                                                : static_cast<const uint32_t*>(indices)[i];
    }
    return draw(type, count, static_cast<const uint8_t*>(vertices), stride, min_index, num_vertices, ibuf_.data());
}

GpuResult Device::draw(uint32_t type, uint32_t count, const uint8_t* vertices, uint32_t stride, uint32_t first,
                       uint32_t vcount, const uint32_t* indices)
{
    // Taken again although the callers hold it, which the recursive mutex permits. The surfaces'
    // records are thus guarded for the whole draw.
    std::lock_guard<std::recursive_mutex> hold(ledger_->mutex);
    // Like a clear, a draw on a lost device is reported as successful and leaves everything
    // untouched.
    if (life_ != Life::ok)
        return gpu_ok;
    if (!render_target_)
        return gpu_err_invalid_call;
    // The format is decoded again only when it changed (always on the plain path).
    if (!fast_paths_ || !layout_valid_ || layout_.fvf != fvf_) {
        // The format is noted after decoding, as the key for the test above. One that failed to
        // decode is tried again by the next draw, since layout_valid_ is part of the test.
        layout_valid_ = decode_fvf(fvf_, &layout_);
        layout_.fvf = fvf_;
    }
    const VertexLayout& layout = layout_;
    // Vertices closer together than their format's size would be read past the caller's data.
    if (!layout_valid_ || stride < layout.size)
        return gpu_err_invalid_call;
    // Drawing limited to empty stencil bounds changes nothing.
    Rect stencil_clip;
    // Asked before any vertex is processed, so that a draw that cannot change a pixel costs next
    // to nothing.
    const bool stencil_limited = stencil_limit(&stencil_clip);
    if (stencil_limited && is_empty(intersect(stencil_clip, viewport_clip(viewport_, *render_target_)))) {
        // The statistics are emptied, so they describe this draw and not the one before it.
        last_stats_ = {};
        return gpu_ok;
    }
    // The buffer is a member, so its memory is used again from draw to draw.
    vbuf_.resize(vcount);
    // Without the fast paths the vertex stage is prepared afresh for every draw, as the plain
    // path to compare with.
    if (vertex_stage_stale_ || !fast_paths_) {
        // The full preparation includes the world matrix, so both marks are cleared together.
        prepare_vertex_stage(vertex_stage_state(), &vertex_stage_);
        vertex_stage_stale_ = world_stale_ = false;
    } else if (world_stale_) {
        // Lights, material and the other settings stay as prepared; only what depends on the world
        // matrix is worked out again.
        vertex_stage_.state.world = world_;
        prepare_vertex_world(&vertex_stage_);
        world_stale_ = false;
    }
    // Element 0 of vbuf_ is the vertex with number first, not vertex 0 of the caller's array.
    // assemble subtracts first from each index for that reason.
    process_vertices(vertex_stage_, layout, vertices + size_t(first) * stride, stride, vcount, vbuf_.data());
    const PixelState ps = pixel_state();
    // A pending fill of the target is written first, unless this draw may be a rectangle that
    // overwrites its pixels without reading them (assemble settles it then).
    const bool may_cover = (type == prim::triangle_strip || type == prim::triangle_fan) && count == 2 && !indices
                           && replaces_target(ps);
    // The pointer in ps stays valid for this: the fill goes into the same stored pixels before the
    // rasterizer starts.
    if (!may_cover)
        render_target_->settle_fill();
    RasterSettings rset = raster_settings(layout.pretransformed);
    // Pixels outside the stencil bounds would be left unchanged anyway, so the clip shrinks to
    // them. A clip of 0 to 48 with bounds from 8 to 20 becomes 8 to 20.
    if (stencil_limited) {
        rset.clip_left = std::max(rset.clip_left, int(stencil_clip.left));
        rset.clip_top = std::max(rset.clip_top, int(stencil_clip.top));
        rset.clip_right = std::min(rset.clip_right, int(stencil_clip.right));
        rset.clip_bottom = std::min(rset.clip_bottom, int(stencil_clip.bottom));
    }
    raster_.begin(rset, ps);
    // Both flags are set by helpers of assemble when a short cut handled the draw, and are read
    // after it. They must be cleared for each draw, or the last one's answer would be used.
    rectangle_drawn_ = false;
    mask_drawn_ = false;
    GpuResult r = assemble(type, count, first, vcount, indices);
    // The two reports come after assemble, since the rows reached are known from the rasterizer's
    // statistics only then.
    note_stencil_writes(type, rset);
    note_depth_writes(type, rset);
    // Primitives other than a rectangle of the fast path wrote within the rows the rasterizer
    // reached (solid triangles) or anywhere in the clip; the target learns that much, so the next
    // clear with the same colour writes only there (many small passes into one large target, each
    // after its own clear, stay cheap). Without the fast paths every clear is written whole.
    if (!rectangle_drawn_) {
        if (fast_paths_)
            render_target_->note_written(draw_reach(type, rset));
        else
            render_target_->forget_contents();
    }
    last_stats_ = raster_.stats();
    // Marked for every draw that gets this far, even if all its primitives were culled or clipped.
    mark_target_dirty();
    return r;
}

// Every member read here marks the prepared vertex stage stale where it is set.
VertexStageState Device::vertex_stage_state() const
{
    VertexStageState vs;
    vs.world = world_;
    vs.view = view_;
    vs.projection = projection_;
    vs.lighting = rs_[rs::lighting] != 0;
    vs.ambient = rs_[rs::ambient];
    vs.specular_enable = rs_[rs::specular_enable] != 0;
    vs.color_vertex = rs_[rs::color_vertex] != 0;
    vs.local_viewer = rs_[rs::local_viewer] != 0;
    vs.normalize_normals = rs_[rs::normalize_normals] != 0;
    vs.diffuse_source = rs_[rs::diffuse_material_source];
    vs.specular_source = rs_[rs::specular_material_source];
    vs.ambient_source = rs_[rs::ambient_material_source];
    vs.emissive_source = rs_[rs::emissive_material_source];
    vs.material = material_;
    if (vs.lighting)
        for (uint32_t i = 0; i < kMaxLights; ++i)
            if (light_on_[i])
                vs.lights.push_back(lights_[i]);
    // Enabled lights are packed without gaps, in index order: with lights 0 and 3 on the list has
    // two entries. It stays empty while lighting is off, and switching lighting on makes the stage
    // stale, so the list is built then.
    return vs;
}

PixelState Device::pixel_state()
{
    // The states are decoded again only after one of them changed (always on the plain path);
    // the target, depth buffer and texel pointers are read for every draw.
    if (pixel_states_stale_ || !fast_paths_) {
        pixel_states_ = decoded_pixel_states();
        pixel_states_stale_ = false;
    }
    PixelState ps = pixel_states_;
    // The stored rows are used so that asking for the pointer leaves a pending fill pending. draw
    // decides afterwards, from these very states, whether it has to be written.
    ps.color = render_target_->stored_row32(0);
    ps.color_stride = render_target_->pitch() / 4;
    ps.target_has_alpha = render_target_->format() == fmt::a8r8g8b8;
    // If no usable depth buffer is bound, ps.depth is left unset, and replaces_target then
    // disregards the depth and stencil states.
    if (depth_bound()) {
        // A draw reports what it may have written to the stencil itself (note_stencil_writes).
        // A pending stencil clear is written by assemble, which knows the rectangle a stencil
        // mask replaces.
        depth_->settle_fill_but_stencil();
        // The rasterizer writes through the plain pointer taken next, unseen by the surface, so
        // what it knew of its contents is given up beforehand.
        depth_->forget_contents();
        ps.depth = depth_->stored_row32(0);
        ps.depth_stride = depth_->pitch() / 4;
    }
    if (texture_) {
        Surface* s = texture_->surface();
        uint32_t stride_words;
        // The texels are asked for at every draw, since the texture may have been drawn into or
        // locked since the last one.
        const uint32_t* tx = s->texels(&stride_words);
        ps.texture = {tx, stride_words, s->width(), s->height(), s->texel_row_spans(), s->shown_texels()};
    }
    return ps;
}

PixelState Device::decoded_pixel_states() const
{
    PixelState ps;
    ps.z_enable = rs_[rs::z_enable] != 0;
    ps.z_write = rs_[rs::z_write_enable] != 0;
    ps.z_func = rs_[rs::z_func];
    ps.stencil_enable = rs_[rs::stencil_enable] != 0;
    ps.stencil_func = rs_[rs::stencil_func];
    ps.stencil_ref = rs_[rs::stencil_ref];
    ps.stencil_mask = rs_[rs::stencil_mask];
    ps.stencil_write_mask = rs_[rs::stencil_write_mask];
    ps.stencil_fail = rs_[rs::stencil_fail];
    ps.stencil_z_fail = rs_[rs::stencil_z_fail];
    ps.stencil_pass = rs_[rs::stencil_pass];
    ps.alpha_test = rs_[rs::alpha_test_enable] != 0;
    ps.alpha_func = rs_[rs::alpha_func];
    ps.alpha_ref = rs_[rs::alpha_ref];
    ps.blend_enable = rs_[rs::alpha_blend_enable] != 0;
    ps.blend_op = rs_[rs::blend_op];
    ps.src_blend = rs_[rs::src_blend];
    ps.dest_blend = rs_[rs::dest_blend];
    // Four channels have a bit each; with the rest cut off, replaces_target can test for all of
    // them by comparing with 0xF.
    ps.write_mask = rs_[rs::color_write_enable] & 0xF;
    ps.specular_enable = rs_[rs::specular_enable] != 0;
    ps.stage = {tss_[tss::color_op],   tss_[tss::color_arg1], tss_[tss::color_arg2],  tss_[tss::alpha_op],
                tss_[tss::alpha_arg1], tss_[tss::alpha_arg2], rs_[rs::texture_factor]};
    ps.sampler = {samp_[samp::address_u], samp_[samp::address_v], samp_[samp::mag_filter], samp_[samp::min_filter],
                  samp_[samp::border_color]};
    // An operation that selects one argument counts only that one, so a texture named in the other
    // is not read. Blending by the texture's alpha reads it whatever the arguments are.
    auto reads_texture = [](uint32_t op, uint32_t a1, uint32_t a2) {
        if (op == top::disable)
            return false;
        if (op == top::blend_texture_alpha)
            return true;
        bool t1 = (a1 & ta::select_mask) == ta::texture, t2 = (a2 & ta::select_mask) == ta::texture;
        if (op == top::select_arg1)
            return t1;
        if (op == top::select_arg2)
            return t2;
        return t1 || t2;
    };
    // A disabled colour operation switches the whole stage off, even if the alpha operation names
    // the texture. With the default states both operations read it.
    ps.stage_reads_texture = ps.stage.color_op != top::disable
                             && (reads_texture(ps.stage.color_op, ps.stage.color_arg1, ps.stage.color_arg2)
                                 || reads_texture(ps.stage.alpha_op, ps.stage.alpha_arg1, ps.stage.alpha_arg2));
    return ps;
}

RasterSettings Device::raster_settings(bool pretransformed) const
{
    RasterSettings rset;
    // The viewport is passed uncut beside the clip rectangle: one says where vertices lie, the
    // other which pixels may be written. draw narrows the clip further but leaves the viewport.
    rset.viewport = viewport_;
    const Rect clip = viewport_clip(viewport_, *render_target_);
    rset.clip_left = clip.left;
    rset.clip_top = clip.top;
    rset.clip_right = clip.right;
    rset.clip_bottom = clip.bottom;
    rset.cull = rs_[rs::cull_mode];
    rset.fill = rs_[rs::fill_mode];
    rset.shade = rs_[rs::shade_mode];
    rset.last_pixel = rs_[rs::last_pixel] != 0;
    rset.fast_paths = fast_paths_;
    rset.pretransformed = pretransformed;
    return rset;
}

bool Device::depth_bound() const
{
    // A depth buffer larger than the target serves as it is. One that is smaller in either
    // direction is treated as absent, so draws go on without depth or stencil rather than reading
    // past its end.
    return depth_ && render_target_ && depth_->width() >= render_target_->width()
           && depth_->height() >= render_target_->height();
}

// A pixel whose stored stencil value fails the test is left as it was when the fail operation
// keeps that value: no depth or colour is written. Outside the stencil bounds every value is the
// bounds' value, so a draw whose test fails on it does nothing there.
bool Device::stencil_limit(Rect* limit) const
{
    // A false answer means the draw is not limited at all; *limit is then left untouched and must
    // not be used.
    if (!fast_paths_ || !rs_[rs::stencil_enable] || !depth_bound())
        return false;
    const Surface::StencilBounds& b = depth_->stencil_bounds();
    if (!b.known)
        return false;
    const uint32_t ref = rs_[rs::stencil_ref], mask = rs_[rs::stencil_mask];
    const uint32_t write_mask = rs_[rs::stencil_write_mask] & 0xFF;
    // If the value outside the bounds passes the test, the draw may colour pixels anywhere. With
    // equal, reference 1 and value 0 it fails, and the question is what the failure writes.
    if (compare_value(rs_[rs::stencil_func], ref & mask & 0xFF, b.value & mask))
        return false;
    // The fail operation is tried on the bounds' value, through the write mask. If it would turn 0
    // into 1, say, the draw changes the stencil outside the bounds and cannot be limited.
    if (((b.value & ~write_mask) | (stencil_apply(rs_[rs::stencil_fail], b.value, ref) & write_mask)) != b.value)
        return false;
    *limit = b.dirty;
    return true;
}

// Filled triangles report the rectangle they may have reached; lines, points and the other fill
// modes count as the whole clip rectangle.
void Device::note_stencil_writes(uint32_t type, const RasterSettings& rset)
{
    if (!rs_[rs::stencil_enable] || !depth_bound())
        return;
    // With no writable bit, or with all three operations keeping the value, the stencil stays as
    // it is and the bounds remain exact.
    if ((rs_[rs::stencil_write_mask] & 0xFF) == 0
        || (rs_[rs::stencil_fail] == stencil_op::keep && rs_[rs::stencil_z_fail] == stencil_op::keep
            && rs_[rs::stencil_pass] == stencil_op::keep))
        return;
    // There are no bounds to grow here, but notes about areas of one value may exist. They are
    // dropped for the whole clip rectangle, the widest the draw can have reached.
    if (!depth_->stencil_bounds().known) {
        depth_->drop_stencil_solids(Rect{rset.clip_left, rset.clip_top, rset.clip_right, rset.clip_bottom});
        return;
    }
    Rect reach{rset.clip_left, rset.clip_top, rset.clip_right, rset.clip_bottom};
    // The comparison relies on lists, strips and fans of triangles having the highest type
    // numbers. draw has been given a type from the valid range.
    if (type >= prim::triangle_list && rset.fill == fill::solid)
        reach = raster_.stats().reach;
    // A mask drawn as a rectangle noted what its pixels hold itself.
    if (!mask_drawn_)
        depth_->drop_stencil_solids(reach);
    Surface::StencilBounds b = depth_->stencil_bounds();
    // The bounds may grow more than needed but never too little: a written pixel left out would be
    // skipped by the next clear. A mask drawn as a rectangle counts here too.
    b.dirty = unite(b.dirty, reach);
    depth_->set_stencil_bounds(b);
}

Rect Device::draw_reach(uint32_t type, const RasterSettings& rset) const
{
    // Triangles are reported in reach and a rectangle of the fast path in quad, so the union is
    // right for either way of drawing.
    if (type >= prim::triangle_list && rset.fill == fill::solid)
        return unite(raster_.stats().reach, raster_.stats().quad);
    return Rect{rset.clip_left, rset.clip_top, rset.clip_right, rset.clip_bottom};
}

void Device::note_depth_writes(uint32_t type, const RasterSettings& rset)
{
    // Without the depth test no path writes depth, whatever the write state says.
    if (!rs_[rs::z_enable] || !rs_[rs::z_write_enable] || !depth_bound() || !depth_->depth_bounds().known)
        return;
    // Too large a rectangle costs the next clear some writing; too small a one would leave old
    // depths standing after it. The rectangle path is included through draw_reach.
    Surface::DepthBounds b = depth_->depth_bounds();
    b.dirty = unite(b.dirty, draw_reach(type, rset));
    depth_->set_depth_bounds(b);
}

// Whether every pixel a draw writes gets the shaded colour alone, whatever the target held: no
// alpha or depth-stencil test, all channels written, no blending with the target.
bool Device::replaces_target(const PixelState& ps) const
{
    // Depth and stencil tests count only with a usable depth buffer, as ps.depth is unset
    // otherwise.
    if (ps.alpha_test || ps.write_mask != 0xF || (ps.depth && (ps.z_enable || ps.stencil_enable)))
        return false;
    // Wireframe and point fill leave gaps, so the rectangle's pixels would not all be overwritten.
    if (rs_[rs::fill_mode] != fill::solid)
        return false;
    // Adding the source times one and the target times zero gives the source alone, so blending
    // with these factors is as good as none.
    return !ps.blend_enable
           || (ps.blend_op == blend_op::add && ps.src_blend == blend::one && ps.dest_blend == blend::zero);
}

// After the rectangle path drew: the pixels it wrote are the draw's alone; a pending fill of the
// target is written everywhere else. A rectangle that wrote nothing leaves the fill pending.
// The target learns which rectangle changed.
void Device::settle_after_rectangle()
{
    // Set even when nothing was written, so that draw does not report a reach for a rectangle that
    // was culled or clipped away.
    rectangle_drawn_ = true;
    const Rect written = raster_.stats().quad;
    if (is_empty(written))
        return;
    // The pixels inside the rectangle have the draw's colour already; filling them now would erase
    // it, so only the outside is filled.
    if (render_target_->fill_pending())
        render_target_->settle_fill_outside(written);
    render_target_->note_written(written);
}

// A rectangle drawn into the stencil alone, replacing every value it covers: a pending stencil
// clear needs no writing there.
bool Device::stencil_mask_drawn(const RasterVertex q[4])
{
    Rect cover;
    uint32_t value = 0;
    // On false nothing has been changed, and assemble goes on to draw the two triangles in the
    // ordinary way.
    if (!depth_bound() || !raster_.stencil_quad(q, &cover, &value))
        return false;
    // Pixels inside the rectangle are about to be replaced, so the pending value is written around
    // it alone. For the same mask drawn over its own cleared area that can be no pixel at all.
    depth_->settle_stencil_outside(cover);
    // The same mask drawn again over its own pixels finds them holding its value already.
    const bool known = depth_->stencil_bounds().known;
    // The second argument says whether the stencil has to be written. It is false only if the
    // bounds are known and the surface has noted this value for the whole rectangle.
    raster_.fill_stencil_quad(cover, !(known && depth_->stencil_holds(cover, value)));
    if (known)
        depth_->note_stencil_solid(cover, value);
    else
        depth_->drop_stencil_solids(cover);
    // Tells note_stencil_writes not to drop the note just made; the bounds still grow by the
    // draw's reach.
    mask_drawn_ = true;
    return true;
}

// Hands the primitives to the rasterizer. Indices outside the given vertex range make their
// primitive be skipped. Strips alternate their winding; a strip or fan of two triangles is first
// offered to the rectangle fast path.
GpuResult Device::assemble(uint32_t type, uint32_t count, uint32_t first, uint32_t vcount, const uint32_t* indices)
{
    Rasterizer& r = raster_;
    // The lower end is tested before the subtraction, which would otherwise wrap. With first = 10
    // and vcount = 4 the indices 10 to 13 are valid. Without indices every vertex is in vbuf_.
    auto valid = [&](uint32_t i) { return !indices || (indices[i] >= first && indices[i] - first < vcount); };
    // May be called only for a vertex that valid has accepted, as it looks into vbuf_ unchecked.
    auto V = [&](uint32_t i) -> const RasterVertex& { return vbuf_[indices ? indices[i] - first : i]; };
    // Four vertices of a rectangle may replace the stencil values of the pixels they cover: a
    // pending stencil clear is then written only outside them.
    const bool may_mask = (type == prim::triangle_strip || type == prim::triangle_fan) && count == 2 && !indices;
    // Every other kind of draw needs the true stencil values, so a pending clear of them is
    // written before the first primitive.
    if (!may_mask && depth_bound())
        depth_->settle_fill();
    switch (type) {
    case prim::point_list:
        for (uint32_t i = 0; i < count; ++i)
            if (valid(i))
                r.point(V(i));
        return gpu_ok;
    case prim::line_list:
        // A line with one bad index is left out and the next ones are still drawn; the same holds
        // for the other primitive types.
        for (uint32_t i = 0; i < count; ++i)
            if (valid(2 * i) && valid(2 * i + 1))
                r.line(V(2 * i), V(2 * i + 1), V(2 * i));
        return gpu_ok;
    case prim::line_strip:
        for (uint32_t i = 0; i < count; ++i)
            if (valid(i) && valid(i + 1))
                r.line(V(i), V(i + 1), V(i));
        return gpu_ok;
    case prim::triangle_list:
        for (uint32_t i = 0; i < count; ++i)
            if (valid(3 * i) && valid(3 * i + 1) && valid(3 * i + 2))
                r.triangle(V(3 * i), V(3 * i + 1), V(3 * i + 2), V(3 * i));
        return gpu_ok;
    case prim::triangle_strip: {
        if (count == 2 && !indices) {
            // The strip's own order, two vertices on one edge and then two on the opposite one, is
            // what the rectangle tests are given.
            RasterVertex q[4] = {V(0), V(1), V(2), V(3)};
            // The order of attempts matters: the colour rectangle first, then the stencil mask,
            // and the triangles last. Each success returns at once, so the pending fills are
            // settled exactly as that path needs.
            if (r.quad_fast(q)) {
                settle_after_rectangle();
                return gpu_ok;
            }
            if (stencil_mask_drawn(q))
                return gpu_ok;
            // The rectangle was refused by both short cuts, so the stencil clear that was held
            // back for it has to be written now.
            if (depth_bound())
                depth_->settle_fill();
        }
        // The target's fill may also have been held back by draw. If it was written there already,
        // nothing is pending here.
        render_target_->settle_fill();
        for (uint32_t i = 0; i < count; ++i) {
            if (!(valid(i) && valid(i + 1) && valid(i + 2)))
                continue;
            // Odd triangles exchange their first two corners, so that the whole strip faces one
            // way: for i = 1 the corners are 2, 1, 3. The last argument stays V(i) in both cases.
            if (i % 2 == 0)
                r.triangle(V(i), V(i + 1), V(i + 2), V(i));
            else
                r.triangle(V(i + 1), V(i), V(i + 2), V(i));
        }
        return gpu_ok;
    }
    case prim::triangle_fan: {
        if (count == 2 && !indices) {
            // A fan goes round the rectangle while a strip crosses it, so the last two vertices
            // change places to give the same order as in the strip.
            RasterVertex q[4] = {V(0), V(1), V(3), V(2)};
            if (r.quad_fast(q)) {
                settle_after_rectangle();
                return gpu_ok;
            }
            if (stencil_mask_drawn(q))
                return gpu_ok;
            // As for the strip, both pending fills have to be in the pixels before ordinary
            // triangles are drawn.
            if (depth_bound())
                depth_->settle_fill();
        }
        render_target_->settle_fill();
        // Vertex 0 belongs to every triangle: two triangles are 0, 1, 2 and 0, 2, 3, and a bad
        // index for it leaves out the whole fan. The last argument is V(i + 1) here, not the
        // shared corner.
        for (uint32_t i = 0; i < count; ++i)
            if (valid(0) && valid(i + 1) && valid(i + 2))
                r.triangle(V(0), V(i + 1), V(i + 2), V(i + 1));
        return gpu_ok;
    }
    default: return gpu_err_invalid_call;
    }
}

} // namespace plat
