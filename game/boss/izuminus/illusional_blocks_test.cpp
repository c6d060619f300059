// The illusional blocks: the appear, hold and vanish timeline, the cubes the rings are made of,
// the renderer user they hold, and their picture (compared exactly with tests/golden).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/izuminus/illusional_blocks.h"
#include "game/boss/izuminus/izuminus_test_support.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;

class Illusion : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        fill(kBackground);
    }
    // The figure drawn about the middle of the screen.
    static void DrawCentred(CIllusionalBlocks* a_blocks)
    {
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 240.0f, 0.0f);
        a_blocks->Draw();
    }
    // Groups of 8-connected pixels that differ from the background.
    int32_t Blobs() const
    {
        std::vector<uint8_t> seen(640 * 480, 0);
        std::vector<int32_t> todo;
        int32_t blobs = 0;
        for (int32_t start = 0; start < 640 * 480; ++start) {
            if (seen[start] || pixel(start % 640, start / 640) == kBackground)
                continue;
            ++blobs;
            seen[start] = 1;
            todo.push_back(start);
            while (!todo.empty()) {
                const int32_t p = todo.back();
                todo.pop_back();
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t x = p % 640 + dx, y = p / 640 + dy;
                        if (x < 0 || x >= 640 || y < 0 || y >= 480 || seen[y * 640 + x] || pixel(x, y) == kBackground)
                            continue;
                        seen[y * 640 + x] = 1;
                        todo.push_back(y * 640 + x);
                    }
            }
        }
        return blobs;
    }
};

TEST_F(Illusion, AppearsHoldsThenGrowsFourfoldWhileFading)
{
    struct Case {
        int32_t frames;
        int32_t state;
        float scale;
        int32_t alpha;
    };
    // Whole after 10 frames, shown until the 30th, vanished 20 frames later; a vanished figure
    // goes on being stepped (and turned) for as long as its owner keeps it.
    for (const Case c : {Case{0, 0, 0.0f, 0}, Case{5, 0, 0.5f, 127}, Case{10, 0, 1.0f, 255}, Case{29, 0, 1.0f, 255},
                         Case{30, 1, 1.0f, 255}, Case{40, 1, 2.5f, 128}, Case{50, 1, 4.0f, 0}, Case{90, 1, 4.0f, 0}}) {
        SCOPED_TRACE(testing::Message() << "frames " << c.frames);
        CIllusionalBlocks blocks;
        for (int32_t i = 0; i < c.frames; ++i)
            blocks.Step();
        EXPECT_EQ(blocks.m_state, c.state);
        EXPECT_FLOAT_EQ(blocks.m_scale.m_current, c.scale);
        EXPECT_EQ(blocks.m_alpha.m_current, c.alpha);
        EXPECT_NEAR(blocks.m_angle, 0.015f * static_cast<float>(c.frames), 1e-4f);
    }
}

TEST_F(Illusion, HoldsOneRendererUserWhileItLives)
{
    {
        CIllusionalBlocks first;
        auto* second = new CIllusionalBlocks;
        EXPECT_EQ(g_cellShared.m_users, 2);
        second->release();
        EXPECT_EQ(g_cellShared.m_users, 1);
        EXPECT_NE(g_cellShared.m_mesh, nullptr);
    }
    EXPECT_EQ(g_cellShared.m_users, 0);
    EXPECT_EQ(g_cellShared.m_mesh, nullptr);
}

TEST_F(Illusion, FourRingsOf134CubesInAll)
{
    CIllusionalBlocks blocks;
    for (int32_t i = 0; i < 10; ++i)
        blocks.Step();
    DrawCentred(&blocks);
    EXPECT_EQ(Blobs(), 134);
}

TEST_F(Illusion, Picture)
{
    // Turned a little, whole, then a figure half-way through its vanishing over it.
    CIllusionalBlocks whole;
    for (int32_t i = 0; i < 20; ++i)
        whole.Step();
    DrawCentred(&whole);
    CIllusionalBlocks vanishing;
    for (int32_t i = 0; i < 36; ++i)
        vanishing.Step();
    DrawCentred(&vanishing);
    gfx_test::expect_golden(target(), "izuminus_illusional_blocks.png");
}

} // namespace
