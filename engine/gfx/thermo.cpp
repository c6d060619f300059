/*
 * Simulates a damped ripple on a grid and writes it into a mesh. A poke sets four cells of the
 * current buffer and rearms the countdown. A step reads that buffer, makes the other one current
 * and writes the new state there, and the gradient and the vertex fill then read whichever buffer
 * is current. Indices and texture coordinates depend on the field's size, not on its state, so
 * they need no refill after a step. The texture coordinate fill resets whole vertices, so it has
 * to run before the vertex fill.
 */
#include "engine/gfx/thermo.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/video.h"
#include "platform/gpu/mesh.h"

namespace {

constexpr int64_t kMaxVertices = 0x10000; // every index must fit 16 bits
constexpr float kTiny = 1e-5f;

const QThermoCell& at(const std::vector<QThermoCell>& a_buf, int32_t a_w, int32_t a_x, int32_t a_y)
{
    return a_buf[static_cast<size_t>(a_y) * a_w + a_x];
}

// The mesh's vertices when it has room for the field in the engine's layout; else null.
QVertex* lock_vertices(QThermoField* a_field, QMesh* a_mesh)
{
    // Null means nothing was locked. After any other result the caller must call unlock_vertices,
    // which also brings m_vb_locks back down. The stride has to equal QVertex because callers
    // index the memory as a QVertex array.
    plat::Mesh* m = a_mesh ? a_mesh->m_mesh : nullptr;
    if (!m || m->get_num_bytes_per_vertex() != sizeof(QVertex)
        || m->get_num_vertices() < static_cast<uint32_t>(a_field->width * a_field->height))
        return nullptr;
    void* data = nullptr;
    if (plat::gpu_failed(m->lock_vertex_buffer(0, &data)))
        return nullptr;
    ++a_mesh->m_vb_locks;
    return static_cast<QVertex*>(data);
}

void unlock_vertices(QMesh* a_mesh)
{
    a_mesh->m_mesh->unlock_vertex_buffer();
    --a_mesh->m_vb_locks;
}

// Expects 0 .. 255, since a larger level would spill into the next channel. Level 127 gives
// 0xFF7F7F7F.
uint32_t grey(int32_t a_level)
{
    const auto g = static_cast<uint32_t>(a_level);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

} // namespace

QThermoField* qthermo_create(int32_t a_width, int32_t a_height)
{
    // Multiplied in 64 bits so that large sides cannot wrap to a small product: 256 x 256 = 65536
    // passes, 257 x 256 = 65792 does not. The sides are tested on their own because -4 x -4 gives
    // a harmless-looking 16.
    const int64_t vertices = static_cast<int64_t>(a_width) * a_height;
    if (a_width <= 0 || a_height <= 0 || vertices > kMaxVertices) {
        qerr_printf("頂点数が16ビットのインデックスに収まらないため、ヒートフィールドを作成できません: %dx%d\n",
                    a_width, a_height);
        return nullptr;
    }
    auto* field = new QThermoField;
    field->width = a_width;
    field->height = a_height;
    // Both buffers start at zero because a step writes the inner cells alone; the border of either
    // one keeps these zeros until something such as a poke sets it.
    field->buffers[0].assign(static_cast<size_t>(vertices), QThermoCell{});
    field->buffers[1].assign(static_cast<size_t>(vertices), QThermoCell{});
    return field;
}

void qthermo_free(QThermoField* a_field)
{
    delete a_field;
}

// The four weights sum to 1: fractions 0.25 and 0.5 give 0.125, 0.375, 0.125 and 0.375.
void qthermo_splat_weights(float a_dx, float a_dy, float a_out[4])
{
    a_out[0] = a_dx * a_dy;
    a_out[1] = a_dy * (1.0f - a_dx);
    a_out[2] = a_dx * (1.0f - a_dy);
    a_out[3] = (1.0f - a_dx) * (1.0f - a_dy);
}

void qthermo_poke(QThermoField* a_field, float a_x, float a_y, float a_strength)
{
    const float fx = static_cast<float>(a_field->width - 1) * a_x;
    const float fy = static_cast<float>(a_field->height - 1) * a_y;
    // The strict upper bounds keep ix + 1 and iy + 1 inside the grid. Written as a negated test so
    // that NaN, which fails every comparison, is rejected too. A side of 1 leaves no valid point.
    if (!(fx >= 0.0f && fx < static_cast<float>(a_field->width - 1) && fy >= 0.0f
          && fy < static_cast<float>(a_field->height - 1)))
        return;
    const auto ix = static_cast<int32_t>(std::floor(fx));
    const auto iy = static_cast<int32_t>(std::floor(fy));
    float w[4];
    qthermo_splat_weights(fx - static_cast<float>(ix), fy - static_cast<float>(iy), w);
    // Velocities stay as they were, so a poke on a moving field keeps its motion.
    a_field->cell(ix, iy).value = a_strength * w[0];
    a_field->cell(ix + 1, iy).value = a_strength * w[1];
    a_field->cell(ix, iy + 1).value = a_strength * w[2];
    a_field->cell(ix + 1, iy + 1).value = a_strength * w[3];
    a_field->remaining = a_field->restart;
}

void qthermo_step(QThermoField* a_field, float a_dt)
{
    QThermoField& f = *a_field;
    float fade = 1.0f;
    // With restart 60 and total 30, the first 30 steps after a poke run at full strength, the next
    // 30 fade from 30/30 down to 1/30, and one last step uses 0.
    if (f.restart != 0 && f.total != 0) {
        if (f.remaining < 0)
            return;
        if (f.remaining > f.total) {
            --f.remaining;
        } else if (f.remaining >= 1) {
            fade = static_cast<float>(f.remaining) / static_cast<float>(f.total);
            --f.remaining;
        } else {
            // This step multiplies every inner cell to zero before -1 freezes the field, so it
            // comes to rest flat inside the border.
            fade = 0.0f;
            f.remaining = -1;
        }
    }
    // Bound before current flips. Each cell must see its neighbours' old state; updating in place
    // would mix old and new values in scan order.
    const std::vector<QThermoCell>& prev = f.buffers[f.current];
    f.current ^= 1;
    std::vector<QThermoCell>& next = f.buffers[f.current];
    const int32_t w = f.width;
    for (int32_t y = 1; y <= f.height - 2; ++y) {
        for (int32_t x = 1; x <= w - 2; ++x) {
            const QThermoCell& own = at(prev, w, x, y);
            float lu = 0.0f;
            float lv = 0.0f;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const QThermoCell& n = at(prev, w, x + dx, y + dy);
                    lu += n.value - own.value;
                    lv += n.velocity - own.velocity;
                }
            // a_dt scales only the change in velocity. The value below takes the whole old
            // velocity, so it moves even when a_dt is 0: 0.9 with velocity 0.5 becomes 1.4, which
            // the default limits cut to 1.
            float v = (own.velocity
                       + a_dt
                             * (f.value_coupling * lu - f.value_pull * own.value + f.velocity_coupling * lv
                                - f.velocity_damping * own.velocity))
                      * fade;
            float u = (own.value + own.velocity) * fade;
            // Snaps decaying cells to exact zero, as they would otherwise linger at ever smaller
            // fractions.
            if (std::fabs(v) <= kTiny)
                v = 0.0f;
            if (std::fabs(u) <= kTiny)
                u = 0.0f;
            QThermoCell& out = next[static_cast<size_t>(y) * w + x];
            // std::clamp needs each minimum to be no greater than its maximum.
            out.velocity = std::clamp(v, f.velocity_min, f.velocity_max);
            out.value = std::clamp(u, f.value_min, f.value_max);
            out.unused = 0.0f;
        }
    }
}

