// Surfaces (one 2D array of pixels in a device format) and textures (a surface that can be
// sampled; this device keeps one level per texture).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace plat {

class Device;
class Texture;

// Bookkeeping shared between a device and the resources it made: the resources of the default
// pool that are still alive (a device cannot be reset while any exists), and the lock that
// serialises device calls with lock and unlock calls from other threads (a movie thread fills its
// texture while the main thread draws). A draw that samples a surface another thread holds locked
// waits on `unlocked` until that thread unlocks it.
struct ResourceLedger {
    std::atomic<int> default_pool_alive{0};
    std::recursive_mutex mutex;
    std::condition_variable_any unlocked;
};

class Surface : public GpuObject {
public:
    // Makes a surface; lockable says whether lock_rect is allowed. Depth-stencil surfaces (format
    // D24S8) hold one 32-bit word per pixel: depth in the top 24 bits, stencil in the low 8.
    static Surface* create(Device* device, const SurfaceDesc& desc, bool lockable,
                           std::shared_ptr<ResourceLedger> ledger, bool implicit = false);

    GpuResult get_desc(SurfaceDesc* out) const;
    const SurfaceDesc& desc() const { return desc_; }
    Device* get_device() const { return device_; }
    // Locks the whole surface or a rectangle of it. A surface locks once at a time.
    GpuResult lock_rect(LockedRect* out, const Rect* rect, uint32_t flags);
    GpuResult unlock_rect();
    bool is_locked() const { return locked_; }
    // Locked by a thread other than the caller: its pixels may be half written.
    bool locked_elsewhere() const { return locked_ && lock_owner_ != std::this_thread::get_id(); }
    bool lockable() const { return lockable_; }

    // Device-side access. Every accessor of the pixels first writes a pending fill (below).
    // Non-const access may write anything: what was known of the contents is dropped.
    uint8_t* bits()
    {
        begin_write();
        return storage_;
    }
    const uint8_t* bits() const
    {
        settle_fill();
        return storage_;
    }
    uint32_t pitch() const { return pitch_; }
    uint32_t width() const { return desc_.width; }
    uint32_t height() const { return desc_.height; }
    uint32_t format() const { return desc_.format; }
    // Row y as 32-bit words (A8R8G8B8 / X8R8G8B8 / D24S8 surfaces).
    uint32_t* row32(uint32_t y)
    {
        begin_write();
        return stored_row32(y);
    }
    const uint32_t* row32(uint32_t y) const
    {
        settle_fill();
        return reinterpret_cast<const uint32_t*>(storage_ + size_t(y) * pitch_);
    }

    // A fill of the whole surface with one value that is written only when the pixels are next
    // needed, so that a clear followed by a draw over the whole surface costs one pass over the
    // memory. A new surface holds a pending fill with 0 (its memory may be recycled). The value
    // is a pixel word of a 32-bit surface; other formats only ever get 0 (all bytes zero).
    void defer_fill(uint32_t value);
    bool fill_pending() const { return fill_pending_; }
    uint32_t pending_fill() const { return fill_value_; }
    // Writes the pending fill and the pending stencil clear, if any.
    void settle_fill() const
    {
        if (fill_pending_)
            write_fill(nullptr);
        if (!is_empty(stencil_pending_))
            write_pending_stencil();
    }
    // Writes the pending fill only: for a draw that settles the pending stencil clear itself.
    void settle_fill_but_stencil() const
    {
        if (fill_pending_)
            write_fill(nullptr);
    }
    // Writes the pending fill everywhere but the rectangle keep (which the caller has just
    // overwritten in full), then drops it.
    void settle_fill_outside(const Rect& keep) { write_fill(&keep); }
    // Row y without writing a pending fill first: for a draw that has been checked to overwrite
    // what it touches and that settles the fill afterwards, and that reports what it wrote with
    // note_written or forget_contents.
    uint32_t* stored_row32(uint32_t y)
    {
        ++revision_;
        return reinterpret_cast<uint32_t*>(storage_ + size_t(y) * pitch_);
    }

