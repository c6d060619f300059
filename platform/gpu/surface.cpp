/*
 * Implements pixel storage with clears put off until the pixels are needed, and textures as thin
 * owners of one surface. A surface takes its memory from a process-wide pool and gives it back on
 * destruction, along with a record of which pixels still hold the last fill value. Clears only set
 * pending state; accessors that need the pixels settle the fill first and the stencil clear
 * second, because a later full fill replaces any stencil clear before it. Write access bumps a
 * revision and reads compare it, so converted texels and row spans are reused while nothing
 * changes. Pending state, locks and conversion are guarded by the mutex shared through the ledger,
 * which is recursive because these methods call each other while holding it.
 */
#include "platform/gpu/surface.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "platform/gpu/pixel_format.h"

namespace plat {

namespace {

// Pixel memory of freed surfaces, kept for the next surface of the same byte size: textures of
// a few common sizes are made and dropped all the time (animation loads, the blur's targets),
// and memory handed back to the system costs a page fault per page when it is taken again.
// A recycled block keeps its old bytes (the surface made on it starts with a pending fill of
// zeros, written only if it is read before being overwritten); *a_fresh tells the caller
// whether the block is new, zeroed memory. The pool never holds more than
// kMaxKept bytes; it lives as long as the process (surfaces may be freed during exit).
class BlockPool {
public:
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer every block goes back at once, so a stale pointer into a freed
    // surface's pixels is still caught.
    static constexpr size_t kMaxKept = 0;
#else
    static constexpr size_t kMaxKept = size_t(48) << 20;
#endif

    static BlockPool& get()
    {
        static BlockPool* pool = new BlockPool;
        return *pool;
    }

    // Only an exact size matches, so a block never carries unused bytes. On a hit the block leaves
    // the pool and the caller owns it, together with the record of its old contents; on a miss the
    // record stays empty.
    uint8_t* take(size_t a_size, bool* a_fresh, Surface::Contents* a_contents)
    {
        *a_fresh = false;
        *a_contents = {};
        {
            std::lock_guard<std::mutex> hold(mutex_);
            // Searches from the newest block to the oldest, as the most recently freed memory is
            // the likeliest to be still resident.
            for (size_t i = blocks_.size(); i-- > 0;) {
                if (blocks_[i].size != a_size)
                    continue;
                uint8_t* bytes = blocks_[i].bytes;
                *a_contents = blocks_[i].contents;
                // Erasing in place keeps the blocks in order of age, which give relies on when it
                // evicts from the front.
                blocks_.erase(blocks_.begin() + std::ptrdiff_t(i));
                kept_ -= a_size;
                return bytes;
            }
        }
        // calloc rather than malloc: the caller skips the pending zero fill for a fresh block, so
        // its bytes must already be zero.
        auto* bytes = static_cast<uint8_t*>(std::calloc(a_size, 1));
        if (!bytes)
            throw std::bad_alloc();
        *a_fresh = true;
        return bytes;
    }

