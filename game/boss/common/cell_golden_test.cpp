// The cube-cell renderer's pictures, compared exactly with tests/golden.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/common/cell_test_support.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;

class CellGolden : public cell_test::CellScene {
protected:
    // Paints the background after the base set-up, so that each test's picture starts from the
    // same colour.
    void SetUp() override
    {
        CellScene::SetUp();
        fill(kBackground);
    }
};

// A placed ring of 20 cells turned a little, its heat cycling 0, 128, 255 and every fourth cell
// one unit deep with its heat by depth.
void place_ring(tslCCellRingElement* a_ring)
{
    // Must be set before the placing, which reads it for the cells' positions.
    a_ring->m_spinAngle = 0.3f;
    tslCellRing_Place(a_ring);
    for (size_t i = 0; i < a_ring->m_cells.size(); ++i) {
        tslCell& cell = a_ring->m_cells[i];
        // Cell 7 alone is half transparent, which brings alpha blending into the picture.
        cell.m_alpha = i == 7 ? 128 : 255;
        // For i = 2 this is 2 x 128 - 1 = 255; the subtraction happens just for that remainder, so
        // the unsigned value cannot wrap. Heat repeats every 3 cells and depth every 4, so 12
        // cells cover every pairing and the ring of 20 holds them all.
        cell.m_heat = static_cast<float>((i % 3) * 128 - (i % 3 == 2 ? 1 : 0));
        cell.m_heatByDepth = i % 4 == 0;
        // Written after the placing, which sets the home depth but leaves m_posZ alone.
        cell.m_posZ = i % 4 == 0 ? 1.0f : 0.0f;
    }
}

// Rows: texture modes -1, 0, 1; columns: colour modes 0 (heat), 1, 2 and an unknown one. Each
// ring drawn at half size in two halves, far then near, as the owners do.
void draw_ring_sheet(float a_angle)
{
    tslCCellRingElement ring(20, 100);
    place_ring(&ring);
    const int32_t textureModes[3] = {-1, 0, 1};
    const int32_t colourModes[4] = {0, 1, 2, 9};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            qvideo_set_screen(640, 480);
            // Tile centres are 160 apart: column 3 lies at x = 560 and row 2 at y = 400. The
            // ring's radius of 100 is halved to 50 and so stays inside its tile.
            qvideo_translate(80.0f + 160.0f * static_cast<float>(col), 80.0f + 160.0f * static_cast<float>(row), 0.0f);
            qvideo_scale(0.5f, 0.5f, 1.0f);
            tslCell_ColorMode = colourModes[col];
            tslCell_DrawCells(ring.m_cells, 1, a_angle, textureModes[row]);
            tslCell_DrawCells(ring.m_cells, 2, a_angle, textureModes[row]);
        }
    // The colour mode is a global, so it goes back to 0 for whatever draws next.
    tslCell_ColorMode = 0;
}

TEST_F(CellGolden, RingsByColourAndTextureMode)
{
    // 1.2217295 radians is a tilt of 70 degrees; the second sheet uses none.
    draw_ring_sheet(1.2217295f);
    gfx_test::expect_golden(target(), "cell_rings_tilted.png");
    // Both sheets share one target, so the first has to be painted over.
    fill(kBackground);
    draw_ring_sheet(0.0f);
    gfx_test::expect_golden(target(), "cell_rings_flat.png");
}

TEST_F(CellGolden, LitCubesShowTheirFaces)
{
    // This test builds no ring, whose constructor would take the renderer user, so it takes and
    // drops one itself.
    tslCell_AddUser();
    for (const bool first : {true, false}) {
        qvideo_push_transform();
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 240.0f, 0.0f);
        qvideo_translate(first ? -11.0f : 11.0f, 0.0f, 50.0f);
        qvideo_rotate_x(0.6f);
        qvideo_rotate_y(0.7f);
        // A 40 degree angle in radians and the 4:3 shape of the 640 by 480 screen.
        qvideo_set_perspective(0.6981311f, 1.3333334f, 1.0f, 2000.0f);
        tslCell_DrawLitCube(first ? 0xFFFFFFFFu : 0xFFFFC080u, first);
        qvideo_pop_transform();
    }
    tslCell_DropUser();
    gfx_test::expect_golden(target(), "cell_lit_cubes.png");
}

TEST_F(CellGolden, RingGlowAndGlowSprites)
{
    tslCell_AddUser();
    tslCellGlow glow;
    tslCell_InitRingDefaults(&glow);
    glow.m_angle = 30;
    glow.m_firstOffset = -40.0f;
    glow.m_thirdOffset = 60.0f;
    // Two steps bring the width from 1 to about 4.9, as 39 / 20 is added a frame, while the factor
    // goes from 1 to 1 and so stays full.
    for (int i = 0; i < 2; ++i) {
        glow.m_scaleX.step();
        glow.m_factor.step();
    }
    qvideo_set_screen(640, 480);
    qvideo_translate(320.0f, 160.0f, 0.0f);
    // The glow's heights are below 1, so they are stretched eightfold to be visible.
    qvideo_scale(1.0f, 8.0f, 1.0f);
    tslCell_DrawRingGlow(glow);
    qvideo_set_screen(640, 480);
    qvideo_translate(200.0f, 360.0f, 0.0f);
    tslCell_DrawGlowSprite(2, 2.0f, 2.0f);
    // Adds to the earlier translation, which puts sprite 3 at x = 440.
    qvideo_translate(240.0f, 0.0f, 0.0f);
    tslCell_DrawGlowSprite(3, 2.0f, 2.0f);
    // Index 4 is out of range and must leave no mark on the picture.
    tslCell_DrawGlowSprite(4, 2.0f, 2.0f);
    tslCell_DropUser();
    gfx_test::expect_golden(target(), "cell_ring_glow.png");
}

} // namespace