    // What is known of the memory of a 32-bit surface since its last fill: every pixel outside
    // one rectangle still holds the fill value. A later fill with the same value then writes only
    // that rectangle. The knowledge goes with the memory when it is recycled for a surface of the
    // same shape (the blur makes and drops the same targets every frame).
    void note_written(const Rect& r);
    void forget_contents() { known_ = false; }
    struct Contents {
        bool known = false;
        uint32_t value = 0;
        Rect dirty{0, 0, 0, 0};
        uint32_t width = 0, height = 0, pitch = 0;
    };
    // What is known of the stencil bytes of a depth-stencil surface: every stencil value outside
    // the rectangle dirty (right/bottom exclusive, empty for none) equals value. The device keeps
    // it through its own clears and draws, which write through stored_row32; any other write
    // access drops it. A full stencil clear with the same value then only writes dirty, and a
    // draw whose stencil test fails on value without changing it only needs the pixels of dirty.
    struct StencilBounds {
        bool known = false;
        uint32_t value = 0;
        Rect dirty{0, 0, 0, 0};
    };
    const StencilBounds& stencil_bounds() const { return stencil_; }
    void set_stencil_bounds(const StencilBounds& b) { stencil_ = b; }
    // A stencil clear of a depth-stencil surface kept pending: the stencil bytes of area are to
    // take value (the depth bits stay), written when the pixels are next needed. A draw that then
    // replaces every stencil value of a rectangle whatever it held takes that rectangle off the
    // pending area first (settle_stencil_outside), so that clearing a mask and drawing it again
    // each frame writes the mask's pixels once.
    void defer_stencil(const Rect& area, uint32_t value);
    // The pending stencil clear loses the rectangle written (which the caller is about to
    // overwrite); what is left is written now unless it is still one rectangle.
    void settle_stencil_outside(const Rect& written);
    // Rectangles whose stored stencil bytes are known to hold one value each (masks drawn as
    // rectangles, pending clears written), so that drawing the same mask or writing the same clear
    // again over them needs no writing. The device drops those its other stencil writes touch;
    // any other write access drops them all.
    bool stencil_holds(const Rect& r, uint32_t value) const;
    void note_stencil_solid(const Rect& r, uint32_t value) const;
    void drop_stencil_solids(const Rect& touched) const;
    // What is known of the depth bits of a depth-stencil surface, kept the same way: every depth
    // value outside dirty equals value (24 bits). A depth-only clear with that value then only
    // writes dirty, so that clearing the depth before each of many small draws stays cheap.
    struct DepthBounds {
        bool known = false;
        uint32_t value = 0;
        Rect dirty{0, 0, 0, 0};
    };
    const DepthBounds& depth_bounds() const { return depth_; }
    void set_depth_bounds(const DepthBounds& b) { depth_ = b; }
    // The pixels as A8R8G8B8 words, width x height, row stride returned in *stride (in words).
    // Formats other than A8R8G8B8 are converted on demand after each change.
    const uint32_t* texels(uint32_t* stride);
    void mark_dirty()
    {
        dirty_ = true;
        ++revision_;
    }
    // For each row of texels() (height entries), where its texels that are not fully transparent
    // lie, so that a blend that leaves the target as it is under alpha 0 can skip the rest. Worked
    // out from the contents the second time they are asked for unchanged (a target drawn into
    // between its uses is not scanned for nothing); null before that, and for a depth surface.
    const TexelRowSpan* texel_row_spans();
    // The smallest rectangle outside which every texel has alpha 0 (empty for none), valid while
    // texel_row_spans gives spans.
    const TexelRect& shown_texels() const { return shown_; }
    bool is_color32() const;
    void set_container(Texture* t) { container_ = t; }
    Texture* container() const { return container_; }

protected:
    ~Surface() override;

private:
    Surface() = default;
    Device* device_ = nullptr;
    Texture* container_ = nullptr;
    SurfaceDesc desc_;
    uint32_t pitch_ = 0;
    // Pixel memory, from the recycled blocks of surface.cpp (freed surfaces' memory is kept for
    // the next surfaces of the same size, so making and dropping textures and targets does not
    // go back to the system each time).
    uint8_t* storage_ = nullptr;
    size_t storage_size_ = 0;
    std::vector<uint32_t> decoded_;
    mutable bool dirty_ = true;
    // Counts the write accesses: the row spans belong to the revision they were worked out for.
    mutable uint64_t revision_ = 0;
    uint64_t spans_asked_ = ~uint64_t(0), spans_revision_ = ~uint64_t(0);
    std::vector<TexelRowSpan> spans_;
    TexelRect shown_;
    mutable bool fill_pending_ = false;
    uint32_t fill_value_ = 0;
    mutable bool known_ = false;
    mutable uint32_t known_value_ = 0;
    mutable Rect known_dirty_{0, 0, 0, 0};
    StencilBounds stencil_;
    DepthBounds depth_;
    void write_fill(const Rect* keep) const;
    mutable Rect stencil_pending_{0, 0, 0, 0};
    uint32_t stencil_pending_value_ = 0;
    void write_pending_stencil() const;
    struct StencilSolid {
        Rect area;
        uint32_t value = 0;
    };
    static constexpr int kStencilSolids = 4;
    mutable StencilSolid stencil_solids_[kStencilSolids];
    mutable int stencil_solid_count_ = 0;
    // Before a write through bits(), row32() or a lock: writes a pending fill and
    // drops what was known of the contents, the stencil and the depth.
    void begin_write()
    {
        settle_fill();
        ++revision_;
        known_ = false;
        stencil_.known = false;
        depth_.known = false;
        stencil_solid_count_ = 0;
    }
    bool locked_ = false;
    std::thread::id lock_owner_;
    bool lockable_ = true;
    bool counted_ = false;
    std::shared_ptr<ResourceLedger> ledger_;
    mutable std::recursive_mutex own_mutex_; // for surfaces made without a device
    std::recursive_mutex& mutex() const { return ledger_ ? ledger_->mutex : own_mutex_; }
};

class Texture : public GpuObject {
public:
    static Texture* create(Device* device, uint32_t width, uint32_t height, uint32_t usage, uint32_t format,
                           uint32_t pool, std::shared_ptr<ResourceLedger> ledger);

    uint32_t get_level_count() const { return 1; }
    GpuResult get_level_desc(uint32_t level, SurfaceDesc* out) const;
    GpuResult get_surface_level(uint32_t level, Surface** out);
    GpuResult lock_rect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
    GpuResult unlock_rect(uint32_t level);
    Device* get_device() const { return level0_->get_device(); }
    // Level 0 without a reference (device-side).
    Surface* surface() const { return level0_; }

protected:
    ~Texture() override;

private:
    Texture() = default;
    Surface* level0_ = nullptr;
};

} // namespace plat
