// Meshes and per-vertex lighting.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/mesh.h"
#include "platform/gpu/vertex_pipeline.h"

namespace plat::test {
namespace {

class Meshes : public DeviceFixture {
protected:
    // Perspective camera at the origin looking down +z; the world puts things at depth 50.
    void camera()
    {
        Matrix world = matrix_translation(0, 0, 50);
        dev->set_transform(ts::world, &world);
        Matrix id = matrix_identity();
        dev->set_transform(ts::view, &id);
        Matrix proj = matrix_perspective_fov_lh(0.6981311f, 1.0f, 1.0f, 2000.0f);
        dev->set_transform(ts::projection, &proj);
        dev->set_render_state(rs::alpha_blend_enable, 0);
    }
    struct PNVertex {
        float x, y, z, nx, ny, nz;
    };
};

TEST_F(Meshes, BoxLayoutFacesAndNormals)
{
    GpuRef<Mesh> box;
    ASSERT_EQ(create_box(dev.get(), 12, 12, 12, box.put()), gpu_ok);
    EXPECT_EQ(box->get_num_vertices(), 24u);
    EXPECT_EQ(box->get_num_faces(), 12u);
    EXPECT_EQ(box->get_fvf(), fvf::xyz | fvf::normal);
    EXPECT_EQ(box->get_num_bytes_per_vertex(), 24u);
    void* vb = nullptr;
    box->lock_vertex_buffer(0, &vb);
    auto* v = static_cast<PNVertex*>(vb);
    // Face 4 (+Z): corners (-6,-6,6) (6,-6,6) (6,6,6) (-6,6,6).
    const float plus_z[4][2] = {{-6, -6}, {6, -6}, {6, 6}, {-6, 6}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[16 + k].x, plus_z[k][0]);
        EXPECT_FLOAT_EQ(v[16 + k].y, plus_z[k][1]);
        EXPECT_FLOAT_EQ(v[16 + k].z, 6);
        EXPECT_FLOAT_EQ(v[16 + k].nz, 1);
    }
    EXPECT_FLOAT_EQ(v[0].nx, -1); // face 0 is -X
    EXPECT_FLOAT_EQ(v[4].ny, 1);  // face 1 is +Y
    box->unlock_vertex_buffer();
    void* ib = nullptr;
    box->lock_index_buffer(0, &ib);
    const uint16_t want[6] = {16, 17, 18, 18, 19, 16};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(static_cast<uint16_t*>(ib)[24 + k], want[k]);
    box->unlock_index_buffer();
    EXPECT_EQ(box->unlock_index_buffer(), gpu_err_invalid_call);
    Device* d = nullptr;
    box->get_device(&d);
    EXPECT_EQ(d, dev.get());
    d->release();
}

TEST_F(Meshes, CloneAddsTextureCoordinatesAndNormalsAreRecomputed)
{
    GpuRef<Mesh> box, clone;
    ASSERT_EQ(create_box(dev.get(), 12, 12, 12, box.put()), gpu_ok);
    const uint32_t f = fvf::xyz | fvf::normal | fvf::tex1;
    ASSERT_EQ(box->clone_mesh_fvf(box->get_options(), f, dev.get(), clone.put()), gpu_ok);
    EXPECT_EQ(clone->get_fvf(), f);
    EXPECT_EQ(clone->get_num_bytes_per_vertex(), 32u);
    float* v = reinterpret_cast<float*>(clone->vertex_data());
    EXPECT_FLOAT_EQ(v[8 * 16 + 2], 6.0f); // +Z face position kept
    EXPECT_FLOAT_EQ(v[8 * 16 + 6], 0.0f); // new texture coordinates are zero
    // Scramble the normals, then recompute them from the faces.
    for (uint32_t i = 0; i < 24; ++i)
        v[8 * i + 3] = v[8 * i + 4] = v[8 * i + 5] = 7.0f;
    ASSERT_EQ(compute_normals(clone.get()), gpu_ok);
    const float axes[6][3] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(v[8 * (face * 4 + k) + 3 + c], axes[face][c], 1e-6f) << face;
    // A mesh of too many vertices for 16-bit indices is refused.
    GpuRef<Mesh> big;
    EXPECT_EQ(create_mesh_fvf(10, 70000, mesh_option::managed, fvf::engine_vertex, dev.get(), big.put()),
              gpu_err_invalid_call);
    EXPECT_EQ(create_mesh_fvf(10, 70000, mesh_option::managed | mesh_option::use_32bit, fvf::engine_vertex, dev.get(),
                              big.put()),
              gpu_ok);
}

TEST_F(Meshes, DirectionalLightShadesACubeFace)
{
    camera();
    GpuRef<Mesh> box;
    ASSERT_EQ(create_box(dev.get(), 12, 12, 12, box.put()), gpu_ok);
    dev->set_render_state(rs::lighting, 1);
    dev->set_render_state(rs::cull_mode, cull::ccw);
    dev->set_render_state(rs::z_enable, 1);
    dev->clear(0, nullptr, clear_flag::target | clear_flag::zbuffer, 0xFF000000u, 1.0f, 0);
    Light light;
    light.type = light_type::directional;
    light.diffuse = {1, 1, 1, 0};
    light.ambient = {0.5f, 0.5f, 0.5f, 0};
    light.specular = {0.2f, 0.2f, 0.2f, 0};
    light.direction = {1, 2, 1};
    dev->set_light(0, &light);
    dev->light_enable(0, true);
    // The cell colour (R, G, B) = (0.5, 1.0, 0.25) as the cube renderer builds its material.
    const float R = 128 / 255.0f, G = 1.0f, B = 64 / 255.0f;
    Material mat;
    mat.diffuse = {R, G, B, 1};
    mat.ambient = {R, G, B, 0};
    mat.emissive = {0, 0, 0, 0};
    dev->set_material(&mat);
    ASSERT_EQ(box->draw_subset(0), gpu_ok);
    // The visible face is -Z, normal (0, 0, -1); the light comes from -(1, 2, 1) / sqrt(6).
    const float ndl = 1.0f / std::sqrt(6.0f);
    auto expect = [&](float m) { return uint32_t(std::lround(std::min(1.0f, m * 0.5f + m * ndl) * 255)); };
    EXPECT_EQ(pixel(32, 32), 0xFF000000u | expect(R) << 16 | expect(G) << 8 | expect(B));
    EXPECT_EQ(pixel(2, 2), 0xFF000000u); // background
}

TEST_F(Meshes, PointLightAttenuatesWithDistance)
{
    camera();
    dev->set_render_state(rs::lighting, 1);
    Light light;
    light.type = light_type::point;
    light.diffuse = {1, 1, 1, 0};
    light.position = {0, 0, 0};
    light.range = 1000;
    light.attenuation0 = 0.5f;
    light.attenuation1 = 0.01f;
    dev->set_light(0, &light);
    dev->light_enable(0, true);
    fill(0xFF000000u);
    // A quad facing the light with all four corners at the same distance.
    const float s = 10;
    EngineVertex v[4] = {{-s, s, 0, 0, 0, -1, 0xFFFFFFFFu},
                         {s, s, 0, 0, 0, -1, 0xFFFFFFFFu},
                         {-s, -s, 0, 0, 0, -1, 0xFFFFFFFFu},
                         {s, -s, 0, 0, 0, -1, 0xFFFFFFFFu}};
    dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex));
    float d = std::sqrt(2 * s * s + 2500.0f);
    float lit = (1.0f / (0.5f + 0.01f * d)) * (50.0f / d);
    uint32_t c = uint32_t(std::lround(std::min(1.0f, lit) * 255));
    EXPECT_EQ(pixel(32, 32), 0xFF000000u | c * 0x010101u);
    // Out of range: only the (zero) ambient and emissive remain.
    light.range = 10;
    dev->set_light(0, &light);
    fill(0xFF808080u);
    dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex));
    EXPECT_EQ(pixel(32, 32), 0xFF000000u);
}

