// The cube-cell renderer's shared state, its render-state bracket and the cell passes.
#include "game/boss/common/cell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/app.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/png_texture.h"
#include "game/stage/stage.h"
#include "platform/gpu/device.h"
#include "platform/gpu/mesh.h"

tslCellShared g_cellShared;
int32_t tslCell_ColorMode = 0;

namespace {

// Filled once by tslCell_InitShared and handed to the device again by every tslCell_BeginRender.
plat::Light s_light;
// Rewritten by tslCell_SetLightColor; a new colour reaches the device only with the next
// tslCell_BeginRender or tslCell_DrawMesh.
plat::Material s_material;
// The pixels of the current render target that the mesh draws may have written since the last
// cell pass began.
plat::Rect s_drawn;

// Texture coordinates of the 24 cube corners, four per face in the box's face order.
constexpr float kCubeUV[24][2] = {
    {0.0f, 0.0f},  {0.25f, 0.0f}, {0.25f, 0.5f}, {0.0f, 0.5f},  // -X
    {0.0f, 0.5f},  {0.0f, 1.0f},  {0.25f, 1.0f}, {0.25f, 0.5f}, // +Y
    {0.5f, 0.5f},  {0.75f, 0.5f}, {0.75f, 0.0f}, {0.5f, 0.0f},  // +X
    {0.25f, 0.5f}, {0.5f, 0.5f},  {0.5f, 1.0f},  {0.25f, 1.0f}, // -Y
    {0.75f, 0.0f}, {1.0f, 0.0f},  {1.0f, 0.5f},  {0.75f, 0.5f}, // +Z
    {0.25f, 0.0f}, {0.25f, 0.5f}, {0.5f, 0.5f},  {0.5f, 0.0f},  // -Z
};

plat::Device* device()
{
    return g_qvideo ? g_qvideo->m_device : nullptr;
}

// A failed call is reported and drawing carries on.
void report(plat::GpuResult a_hr)
{
    if (plat::gpu_failed(a_hr))
        qerr_printf_win32(a_hr, "%s", "");
}

// Clearing the slot makes a second release harmless and lets tslCell_InitShared fill it again.
template <class T>
void release_slot(T*& a_slot)
{
    if (a_slot)
        a_slot->release();
    a_slot = nullptr;
}

// The 12-unit cube with position, normal and one texture set; null when the box cannot be made.
QMesh* make_cube_mesh(plat::Device* a_dev)
{
    plat::Mesh* box = nullptr;
    if (!a_dev || plat::gpu_failed(plat::create_box(a_dev, 12.0f, 12.0f, 12.0f, &box)) || !box)
        return nullptr;
    tslCell_LogMeshFormat(box);
    // The clone fixes the vertex layout to position, normal and one texture set, which the byte
    // offset used for the coordinates below relies on.
    plat::Mesh* clone = nullptr;
    const plat::GpuResult hr
        = box->clone_mesh_fvf(box->get_options(), plat::fvf::xyz | plat::fvf::normal | plat::fvf::tex1, a_dev, &clone);
    // Released before the result is tested, so the failure path does not leak the box.
    box->release();
    if (plat::gpu_failed(hr) || !clone)
        return nullptr;
    tslCell_LogMeshFormat(clone);
    QMesh* mesh = QMesh::create_empty();
    if (mesh) {
        mesh->load_link(clone);
        mesh->compute_normals();
    }
    clone->release();
    // A QMesh without an inner mesh can be returned, which is why the drawing code tests both
    // pointers.
    if (!mesh || !mesh->m_mesh)
        return mesh;
    void* data = nullptr;
    plat::Mesh* m = mesh->m_mesh;
    if (plat::gpu_succeeded(m->lock_vertex_buffer(0, &data)) && data) {
        // The lock is taken on the inner mesh directly, so the wrapper's lock count is kept in
        // step by hand.
        ++mesh->m_vb_locks;
        const uint32_t stride = m->get_num_bytes_per_vertex();
        // The coordinates start at byte 24 of a vertex, after three floats of position and three
        // of normal. The loop stops at the table's 24 corners or at the mesh's vertex count,
        // whichever is smaller.
        for (uint32_t v = 0; v < 24 && v < m->get_num_vertices(); ++v)
            std::memcpy(static_cast<uint8_t*>(data) + v * stride + 24, kCubeUV[v], sizeof(kCubeUV[v]));
        m->unlock_vertex_buffer();
        --mesh->m_vb_locks;
    }
    return mesh;
}

} // namespace