    // Takes ownership of a_bytes, whether the block is kept or freed.
    void give(uint8_t* a_bytes, size_t a_size, const Surface::Contents& a_contents)
    {
        // A block larger than the whole budget is freed at once instead of emptying the pool for
        // nothing. With a budget of 0 every block goes this way, since create asks for at least
        // one byte.
        if (a_size <= kMaxKept) {
            std::lock_guard<std::mutex> hold(mutex_);
            // The oldest blocks make room for the newest.
            while (!blocks_.empty() && kept_ + a_size > kMaxKept) {
                // For example, with 40 MiB kept, a 10 MiB block evicts from the front until at
                // most 38 MiB remain.
                std::free(blocks_.front().bytes);
                kept_ -= blocks_.front().size;
                blocks_.erase(blocks_.begin());
            }
            if (kept_ + a_size <= kMaxKept) {
                blocks_.push_back(Block{a_bytes, a_size, a_contents});
                kept_ += a_size;
                return;
            }
        }
        std::free(a_bytes);
    }

private:
    struct Block {
        uint8_t* bytes;
        size_t size;
        Surface::Contents contents;
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
    // Sum of the sizes in blocks_; it must change together with the list, under mutex_.
    size_t kept_ = 0;
};

} // namespace

// Returns null for a format without format information; D24S8 is handled apart, at four bytes per
// pixel. An implicit surface is left out of the count of live default-pool resources.
Surface* Surface::create(Device* device, const SurfaceDesc& desc, bool lockable, std::shared_ptr<ResourceLedger> ledger,
                         bool implicit)
{
    uint32_t pitch = 0, rows = desc.height;
    if (desc.format == fmt::d24s8) {
        pitch = desc.width * 4;
    } else {
        if (!format_info(desc.format))
            return nullptr;
        pitch = format_pitch(desc.format, desc.width);
        rows = format_rows(desc.format, desc.height);
    }
    // One byte at least, so that an empty surface still has an address.
    const size_t size = std::max<size_t>(size_t(pitch) * rows, 1);
    bool fresh = false;
    Surface::Contents contents;
    uint8_t* bytes = BlockPool::get().take(size, &fresh, &contents);
    auto* s = new Surface();
    s->device_ = device;
    s->desc_ = desc;
    s->pitch_ = pitch;
    s->storage_ = bytes;
    s->storage_size_ = size;
    s->lockable_ = lockable;
    // A recycled block holds old pixels, so it starts with a pending fill of 0; a fresh one is
    // already zero.
    s->fill_pending_ = !fresh;
    // Equal byte size does not mean equal shape: 100x50 and 50x100 surfaces of 32-bit pixels both
    // take 20000 bytes, but a rectangle recorded for one is meaningless in the other. If the old
    // fill value was 0 as well, the pending fill then writes only the recorded rectangle.
    if (contents.known && contents.width == desc.width && contents.height == desc.height && contents.pitch == pitch) {
        s->known_ = true;
        s->known_value_ = contents.value;
        s->known_dirty_ = contents.dirty;
    }
    s->ledger_ = std::move(ledger);
    if (!implicit && desc.pool == pool::default_pool && s->ledger_) {
        s->counted_ = true;
        s->ledger_->default_pool_alive.fetch_add(1);
    }
    return s;
}

Surface::~Surface()
{
    // The record describes the bytes actually in memory. A fill still pending here was never
    // written and is simply lost, which leaves the record true.
    Contents c;
    if (known_)
        c = {true, known_value_, known_dirty_, desc_.width, desc_.height, pitch_};
    BlockPool::get().give(storage_, storage_size_, c);
    // counted_ is set only when there is a ledger, so the pointer needs no check.
    if (counted_)
        ledger_->default_pool_alive.fetch_sub(1);
}

void Surface::defer_fill(uint32_t value)
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    // Replaces any earlier pending fill unwritten. known_ and its rectangle stay, because the
    // memory has not changed yet and write_fill uses them to limit its work.
    fill_pending_ = true;
    fill_value_ = value;
    dirty_ = true;
    ++revision_;
    stencil_.known = false;
    // The fill writes every stencil byte too.
    stencil_pending_ = Rect{};
    stencil_solid_count_ = 0;
}

bool Surface::stencil_holds(const Rect& r, uint32_t value) const
{
    // One recorded rectangle has to cover r by itself; two neighbours that cover it together do
    // not count.
    for (int i = 0; i < stencil_solid_count_; ++i)
        if (stencil_solids_[i].value == value && contains(stencil_solids_[i].area, r))
            return true;
    return false;
}

void Surface::drop_stencil_solids(const Rect& touched) const
{
    // Compacts the array in place, keeping the order of age that eviction in note_stencil_solid
    // depends on.
    int kept = 0;
    for (int i = 0; i < stencil_solid_count_; ++i)
        if (is_empty(intersect(stencil_solids_[i].area, touched)))
            stencil_solids_[kept++] = stencil_solids_[i];
    stencil_solid_count_ = kept;
}

void Surface::note_stencil_solid(const Rect& r, uint32_t value) const
{
    // Overlapping records go first, so that no pixel is ever listed with two values. A record that
    // is only partly touched is dropped whole.
    drop_stencil_solids(r);
    if (is_empty(r))
        return;
    // The oldest goes when there is no room.
    if (stencil_solid_count_ == kStencilSolids) {
        std::copy(stencil_solids_ + 1, stencil_solids_ + kStencilSolids, stencil_solids_);
        --stencil_solid_count_;
    }
    stencil_solids_[stencil_solid_count_++] = {r, value};
}

void Surface::defer_stencil(const Rect& area, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    // Only one pending rectangle can be held, so an earlier stencil clear is written here along
    // with any pending fill.
    settle_fill();
    stencil_pending_ = intersect(area, Rect{0, 0, int32_t(desc_.width), int32_t(desc_.height)});
    // Masked to eight bits because write_pending_stencil ORs the value into the word, where higher
    // bits would corrupt the depth.
    stencil_pending_value_ = value & 0xFF;
    if (is_empty(stencil_pending_))
        stencil_pending_ = Rect{};
}

// Trims the pending rectangle when written spans one of its sides completely. With 0,0 to 100,100
// pending and 0,0 to 100,40 written, the top moves to 40 and 0,40 to 100,100 stays pending. A hole
// in the middle or a bitten corner leaves no single rectangle, so everything pending is written at
// once; the caller must therefore call this before its own write.
void Surface::settle_stencil_outside(const Rect& written)
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    Rect& p = stencil_pending_;
    if (is_empty(p) || is_empty(intersect(p, written)))
        return;
    if (contains(written, p)) {
        p = Rect{};
    } else if (written.left <= p.left && written.right >= p.right && written.top <= p.top) {
        p.top = written.bottom;
    } else if (written.left <= p.left && written.right >= p.right && written.bottom >= p.bottom) {
        p.bottom = written.top;
    } else if (written.top <= p.top && written.bottom >= p.bottom && written.left <= p.left) {
        p.left = written.right;
    } else if (written.top <= p.top && written.bottom >= p.bottom && written.right >= p.right) {
        p.right = written.left;
    } else {
        write_pending_stencil();
    }
}

