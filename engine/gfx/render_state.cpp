/*
 * Keeps matrices and viewports in stacks whose tops are sent to the device, and saves render
 * targets around a switch. The two halves are bound to a device by separate init functions, each
 * holding its own device reference. The three matrix stacks are created and released together, so
 * a test of one stands for all three. Single world operations run through change_world(), which
 * edits the top and sends it in one step; code that edits a stack directly must send the top
 * itself.
 */
#include "engine/gfx/render_state.h"

#include <cmath>

#include "engine/app/log.h"
#include "engine/gfx/tex.h"

plat::MatrixStack* g_world_stack = nullptr;
plat::MatrixStack* g_projection_stack = nullptr;
plat::MatrixStack* g_view_stack = nullptr;
std::deque<plat::Viewport> g_viewport_stack;
std::vector<plat::Surface*> g_rendertarget_stack;

namespace {

plat::Device* s_matrix_device = nullptr;
plat::Device* s_rendertarget_device = nullptr;

// Takes the pointer by reference and nulls it, because the null stack is what later calls test to
// see that nothing is bound.
void release_stack(plat::MatrixStack*& a_stack)
{
    if (a_stack) {
        a_stack->release();
        a_stack = nullptr;
    }
}

plat::MatrixStack* new_stack()
{
    plat::MatrixStack* stack = nullptr;
    plat::create_matrix_stack(0, &stack);
    stack->load_identity();
    return stack;
}

// The device keeps only the current matrix and knows nothing of the stacks, so each change of a
// top needs a call here.
void send(uint32_t a_state, plat::MatrixStack* a_stack)
{
    if (s_matrix_device && a_stack)
        s_matrix_device->set_transform(a_state, a_stack->get_top());
}

// Applies one change to the world stack and sends the new top.
template <class F>
void change_world(F a_change)
{
    if (!g_world_stack)
        return;
    a_change(*g_world_stack);
    send(plat::ts::world, g_world_stack);
}

// The sizes are zeroed first, so each early return reports 0 x 0.
void target_size(uint32_t* a_width, uint32_t* a_height)
{
    *a_width = 0;
    *a_height = 0;
    if (!s_matrix_device)
        return;
    plat::Surface* target = nullptr;
    if (plat::gpu_failed(s_matrix_device->get_render_target(0, &target)) || !target)
        return;
    plat::SurfaceDesc desc;
    target->get_desc(&desc);
    // get_render_target added a reference; the description is a copy and outlives it.
    target->release();
    *a_width = desc.width;
    *a_height = desc.height;
}

// Saves the current render target on the stack (one reference).
void save_current_target()
{
    plat::Surface* current = nullptr;
    s_rendertarget_device->get_render_target(0, &current);
    // The reference obtained from the device moves into the stack and is given up by the pop. A
    // null is stored as well, which keeps pushes and pops paired.
    g_rendertarget_stack.push_back(current);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Binding

void qvideo_matrix_init(plat::Device* a_dev)
{
    // Binding again starts from nothing: old matrices and viewports are dropped, not carried over
    // to the new device.
    if (s_matrix_device) {
        s_matrix_device->release();
        s_matrix_device = nullptr;
        release_stack(g_world_stack);
        release_stack(g_projection_stack);
        release_stack(g_view_stack);
        g_viewport_stack.clear();
    }
    if (!a_dev)
        return;
    a_dev->add_ref();
    s_matrix_device = a_dev;
    g_world_stack = new_stack();
    g_projection_stack = new_stack();
    g_view_stack = new_stack();
    uint32_t width = 0;
    uint32_t height = 0;
    // Needs s_matrix_device, set above, because the first viewport covers the render target that
    // is current now.
    target_size(&width, &height);
    g_viewport_stack.push_back(plat::Viewport{0, 0, width, height, 0.0f, 1.0f});
}

void qvideo_rendertarget_init(plat::Device* a_dev)
{
    if (s_rendertarget_device) {
        s_rendertarget_device->release();
        s_rendertarget_device = nullptr;
    }
    if (!a_dev)
        return;
    a_dev->add_ref();
    s_rendertarget_device = a_dev;
    g_rendertarget_stack.clear();
}

int32_t qvideo_get_target_width()
{
    uint32_t width = 0;
    uint32_t height = 0;
    target_size(&width, &height);
    return static_cast<int32_t>(width);
}

int32_t qvideo_get_target_height()
{
    uint32_t width = 0;
    uint32_t height = 0;
    target_size(&width, &height);
    return static_cast<int32_t>(height);
}

// ---------------------------------------------------------------------------------------------
// World operations

void qvideo_set_world()
{
    // Sends the top without changing it, for use after g_world_stack was edited directly.
    send(plat::ts::world, g_world_stack);
}

void qvideo_pop_world()
{
    change_world([](plat::MatrixStack& s) { s.pop(); });
}

void qvideo_rotate_axis(float a_x, float a_y, float a_z, float a_angle)
{
    // A local operation acts before what is already on the top, so the axis is read in the frame
    // built so far.
    change_world([&](plat::MatrixStack& s) { s.rotate_axis_local(plat::Vec3{a_x, a_y, a_z}, a_angle); });
}

void qvideo_rotate_x(float a_angle)
{
    qvideo_rotate_axis(1.0f, 0.0f, 0.0f, a_angle);
}

void qvideo_rotate_y(float a_angle)
{
    qvideo_rotate_axis(0.0f, 1.0f, 0.0f, a_angle);
}

void qvideo_rotate_z(float a_angle)
{
    qvideo_rotate_axis(0.0f, 0.0f, 1.0f, a_angle);
}

void qvideo_translate(float a_x, float a_y, float a_z)
{
    // After a quarter turn about z, moving by 10 along x puts the origin at (0, 10), not (10, 0).
    change_world([&](plat::MatrixStack& s) { s.translate_local(a_x, a_y, a_z); });
}

void qvideo_translate_x(float a_x)
{
    qvideo_translate(a_x, 0.0f, 0.0f);
}

void qvideo_translate_y(float a_y)
{
    qvideo_translate(0.0f, a_y, 0.0f);
}

void qvideo_translate_i(int32_t a_x, int32_t a_y, int32_t a_z)
{
    qvideo_translate(static_cast<float>(a_x), static_cast<float>(a_y), static_cast<float>(a_z));
}

void qvideo_scale(float a_x, float a_y, float a_z)
{
    change_world([&](plat::MatrixStack& s) { s.scale_local(a_x, a_y, a_z); });
}

void qvideo_scale_x(float a_x)
{
    qvideo_scale(a_x, 1.0f, 1.0f);
}

void qvideo_scale_y(float a_y)
{
    qvideo_scale(1.0f, a_y, 1.0f);
}

void qvideo_scale_i(int32_t a_x, int32_t a_y, int32_t a_z)
{
    qvideo_scale(static_cast<float>(a_x), static_cast<float>(a_y), static_cast<float>(a_z));
}

// ---------------------------------------------------------------------------------------------
// Whole transform state

void qvideo_push_transform()
{
    if (!g_world_stack)
        return;
    // A push duplicates the top, so the current matrices stay the same and nothing has to be sent.
    g_world_stack->push();
    g_view_stack->push();
    if (!g_viewport_stack.empty())
        g_viewport_stack.push_back(g_viewport_stack.back());
    g_projection_stack->push();
}

void qvideo_pop_transform()
{
    if (!g_world_stack)
        return;
    // Each restored top is sent at once; otherwise the device would go on drawing with the
    // discarded one.
    g_world_stack->pop();
    send(plat::ts::world, g_world_stack);
    g_view_stack->pop();
    send(plat::ts::view, g_view_stack);
    if (!g_viewport_stack.empty())
        g_viewport_stack.pop_back();
    // With no viewport left on the stack, this leaves the device's viewport as it is.
    qvideo_apply_viewport();
    g_projection_stack->pop();
    send(plat::ts::projection, g_projection_stack);
}

// ---------------------------------------------------------------------------------------------
// Projection and viewport

void qvideo_set_perspective(float a_fovy, float a_aspect, float a_zn, float a_zf)
{
    if (!g_projection_stack)
        return;
    // The matrix replaces the top instead of multiplying it, so repeated calls do not add up.
    g_projection_stack->load_matrix(plat::matrix_perspective_fov_lh(a_fovy, a_aspect, a_zn, a_zf));
    send(plat::ts::projection, g_projection_stack);
}

void qvideo_set_ortho(float a_w, float a_h, float a_zn, float a_zf)
{
    if (!g_projection_stack)
        return;
    g_projection_stack->load_matrix(plat::matrix_ortho_lh(a_w, a_h, a_zn, a_zf));
    send(plat::ts::projection, g_projection_stack);
}

void qvideo_apply_viewport()
{
    if (s_matrix_device && !g_viewport_stack.empty())
        s_matrix_device->set_viewport(&g_viewport_stack.back());
}

void qvideo_set_screen(int32_t a_width, int32_t a_height)
{
    if (!g_world_stack)
        return;
    const float w = static_cast<float>(a_width);
    const float h = static_cast<float>(a_height);
    // Local operations reach a point in reverse order: half-pixel shift, centring, then the flip.
    // At 640 x 480 the point (0, 0) becomes (-0.5, -0.5), then (-320.5, -240.5), then (-320.5,
    // 240.5). The view top is not touched, so the pixel mapping holds only while that is the
    // identity.
    change_world([](plat::MatrixStack& s) { s.load_identity(); });
    // y grows downwards on screen.
    change_world([](plat::MatrixStack& s) { s.scale_local(1.0f, -1.0f, 1.0f); });
    change_world([&](plat::MatrixStack& s) { s.translate_local(-w * 0.5f, -h * 0.5f, 0.0f); });
    // The half-pixel shift puts texel centres on pixel centres.
    change_world([](plat::MatrixStack& s) { s.translate_local(-0.5f, -0.5f, 0.0f); });
    // The depth range is symmetric about zero, so z of either sign is accepted and z = 0 lands at
    // depth 0.5.
    qvideo_set_ortho(w, h, -268435456.0f, 268435456.0f);
    // The top viewport is replaced, not covered, so the stack keeps its depth and a surrounding
    // push and pop still match.
    if (!g_viewport_stack.empty())
        g_viewport_stack.pop_back();
    g_viewport_stack.push_back(
        plat::Viewport{0, 0, static_cast<uint32_t>(a_width), static_cast<uint32_t>(a_height), 0.0f, 1.0f});
    qvideo_apply_viewport();
}

void qvideo_reset_screen()
{
    if (!s_matrix_device)
        return;
    // The size is read at the time of the call, so after a switch of render target this has to be
    // called again to fit the new one.
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
}

// ---------------------------------------------------------------------------------------------
// Projection of points

plat::Matrix qvideo_get_viewport_matrix()
{
    plat::Matrix m;
    if (g_viewport_stack.empty())
        return m;
    const plat::Viewport& vp = g_viewport_stack.back();
    const float w = static_cast<float>(vp.width);
    const float h = static_cast<float>(vp.height);
    // Maps clip space to pixels, with offsets in row 3 for row vectors. At 640 x 480, x from -1 to
    // 1 becomes 0 to 640, while y is negated so that +1 becomes 0 and -1 becomes 480.
    m(0, 0) = w * 0.5f;
    m(1, 1) = -h * 0.5f;
    m(2, 2) = vp.max_z - vp.min_z;
    m(3, 0) = static_cast<float>(vp.x) + w * 0.5f;
    m(3, 1) = static_cast<float>(vp.y) + h * 0.5f;
    m(3, 2) = vp.min_z;
    m(3, 3) = 1.0f;
    return m;
}

plat::Matrix qvideo_get_screen_matrix()
{
    if (!g_world_stack)
        return plat::matrix_identity();
    // Points are row vectors, so the leftmost matrix acts first: world, view, projection,
    // viewport.
    plat::Matrix m = plat::matrix_multiply(*g_world_stack->get_top(), *g_view_stack->get_top());
    m = plat::matrix_multiply(m, *g_projection_stack->get_top());
    return plat::matrix_multiply(m, qvideo_get_viewport_matrix());
}

void qvideo_project(float a_x, float a_y, float a_z, int32_t* a_px, int32_t* a_py)
{
    // The transform divides by w, which perspective needs. Rounding is by floor because a plain
    // cast would turn -0.5 into 0 and count a point left of the screen as pixel 0.
    const plat::Vec3 p = plat::vec3_transform_coord(plat::Vec3{a_x, a_y, a_z}, qvideo_get_screen_matrix());
    *a_px = static_cast<int32_t>(std::floor(p.x));
    *a_py = static_cast<int32_t>(std::floor(p.y));
}

// ---------------------------------------------------------------------------------------------
// Render-target stack

bool qvideo_push_rendertarget_surface(plat::Surface* a_surface)
{
    if (!s_rendertarget_device)
        return false;
    // Saved before the switch is tried, so a refused surface still has an entry for its pop.
    save_current_target();
    // A surface the device refuses leaves the current target selected and untouched; the saved
    // entry makes the matching pop a no-op.
    if (plat::gpu_failed(s_rendertarget_device->set_render_target(0, a_surface)))
        return false;
    // Clearing acts on the selected target, so it must follow the switch; done earlier it would
    // wipe the old target.
    s_rendertarget_device->clear(0, nullptr, plat::clear_flag::target, 0x00000000, 1.0f, 0);
    return true;
}

bool qvideo_push_rendertarget(QImg* a_image)
{
    // This is a bit test, so each kind carrying the bit is cast to QTex; the surface kind below
    // must match exactly.
    if (a_image && (a_image->m_kind & QIMG_KIND_TEXTURE_BIT)) {
        auto* tex = static_cast<QTex*>(a_image);
        plat::Surface* surface = nullptr;
        // A texture without its device object gets an error code here, so it takes the same
        // reported path as a failed call.
        const plat::GpuResult hr
            = tex->m_d3dtex ? tex->m_d3dtex->get_surface_level(0, &surface) : plat::gpu_err_invalid_call;
        if (plat::gpu_failed(hr) || !surface) {
            qerr_printf_win32(hr, "サーフェスを取得できません\n");
            // These failures return before the surface push could save anything, so the entry for
            // the matching pop is made here.
            if (s_rendertarget_device)
                save_current_target();
            return false;
        }
        const bool pushed = qvideo_push_rendertarget_surface(surface);
        // Drops the reference from get_surface_level, held until the device has dealt with the
        // surface.
        surface->release();
        return pushed;
    }
    if (a_image && a_image->m_kind == QIMG_KIND_SURF)
        return qvideo_push_rendertarget_surface(static_cast<QSurf*>(a_image)->m_surface);
    qerr_handle("互換性のないレンダーターゲットが指定されたため、レンダーターゲットの設定に失敗しました\n");
    if (s_rendertarget_device)
        save_current_target();
    return false;
}

void qvideo_pop_rendertarget()
{
    if (g_rendertarget_stack.empty()) {
        qerr_handle("render target stack is empty");
        return;
    }
    plat::Surface* previous = g_rendertarget_stack.back();
    g_rendertarget_stack.pop_back();
    if (s_rendertarget_device && previous)
        s_rendertarget_device->set_render_target(0, previous);
    // Released only after the switch back, so the surface stays alive while the device selects it.
    if (previous)
        previous->release();
}