TEST_F(Meshes, SpotLightLightsInsideItsCone)
{
    camera();
    dev->set_render_state(rs::lighting, 1);
    Light light;
    light.type = light_type::spot;
    light.diffuse = {1, 1, 1, 0};
    light.position = {0, 0, 0};
    light.direction = {0, 0, 1};
    light.range = 1000;
    light.attenuation0 = 1;
    light.theta = 0.2f;
    light.phi = 0.4f;
    light.falloff = 1;
    dev->set_light(0, &light);
    dev->light_enable(0, true);
    // Small quads facing the light: one on the axis, one far outside the cone.
    auto lit = [&](float cx) {
        fill(0xFF000000u);
        EngineVertex v[4] = {{cx - 1, 1, 0, 0, 0, -1, 0xFFFFFFFFu},
                             {cx + 1, 1, 0, 0, 0, -1, 0xFFFFFFFFu},
                             {cx - 1, -1, 0, 0, 0, -1, 0xFFFFFFFFu},
                             {cx + 1, -1, 0, 0, 0, -1, 0xFFFFFFFFu}};
        dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex));
    };
    lit(0);
    uint32_t centre = pixel(32, 32);
    EXPECT_GT(centre & 0xFF, 0xF0u); // nearly full: N.L just below 1 at the corners
    lit(15);                         // 15 / 50 rad off the axis, outside the 0.2 rad outer half-angle
    int lit_pixels = 0;
    for (int x = 0; x < 64; ++x)
        lit_pixels += (pixel(x, 32) & 0xFF) != 0;
    EXPECT_EQ(lit_pixels, 0);
}

