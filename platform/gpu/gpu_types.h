// Shared vocabulary of the software video device: numeric constants the engine passes (render
// states, blend factors, formats, pools, result codes ...), plain records (matrices, viewports,
// lights, materials, surface descriptions, presentation parameters) and the reference-counted base
// of every device object.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/sys/rect.h"

#include "platform/sys/rect.h"

namespace plat {

using GpuResult = int32_t;

// Result codes. Negative values are failures.
inline constexpr GpuResult gpu_ok = 0;
// The codes are written as unsigned hex with the top bit set, so the cast to int32_t makes them
// negative: 0x80004005 becomes -2147467259. The sign tests in gpu_failed and gpu_succeeded rely on
// that, so a new failure code needs its top bit set too.
inline constexpr GpuResult gpu_err_fail = static_cast<int32_t>(0x80004005u);
inline constexpr GpuResult gpu_err_out_of_memory = static_cast<int32_t>(0x8007000Eu);
inline constexpr GpuResult gpu_err_invalid_arg = static_cast<int32_t>(0x80070057u);
inline constexpr GpuResult gpu_err_device_lost = static_cast<int32_t>(0x88760868u);
inline constexpr GpuResult gpu_err_device_not_reset = static_cast<int32_t>(0x88760869u);
inline constexpr GpuResult gpu_err_not_available = static_cast<int32_t>(0x8876086Au);
inline constexpr GpuResult gpu_err_invalid_call = static_cast<int32_t>(0x8876086Cu);
inline constexpr GpuResult gpu_err_out_of_video_memory = static_cast<int32_t>(0x8876017Cu);
inline constexpr GpuResult gpu_err_driver_internal = static_cast<int32_t>(0x88760827u);
inline constexpr GpuResult gpu_err_invalid_data = static_cast<int32_t>(0x88760B59u);

// Looks at the sign only, so a positive code counts as success. Comparing with gpu_ok instead
// would treat such a code as a failure.
inline constexpr bool gpu_failed(GpuResult r)
{
    return r < 0;
}
inline constexpr bool gpu_succeeded(GpuResult r)
{
    return r >= 0;
}

// Render-state numbers.
namespace rs {
// The numbers match the Direct3D 9 render states, gaps included, and travel as plain uint32_t, so
// the compiler will not notice a state passed where a value belongs.
inline constexpr uint32_t z_enable = 7;
inline constexpr uint32_t fill_mode = 8;
inline constexpr uint32_t shade_mode = 9;
inline constexpr uint32_t z_write_enable = 14;
inline constexpr uint32_t alpha_test_enable = 15;
inline constexpr uint32_t last_pixel = 16;
inline constexpr uint32_t src_blend = 19;
inline constexpr uint32_t dest_blend = 20;
inline constexpr uint32_t cull_mode = 22;
inline constexpr uint32_t z_func = 23;
inline constexpr uint32_t alpha_ref = 24;
inline constexpr uint32_t alpha_func = 25;
inline constexpr uint32_t dither_enable = 26;
inline constexpr uint32_t alpha_blend_enable = 27;
inline constexpr uint32_t fog_enable = 28;
inline constexpr uint32_t specular_enable = 29;
inline constexpr uint32_t stencil_enable = 52;
inline constexpr uint32_t stencil_fail = 53;
inline constexpr uint32_t stencil_z_fail = 54;
inline constexpr uint32_t stencil_pass = 55;
inline constexpr uint32_t stencil_func = 56;
inline constexpr uint32_t stencil_ref = 57;
inline constexpr uint32_t stencil_mask = 58;
inline constexpr uint32_t stencil_write_mask = 59;
inline constexpr uint32_t texture_factor = 60;
inline constexpr uint32_t clipping = 136;
inline constexpr uint32_t lighting = 137;
inline constexpr uint32_t ambient = 139;
inline constexpr uint32_t color_vertex = 141;
inline constexpr uint32_t local_viewer = 142;
inline constexpr uint32_t normalize_normals = 143;
inline constexpr uint32_t diffuse_material_source = 145;
inline constexpr uint32_t specular_material_source = 146;
inline constexpr uint32_t ambient_material_source = 147;
inline constexpr uint32_t emissive_material_source = 148;
inline constexpr uint32_t color_write_enable = 168;
inline constexpr uint32_t blend_op = 171;
inline constexpr uint32_t count = 256; // size of the state table
} // namespace rs

namespace zb {
inline constexpr uint32_t off = 0, on = 1;
}
namespace fill {
inline constexpr uint32_t point = 1, wireframe = 2, solid = 3;
}
namespace shade {
inline constexpr uint32_t flat = 1, gouraud = 2;
}
namespace cull {
inline constexpr uint32_t none = 1, cw = 2, ccw = 3;
}

namespace cmp {
// Each value minus 1 is a three-bit mask of accepted outcomes: 1 for less, 2 for equal, 4 for
// greater. less_equal is 4, and 4 - 1 = 3 = less + equal; always is 8, and 8 - 1 = 7 accepts all
// three.
inline constexpr uint32_t never = 1, less = 2, equal = 3, less_equal = 4, greater = 5, not_equal = 6, greater_equal = 7,
                          always = 8;
}

namespace blend {
inline constexpr uint32_t zero = 1, one = 2, src_color = 3, inv_src_color = 4, src_alpha = 5, inv_src_alpha = 6,
                          dest_alpha = 7, inv_dest_alpha = 8, dest_color = 9, inv_dest_color = 10, src_alpha_sat = 11,
                          both_src_alpha = 12, both_inv_src_alpha = 13;
}

namespace blend_op {
inline constexpr uint32_t add = 1, subtract = 2, rev_subtract = 3, min = 4, max = 5;
}

namespace stencil_op {
inline constexpr uint32_t keep = 1, zero = 2, replace = 3, incr_sat = 4, decr_sat = 5, invert = 6, incr = 7, decr = 8;
}

namespace color_write {
// One bit per channel, combined with bitwise or; all is 1 + 2 + 4 + 8 = 15.
inline constexpr uint32_t red = 1, green = 2, blue = 4, alpha = 8, all = 15;
}

namespace material_source {
inline constexpr uint32_t material = 0, color1 = 1, color2 = 2;
}

// Texture-stage states and their values.
namespace tss {
inline constexpr uint32_t color_op = 1, color_arg1 = 2, color_arg2 = 3, alpha_op = 4, alpha_arg1 = 5, alpha_arg2 = 6,
                          tex_coord_index = 11, color_arg0 = 26, alpha_arg0 = 27, result_arg = 28;
// Larger than the highest state named above (28), so an array of this size can be indexed directly
// by state number.
inline constexpr uint32_t count = 33;
} // namespace tss

namespace top {
// The values are not contiguous: 15 is skipped before blend_current_alpha, so a table indexed by
// operation needs a slot for the gap.
inline constexpr uint32_t disable = 1, select_arg1 = 2, select_arg2 = 3, modulate = 4, modulate_2x = 5, modulate_4x = 6,
                          add = 7, add_signed = 8, add_signed_2x = 9, subtract = 10, add_smooth = 11,
                          blend_diffuse_alpha = 12, blend_texture_alpha = 13, blend_factor_alpha = 14,
                          blend_current_alpha = 16;
}

namespace ta {
// The low four bits choose the source, and complement and alpha_replicate are modifier flags or-ed
// onto it. For example texture | complement is 0x12, and 0x12 & select_mask gives back 2, texture.
inline constexpr uint32_t diffuse = 0, current = 1, texture = 2, tfactor = 3, specular = 4, temp = 5, select_mask = 0xF,
                          complement = 0x10, alpha_replicate = 0x20;
}

namespace samp {
inline constexpr uint32_t address_u = 1, address_v = 2, address_w = 3, border_color = 4, mag_filter = 5, min_filter = 6,
                          mip_filter = 7;
inline constexpr uint32_t count = 14;
} // namespace samp

namespace tex_address {
inline constexpr uint32_t wrap = 1, mirror = 2, clamp = 3, border = 4, mirror_once = 5;
}

namespace tex_filter {
inline constexpr uint32_t none = 0, point = 1, linear = 2;
}

// Transform-state numbers.
namespace ts {
// world lies far from the other two, so an array indexed directly by these numbers would need 257
// entries.
inline constexpr uint32_t view = 2, projection = 3, world = 256;
}

namespace prim {
inline constexpr uint32_t point_list = 1, line_list = 2, line_strip = 3, triangle_list = 4, triangle_strip = 5,
                          triangle_fan = 6;
}

// Flexible vertex format bits.
namespace fvf {
// The texture count is a number held in bits 8 to 11, not a set of flags: tex1 | tex2 is 0x300,
// which reads as three coordinate sets. Extract it with (format & tex_count_mask) >>
// tex_count_shift.
inline constexpr uint32_t xyz = 0x002, xyzrhw = 0x004, position_mask = 0x400E, normal = 0x010, psize = 0x020,
                          diffuse = 0x040, specular = 0x080, tex_count_mask = 0xF00, tex_count_shift = 8, tex1 = 0x100,
                          tex2 = 0x200;
// 0x002 + 0x010 + 0x040 + 0x080 + 0x100 = 0x1D2. The fields take 12 + 12 + 4 + 4 + 8 = 40 bytes,
// and a vertex struct drawn with this format must keep that order and size.
inline constexpr uint32_t engine_vertex = 0x1D2; // xyz | normal | diffuse | specular | tex1
} // namespace fvf

// Surface formats.
namespace fmt {
inline constexpr uint32_t unknown = 0, r8g8b8 = 20, a8r8g8b8 = 21, x8r8g8b8 = 22, r5g6b5 = 23, x1r5g5b5 = 24,
                          a1r5g5b5 = 25, a4r4g4b4 = 26, a8 = 28, x4r4g4b4 = 30, d24s8 = 75, index16 = 101,
                          index32 = 102, r16f = 111, a16b16g16r16f = 113;
// Packs the first character into the lowest byte, so DXT1 becomes 0x31545844 and reads as its
// letters in little-endian memory. The uint8_t casts stop a negative char from sign-extending over
// the other bytes.
inline constexpr uint32_t four_cc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
inline constexpr uint32_t dxt1 = four_cc('D', 'X', 'T', '1'), dxt2 = four_cc('D', 'X', 'T', '2'),
                          dxt3 = four_cc('D', 'X', 'T', '3'), dxt4 = four_cc('D', 'X', 'T', '4'),
                          dxt5 = four_cc('D', 'X', 'T', '5');
} // namespace fmt

namespace pool {
inline constexpr uint32_t default_pool = 0, managed = 1, system_mem = 2, scratch = 3;
}
namespace usage {
inline constexpr uint32_t render_target = 1, depth_stencil = 2, dynamic = 0x200;
}
namespace resource_type {
inline constexpr uint32_t surface = 1, texture = 3;
}
namespace clear_flag {
// Bits to be or-ed together, so one clear can cover several buffers.
inline constexpr uint32_t target = 1, zbuffer = 2, stencil = 4;
}
namespace lock_flag {
inline constexpr uint32_t read_only = 0x10, discard = 0x2000, no_sys_lock = 0x800;
}
namespace light_type {
inline constexpr uint32_t point = 1, spot = 2, directional = 3;
}
namespace device_type {
inline constexpr uint32_t hal = 1, ref = 2;
}
namespace create_flag {
inline constexpr uint32_t multithreaded = 0x4, software_vertex_processing = 0x20, hardware_vertex_processing = 0x40;
}
namespace swap_effect {
inline constexpr uint32_t discard = 1;
}
namespace present_interval {
inline constexpr uint32_t one = 1, immediate = 0x80000000u;
}

// Capability bits.
namespace texture_caps {
inline constexpr uint32_t pow2 = 0x2, square_only = 0x20;
}
namespace misc_caps {
// The three cull bits follow the cull values: mode n has bit 8 << n, so cull::cw (2) gives 0x20.
inline constexpr uint32_t mask_z = 0x2, cull_none = 0x10, cull_cw = 0x20, cull_ccw = 0x40, color_write_enable = 0x80,
                          blend_op = 0x800, separate_alpha_blend = 0x20000;
}
namespace blend_caps {
// Factor n of namespace blend has bit 1 << (n - 1): src_alpha is 5, giving 0x10, and
// both_inv_src_alpha is 13, giving 0x1000. blend_factor is the exception, with no matching entry
// there.
inline constexpr uint32_t zero = 0x1, one = 0x2, src_color = 0x4, inv_src_color = 0x8, src_alpha = 0x10,
                          inv_src_alpha = 0x20, dest_alpha = 0x40, inv_dest_alpha = 0x80, dest_color = 0x100,
                          inv_dest_color = 0x200, src_alpha_sat = 0x400, both_src_alpha = 0x800,
                          both_inv_src_alpha = 0x1000, blend_factor = 0x2000;
}
namespace stencil_caps {
// Same rule as the blend bits: stencil operation n has bit 1 << (n - 1), so invert (6) gives 0x20.
inline constexpr uint32_t keep = 0x1, zero = 0x2, replace = 0x4, incr_sat = 0x8, decr_sat = 0x10, invert = 0x20,
                          incr = 0x40, decr = 0x80;
}

// The helper library's mesh options.
namespace mesh_option {
// managed and system_mem each consist of two bits (0x200 + 0x20 and 0x100 + 0x10), so a test for
// the complete option must compare the masked result with the whole constant, not merely with
// zero.
inline constexpr uint32_t use_32bit = 0x001, managed = 0x220, system_mem = 0x110;
}

inline constexpr uint32_t default_value = 0xFFFFFFFFu; // "choose for me" in filter arguments

struct Vec2 {
    float x = 0, y = 0;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

// Row-vector convention: a point p is transformed as p x M; m[3][0..2] is the translation.
struct Matrix {
    // A default matrix is all zeros, not identity; start from matrix_identity() when unset entries
    // should leave a point unchanged.
    float m[4][4] = {};
    // Row first, then column, with no range check: the x translation is (3, 0), not (0, 3).
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    // Compares entries exactly, with no tolerance: 0.0 equals -0.0, and a matrix containing a NaN
    // is unequal even to itself.
    bool operator==(const Matrix&) const = default;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float min_z = 0.0f, max_z = 1.0f;
    bool operator==(const Viewport&) const = default;
};

// A default light is directional but has a zero direction and all-zero colours, so these need
// filling in before it describes a usable light.
struct Light {
    uint32_t type = light_type::directional;
    ColorValue diffuse, specular, ambient;
    Vec3 position, direction;
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

struct SurfaceDesc {
    uint32_t format = fmt::unknown;
    uint32_t type = resource_type::surface;
    uint32_t usage = 0;
    // The member shares its name with the namespace. This compiles because lookup of a name before
    // :: ignores variables and data members.
    uint32_t pool = pool::default_pool;
    uint32_t multisample_type = 0;
    uint32_t multisample_quality = 0;
    uint32_t width = 0, height = 0;
};

struct LockedRect {
    // Distance between rows in bytes, not texels. Step a byte pointer by y * pitch before casting
    // to the texel type, since a row may be longer than width times texel size.
    int32_t pitch = 0;
    void* bits = nullptr;
};

// The texels of one row of a texture that are not fully transparent lie in [begin, end): every
// texel outside has alpha 0 (begin == end == 0: the whole row).
struct TexelRowSpan {
    // The end is exclusive: if only texels 2 to 4 are visible, the span is {2, 5}. The default {0,
    // 0} claims nothing about transparency, so it is the value to use when a row has not been
    // examined.
    uint32_t begin = 0, end = 0;
};

// Texels [left, right) x [top, bottom) of a texture (right/bottom exclusive).
struct TexelRect {
    // The size is right - left by bottom - top. The fields are unsigned, so a left greater than
    // right wraps to a huge width instead of going negative.
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The defaults ask for one 640 x 480 back buffer, windowed, with an automatic depth-stencil buffer
// and no window handle, so a caller only sets what differs.
struct PresentParameters {
    uint32_t back_buffer_width = 640;
    uint32_t back_buffer_height = 480;
    uint32_t back_buffer_format = fmt::a8r8g8b8;
    uint32_t back_buffer_count = 1;
    uint32_t multisample_type = 0;
    uint32_t multisample_quality = 0;
    uint32_t swap_effect = swap_effect::discard;
    void* device_window = nullptr;
    int32_t windowed = 1;
    int32_t enable_auto_depth_stencil = 1;
    uint32_t auto_depth_stencil_format = fmt::d24s8;
    uint32_t flags = 0;
    uint32_t fullscreen_refresh_rate = 0;
    uint32_t presentation_interval = present_interval::immediate;
};

struct DisplayMode {
    uint32_t width = 640, height = 480, refresh_rate = 60, format = fmt::x8r8g8b8;
};

// The capability masks start at zero, meaning nothing is advertised until they are filled in,
// whereas the limits start at usable values.
struct DeviceCaps {
    uint32_t device_type = device_type::hal;
    uint32_t texture_caps = 0;
    uint32_t primitive_misc_caps = 0;
    uint32_t src_blend_caps = 0;
    uint32_t dest_blend_caps = 0;
    uint32_t stencil_caps = 0;
    uint32_t max_texture_width = 4096;
    uint32_t max_texture_height = 4096;
    uint32_t max_streams = 1;
    uint32_t max_active_lights = 8;
    uint32_t max_simultaneous_textures = 1;
    uint32_t max_primitive_count = 0xFFFFF;
    uint32_t max_vertex_index = 0xFFFFFF;
};

// Reference-counted base of every device object. A new object holds one reference for its creator;
// release() deletes it when the count reaches zero and returns the remaining count.
class GpuObject {
public:
    GpuObject() = default;
    // Copying is disabled because a count belongs to one object's address: the holders of the
    // original hold no reference to a copy.
    GpuObject(const GpuObject&) = delete;
    GpuObject& operator=(const GpuObject&) = delete;
    // fetch_add returns the old count, hence the + 1. Relaxed order is enough because the caller
    // must already hold a reference, which keeps the object alive meanwhile.
    uint32_t add_ref() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release()
    {
        // With two holders the first call returns 1 and the second 0, and exactly one thread can
        // see 0. Release order publishes each holder's writes, and acquire order makes them
        // visible to the thread that runs the destructor.
        uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        // Objects must therefore come from new. After this no member may be touched; the return
        // below uses only the local copy of the count.
        if (left == 0)
            delete this;
        return left;
    }
    // A snapshot that other threads may change at once, so it cannot decide whether an object is
    // unshared while they hold references.
    uint32_t ref_count() const { return refs_.load(std::memory_order_relaxed); }

protected:
    // Virtual so that release() runs the derived destructor, and protected so that outside code
    // cannot delete through a GpuObject pointer and bypass the count.
    virtual ~GpuObject() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

// Owning holder of one reference.
template <class T>
class GpuRef {
public:
    GpuRef() = default;
    // Takes over a reference the caller already owns, without add_ref(), which suits a newly
    // created object whose count is 1. For a borrowed pointer use share(), or the object is
    // released once too often.
    explicit GpuRef(T* adopt)
        : p_(adopt)
    {
    }
    GpuRef(const GpuRef& o)
        : p_(o.p_)
    {
        if (p_)
            p_->add_ref();
    }
    // The reference changes hands without touching the count, and the source becomes null so its
    // destructor releases nothing.
    GpuRef(GpuRef&& o) noexcept
        : p_(std::exchange(o.p_, nullptr))
    {
    }
    // The parameter is by value, so the new reference is acquired before the old one is dropped.
    // After the swap, o's destructor releases the old object. Self-assignment of a sole holder
    // goes from 1 to 2 and back to 1, never reaching zero.
    GpuRef& operator=(GpuRef o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GpuRef()
    {
        if (p_)
            p_->release();
    }
    // Adds a reference of its own before adopting, so the caller's reference stays the caller's to
    // release. Null gives an empty holder.
    static GpuRef share(T* p)
    {
        if (p)
            p->add_ref();
        return GpuRef(p);
    }
    // The pointer is borrowed: no reference is added, so it is valid only while some holder keeps
    // the object alive.
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters, as in create_matrix_stack(0, s.put()). The held object is released
    // first, since the callee overwrites the raw pointer and its reference would leak. What is
    // written must carry a reference, because the holder adopts it.
    T** put()
    {
        reset();
        return &p_;
    }
    // Clearing the pointer keeps the destructor from releasing the same reference again; calling
    // this on an empty holder does nothing.
    void reset()
    {
        if (p_) {
            p_->release();
            p_ = nullptr;
        }
    }
    // Hands the reference to the caller without releasing it, leaving the holder empty; the caller
    // must then release it or adopt it in another GpuRef.
    T* detach() { return std::exchange(p_, nullptr); }

private:
    // Either null or a pointer for which this holder owns exactly one reference.
    T* p_ = nullptr;
};

} // namespace plat
