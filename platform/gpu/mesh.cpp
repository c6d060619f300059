/*
 * Keeps vertices, indices and face attributes in byte and integer arrays sized once by
 * create_mesh_fvf, through which the clones and the box are also made. Locking hands out a pointer
 * straight into those arrays and only counts, so writes take effect at once and unlocking copies
 * nothing. Drawing gathers the matching faces' indices and passes them with the whole vertex array
 * to the device. Each mesh holds a device reference from creation to destruction.
 */
#include "platform/gpu/mesh.h"

#include <cstring>

#include "platform/gpu/device.h"
#include "platform/gpu/gpu_math.h"
#include "platform/gpu/vertex_pipeline.h"

namespace plat {

// Gives back the reference create_mesh_fvf took; device_ is null only if that function has not yet
// set it.
Mesh::~Mesh()
{
    if (device_)
        device_->release();
}

// The caller owes one release for the pointer it gets, unlike with device(), which adds no
// reference.
GpuResult Mesh::get_device(Device** out) const
{
    if (!out)
        return gpu_err_invalid_call;
    device_->add_ref();
    *out = device_;
    return gpu_ok;
}

// Locks nest: each needs its own unlock, and one unlock too many fails instead of driving the
// count below zero. The flags are ignored.
GpuResult Mesh::lock_vertex_buffer(uint32_t, void** out)
{
    if (!out)
        return gpu_err_invalid_call;
    ++vb_locks_;
    *out = vertices_.data();
    return gpu_ok;
}
GpuResult Mesh::unlock_vertex_buffer()
{
    if (vb_locks_ == 0)
        return gpu_err_invalid_call;
    --vb_locks_;
    return gpu_ok;
}
GpuResult Mesh::lock_index_buffer(uint32_t, void** out)
{
    if (!out)
        return gpu_err_invalid_call;
    ++ib_locks_;
    *out = indices_.data();
    return gpu_ok;
}
GpuResult Mesh::unlock_index_buffer()
{
    if (ib_locks_ == 0)
        return gpu_err_invalid_call;
    --ib_locks_;
    return gpu_ok;
}
GpuResult Mesh::lock_attribute_buffer(uint32_t, uint32_t** out)
{
    if (!out)
        return gpu_err_invalid_call;
    ++ab_locks_;
    *out = attributes_.data();
    return gpu_ok;
}
GpuResult Mesh::unlock_attribute_buffer()
{
    if (ab_locks_ == 0)
        return gpu_err_invalid_call;
    --ab_locks_;
    return gpu_ok;
}

// Indices are stored as raw bytes, so memcpy reads either width without alignment or aliasing
// trouble. There is no range check: i must be below three times the face count.
uint32_t Mesh::index(uint32_t i) const
{
    if (options_ & mesh_option::use_32bit) {
        uint32_t v;
        std::memcpy(&v, indices_.data() + size_t(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, indices_.data() + size_t(i) * 2, 2);
    return v;
}

GpuResult Mesh::draw_subset(uint32_t subset)
{
    std::vector<uint32_t> idx;
    idx.reserve(size_t(num_faces_) * 3);
    for (uint32_t f = 0; f < num_faces_; ++f) {
        if (attributes_[f] != subset)
            continue;
        for (uint32_t k = 0; k < 3; ++k)
            idx.push_back(index(f * 3 + k));
    }
    // A subset without faces succeeds and leaves the device's vertex format as it was.
    if (idx.empty())
        return gpu_ok;
    device_->set_fvf(fvf_);
    // The gathered indices are 32-bit whatever the mesh's own width, because index() widens them.
    return device_->draw_indexed_primitive_up(prim::triangle_list, 0, num_vertices_, uint32_t(idx.size() / 3),
                                              idx.data(), fmt::index32, vertices_.data(), vertex_size_);
}

GpuResult Mesh::clone_mesh_fvf(uint32_t options, uint32_t fvf, Device* device, Mesh** out) const
{
    if (!out || !device)
        return gpu_err_invalid_call;
    *out = nullptr;
    Mesh* m = nullptr;
    GpuResult r = create_mesh_fvf(num_faces_, num_vertices_, options, fvf, device, &m);
    if (gpu_failed(r))
        return r;
    VertexLayout from, to;
    decode_fvf(fvf_, &from);
    decode_fvf(fvf, &to);
    for (uint32_t v = 0; v < num_vertices_; ++v) {
        const uint8_t* s = vertices_.data() + size_t(v) * vertex_size_;
        uint8_t* d = m->vertices_.data() + size_t(v) * m->vertex_size_;
        // The position comes first in both formats. Two pretransformed formats share 16 bytes, x,
        // y, z and a fourth float; otherwise only x, y, z carry over and a fourth float in the
        // target stays zero.
        std::memcpy(d, s, (from.pretransformed == to.pretransformed) ? (to.pretransformed ? 16 : 12) : 12);
        // A negative offset marks a component the format lacks, so the target keeps the zeros from
        // its creation.
        auto copy = [&](int fo, int to_off, size_t n) {
            if (fo >= 0 && to_off >= 0)
                std::memcpy(d + to_off, s + fo, n);
        };
        copy(from.normal, to.normal, 12);
        copy(from.diffuse, to.diffuse, 4);
        copy(from.specular, to.specular, 4);
        if (from.tex0 >= 0 && to.tex0 >= 0) {
            // Texture coordinates run to the end of the vertex, so the shorter tail bounds the
            // copy. From a 32-byte vertex with tex0 at 24 to one with 16 bytes left, 8 are copied.
            size_t n = std::min(from.size - uint32_t(from.tex0), to.size - uint32_t(to.tex0));
            std::memcpy(d + to.tex0, s + from.tex0, n);
        }
    }
    for (uint32_t i = 0; i < num_faces_ * 3; ++i) {
        uint32_t ix = index(i);
        if (m->options_ & mesh_option::use_32bit)
            std::memcpy(m->indices_.data() + size_t(i) * 4, &ix, 4);
        else {
            // Narrowing keeps any index below the vertex count, since creation refuses a 16-bit
            // mesh of more than 65535 vertices.
            uint16_t s16 = uint16_t(ix);
            std::memcpy(m->indices_.data() + size_t(i) * 2, &s16, 2);
        }
    }
    m->attributes_ = attributes_;
    *out = m;
    return gpu_ok;
}

GpuResult create_mesh_fvf(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, Device* device, Mesh** out)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = nullptr;
    VertexLayout layout;
    if (!device || faces == 0 || vertices == 0 || !decode_fvf(fvf, &layout))
        return gpu_err_invalid_call;
    bool wide = (options & mesh_option::use_32bit) != 0;
    if (!wide && vertices > 65535)
        return gpu_err_invalid_call;
    // The products are taken in 64 bits so that they can't wrap before the comparison. Faces are
    // charged 12 bytes, three 32-bit indices, even when 16-bit ones are stored; the limit also
    // keeps faces * 3 within 32 bits elsewhere.
    if (uint64_t(vertices) * layout.size > (256ull << 20) || uint64_t(faces) * 12 > (256ull << 20))
        return gpu_err_out_of_memory;
    auto* m = new Mesh();
    m->device_ = device;
    device->add_ref();
    m->fvf_ = fvf;
    m->options_ = options;
    m->num_vertices_ = vertices;
    m->num_faces_ = faces;
    m->vertex_size_ = layout.size;
    m->vertices_.assign(size_t(vertices) * layout.size, 0);
    m->indices_.assign(size_t(faces) * 3 * (wide ? 4 : 2), 0);
    // Every face starts in subset 0, so draw_subset(0) draws a new mesh whole.
    m->attributes_.assign(faces, 0);
    *out = m;
    return gpu_ok;
}

GpuResult create_box(Device* device, float w, float h, float d, Mesh** out, void*)
{
    if (!out)
        return gpu_err_invalid_call;
    Mesh* m = nullptr;
    GpuResult r = create_mesh_fvf(12, 24, mesh_option::managed, fvf::xyz | fvf::normal, device, &m);
    if (gpu_failed(r))
        return r;
    float x = w * 0.5f, y = h * 0.5f, z = d * 0.5f;
    struct Face {
        Vec3 n;
        Vec3 c[4];
    };
    // Corners are ordered so that (c1 - c0) x (c2 - c0) points along the face's normal for
    // positive sizes, which is what compute_normals relies on.
    const Face faces[6] = {
        {{-1, 0, 0}, {{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}}},
        {{0, 1, 0}, {{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}}},
        {{1, 0, 0}, {{x, y, -z}, {x, y, z}, {x, -y, z}, {x, -y, -z}}},
        {{0, -1, 0}, {{-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}}},
        {{0, 0, 1}, {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}}},
        {{0, 0, -1}, {{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}}},
    };
    float* v = reinterpret_cast<float*>(m->vertex_data());
    void* ib = nullptr;
    m->lock_index_buffer(0, &ib);
    // The options ask for no 32-bit indices, so the buffer holds uint16_t.
    auto* idx = static_cast<uint16_t*>(ib);
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            // Six floats per vertex: face 4, corner 1 is vertex 17 and starts at float 102.
            float* p = v + (f * 4 + k) * 6;
            p[0] = faces[f].c[k].x;
            p[1] = faces[f].c[k].y;
            p[2] = faces[f].c[k].z;
            p[3] = faces[f].n.x;
            p[4] = faces[f].n.y;
            p[5] = faces[f].n.z;
        }
        // Face 4 has base 16 and gets 16, 17, 18 and 18, 19, 16.
        const uint16_t base = uint16_t(f * 4);
        const uint16_t tri[6] = {0, 1, 2, 2, 3, 0};
        for (int k = 0; k < 6; ++k)
            idx[f * 6 + k] = uint16_t(base + tri[k]);
    }
    m->unlock_index_buffer();
    *out = m;
    return gpu_ok;
}