// Overwrites the slots without releasing what they hold, so it may run only while they are empty;
// tslCell_AddUser sees to that by calling it at a count of 0.
void tslCell_InitShared()
{
    g_cellShared.m_target = new QTexRenderTarget(640, 480);
    g_cellShared.m_glow[0] = nullptr;
    g_cellShared.m_glow[1] = nullptr;
    g_cellShared.m_glow[2] = tslData_LoadPngTexture("cube.png");
    g_cellShared.m_glow[3] = tslData_LoadPngTexture("cube2.png");

    s_light = plat::Light{};
    s_light.type = plat::light_type::directional;
    s_light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    s_light.specular = {0.2f, 0.2f, 0.2f, 0.0f};
    s_light.ambient = {0.5f, 0.5f, 0.5f, 0.0f};
    s_light.direction = {1.0f, 2.0f, 1.0f};

    g_cellShared.m_mesh = make_cube_mesh(device());
    tslCell_SetLightColor(g_color);
}

void tslCell_ReleaseShared()
{
    release_slot(g_cellShared.m_target);
    release_slot(g_cellShared.m_mesh);
    for (QTex*& slot : g_cellShared.m_glow)
        release_slot(slot);
}

void tslCell_AddUser()
{
    if (g_cellShared.m_users == 0)
        tslCell_InitShared();
    ++g_cellShared.m_users;
}

// Each call must match an earlier tslCell_AddUser. From 0 the count would go to -1, and the next
// user would then find no 0 and create nothing.
void tslCell_DropUser()
{
    if (g_cellShared.m_users == 1)
        tslCell_ReleaseShared();
    --g_cellShared.m_users;
}

