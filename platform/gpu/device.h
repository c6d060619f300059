// The software video device: one object holding the fixed-function state the engine uses, its
// render target and depth-stencil buffer, resource creation, drawing of user-pointer primitives,
// and the device life (present, lost / not-reset, reset). Gpu is the factory object a device is
// created from; it also answers capability and display-mode questions.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/rasterizer.h"
#include "platform/gpu/surface.h"
#include "platform/gpu/vertex_pipeline.h"

namespace plat {

class Device;
class Presenter;

class Gpu : public GpuObject {
public:
    // The factory. Any sdk_version is accepted.
    static Gpu* create(uint32_t sdk_version);

    GpuResult get_device_caps(uint32_t adapter, uint32_t type, DeviceCaps* out) const;
    GpuResult get_adapter_display_mode(uint32_t adapter, DisplayMode* out) const;
    GpuResult check_device_type(uint32_t adapter, uint32_t type, uint32_t display_format, uint32_t back_buffer_format,
                                bool windowed) const;
    // focus_window (and pp->device_window when set) is an SDL_Window* or null (no presentation).
    GpuResult create_device(uint32_t adapter, uint32_t type, void* focus_window, uint32_t behavior,
                            PresentParameters* pp, Device** out);

    // Test hooks: the capabilities new devices report (limits, power-of-two and square-only
    // flags), and creation attempts made to fail.
    void set_caps(const DeviceCaps& caps) { caps_ = caps; }
    const DeviceCaps& caps() const { return caps_; }
    static constexpr uint32_t fail_hal_hardware_vp = 1, fail_hal_software_vp = 2, fail_reference = 4;
    void set_creation_failures(uint32_t mask) { creation_failures_ = mask; }

    static DeviceCaps default_caps();

private:
    Gpu();
    DeviceCaps caps_;
    uint32_t creation_failures_ = 0;
};

class Device : public GpuObject {
public:
    // Life.
    GpuResult test_cooperative_level() const;
    GpuResult reset(PresentParameters* pp);
    GpuResult present(const Rect* src = nullptr, const Rect* dst = nullptr, void* window_override = nullptr,
                      const void* dirty_region = nullptr);
    // The factory object this device was made from, with a reference added.
    GpuResult get_gpu(Gpu** out);
    // The capabilities this device reports and enforces.
    GpuResult get_device_caps(DeviceCaps* out) const;
    const PresentParameters& present_parameters() const { return pp_; }
    GpuResult get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type, Surface** out);

    // Resources. Textures have one level whatever levels asks for.
    GpuResult create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                             uint32_t pool, Texture** out, void* shared = nullptr);
    GpuResult create_render_target(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                   uint32_t quality, bool lockable, Surface** out, void* shared = nullptr);
    GpuResult create_depth_stencil_surface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                           uint32_t quality, bool discard, Surface** out, void* shared = nullptr);
    GpuResult create_offscreen_plain_surface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                             Surface** out, void* shared = nullptr);
    GpuResult get_render_target(uint32_t index, Surface** out);
    // Also resets the viewport to cover the new target.
    GpuResult set_render_target(uint32_t index, Surface* surface);
    GpuResult get_depth_stencil_surface(Surface** out);
    GpuResult set_depth_stencil_surface(Surface* surface);
    // Copies a rectangle between 32-bit surfaces, stretching with point or linear sampling.
    GpuResult stretch_rect(Surface* src, const Rect* src_rect, Surface* dst, const Rect* dst_rect, uint32_t filter);
    // Copies a render target into a same-sized lockable surface.
    GpuResult get_render_target_data(Surface* render_target, Surface* dst);

    // Frame.
    GpuResult begin_scene();
    GpuResult end_scene();
    // Clears the rectangles (or the whole viewport) of the render target, depth and stencil.
    GpuResult clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);

    // State.
    GpuResult set_render_state(uint32_t state, uint32_t value);
    GpuResult get_render_state(uint32_t state, uint32_t* value) const;
    GpuResult set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value);
    GpuResult get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* value) const;
    GpuResult set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value);
    GpuResult get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* value) const;
    GpuResult set_texture(uint32_t stage, Texture* texture);
    GpuResult get_texture(uint32_t stage, Texture** out) const;
    GpuResult set_transform(uint32_t state, const Matrix* m);
    GpuResult get_transform(uint32_t state, Matrix* m) const;
    GpuResult set_viewport(const Viewport* vp);
    GpuResult get_viewport(Viewport* vp) const;
    GpuResult set_light(uint32_t index, const Light* light);
    GpuResult get_light(uint32_t index, Light* light) const;
    GpuResult light_enable(uint32_t index, bool enable);
    GpuResult get_light_enable(uint32_t index, bool* enable) const;
    GpuResult set_material(const Material* m);
    GpuResult get_material(Material* m) const;
    GpuResult set_fvf(uint32_t fvf);
    GpuResult get_fvf(uint32_t* fvf) const;

    // Drawing from user memory, with the current vertex format. Counts beyond the maximum primitive
    // count or vertex index of the capabilities are refused. A draw whose texture another thread
    // holds locked waits for the unlock.
    GpuResult draw_primitive_up(uint32_t type, uint32_t primitive_count, const void* vertices, uint32_t stride);
    GpuResult draw_indexed_primitive_up(uint32_t type, uint32_t min_index, uint32_t num_vertices,
                                        uint32_t primitive_count, const void* indices, uint32_t index_format,
                                        const void* vertices, uint32_t stride);

    // Test hooks. simulate_device_lost makes the device lost (present and the cooperative test
    // report it); allow_reset turns "lost" into "not reset" so that reset may run.
    void simulate_device_lost();
    void allow_reset();
    void set_fast_paths(bool on) { fast_paths_ = on; }
    // Replaces the capabilities this device reports and enforces (texture limits).
    void set_caps(const DeviceCaps& caps) { caps_ = caps; }
    const RasterStats& last_draw_stats() const { return last_stats_; }
    uint32_t present_count() const { return presents_; }

    // For the debug font: the current render target and the viewport clip.
    bool target_view(uint32_t** pixels, uint32_t* stride_words, Rect* clip);