void Surface::write_pending_stencil() const
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    const Rect p = stencil_pending_;
    stencil_pending_ = Rect{};
    // Nothing is written if the stored bytes are already known to hold the value, as when the same
    // mask is cleared again.
    if (is_empty(p) || stencil_holds(p, stencil_pending_value_))
        return;
    for (int32_t y = p.top; y < p.bottom; ++y) {
        // Replaces the low byte only: a word 0x12345678 cleared to 1 becomes 0x12345601.
        auto* row = reinterpret_cast<uint32_t*>(storage_ + size_t(y) * pitch_);
        for (int32_t x = p.left; x < p.right; ++x)
            row[x] = (row[x] & 0xFFFFFF00u) | stencil_pending_value_;
    }
    note_stencil_solid(p, stencil_pending_value_);
}

// Grows the one recorded rectangle to take in r. Two small writes in opposite corners therefore
// make the whole surface count as changed, which costs time later but stays correct.
void Surface::note_written(const Rect& r)
{
    if (known_)
        known_dirty_ = unite(known_dirty_, r);
}

void Surface::write_fill(const Rect* keep) const
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    if (!fill_pending_)
        return;
    fill_pending_ = false;
    dirty_ = true;
    const bool words = desc_.format == fmt::d24s8 || is_color32();
    if (!words) {
        // Other formats are filled bytewise with the low byte of the value, and no record is kept,
        // since it is counted in 32-bit pixels.
        std::memset(storage_, int(fill_value_ & 0xFF), storage_size_);
        known_ = false;
        return;
    }
    const int32_t w = int32_t(desc_.width), h = int32_t(desc_.height);
    auto clip = [&](const Rect& r) {
        const Rect c = intersect(r, Rect{0, 0, w, h});
        return is_empty(c) ? Rect{0, 0, 0, 0} : c;
    };
    // Without keep this is an empty rectangle at 0,0, so every row below takes the full-width
    // branch.
    const Rect k = keep ? clip(*keep) : Rect{0, 0, 0, 0};
    // Only the pixels that may differ from the fill need it: all of them, or those of the
    // rectangle written since the last fill with the same value.
    const Rect area = known_ && known_value_ == fill_value_ ? clip(known_dirty_) : Rect{0, 0, w, h};
    // Fills pixels a_x0 up to but not including a_x1 of one row; an empty or reversed span, which
    // the clipping against k can produce, writes nothing.
    auto fill = [&](int32_t a_y, int32_t a_x0, int32_t a_x1) {
        if (a_x0 >= a_x1)
            return;
        auto* row = reinterpret_cast<uint32_t*>(storage_ + size_t(a_y) * pitch_);
        if (fill_value_ == 0)
            std::memset(row + a_x0, 0, size_t(a_x1 - a_x0) * 4);
        else
            std::fill(row + a_x0, row + a_x1, fill_value_);
    };
    // Writes area minus k. On an 8x8 surface with k from 2,2 to 6,6, rows 0, 1, 6 and 7 are filled
    // in full, and rows 2 to 5 only in columns 0, 1, 6 and 7.
    for (int32_t y = area.top; y < area.bottom; ++y) {
        if (y < k.top || y >= k.bottom) {
            fill(y, area.left, area.right);
            continue;
        }
        fill(y, area.left, std::min(area.right, k.left));
        fill(y, std::max(area.left, k.right), area.right);
    }
    known_ = true;
    known_value_ = fill_value_;
    // The kept rectangle holds the caller's pixels rather than the fill value, so it becomes the
    // part that may differ.
    known_dirty_ = k;
}