GpuResult compute_normals(Mesh* mesh, const uint32_t*)
{
    if (!mesh)
        return gpu_err_invalid_call;
    VertexLayout l;
    decode_fvf(mesh->get_fvf(), &l);
    if (l.normal < 0 || l.pretransformed)
        return gpu_err_invalid_call;
    uint32_t nv = mesh->get_num_vertices(), stride = mesh->get_num_bytes_per_vertex();
    uint8_t* base = mesh->vertex_data();
    auto pos = [&](uint32_t i) {
        Vec3 p;
        std::memcpy(&p, base + size_t(i) * stride, 12);
        return p;
    };
    std::vector<Vec3> sum(nv);
    for (uint32_t f = 0; f < mesh->get_num_faces(); ++f) {
        uint32_t a = mesh->index(f * 3), b = mesh->index(f * 3 + 1), c = mesh->index(f * 3 + 2);
        // Skips faces with an index out of range before pos() would read beyond the vertices.
        if (a >= nv || b >= nv || c >= nv)
            continue;
        // Left unnormalised: its length is twice the triangle's area, which gives the weighting.
        // Each half of a 12 x 12 square adds a vector of length 144.
        Vec3 n = vec3_cross(pos(b) - pos(a), pos(c) - pos(a));
        sum[a] = sum[a] + n;
        sum[b] = sum[b] + n;
        sum[c] = sum[c] + n;
    }
    for (uint32_t i = 0; i < nv; ++i) {
        Vec3 n = vec3_normalize(sum[i]);
        std::memcpy(base + size_t(i) * stride + l.normal, &n, 12);
    }
    return gpu_ok;
}

} // namespace plat
