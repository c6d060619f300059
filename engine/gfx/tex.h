// Images backed by the device: the texture image, render-target textures (which live in the
// device's default pool and are rebuilt around every device reset) and surface images.
#pragma once

#include <cstdint>
#include <set>

#include "engine/app/app.h"
#include "engine/gfx/img.h"
#include "platform/gpu/surface.h"

class QTex : public QImg {
public:
    QTex();
    ~QTex() override;
    // Attaches a device texture to an empty image (adds a reference).
    bool load(plat::Texture* a_src);
    // A white texture whose alpha is an 8-bit picture's bytes (format 7: the index, format 0:
    // the blue byte); null after a report when the texture cannot be made.
    static QTex* create_alpha(QImg* a_img);
    int32_t getwidth() const override { return static_cast<int32_t>(m_desc.width); }
    int32_t getheight() const override { return static_cast<int32_t>(m_desc.height); }
    // Locks level 0 on the first of nested locks; a texture in the default pool cannot be locked.
    void* lock(int32_t a_mode, int32_t* a_pitch) override;
    void unlock() override;
    bool is_lockable(int32_t a_mode) const override { return m_desc.pool != plat::pool::default_pool; }

    plat::Texture* m_d3dtex = nullptr;
    int32_t m_locked = 0;
    plat::SurfaceDesc m_desc;
    plat::LockedRect m_lockedrect;
    int32_t m_imgwidth = 0;
    int32_t m_imgheight = 0;
};

// A texture that can be drawn into. Registered from construction to destruction.
class QTexRenderTarget : public QTex {
public:
    QTexRenderTarget(int32_t a_width, int32_t a_height);
    ~QTexRenderTarget() override;
    // A render target is never locked: lock gives null without a report.
    void* lock(int32_t a_mode, int32_t* a_pitch) override { return nullptr; }
    void unlock() override {}
    bool is_lockable(int32_t a_mode) const override { return false; }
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

void qvideo_release_rendertargets();
void qvideo_restore_rendertargets();
