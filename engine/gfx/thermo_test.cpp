// The heat field: pokes and their corner weights, the fade countdown, one step worked by hand,
// the gradient, the mesh fills, and sizes the 16-bit indices cannot address.
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/thermo.h"
#include "platform/gpu/mesh.h"

namespace {

using namespace gfx_test;

struct FieldDeleter {
    void operator()(QThermoField* a_f) const { qthermo_free(a_f); }
};
using Field = std::unique_ptr<QThermoField, FieldDeleter>;

TEST(Thermo, PokesSetTheFourCellsEachWithItsOppositeCornersWeight)
{
    Field f(qthermo_create(3, 3));
    ASSERT_NE(f, nullptr);
    f->restart = 9;
    // (0.5, 0.5) on 3 x 3 is exactly cell (1, 1): it gets s x 0, cell (2, 2) gets s.
    qthermo_poke(f.get(), 0.5f, 0.5f, 2.0f);
    EXPECT_EQ(f->cell(1, 1).value, 0.0f);
    EXPECT_EQ(f->cell(2, 1).value, 0.0f);
    EXPECT_EQ(f->cell(1, 2).value, 0.0f);
    EXPECT_EQ(f->cell(2, 2).value, 2.0f);
    EXPECT_EQ(f->remaining, 9);
    // A quarter of the way into cell (0, 0): the weights are set, not added.
    Field g(qthermo_create(5, 5));
    g->cell(0, 0).value = 7.0f;
    qthermo_poke(g.get(), 0.0625f, 0.125f, 1.0f); // fx = 0.25, fy = 0.5
    EXPECT_FLOAT_EQ(g->cell(0, 0).value, 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(g->cell(1, 0).value, 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(g->cell(0, 1).value, 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(g->cell(1, 1).value, 0.75f * 0.5f);
    EXPECT_EQ(g->cell(0, 0).velocity, 0.0f);
    // Points on or beyond the last row or column change nothing.
    for (auto [x, y] : {std::pair{1.0f, 0.5f}, std::pair{0.5f, 1.0f}, std::pair{-0.1f, 0.5f}}) {
        Field h(qthermo_create(3, 3));
        h->restart = 5;
        qthermo_poke(h.get(), x, y, 1.0f);
        for (const QThermoCell& c : h->buffers[h->current])
            EXPECT_EQ(c.value, 0.0f);
        EXPECT_EQ(h->remaining, 0);
    }
}

TEST(Thermo, TheCountdownRunsFullThenFadesThenFreezes)
{
    Field f(qthermo_create(3, 3));
    f->restart = 60;
    f->total = 30;
    qthermo_poke(f.get(), 0.25f, 0.25f, 1.0f);
    // The inner cell keeps a velocity of 1 so that each step's fade shows in its value:
    // value = (u + v) x fade with v refreshed before every step.
    std::vector<float> fades;
    for (int step = 1; step <= 64; ++step) {
        QThermoCell& c = f->cell(1, 1);
        c.value = 0.0f;
        c.velocity = 0.5f;
        const int32_t current = f->current;
        qthermo_step(f.get(), 1.0f);
        if (f->current == current) {
            fades.push_back(-1.0f); // frozen: nothing happened
            continue;
        }
        fades.push_back(f->cell(1, 1).value / 0.5f);
        f->buffers[f->current ^ 1] = f->buffers[f->current];
    }
    for (int i = 0; i < 30; ++i)
        EXPECT_FLOAT_EQ(fades[i], 1.0f) << i;
    for (int i = 30; i < 60; ++i)
        EXPECT_FLOAT_EQ(fades[i], (60 - i) / 30.0f) << i;
    EXPECT_EQ(fades[60], 0.0f);
    EXPECT_EQ(f->remaining, -1);
    for (int i = 61; i < 64; ++i)
        EXPECT_EQ(fades[i], -1.0f) << i;
    // A poke starts it again.
    qthermo_poke(f.get(), 0.25f, 0.25f, 1.0f);
    EXPECT_EQ(f->remaining, 60);
}

TEST(Thermo, AStepCouplesTheInnerCellsToTheirEightNeighbours)
{
    Field f(qthermo_create(3, 3));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            f->cell(x, y).value = 0.1f * static_cast<float>(x + 3 * y);
            f->cell(x, y).velocity = 0.01f * static_cast<float>(x);
        }
    const QThermoCell own = f->cell(1, 1);
    float lu = 0, lv = 0;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            lu += f->cell(x, y).value - own.value;
            lv += f->cell(x, y).velocity - own.velocity;
        }
    const float dt = 0.5f;
    const float v = own.velocity + dt * (0.04f * lu - 0.02f * own.value + 0.04f * lv - 0.03f * own.velocity);
    qthermo_step(f.get(), dt);
    EXPECT_FLOAT_EQ(f->cell(1, 1).velocity, v);
    EXPECT_FLOAT_EQ(f->cell(1, 1).value, own.value + own.velocity);
    // Border cells of the new buffer are not written (still zero), and values clamp to -1 .. 1,
    // velocities to -1.8 .. 1.8; tiny ones become 0.
    EXPECT_EQ(f->cell(0, 0).value, 0.0f);
    EXPECT_EQ(f->cell(2, 1).value, 0.0f);
    f->cell(1, 1) = QThermoCell{0.9f, 0.5f, 0.0f};
    qthermo_step(f.get(), 0.0f);
    EXPECT_EQ(f->cell(1, 1).value, 1.0f);
    Field g(qthermo_create(3, 3));
    g->cell(1, 1) = QThermoCell{4e-6f, 5.0f, 0.0f};
    qthermo_step(g.get(), 0.0f);
    EXPECT_EQ(g->cell(1, 1).velocity, 1.8f);
    g->cell(1, 1) = QThermoCell{2e-6f, 3e-6f, 0.0f};
    qthermo_step(g.get(), 0.0f);
    EXPECT_EQ(g->cell(1, 1).value, 0.0f);
    EXPECT_EQ(g->cell(1, 1).velocity, 0.0f);
}

TEST(Thermo, GradientsUseOneSideAtTheEdges)
{
    Field f(qthermo_create(3, 2));
    const float u[2][3] = {{0.0f, 0.2f, 0.6f}, {0.1f, 0.4f, 0.5f}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            f->cell(x, y).value = u[y][x];
    float gx = 0, gy = 0;
    qthermo_gradient(f.get(), 0, 0, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 0.2f);
    EXPECT_FLOAT_EQ(gy, 0.1f);
    qthermo_gradient(f.get(), 1, 1, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, ((0.1f - 0.4f) + (0.5f - 0.4f)) / 2);
    EXPECT_FLOAT_EQ(gy, 0.2f - 0.4f);
    qthermo_gradient(f.get(), 2, 0, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 0.2f - 0.6f);
}

TEST(Thermo, SizesBeyondSixteenBitIndicesAreRefused)
{
    gfx_test::quiet_message_boxes();
    EXPECT_NE(Field(qthermo_create(256, 256)), nullptr);
    for (auto [w, h] : {std::pair{257, 256}, std::pair{0, 4}, std::pair{-4, -4}}) {
        EXPECT_EQ(qthermo_create(w, h), nullptr) << w << "x" << h;
        EXPECT_NE(last_report().find("ヒートフィールドを作成できません"), std::string::npos);
    }
}

class ThermoMesh : public VideoFixture {};

TEST_F(ThermoMesh, FillsWriteIndicesTexcoordsAndShadedVertices)
{
    Field f(qthermo_create(3, 3));
    QMesh* mesh = QMesh::create(2 * 2 * 2, 9);
    ASSERT_NE(mesh, nullptr);
    qthermo_fill_indices(f.get(), mesh);
    const uint32_t want[] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7};
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(mesh->m_mesh->index(i), want[i]) << i;
    EXPECT_EQ(mesh->m_ib_locks, 0);

    g_color = 0xFF112233;
    qthermo_fill_texcoords(f.get(), mesh, 0.0f, 0.5f, 1.0f, 1.0f);
    f->cell(1, 1).value = 0.5f;
    f->cell(2, 1).value = -0.25f;
    qthermo_fill_vertices(f.get(), mesh);
    EXPECT_EQ(mesh->m_vb_locks, 0);
    void* data = nullptr;
    mesh->m_mesh->lock_vertex_buffer(0, &data);
    const auto* v = static_cast<const QVertex*>(data);
    EXPECT_FLOAT_EQ(v[4].u, 0.5f);
    EXPECT_FLOAT_EQ(v[4].v, 0.75f);
    EXPECT_FLOAT_EQ(v[4].x, 0.5f - 0.5f);
    EXPECT_FLOAT_EQ(v[4].y, 0.5f - 0.5f);
    EXPECT_FLOAT_EQ(v[4].nx, ((0.0f - 0.5f) + (-0.25f - 0.5f)) / 2);
    EXPECT_FLOAT_EQ(v[4].nz, -1.0f);
    EXPECT_EQ(v[4].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[4].specular, 0xFF7F7F7Fu); // trunc(0.5 x 255) = 127
    EXPECT_EQ(v[5].diffuse, 0xFFC0C0C0u);  // 255 + trunc(-63.75) = 192
    EXPECT_EQ(v[5].specular, 0xFF000000u);
    EXPECT_FLOAT_EQ(v[8].x, 1.0f);
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    mesh->m_mesh->unlock_vertex_buffer();
    // A mesh too small for the field is left alone.
    QMesh* small = QMesh::create(2, 4);
    qthermo_fill_indices(f.get(), small);
    qthermo_fill_vertices(f.get(), small);
    EXPECT_EQ(small->m_mesh->index(0), 0u);
    small->release();
    mesh->release();
}

} // namespace