// The colour goes into the emissive part as well as diffuse and ambient, so faces turned away from
// the light still show it. Alpha is kept in diffuse alone: 0x80FF0000 gives red 1.0 and a diffuse
// alpha of 128/255, about 0.5.
void tslCell_SetLightColor(uint32_t a_argb)
{
    const float a = static_cast<float>((a_argb >> 24) & 0xFF) / 255.0f;
    const float r = static_cast<float>((a_argb >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((a_argb >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(a_argb & 0xFF) / 255.0f;
    s_material.diffuse = {r, g, b, a};
    s_material.ambient = {r, g, b, 0.0f};
    s_material.specular = {0.0f, 0.0f, 0.0f, 0.0f};
    s_material.emissive = {r, g, b, 0.0f};
    s_material.power = 0.0f;
}

void tslCell_BeginRender()
{
    plat::Device* dev = device();
    if (!dev)
        return;
    report(dev->set_render_state(plat::rs::lighting, 1));
    report(dev->light_enable(0, true));
    report(dev->set_light(0, &s_light));
    report(dev->set_render_state(plat::rs::z_func, plat::cmp::less_equal));
    report(dev->set_render_state(plat::rs::z_write_enable, 1));
    report(dev->set_render_state(plat::rs::z_enable, plat::zb::on));
    // Clearing depth to the far value means cubes drawn in an earlier bracket no longer hide those
    // of this one, so how often the bracket is opened decides which cubes are depth-tested against
    // each other.
    report(dev->clear(0, nullptr, plat::clear_flag::zbuffer, 0, 1.0f, 0));
    qvideo_set_world();
    const plat::Matrix identity = plat::matrix_identity();
    dev->set_transform(plat::ts::view, &identity);
    dev->set_material(&s_material);
    dev->set_render_state(plat::rs::cull_mode, plat::cull::cw);
    dev->set_render_state(plat::rs::fill_mode, plat::fill::solid);
}

// Sets fixed values and does not restore earlier ones, so a caller that had lighting, depth
// testing or culling on must set them again.
void tslCell_EndRender()
{
    plat::Device* dev = device();
    if (!dev)
        return;
    report(dev->set_render_state(plat::rs::lighting, 0));
    report(dev->set_render_state(plat::rs::z_enable, plat::zb::off));
    dev->set_render_state(plat::rs::cull_mode, plat::cull::none);
    dev->set_render_state(plat::rs::fill_mode, plat::fill::solid);
}

void tslCell_DrawMesh()
{
    plat::Device* dev = device();
    if (!dev || !g_cellShared.m_mesh || !g_cellShared.m_mesh->m_mesh)
        return;
    // Sent for every draw, because the colour usually changes between cubes after the bracket was
    // opened.
    dev->set_material(&s_material);
    g_cellShared.m_mesh->m_mesh->draw_subset(0);
    const plat::RasterStats& stats = dev->last_draw_stats();
    // The rectangle only gathers until tslCell_ResetDrawn, so it spans all cubes of a pass, gaps
    // between them included.
    s_drawn = plat::unite(s_drawn, plat::unite(stats.reach, stats.quad));
}

void tslCell_ResetDrawn()
{
    s_drawn = plat::Rect{};
}

plat::Rect tslCell_Drawn()
{
    return s_drawn;
}

void tslCell_CompositeDrawn(QTexRenderTarget* a_target, int32_t a_x, int32_t a_y, const plat::Rect& a_drawn,
                            int32_t a_margin)
{
    if (!a_target)
        return;
    const plat::Rect whole{0, 0, a_target->getwidth(), a_target->getheight()};
    // Tested before the empty rectangle, so that draw() is still called for a target without a
    // texture when nothing was recorded.
    if (!a_target->m_d3dtex) {
        a_target->draw(a_x, a_y);
        return;
    }
    // Must come before the widening: an empty {0, 0, 0, 0} with a margin of 2 would become {-2,
    // -2, 2, 2} and lay over a corner nobody drew.
    if (plat::is_empty(a_drawn))
        return;
    const plat::Rect wide{a_drawn.left - a_margin, a_drawn.top - a_margin, a_drawn.right + a_margin,
                          a_drawn.bottom + a_margin};
    if (plat::contains(wide, whole)) {
        a_target->draw(a_x, a_y);
        return;
    }
    // Clipped so that the source stays inside the texture. Drawn pixels {100, 50, 200, 150} with
    // margin 2 give the source {98, 48, 202, 152}, and with an offset of (-320, -240) the
    // destination {-222, -192, -118, -88}, the same size.
    const plat::Rect r = plat::intersect(wide, whole);
    if (plat::is_empty(r))
        return;
    a_target->drawrect(QRect{r.left + a_x, r.top + a_y, r.right + a_x, r.bottom + a_y},
                       QRect{r.left, r.top, r.right, r.bottom});
}

uint32_t tslCell_Color(const tslCell& a_cell)
{
    // Only the low byte counts, so an alpha of 256 would come out as 0.
    const uint32_t a = static_cast<uint32_t>(a_cell.m_alpha) & 0xFF;
    switch (tslCell_ColorMode) {
    case 0: {
        float h = a_cell.m_heat;
        // Depth is cut to whole units first: z 2.9 counts as 2 and adds 160, leaving 95 for green
        // and blue, and from 4 units on the cell is pure red.
        if (a_cell.m_heatByDepth)
            h += 80.0f * static_cast<float>(std::abs(static_cast<int32_t>(a_cell.m_posZ)));
        // Heat 40 at full alpha gives 255 - 40 = 215, so 0xFFFFD7D7. Heat above 255 is held at
        // pure red, but nothing holds the other end, so heat must not be negative or the value
        // spills into the next channel.
        const int32_t c = std::max(0, static_cast<int32_t>(255.0f - h));
        return a << 24 | 0xFF0000u | static_cast<uint32_t>(c) << 8 | static_cast<uint32_t>(c);
    }
    case 1: return a << 24 | 0xFFFFFFu;
    case 2: return a << 24 | 0xFF0000u;
    // Unlike the other modes this one ignores the cell's alpha.
    default: return 0xFFFFFFFFu;
    }
}

void tslCell_DrawLitCube(uint32_t a_argb, bool a_useFirstTexture)
{
    tslCell_BeginRender();
    if (g_qvideo)
        g_qvideo->settexture(g_cellShared.m_glow[a_useFirstTexture ? 2 : 3]);
    if (g_cellShared.m_mesh && g_cellShared.m_mesh->m_mesh) {
        // Set after the bracket is opened, which sends the previous colour; tslCell_DrawMesh then
        // sends this one.
        tslCell_SetLightColor(a_argb);
        tslCell_DrawMesh();
    }
    tslCell_EndRender();
}

namespace {

void set_point_filter(plat::Device* a_dev)
{
    if (!a_dev)
        return;
    a_dev->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::point);
    a_dev->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::point);
}

// Whether a pass of mode a_mode draws a cell at truncated x a_ix.
bool in_pass(int32_t a_mode, int32_t a_ix)
{
    // Modes 1 and 2 split the cells without overlap, so an owner can draw something between the
    // two halves. An x of -0.5 truncates to 0 and belongs to mode 2.
    return !(a_mode == 1 && a_ix >= 0) && !(a_mode == 2 && a_ix < 0);
}

} // namespace

// Works in two stages: the cells are rendered into the shared target under their own camera, then
// the touched part of the target is laid over the scene under the caller's transform. An owner
// must hold a renderer user, since the target and textures come from the shared state.
void tslCell_DrawCells(const std::vector<tslCell>& a_cells, int32_t a_mode, float a_angle, int32_t a_textureMode)
{
    if (!g_qvideo)
        return;
    plat::Device* dev = device();
    g_qvideo->setblend(1);
    // A target whose surface cannot be got is reported by the push, which keeps the stack
    // balanced, so the cells then land in the current target and the pop below is still right.
    qvideo_push_rendertarget(g_cellShared.m_target);

    qvideo_push_transform();
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    // Half of the 640 x 480 target, which puts the cells' origin at its centre.
    qvideo_translate(320.0f, 240.0f, 0.0f);
    qvideo_translate(0.0f, 0.0f, 1000.0f);
    qvideo_set_perspective(0.6981311f, 1.3333334f, 1.0f, 2000.0f);
    tslCell_BeginRender();
    tslCell_ResetDrawn();

    // Pointers are sorted so the owner's list keeps its order; the stable sort keeps cells of
    // equal x in list order, which stops them swapping from frame to frame. The key is the x
    // before the turn by a_angle.
    std::vector<const tslCell*> sorted;
    sorted.reserve(a_cells.size());
    for (const tslCell& cell : a_cells)
        sorted.push_back(&cell);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const tslCell* a, const tslCell* b) { return a->m_posX < b->m_posX; });

    g_world_stack->push();
    qvideo_rotate_axis(0.0f, 1.0f, 0.0f, a_angle);
    g_qvideo->settexture(g_cellShared.m_glow[2]);
    g_specular = 0;
    for (const tslCell* cell : sorted) {
        // Whole units only, so a cube moves in steps of one unit, and the pass test sees the same
        // x the cube is drawn at.
        const int32_t ix = static_cast<int32_t>(cell->m_posX);
        const int32_t iy = static_cast<int32_t>(cell->m_posY);
        const int32_t iz = static_cast<int32_t>(cell->m_posZ);
        // Jitter state 3 hides a cell in every mode.
        if (!in_pass(a_mode, ix) || cell->m_jitterState == 3)
            continue;
        // Pushed per cell, so one cell's offset and spin do not carry over to the next.
        g_world_stack->push();
        qvideo_translate(static_cast<float>(ix), static_cast<float>(iy), static_cast<float>(iz));
        qvideo_rotate_axis(0.0f, 0.0f, 1.0f, cell->m_spin);
        const uint32_t colour = tslCell_Color(*cell);
        // Below 0 the cubes share the depth buffer cleared once above. Otherwise every cube opens
        // its own bracket, which clears depth again, so later cells in the sorted order cover
        // earlier ones.
        if (a_textureMode < 0) {
            tslCell_SetLightColor(colour);
            tslCell_DrawMesh();
        } else {
            tslCell_DrawLitCube(colour, a_textureMode != 0);
        }
        qvideo_pop_world();
    }
    set_point_filter(dev);
    // Undone in the reverse order of the pushes: the turn, the camera, then the target.
    qvideo_pop_world();
    tslCell_EndRender();
    qvideo_pop_transform();
    qvideo_pop_rendertarget();

    g_world_stack->push();
    g_qvideo->setblend(1);
    // White leaves the target's colours unchanged; both globals keep these values after the call.
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    // With the offset of (-320, -240) below, the doubled target spans -640 to 640 and -480 to 480
    // round the caller's origin.
    qvideo_scale(2.0f, 2.0f, 2.0f);
    // The cells are laid over point-filtered, so exactly the texels they reached.
    tslCell_CompositeDrawn(g_cellShared.m_target, -320, -240, s_drawn, 0);
    set_point_filter(dev);
    qvideo_pop_world();
}

