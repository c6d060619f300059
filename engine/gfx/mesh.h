// The engine's holder of a helper-library mesh on the video device: made empty, at a size in the
// engine's vertex layout, or adopted from a mesh made elsewhere on the same device; normals can
// be added. Users fill its buffers and draw it with draw_subset themselves, counting their
// buffer locks in the lock counters.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/ref.h"
#include "platform/gpu/gpu_types.h"

namespace plat {
class Device;
class Mesh;
class Texture;
} // namespace plat

class QMesh : public QRef {
public:
    // A mesh object on the video device with no mesh; null after a report without one.
    static QMesh* create_empty();
    // A mesh of the faces and vertices in the engine's vertex layout (16-bit indices), or null.
    static QMesh* create(int32_t a_faces, int32_t a_vertices);

    // Replaces the mesh by a new managed one in the engine's vertex layout.
    bool create_fvf(int32_t a_faces, int32_t a_vertices);
    // Adopts a mesh of the same device (a reference is added; the caller keeps its own).
    bool load_link(plat::Mesh* a_mesh);
    // Replaces the mesh by a clone whose vertex format has normals, and computes them.
    void compute_normals();
    // Releases the mesh and the subset tables.
    void clear();

    int32_t m_ib_locks = 0; // raised by users while they hold the index buffer locked
    int32_t m_vb_locks = 0; // likewise for the vertex buffer
    int32_t m_subsets = 0;
    plat::Device* m_device = nullptr; // the video device at construction (no reference)
    plat::Mesh* m_mesh = nullptr;
    std::vector<plat::Texture*> m_subset_textures; // one reference each (entries may be null)
    std::vector<plat::Material> m_subset_materials;

protected:
    ~QMesh() override;
};