GpuResult Surface::get_desc(SurfaceDesc* out) const
{
    if (!out)
        return gpu_err_invalid_call;
    *out = desc_;
    return gpu_ok;
}

GpuResult Surface::lock_rect(LockedRect* out, const Rect* rect, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    // A second lock fails even from the owning thread. The mutex is held only during this call;
    // locked_ is what marks the surface as taken until unlock_rect.
    if (!out || !lockable_ || locked_ || desc_.format == fmt::d24s8)
        return gpu_err_invalid_call;
    uint32_t x = 0, y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(desc_.width)
            || rect->bottom > int32_t(desc_.height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return gpu_err_invalid_call;
        x = uint32_t(rect->left);
        y = uint32_t(rect->top);
        if (format_is_block_compressed(desc_.format)) {
            // Compressed formats are addressed in 4x4 blocks, so the corner must fall on a block
            // boundary. With 8-byte blocks, x = 8 and y = 8 give byte offset 16 in the third row
            // of blocks.
            if (x % 4 || y % 4)
                return gpu_err_invalid_call;
            x = x / 4 * uint32_t(format_info(desc_.format)->block_bytes);
            y /= 4;
        } else {
            x = x * uint32_t(format_info(desc_.format)->bits_per_pixel) / 8;
        }
    }
    // A read-only lock keeps the records of fill, stencil and depth contents; any other lock drops
    // them, as writes through the returned pointer cannot be tracked.
    if (flags & lock_flag::read_only)
        settle_fill();
    else
        begin_write();
    locked_ = true;
    lock_owner_ = std::this_thread::get_id();
    out->pitch = int32_t(pitch_);
    out->bits = storage_ + size_t(y) * pitch_ + x;
    return gpu_ok;
}

GpuResult Surface::unlock_rect()
{
    std::lock_guard<std::recursive_mutex> hold(mutex());
    if (!locked_)
        return gpu_err_invalid_call;
    locked_ = false;
    lock_owner_ = std::thread::id();
    dirty_ = true;
    ++revision_;
    // Wakes draws that wait for this surface; each waiter has to check the lock state again, as
    // the ledger is shared by many surfaces.
    if (ledger_)
        ledger_->unlocked.notify_all();
    return gpu_ok;
}

bool Surface::is_color32() const
{
    return desc_.format == fmt::a8r8g8b8 || desc_.format == fmt::x8r8g8b8;
}