void tslCell_FormatMeshFormat(uint32_t a_fvf, char* a_out, int32_t a_size)
{
    if (!a_out || a_size < 1)
        return;
    std::string words;
    if (a_fvf & plat::fvf::diffuse)
        words += "DIFFUSE ";
    if (a_fvf & plat::fvf::normal)
        words += "NORMAL ";
    if (a_fvf & plat::fvf::psize)
        words += "PSIZE ";
    if (a_fvf & plat::fvf::specular)
        words += "SPECULAR ";
    // The position kinds are codes within the mask and not separate flags, since 0x006 contains
    // the bits of 0x002 and 0x004, so they are compared whole.
    switch (a_fvf & plat::fvf::position_mask) {
    case 0x002: words += "XYZ "; break;
    case 0x004: words += "XYZRHW "; break;
    case 0x4002: words += "XYZW "; break;
    case 0x006: words += "XYZB1 "; break;
    case 0x008: words += "XYZB2 "; break;
    case 0x00A: words += "XYZB3 "; break;
    case 0x00C: words += "XYZB4 "; break;
    case 0x00E: words += "XYZB5 "; break;
    default: break;
    }
    const uint32_t sets = (a_fvf & plat::fvf::tex_count_mask) >> plat::fvf::tex_count_shift;
    // A count above 8 adds no word.
    if (sets <= 8)
        words += "TEX" + std::to_string(sets) + " ";
    // Cuts the text to fit a_size and always ends it with a zero byte.
    std::snprintf(a_out, static_cast<size_t>(a_size), "%s", words.c_str());
}