TEST_F(Meshes, UnlitVerticesKeepTheirColours)
{
    camera();
    dev->set_render_state(rs::lighting, 0);
    fill(0);
    EngineVertex v[3]
        = {{-10, 10, 0, 0, 0, -1, 0xFF336699u}, {10, 10, 0, 0, 0, -1, 0xFF336699u}, {0, -10, 0, 0, 0, -1, 0xFF336699u}};
    dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex));
    EXPECT_EQ(pixel(32, 30), 0xFF336699u);
}

// Highlights straight back at the viewer (N.H = 1): each specular channel is the material's (or
// the vertex's) times the light's, and exactly zero where that product is.
TEST(VertexLighting, SpecularHighlightsComeFromTheMaterialOrTheVertex)
{
    struct Case {
        const char* name;
        float material, power, light;
        bool local_viewer, vertex_colour, point_light;
        float expect; // each specular channel, 0..255
    };
    const Case cases[] = {
        {"material highlight", 0.5f, 0, 0.2f, true, false, false, 0.5f * 0.2f * 255},
        {"with a power", 0.5f, 8, 0.2f, false, false, false, 0.5f * 0.2f * 255},
        {"no material highlight", 0, 0, 0.2f, true, false, false, 0},
        {"no material highlight, a power", 0, 8, 0.2f, true, false, false, 0},
        {"vertex colour", 0, 0, 0.2f, true, true, false, 0.2f * 255},
        {"point light", 0.5f, 0, 0.2f, true, false, true, 0.5f * 0.2f * 255},
        {"bright light clamped", 1, 0, 4, true, false, false, 255},
    };
    for (const Case& c : cases) {
        VertexStageState st;
        st.world = matrix_identity();
        st.view = matrix_identity();
        st.projection = matrix_perspective_fov_lh(0.6981311f, 1.0f, 1.0f, 2000.0f);
        st.specular_enable = true;
        st.local_viewer = c.local_viewer;
        st.material.specular = {c.material, c.material, c.material, 0};
        st.material.power = c.power;
        Light light;
        light.type = c.point_light ? light_type::point : light_type::directional;
        light.specular = {c.light, c.light, c.light, 0};
        light.direction = {0, 0, 1};
        light.position = {0, 0, 0};
        light.range = 1000;
        light.attenuation0 = 1;
        st.lights.push_back(light);
        PreparedVertexStage pre;
        prepare_vertex_stage(st, &pre);
        VertexLayout layout;
        ASSERT_TRUE(decode_fvf(fvf::xyz | fvf::normal | (c.vertex_colour ? fvf::specular : 0), &layout));
        // On the axis at depth 50, facing the viewer; the vertex's specular colour is white.
        const float v[7] = {0, 0, 50, 0, 0, -1, std::bit_cast<float>(0xFFFFFFFFu)};
        RasterVertex out;
        process_vertices(pre, layout, reinterpret_cast<const uint8_t*>(v), layout.size, 1, &out);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out.specular[k], c.expect, 0.01f) << c.name;
        if (c.expect == 0) {
            EXPECT_FALSE(std::signbit(out.specular[0])) << c.name;
        }
    }
}

