// Shared pieces of the cube-cell tests: a video device on a 640 x 480 target in pixel coordinates
// with a data tree holding the two cube textures (4 x 2 tiles of 16 x 16, each face its own
// colour with a white corner mark, so a face's turn shows) and the two glow animations; the
// stage's generator seeded. Every renderer user must be gone when a test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/common/cell.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/stage.h"
#include "tools/datakit/png_image.h"

namespace cell_test {

// A cube sheet: the tile of face f (column, row) in a_colours[f]; tiles no face uses stay clear.
inline std::vector<uint8_t> cube_sheet(const std::vector<uint32_t>& a_colours)
{
    constexpr uint32_t kTile = 16;
    const int tiles[6][2] = {{0, 0}, {0, 1}, {2, 0}, {1, 1}, {3, 0}, {1, 0}};
    datakit::PngPicture pic;
    pic.width = 4 * kTile;
    pic.height = 2 * kTile;
    pic.argb.assign(size_t{pic.width} * pic.height, 0);
    for (int f = 0; f < 6; ++f)
        for (uint32_t y = 0; y < kTile; ++y)
            for (uint32_t x = 0; x < kTile; ++x) {
                const bool mark = x < 5 && y < 5;
                pic.argb[(tiles[f][1] * kTile + y) * pic.width + tiles[f][0] * kTile + x]
                    = mark ? 0xFFFFFFFFu : a_colours[static_cast<size_t>(f)];
            }
    return datakit::png_encode(pic);
}

class CellScene : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        write(
            {{"cube.png", cube_sheet({0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFFE040E0, 0xFF40E0E0}), false},
             {"cube2.png", cube_sheet({0xFF803020, 0xFF208030, 0xFF203080, 0xFF808020, 0xFF802080, 0xFF208080}),
              false}});
        write({{std::string(tslEdgeRes_FileName(81)) + "ex",
                datakit::edge2_file(effects_test::square_pages({4}, 16, 0x4080FF)), false},
               {std::string(tslEdgeRes_FileName(82)) + "ex",
                datakit::edge2_file(effects_test::square_pages({4}, 16, 0xFF8020)), false}});
        qrand_init(&m_stageRand, 1234);
        g_stageRand = &m_stageRand;
        qvideo_set_screen(640, 480);
        tslCell_ColorMode = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(g_cellShared.m_users, 0);
        g_stageRand = nullptr;
        tslEdgeRes_Clear();
        core_test::DataTreeVideoTest::TearDown();
    }

    // The screen in pixel coordinates with the origin moved to its centre.
    void centre_origin()
    {
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 240.0f, 0.0f);
    }

    QRandom m_stageRand;
};

} // namespace cell_test