void tslCell_LogMeshFormat(const plat::Mesh* a_mesh)
{
    if (!a_mesh)
        return;
    // The longest text, with all four flags, XYZRHW and a texture count, is 42 characters.
    char words[128];
    tslCell_FormatMeshFormat(a_mesh->get_fvf(), words, sizeof(words));
    std::string line = words;
    line += "\n";
    qlog_puts(line.c_str());
}

// For a radius of 60 the band runs from 40 to 60 with its crest at 50, so distances 45 and 55 both
// give 20. A radius of 0 fails both tests and gives 0, so no empty span is ever mapped.
float tslCell_RingHeat(float a_distance, float a_radius)
{
    const float inner = a_radius * 4.0f / 6.0f;
    const float crest = a_radius * 5.0f / 6.0f;
    if (inner <= a_distance && a_distance < crest)
        return qmath_map_range_f(a_distance, inner, crest, 0.0f, 40.0f);
    if (crest < a_distance && a_distance < a_radius)
        return qmath_map_range_f(a_distance, crest, a_radius, 40.0f, 0.0f);
    return 0.0f;
}

void tslCell_SetUpFlyIn(tslCell* a_cell, int32_t a_rowDelay)
{
    a_cell->m_framesLeft = 80;
    a_cell->m_flightLength = 80;
    a_cell->m_delay = tslStageRand_Int(20) + a_rowDelay;
    // Separate statements fix the order of the two draws, which the order of evaluation inside one
    // expression would not. 0..800 less 400 gives -400..400.
    const int32_t x = tslStageRand_Int(801);
    const int32_t y = tslStageRand_Int(801);
    a_cell->m_posX = static_cast<float>(x - 400);
    a_cell->m_posY = static_cast<float>(y - 400);
    a_cell->m_posZ = 0.0f;
    // Counter and length start equal, so the whole fade is still to come and matches the alpha of
    // 0.
    a_cell->m_fadeCounter = 40;
    a_cell->m_fadeLength = 40;
    a_cell->m_alpha = 0;
    a_cell->m_heat = 0.0f;
    a_cell->m_heatByDepth = false;
}
