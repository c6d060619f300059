// Meshes on the video device: creation in the engine's layout, adopting a mesh of the same or
// another device, normals added or recomputed, clearing.
#include <cstring>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/mesh.h"
#include "platform/gpu/mesh.h"

namespace {

using namespace gfx_test;

class MeshTest : public VideoFixture {};

TEST_F(MeshTest, MeshesNeedTheVideoDevice)
{
    QVideo* video = g_qvideo;
    g_qvideo = nullptr;
    EXPECT_EQ(QMesh::create_empty(), nullptr);
    EXPECT_EQ(last_report(), "初期化されていない機能を使おうとしました\n");
    EXPECT_EQ(QMesh::create(2, 4), nullptr);
    g_qvideo = video;
}

TEST_F(MeshTest, CreateMakesAManagedMeshInTheEngineLayout)
{
    QMesh* mesh = QMesh::create(8, 9);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->m_mesh, nullptr);
    EXPECT_EQ(mesh->m_device, dev());
    EXPECT_EQ(mesh->m_mesh->get_fvf(), QVERTEX_FVF);
    EXPECT_EQ(mesh->m_mesh->get_options(), plat::mesh_option::managed);
    EXPECT_EQ(mesh->m_mesh->get_num_faces(), 8u);
    EXPECT_EQ(mesh->m_mesh->get_num_vertices(), 9u);
    EXPECT_EQ(mesh->m_mesh->get_num_bytes_per_vertex(), sizeof(QVertex));
    EXPECT_EQ(mesh->m_ib_locks, 0);
    EXPECT_EQ(mesh->m_vb_locks, 0);
    // 16-bit indices only: more vertices than they can address is refused.
    EXPECT_FALSE(mesh->create_fvf(2, 70000));
    EXPECT_NE(last_report().find("D3DXCreateMeshFVF\n"), std::string::npos);
    EXPECT_EQ(mesh->m_mesh, nullptr);
    mesh->release();
}

TEST_F(MeshTest, LinkingTakesOnlyMeshesOfTheSameDevice)
{
    QMesh* mesh = QMesh::create(2, 4);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->load_link(nullptr));
    EXPECT_EQ(last_report(), "load_link: NullPointer");
    EXPECT_EQ(mesh->m_mesh, nullptr);

    plat::GpuRef<plat::Gpu> other_gpu(plat::Gpu::create(32));
    plat::PresentParameters pp = g_default_present_parameters;
    plat::Device* other = nullptr;
    ASSERT_EQ(other_gpu->create_device(0, plat::device_type::hal, nullptr,
                                       plat::create_flag::hardware_vertex_processing, &pp, &other),
              plat::gpu_ok);
    plat::Mesh* foreign = nullptr;
    ASSERT_EQ(plat::create_box(other, 1, 1, 1, &foreign), plat::gpu_ok);
    ASSERT_TRUE(mesh->create_fvf(2, 4));
    EXPECT_FALSE(mesh->load_link(foreign));
    EXPECT_EQ(last_report(), "load_link: DeviceIsNotCampatible");
    EXPECT_EQ(mesh->m_mesh, nullptr); // the previous mesh was cleared first

    plat::Mesh* box = nullptr;
    ASSERT_EQ(plat::create_box(dev(), 2, 2, 2, &box), plat::gpu_ok);
    EXPECT_TRUE(mesh->load_link(box));
    EXPECT_EQ(mesh->m_mesh, box);
    EXPECT_EQ(box->ref_count(), 2u);
    box->release();
    foreign->release();
    other->release();
    mesh->release();
}

TEST_F(MeshTest, NormalsAreAddedOrRecomputed)
{
    // A box without normals in its format gains them; one that has them is cloned unchanged in
    // format and gets them recomputed over whatever the buffer held.
    plat::Mesh* box = nullptr;
    ASSERT_EQ(plat::create_box(dev(), 2, 2, 2, &box), plat::gpu_ok);
    plat::Mesh* bare = nullptr;
    ASSERT_EQ(box->clone_mesh_fvf(box->get_options(), plat::fvf::xyz, dev(), &bare), plat::gpu_ok);
    for (plat::Mesh* source : {bare, box}) {
        SCOPED_TRACE(source->get_fvf());
        QMesh* mesh = QMesh::create_empty();
        ASSERT_TRUE(mesh->load_link(source));
        if (source == box) {
            void* data = nullptr;
            source->lock_vertex_buffer(0, &data);
            for (uint32_t i = 0; i < source->get_num_vertices(); ++i)
                std::memset(static_cast<uint8_t*>(data) + i * source->get_num_bytes_per_vertex() + 12, 0, 12);
            source->unlock_vertex_buffer();
        }
        mesh->compute_normals();
        ASSERT_NE(mesh->m_mesh, nullptr);
        EXPECT_NE(mesh->m_mesh, source);
        EXPECT_EQ(mesh->m_mesh->get_fvf(), source->get_fvf() | plat::fvf::normal);
        // Vertex 0 lies on the -X face: its normal points along -X.
        void* data = nullptr;
        mesh->m_mesh->lock_vertex_buffer(0, &data);
        float n[3];
        std::memcpy(n, static_cast<uint8_t*>(data) + 12, sizeof n);
        mesh->m_mesh->unlock_vertex_buffer();
        EXPECT_NEAR(n[0], -1.0f, 1e-5f);
        EXPECT_NEAR(n[1], 0.0f, 1e-5f);
        EXPECT_NEAR(n[2], 0.0f, 1e-5f);
        mesh->release();
    }
    EXPECT_EQ(box->ref_count(), 1u);
    bare->release();
    box->release();
}

} // namespace