protected:
    ~Device() override;

private:
    friend class Gpu;
    Device(Gpu* gpu, const PresentParameters& pp, const DeviceCaps& caps, void* window);
    GpuResult build_swap_chain();
    void set_default_states();
    // Waits (releasing hold meanwhile) while another thread holds s locked, so that a draw never
    // samples pixels that are being written.
    void wait_until_unlocked(std::unique_lock<std::recursive_mutex>& hold, const Surface* s);
    void mark_target_dirty();
    bool replaces_target(const PixelState& ps) const;
    void settle_after_rectangle();
    bool stencil_mask_drawn(const RasterVertex q[4]);
    // Whether draws on the current target test and write the depth-stencil buffer (it must
    // cover the target).
    bool depth_bound() const;
    // Clears depth and/or stencil (flags) in the areas, keeping the buffer's stencil bounds.
    void clear_depth_stencil(const std::vector<Rect>& areas, uint32_t flags, float z, uint32_t stencil);
    // Whether the current stencil state lets a draw be limited to the buffer's stencil bounds
    // (*limit): outside them its test fails and changes nothing.
    bool stencil_limit(Rect* limit) const;
    // Grows the stencil bounds by what a draw of this primitive type may have written.
    void note_stencil_writes(uint32_t type, const RasterSettings& rset);
    // Where a draw of primitive type `type` may have written: the rows the rasterizer reached for
    // solid triangles, else the whole clip.
    Rect draw_reach(uint32_t type, const RasterSettings& rset) const;
    // Grows the depth bounds by what a draw of this primitive type may have written.
    void note_depth_writes(uint32_t type, const RasterSettings& rset);
    GpuResult draw(uint32_t type, uint32_t primitive_count, const uint8_t* vertices, uint32_t stride,
                   uint32_t first_vertex, uint32_t vertex_count, const uint32_t* indices);
    VertexStageState vertex_stage_state() const;
    PixelState pixel_state();
    // The part of the pixel state that follows the render, stage and sampler states alone.
    PixelState decoded_pixel_states() const;
    RasterSettings raster_settings(bool pretransformed) const;
    GpuResult assemble(uint32_t type, uint32_t count, uint32_t first, uint32_t vertex_count, const uint32_t* indices);

    Gpu* gpu_;
    PresentParameters pp_;
    DeviceCaps caps_;
    void* window_;
    std::unique_ptr<Presenter> presenter_;
    std::shared_ptr<ResourceLedger> ledger_;
    enum class Life { ok, lost, not_reset } life_ = Life::ok;
    bool in_scene_ = false;
    bool fast_paths_ = true;
    bool rectangle_drawn_ = false; // the current draw went through the rectangle path
    bool mask_drawn_ = false;      // the current draw was a stencil mask rectangle (stencil_mask_drawn)
    uint32_t presents_ = 0;
    RasterStats last_stats_;

    Surface* back_buffer_ = nullptr;
    Surface* auto_depth_ = nullptr;
    Surface* render_target_ = nullptr;
    Surface* depth_ = nullptr;
    Texture* texture_ = nullptr;

    std::array<uint32_t, rs::count> rs_{};
    std::array<uint32_t, tss::count> tss_{};
    std::array<uint32_t, samp::count> samp_{};
    Matrix world_, view_, projection_;
    Viewport viewport_;
    Material material_;
    std::vector<Light> lights_;
    std::vector<bool> light_on_;
    uint32_t fvf_ = 0;
    // The vertex stage as prepared from the states above; stale after any of them changed.
    PreparedVertexStage vertex_stage_;
    bool vertex_stage_stale_ = true;
    bool world_stale_ = false; // only the world matrix changed since
    // The decoded format of the last draw and the state-derived part of its pixel state, kept
    // until the format or a state changes.
    VertexLayout layout_;
    bool layout_valid_ = false;
    PixelState pixel_states_;
    bool pixel_states_stale_ = true;
    // Working buffers kept from draw to draw: transformed vertices and widened indices.
    std::vector<RasterVertex> vbuf_;
    std::vector<uint32_t> ibuf_;
    Rasterizer raster_;
};

} // namespace plat