// Vertices lit together match each lit alone, where neighbours share a normal but differ in
// their colours or (for lights with a position and highlights seen from it) their position.
TEST(VertexLighting, BatchedVerticesMatchEachLitAlone)
{
    struct Case {
        const char* name;
        uint32_t light_type;
        bool specular, local_viewer;
    };
    const Case cases[] = {
        {"directional", light_type::directional, false, true},
        {"directional, highlights from the viewer", light_type::directional, true, true},
        {"directional, highlights along z", light_type::directional, true, false},
        {"point", light_type::point, false, true},
    };
    struct Vertex {
        float x, y, z, nx, ny, nz;
        uint32_t diffuse, specular;
    };
    // Runs sharing a normal: the same colours, another diffuse, another specular, another
    // position, then a new normal.
    const Vertex v[] = {
        {0, 0, 50, 0, 0, -1, 0xFF8040C0u, 0xFF102030u},        {4, 0, 50, 0, 0, -1, 0xFF8040C0u, 0xFF102030u},
        {4, 4, 50, 0, 0, -1, 0xFF8040C0u, 0xFF102030u},        {4, 4, 50, 0, 0, -1, 0x80FF0000u, 0xFF102030u},
        {4, 4, 50, 0, 0, -1, 0x80FF0000u, 0xFFFFFFFFu},        {-9, 7, 30, 0, 0, -1, 0x80FF0000u, 0xFFFFFFFFu},
        {-9, 7, 30, 0.6f, 0, -0.8f, 0x80FF0000u, 0xFFFFFFFFu},
    };
    constexpr uint32_t n = sizeof(v) / sizeof(v[0]);
    for (const Case& c : cases) {
        VertexStageState st;
        st.world = matrix_identity();
        st.view = matrix_identity();
        st.projection = matrix_perspective_fov_lh(0.6981311f, 1.0f, 1.0f, 2000.0f);
        st.specular_enable = c.specular;
        st.local_viewer = c.local_viewer;
        st.material.specular = {0.5f, 0.5f, 0.5f, 0};
        st.material.power = 4;
        st.material.ambient = {0.3f, 0.3f, 0.3f, 0};
        Light light;
        light.type = c.light_type;
        light.diffuse = {1, 1, 1, 0};
        light.ambient = {0.2f, 0.2f, 0.2f, 0};
        light.specular = {0.7f, 0.7f, 0.7f, 0};
        light.direction = {1, -2, 3};
        light.position = {5, 5, 0};
        light.range = 1000;
        light.attenuation0 = 0.5f;
        light.attenuation1 = 0.01f;
        st.lights.push_back(light);
        PreparedVertexStage pre;
        prepare_vertex_stage(st, &pre);
        VertexLayout layout;
        ASSERT_TRUE(decode_fvf(fvf::xyz | fvf::normal | fvf::diffuse | fvf::specular, &layout));
        RasterVertex batch[n], alone[n];
        process_vertices(pre, layout, reinterpret_cast<const uint8_t*>(v), sizeof(Vertex), n, batch);
        for (uint32_t i = 0; i < n; ++i)
            process_vertices(pre, layout, reinterpret_cast<const uint8_t*>(&v[i]), sizeof(Vertex), 1, &alone[i]);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(std::memcmp(batch[i].diffuse, alone[i].diffuse, sizeof(alone[i].diffuse)), 0) << c.name << i;
            EXPECT_EQ(std::memcmp(batch[i].specular, alone[i].specular, sizeof(alone[i].specular)), 0) << c.name << i;
        }
        // The fixture shows the differences it is there for.
        EXPECT_NE(batch[2].diffuse[2], batch[3].diffuse[2]) << c.name;
        if (c.light_type == light_type::point) {
            EXPECT_NE(batch[0].diffuse[0], batch[1].diffuse[0]) << c.name;
        }
    }
}

// With the identity as view, world x view is taken as the world matrix itself where that gives
// the product's bits: worlds with -0, infinite and NaN entries keep the product's. The combined
// matrix's subnormal entries become zeros of their sign.
TEST(VertexStage, CombinedMatricesKeepTheProductsBits)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int row, col;
        float value;
    };
    const Case cases[] = {
        {"ordinary", 3, 0, 120.5f}, {"-0 on the diagonal", 0, 0, -0.0f}, {"-0 off it", 1, 2, -0.0f},
        {"infinite", 3, 1, -inf},   {"not a number", 2, 2, nan},
    };
    for (const Case& c : cases) {
        VertexStageState st;
        st.world = matrix_multiply(matrix_scaling(-2.0f, 2.0f, 1.0f), matrix_translation(40.25f, -8.0f, 0.0f));
        st.world.m[c.row][c.col] = c.value;
        st.view = matrix_identity();
        st.projection = matrix_ortho_lh(640, 480, 0, 100);
        PreparedVertexStage pre;
        prepare_vertex_stage(st, &pre);
        const Matrix wv = matrix_multiply(st.world, st.view);
        EXPECT_EQ(std::memcmp(&pre.wv, &wv, sizeof(Matrix)), 0) << c.name;
        // Again after a new world matrix only.
        pre.state.world = st.world;
        pre.state.world.m[3][2] = 1.5f;
        prepare_vertex_world(&pre);
        const Matrix wv2 = matrix_multiply(pre.state.world, st.view);
        EXPECT_EQ(std::memcmp(&pre.wv, &wv2, sizeof(Matrix)), 0) << c.name;
    }
    // Subnormal entries of the combined matrix become zeros of their own sign.
    VertexStageState st;
    st.world = st.view = st.projection = matrix_identity();
    st.projection.m[2][2] = -1.0e-40f;
    st.projection.m[3][2] = 1.0e-40f;
    PreparedVertexStage pre;
    prepare_vertex_stage(st, &pre);
    EXPECT_EQ(std::bit_cast<uint32_t>(pre.wvp.m[2][2]), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(pre.wvp.m[3][2]), 0u);
    EXPECT_EQ(pre.wvp.m[0][0], 1.0f);
}

} // namespace
} // namespace plat::test
