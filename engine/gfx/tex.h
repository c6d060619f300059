// Images as the drawing code sees them: the abstract image with its kind tag, origin and bounds
// list; the texture image backed by a device texture; and render-target textures, which live in
// the device's default pool and are rebuilt around every device reset.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/ref.h"
#include "platform/gpu/surface.h"

// Kind tags; bit 0x1000 marks every image backed by a device texture.
constexpr int32_t QIMG_KIND_PIC = 1;
constexpr int32_t QIMG_KIND_SURF = 2;
constexpr int32_t QIMG_KIND_TEX = 0x1000;
constexpr int32_t QIMG_KIND_RENDERTARGET = 0x1004;
constexpr int32_t QIMG_KIND_TEXPACK = 0x1005;
constexpr int32_t QIMG_KIND_TEXTURE_BIT = 0x1000;

constexpr int32_t QFMT_ARGB32 = 0;
constexpr int32_t QFMT_XRGB32 = 1;
constexpr int32_t QFMT_ARGB16 = 2;
constexpr int32_t QFMT_A8 = 10;
constexpr int32_t QFMT_NONE = 16;

class QImg : public QRef {
public:
    virtual int32_t getwidth() const = 0;
    virtual int32_t getheight() const = 0;

    int32_t m_format = QFMT_NONE;
    int32_t m_kind = 0;
    int32_t m_ox = 0;
    int32_t m_oy = 0;
    // Opaque rectangles (right and bottom exclusive), or none.
    std::unique_ptr<std::vector<QRect>> m_bounds;
};

class QTex : public QImg {
public:
    QTex();
    ~QTex() override;
    // Attaches a device texture to an empty image (adds a reference).
    bool load(plat::Texture* a_src);
    int32_t getwidth() const override { return static_cast<int32_t>(m_desc.width); }
    int32_t getheight() const override { return static_cast<int32_t>(m_desc.height); }

    plat::Texture* m_d3dtex = nullptr;
    int32_t m_locked = 0;
    plat::SurfaceDesc m_desc;
    int32_t m_imgwidth = 0;
    int32_t m_imgheight = 0;
};

// A texture that can be drawn into. Registered from construction to destruction.
class QTexRenderTarget : public QTex {
public:
    QTexRenderTarget(int32_t a_width, int32_t a_height);
    ~QTexRenderTarget() override;
    void release_device();
    void restore_device();
    // Makes the texture the current render target (saved state on the render-target stack);
    // qvideo_pop_rendertarget ends it.
    void begin();
};

// Surface images (the capture surface); the video code only pushes them as render targets.
class QSurf : public QImg {
public:
    explicit QSurf(plat::Surface* a_surface);
    ~QSurf() override;
    int32_t getwidth() const override { return static_cast<int32_t>(m_desc.width); }
    int32_t getheight() const override { return static_cast<int32_t>(m_desc.height); }

    plat::Surface* m_surface = nullptr;
    plat::SurfaceDesc m_desc;
};

extern std::set<QTexRenderTarget*> g_rendertargets;
// When on, images drawn through their bounds list are followed by an outline of each rectangle.
extern bool g_debug_bounds;

void qvideo_release_rendertargets();
void qvideo_restore_rendertargets();
