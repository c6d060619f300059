/*
 * Holds one counted reference to a device mesh and replaces it whole. Filling the holder starts
 * with clear(), so a failed fill leaves it empty rather than with its old mesh. Adding normals
 * works the other way round: the old mesh goes only once a clone exists.
 */
#include "engine/gfx/mesh.h"

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"
#include "platform/gpu/mesh.h"

QMesh* QMesh::create_empty()
{
    if (!g_qvideo || !g_qvideo->m_device) {
        qerr_handle("初期化されていない機能を使おうとしました\n");
        return nullptr;
    }
    auto* mesh = new QMesh;
    mesh->m_device = g_qvideo->m_device;
    return mesh;
}

QMesh* QMesh::create(int32_t a_faces, int32_t a_vertices)
{
    QMesh* mesh = create_empty();
    if (mesh && !mesh->create_fvf(a_faces, a_vertices))
        qref_release(mesh);
    return mesh;
}

QMesh::~QMesh()
{
    clear();
}

bool QMesh::create_fvf(int32_t a_faces, int32_t a_vertices)
{
    clear();
    // Negative sizes are refused before the casts, since -1 as uint32_t would ask for 4294967295
    // faces.
    const plat::GpuResult hr
        = a_faces < 0 || a_vertices < 0
              ? plat::gpu_err_invalid_call
              : plat::create_mesh_fvf(static_cast<uint32_t>(a_faces), static_cast<uint32_t>(a_vertices),
                                      plat::mesh_option::managed, QVERTEX_FVF, m_device, &m_mesh);
    if (plat::gpu_failed(hr)) {
        m_mesh = nullptr;
        qerr_printf_win32(hr, "D3DXCreateMeshFVF\n");
        return false;
    }
    return true;
}

bool QMesh::load_link(plat::Mesh* a_mesh)
{
    clear();
    if (!a_mesh) {
        qerr_handle("load_link: NullPointer");
        return false;
    }
    if (a_mesh->device() != m_device) {
        qerr_handle("load_link: DeviceIsNotCampatible");
        return false;
    }
    a_mesh->add_ref();
    m_mesh = a_mesh;
    return true;
}

void QMesh::compute_normals()
{
    if (!m_mesh)
        return;
    plat::Device* dev = nullptr;
    // The device comes back with a reference of its own, dropped as soon as the clone call is
    // done.
    m_mesh->get_device(&dev);
    plat::Mesh* clone = nullptr;
    // OR-ing the normal flag leaves the format as it was when the mesh has normals already.
    const plat::GpuResult hr
        = m_mesh->clone_mesh_fvf(m_mesh->get_options(), m_mesh->get_fvf() | plat::fvf::normal, dev, &clone);
    if (dev)
        dev->release();
    // A clone that cannot be made leaves the mesh as it was, without new normals.
    if (plat::gpu_failed(hr) || !clone) {
        qerr_printf_win32(hr, "CloneMeshFVF\n");
        return;
    }
    plat::compute_normals(clone);
    m_mesh->release();
    // The clone arrives with one reference, which m_mesh takes over, so there is no add_ref.
    m_mesh = clone;
}

void QMesh::clear()
{
    for (plat::Texture*& t : m_subset_textures)
        if (t) {
            t->release();
            t = nullptr;
        }
    m_subset_textures.clear();
    m_subset_materials.clear();
    if (m_mesh) {
        m_mesh->release();
        m_mesh = nullptr;
    }
    m_subsets = 0;
}
