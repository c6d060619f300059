#include "platform/gpu/surface.h"

#include <cstring>

#include "platform/gpu/pixel_format.h"

namespace plat {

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
    auto* s = new Surface();
    s->device_ = device;
    s->desc_ = desc;
    s->pitch_ = pitch;
    s->storage_.assign(size_t(pitch) * rows, 0);
    s->lockable_ = lockable;
    s->ledger_ = std::move(ledger);
    if (!implicit && desc.pool == pool::default_pool && s->ledger_) {
        s->counted_ = true;
        s->ledger_->default_pool_alive.fetch_add(1);
    }
    return s;
}

Surface::~Surface()
{
    if (counted_)
        ledger_->default_pool_alive.fetch_sub(1);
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
            if (x % 4 || y % 4)
                return gpu_err_invalid_call;
            x = x / 4 * uint32_t(format_info(desc_.format)->block_bytes);
            y /= 4;
        } else {
            x = x * uint32_t(format_info(desc_.format)->bits_per_pixel) / 8;
        }
    }
    locked_ = true;
    lock_owner_ = std::this_thread::get_id();
    out->pitch = int32_t(pitch_);
    out->bits = storage_.data() + size_t(y) * pitch_ + x;
    (void)flags;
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
    if (desc_.format == fmt::a8r8g8b8) {
        *stride = pitch_ / 4;
        return reinterpret_cast<const uint32_t*>(storage_.data());
    }
    std::lock_guard<std::recursive_mutex> hold(mutex());
    if (dirty_) {
        decoded_.resize(size_t(desc_.width) * desc_.height);
        decode_to_argb(desc_.format, storage_.data(), pitch_, desc_.width, desc_.height, decoded_.data());
        dirty_ = false;
    }
    *stride = desc_.width;
    return decoded_.data();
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
    if (usage & usage::render_target)
        lockable = false;
    Surface* s = Surface::create(device, d, lockable, std::move(ledger));
    if (!s)
        return nullptr;
    auto* t = new Texture();
    t->level0_ = s;
    s->set_container(t);
    return t;
}

Texture::~Texture()
{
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