void qthermo_gradient(const QThermoField* a_field, int32_t a_x, int32_t a_y, float* a_gx, float* a_gy)
{
    const std::vector<QThermoCell>& b = a_field->buffers[a_field->current];
    const int32_t w = a_field->width;
    const int32_t h = a_field->height;
    auto u = [&](int32_t a_cx, int32_t a_cy) { return at(b, w, a_cx, a_cy).value; };
    const float own = u(a_x, a_y);
    // Differences are neighbour minus own. An edge cell has one neighbour and uses it alone, an
    // inner cell averages two, and a side of 1 has none and yields 0. For 0.1, 0.4, 0.5 the middle
    // gives (-0.3 + 0.1) / 2 = -0.1.
    if (w < 2)
        *a_gx = 0.0f;
    else if (a_x == 0)
        *a_gx = u(a_x + 1, a_y) - own;
    else if (a_x == w - 1)
        *a_gx = u(a_x - 1, a_y) - own;
    else
        *a_gx = ((u(a_x - 1, a_y) - own) + (u(a_x + 1, a_y) - own)) / 2.0f;
    if (h < 2)
        *a_gy = 0.0f;
    else if (a_y == 0)
        *a_gy = u(a_x, a_y + 1) - own;
    else if (a_y == h - 1)
        *a_gy = u(a_x, a_y - 1) - own;
    else
        *a_gy = ((u(a_x, a_y - 1) - own) + (u(a_x, a_y + 1) - own)) / 2.0f;
}

