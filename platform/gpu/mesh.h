// The helper library's meshes: vertices in a flexible vertex format, 16- or 32-bit indices of a
// triangle list and one attribute (subset id) per face, drawn subset by subset on their device.
#pragma once

#include <vector>

#include "platform/gpu/gpu_types.h"

namespace plat {

class Device;

class Mesh : public GpuObject {
public:
    uint32_t get_fvf() const { return fvf_; }
    uint32_t get_options() const { return options_; }
    uint32_t get_num_vertices() const { return num_vertices_; }
    uint32_t get_num_faces() const { return num_faces_; }
    uint32_t get_num_bytes_per_vertex() const { return vertex_size_; }
    // The device, with a reference added.
    GpuResult get_device(Device** out) const;
    Device* device() const { return device_; }

    GpuResult lock_vertex_buffer(uint32_t flags, void** out);
    GpuResult unlock_vertex_buffer();
    GpuResult lock_index_buffer(uint32_t flags, void** out);
    GpuResult unlock_index_buffer();
    GpuResult lock_attribute_buffer(uint32_t flags, uint32_t** out);
    GpuResult unlock_attribute_buffer();

    // Draws the faces whose attribute is subset as an indexed triangle list with the device's
    // current states; the device's vertex format becomes the mesh's.
    GpuResult draw_subset(uint32_t subset);
    // A copy in another vertex format: components both formats have are copied, new ones are zero.
    GpuResult clone_mesh_fvf(uint32_t options, uint32_t fvf, Device* device, Mesh** out) const;

    // Vertex and index access for the helper functions.
    uint8_t* vertex_data() { return vertices_.data(); }
    uint32_t index(uint32_t i) const;

protected:
    ~Mesh() override;

private:
    friend GpuResult create_mesh_fvf(uint32_t, uint32_t, uint32_t, uint32_t, Device*, Mesh**);
    Mesh() = default;
    Device* device_ = nullptr;
    uint32_t fvf_ = 0, options_ = 0, num_vertices_ = 0, num_faces_ = 0, vertex_size_ = 0;
    std::vector<uint8_t> vertices_;
    std::vector<uint8_t> indices_;
    std::vector<uint32_t> attributes_;
    int vb_locks_ = 0, ib_locks_ = 0, ab_locks_ = 0;
};

// A mesh of faces x 3 indices and vertices in format fvf, all zero. 16-bit indices unless the
// options ask for 32 (then more than 65535 vertices are allowed).
GpuResult create_mesh_fvf(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, Device* device,
                          Mesh** out);
// A box of width x height x depth centred on the origin: 24 vertices (position and normal, four
// per face) and 12 faces, faces in the order -X, +Y, +X, -Y, +Z, -Z.
GpuResult create_box(Device* device, float width, float height, float depth, Mesh** out, void* adjacency = nullptr);
// Vertex normals: the normalised sum of the normals of the faces using each vertex, each weighted
// by the face's area (faces wind clockwise as seen from the front).
GpuResult compute_normals(Mesh* mesh, const uint32_t* adjacency = nullptr);

} // namespace plat