const uint32_t* Surface::texels(uint32_t* stride)
{
    // Must come before dirty_ is tested: writing a pending fill sets dirty_, and the decoded copy
    // would otherwise be taken as current.
    settle_fill();
    if (desc_.format == fmt::a8r8g8b8) {
        *stride = pitch_ / 4;
        // No conversion or copy here, so the stride follows the pitch; the decoded copy below is
        // packed at width words per row.
        return reinterpret_cast<const uint32_t*>(storage_);
    }
    std::lock_guard<std::recursive_mutex> hold(mutex());
    if (dirty_) {
        decoded_.resize(size_t(desc_.width) * desc_.height);
        decode_to_argb(desc_.format, storage_, pitch_, desc_.width, desc_.height, decoded_.data());
        dirty_ = false;
    }
    *stride = desc_.width;
    return decoded_.data();
}

const TexelRowSpan* Surface::texel_row_spans()
{
    if (desc_.format == fmt::d24s8)
        return nullptr;
    if (spans_revision_ == revision_)
        return spans_.data();
    // The first request for a revision only notes it and returns null; the second request for the
    // same revision does the scan.
    if (spans_asked_ != revision_) {
        spans_asked_ = revision_;
        return nullptr;
    }
    uint32_t stride = 0;
    const uint32_t* texels = this->texels(&stride);
    spans_.resize(desc_.height);
    // Starts inside out, so that the first visible row sets all four sides through min and max.
    shown_ = TexelRect{desc_.width, desc_.height, 0, 0};
    for (uint32_t y = 0; y < desc_.height; ++y) {
        const uint32_t* row = texels + size_t(y) * stride;
        uint32_t begin = 0, end = desc_.width;
        // Trims transparent texels from both ends only. Alphas 0, 0, 255, 0, 128, 0 give begin 2
        // and end 5, with the transparent texel in between included. In a fully transparent row
        // begin runs up to end and the span is empty.
        while (begin < end && (row[begin] >> 24) == 0)
            ++begin;
        while (end > begin && (row[end - 1] >> 24) == 0)
            --end;
        spans_[y] = begin == end ? TexelRowSpan{} : TexelRowSpan{begin, end};
        if (begin < end)
            shown_ = {std::min(shown_.left, begin), std::min(shown_.top, y), std::max(shown_.right, end), y + 1};
    }
    // No row had a visible texel, so the inside-out start value is replaced by an empty rectangle.
    if (shown_.right == 0)
        shown_ = TexelRect{};
    spans_revision_ = revision_;
    return spans_.data();
}

Texture* Texture::create(Device* device, uint32_t width, uint32_t height, uint32_t usage, uint32_t format,
                         uint32_t pool_kind, std::shared_ptr<ResourceLedger> ledger)
{
    SurfaceDesc d;
    d.format = format;
    d.type = resource_type::surface;
    d.usage = usage;
    d.pool = pool_kind;
    d.width = width;
    d.height = height;
    // Default-pool textures other than dynamic ones cannot be locked.
    bool lockable = pool_kind != pool::default_pool || (usage & usage::dynamic);
    // A render target is never lockable, not even a dynamic one or one from another pool.
    if (usage & usage::render_target)
        lockable = false;
    Surface* s = Surface::create(device, d, lockable, std::move(ledger));
    if (!s)
        return nullptr;
    auto* t = new Texture();
    // The texture keeps the reference that create returned and releases it in its destructor.
    t->level0_ = s;
    s->set_container(t);
    return t;
}

Texture::~Texture()
{
    // The surface can outlive the texture through a reference from get_surface_level, so its back
    // pointer is cleared before the release.
    level0_->set_container(nullptr);
    level0_->release();
}

GpuResult Texture::get_level_desc(uint32_t level, SurfaceDesc* out) const
{
    if (level != 0 || !out)
        return gpu_err_invalid_call;
    *out = level0_->desc();
    return gpu_ok;
}

GpuResult Texture::get_surface_level(uint32_t level, Surface** out)
{
    if (level != 0 || !out)
        return gpu_err_invalid_call;
    // The caller receives its own reference and has to release it.
    level0_->add_ref();
    *out = level0_;
    return gpu_ok;
}

GpuResult Texture::lock_rect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags)
{
    if (level != 0)
        return gpu_err_invalid_call;
    return level0_->lock_rect(out, rect, flags);
}

GpuResult Texture::unlock_rect(uint32_t level)
{
    if (level != 0)
        return gpu_err_invalid_call;
    return level0_->unlock_rect();
}

} // namespace plat