void qthermo_fill_indices(QThermoField* a_field, QMesh* a_mesh)
{
    const int32_t w = a_field->width;
    const int32_t h = a_field->height;
    plat::Mesh* m = a_mesh ? a_mesh->m_mesh : nullptr;
    const int64_t faces = 2 * static_cast<int64_t>(w - 1) * (h - 1);
    // The loop writes uint16_t values, so a mesh with 32-bit indices is refused. A 3 x 3 field
    // needs 2 x 2 x 2 = 8 faces.
    if (!m || (m->get_options() & plat::mesh_option::use_32bit) || m->get_num_faces() < faces)
        return;
    void* data = nullptr;
    if (plat::gpu_failed(m->lock_index_buffer(0, &data)))
        return;
    ++a_mesh->m_ib_locks;
    auto* idx = static_cast<uint16_t*>(data);
    for (int32_t y = 0; y < h - 1; ++y)
        for (int32_t x = 0; x < w - 1; ++x) {
            const int32_t i = y * w + x;
            // Both triangles share the diagonal from i + 1 to i + w and wind the same way. In a
            // field 3 wide, the first square gives 0, 1, 3 and 1, 4, 3.
            for (int32_t v : {i, i + 1, i + w, i + 1, i + w + 1, i + w})
                *idx++ = static_cast<uint16_t>(v);
        }
    m->unlock_index_buffer();
    --a_mesh->m_ib_locks;
}

void qthermo_fill_texcoords(QThermoField* a_field, QMesh* a_mesh, float a_s0, float a_t0, float a_s1, float a_t1)
{
    QVertex* v = lock_vertices(a_field, a_mesh);
    if (!v)
        return;
    const int32_t w = a_field->width;
    const int32_t h = a_field->height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            QVertex& out = v[y * w + x];
            qvideo_init_vertices(&out, 1, g_color, g_specular);
            // Dividing by w - 1 puts the last column exactly on a_s1. With 3 rows from 0.5 to 1,
            // the middle row gets 0.75.
            out.u = a_s0 + static_cast<float>(x) * (a_s1 - a_s0) / static_cast<float>(w - 1);
            out.v = a_t0 + static_cast<float>(y) * (a_t1 - a_t0) / static_cast<float>(h - 1);
        }
    unlock_vertices(a_mesh);
}

void qthermo_fill_vertices(QThermoField* a_field, QMesh* a_mesh)
{
    QVertex* v = lock_vertices(a_field, a_mesh);
    if (!v)
        return;
    const int32_t w = a_field->width;
    const int32_t h = a_field->height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const float u = a_field->cell(x, y).value;
            QVertex& out = v[y * w + x];
            // The grid spans 0 .. 1, and a value shifts its vertex equally on both axes: 0.5 at
            // the centre of a 3 x 3 field moves it from (0.5, 0.5) to (0, 0) at scale 1.
            out.x = static_cast<float>(x) / static_cast<float>(w - 1) - u * a_field->displacement_scale;
            out.y = static_cast<float>(y) / static_cast<float>(h - 1) - u * a_field->displacement_scale;
            out.z = 0.0f;
            qthermo_gradient(a_field, x, y, &out.nx, &out.ny);
            out.nz = -1.0f;
            // Clamped before the cast (a poke may set any value); the colours saturate at 255.
            const auto c = static_cast<int32_t>(std::clamp(u * a_field->color_scale, -256.0f, 256.0f));
            // Positive values brighten through specular over white, negative ones darken diffuse.
            // At scale 255, 0.5 gives specular grey 127 and -0.25 gives diffuse grey 255 - 63 =
            // 192.
            if (c >= 0) {
                out.diffuse = 0xFFFFFFFFu;
                out.specular = grey(std::min(c, 255));
            } else {
                out.diffuse = grey(255 + std::max(c, -255));
                out.specular = 0xFF000000u;
            }
        }
    unlock_vertices(a_mesh);
}
