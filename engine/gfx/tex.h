// Images backed by the device: the texture image with its creators (device limits, format maps,
// IMG1 streams, copies of memory pictures, alpha textures) and its drawing, render-target
// textures (which live in the device's default pool and are rebuilt around every device reset)
// and surface images.
#pragma once

#include <cstdint>
#include <set>

#include "engine/app/app.h"
#include "engine/gfx/img.h"
#include "platform/gpu/surface.h"

class QStream;

// d3dtex_create flags: no report or log line at all; sizes that break a device limit are
// changed instead of refused.
constexpr uint32_t D3DTEX_QUIET = 1;
constexpr uint32_t D3DTEX_ADJUST = 2;

// QTex::create_copy flags: a power-of-two texture; then the picture at its left, top, right or
// bottom edge (centred otherwise).
constexpr uint32_t QTEX_COPY_POW2 = 2;
constexpr uint32_t QTEX_COPY_LEFT = 4;
constexpr uint32_t QTEX_COPY_TOP = 8;
constexpr uint32_t QTEX_COPY_RIGHT = 0x10;
constexpr uint32_t QTEX_COPY_BOTTOM = 0x20;

// The largest side of a texture made by QTex::create_copy with QTEX_COPY_POW2.
constexpr int32_t QTEX_MAX_COPY_SIZE = 1024;

class QTex : public QImg {
public:
    QTex();
    ~QTex() override;

    // A managed texture of the format (-1: the default) and size, or null after a report.
    static QTex* create(int32_t a_format, int32_t a_width, int32_t a_height);
    // A 640 x 480 render-target texture in the default pool; not registered, so not rebuilt
    // after a device reset, and not lockable.
    static QTex* create_screen_target();
    // An IMG1 stream (32-bit power-of-two pictures straight into the texture, others through a
    // memory picture) or a pack record; null after a report, the stream back where it started
    // when it holds neither.
    static QTex* create_from_stream(QStream* a_strm);
    // The part of an IMG1 stream after its header (origin, bounds list, pixels) read into a
    // texture of the picture's size.
    static bool load_pixels(QTex* a_tex, QStream* a_strm);
    // A texture holding a copy of the picture: of exactly its size, or with QTEX_COPY_POW2 a
    // power-of-two texture with the picture placed by the other flags and the rest a_fill.
    static QTex* create_copy(QImg* a_img, uint32_t a_flags, uint32_t a_fill);
    // A texture of exactly w x h from a 32-bit picture (top-left aligned), with its bounds list.
    static QTex* create_copyrect(QImg* a_img, int32_t a_width, int32_t a_height);
    // A white texture whose alpha comes from an 8-bit picture (formats 0 and 7).
    static QTex* create_alpha(QImg* a_img);

    // Attaches a device texture to an empty image (adds a reference).
    bool load(plat::Texture* a_src);
    int32_t getwidth() const override { return static_cast<int32_t>(m_desc.width); }
    int32_t getheight() const override { return static_cast<int32_t>(m_desc.height); }
    // Locks level 0 on the first of nested locks; a texture in the default pool cannot be locked.
    void* lock(int32_t a_mode, int32_t* a_pitch) override;
    void unlock() override;
    bool is_lockable(int32_t a_mode) const override { return m_desc.pool != plat::pool::default_pool; }
    void draw(int32_t a_x, int32_t a_y) override;
    using QImg::draw;
    // The whole texture with its top-left at (x - origin x, y - origin y); through its bounds
    // list when it has one.
    void drawf(float a_x, float a_y) override;
    // A source rectangle (texels) into a destination rectangle, both right/bottom exclusive.
    void drawrect(const QRect& a_dst, const QRect& a_src) override;
    // Brings the device texture up to date before it is selected for drawing; every way of
    // drawing a texture (its own draw methods, qvideo_drawimage, QVideo::settexture) passes
    // here. Nothing for textures whose pixels are already in place.
    virtual void refresh() {}

    plat::Texture* m_d3dtex = nullptr;
    int32_t m_locked = 0;
    plat::SurfaceDesc m_desc;
    plat::LockedRect m_lockedrect;
    // The size of the picture the texture was made from (the texture may be larger).
    int32_t m_imgwidth = 0;
    int32_t m_imgheight = 0;
};

// A texture that can be drawn into. Registered from construction to destruction.
class QTexRenderTarget : public QTex {
public:
    QTexRenderTarget(int32_t a_width, int32_t a_height);
    // The size of the device's current render target 0.
    QTexRenderTarget();
    ~QTexRenderTarget() override;
    // A render target is never locked: lock gives null without a report.
    void* lock(int32_t a_mode, int32_t* a_pitch) override { return nullptr; }
    void unlock() override {}
    bool is_lockable(int32_t a_mode) const override { return false; }
    // Drops the texture before a device reset (the description is kept).
    void release_device();
    // Makes the texture again from the kept description once the device is usable; its
    // contents are undefined until drawn into.
    void restore_device();
    // Makes the texture the current render target (saved state on the render-target stack);
    // qvideo_pop_rendertarget ends it.
    void begin();
};

// Surface images (the capture surface). A surface cannot be drawn.
class QSurf : public QImg {
public:
    explicit QSurf(plat::Surface* a_surface);
    ~QSurf() override;
    // A lockable render target of the back buffer's size; null after a report.
    static QSurf* create_rendertarget();
    int32_t getwidth() const override { return static_cast<int32_t>(m_desc.width); }
    int32_t getheight() const override { return static_cast<int32_t>(m_desc.height); }
    void* lock(int32_t a_mode, int32_t* a_pitch) override;
    void unlock() override;
    bool is_lockable(int32_t a_mode) const override { return true; }

    int32_t m_locked = 0;
    plat::Surface* m_surface = nullptr;
    plat::SurfaceDesc m_desc;
    plat::LockedRect m_lockedrect;
};

extern std::set<QTexRenderTarget*> g_rendertargets;
// When on, images drawn through their bounds list are followed by an outline of each rectangle.
extern bool g_debug_bounds;

// A device texture (one reference for the caller) checked against the device's power-of-two,
// square-only and maximum-size limits, or null after a report (none with D3DTEX_QUIET).
plat::Texture* d3dtex_create(int32_t a_width, int32_t a_height, uint32_t a_usage, uint32_t a_format, uint32_t a_pool,
                             uint32_t a_flags);
// Engine pixel format (-1: the default) to device format; an unsupported one stops the program.
uint32_t d3dfmt_getdefault(int32_t a_format);
// Device format to engine format; D3DFMT_UNKNOWN stops the program.
int32_t GetQFormatByD3DFORMAT(uint32_t a_format);
// Each side a power of two up to 1024 (or 0).
bool qtex_is_pow2_size(int32_t a_width, int32_t a_height);

struct QTexPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// Where QTex::create_copy puts a picture of the given size in a texture of the given size.
QTexPlacement qtex_place(uint32_t a_flags, int32_t a_width, int32_t a_height, int32_t a_texwidth, int32_t a_texheight);

void qvideo_release_rendertargets();
void qvideo_restore_rendertargets();
