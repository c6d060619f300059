// Screen noise: its opacity from base and pulse, the fades, the cells that cover a rectangle and
// the random numbers they draw, the texture's pattern, and a drawn rectangle of static against
// its golden image.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "game/hud/noise.h"

namespace {

using gfx_test::VideoFixture;

// Each case prepares a new noise object, then checks its opacity at the listed step counts.
TEST(Noise, OpacityFollowsBaseAndPulse)
{
    struct Case {
        const char* what;
        void (*setup)(tslCNoise*);
        // Step counts run from the setup, not from the previous entry, so they must be in
        // ascending order.
        std::vector<std::pair<int, int32_t>> alphas; // (steps done, GetAlpha)
    };
    const Case cases[] = {
        {"a pulse of 200 over 20 frames on a base of 100",
         [](tslCNoise* n) {
             n->SetAlpha(100);
             // At step 0 the sum 100 + 200 is limited to 255; after 10 steps the pulse has fallen
             // to 100, which gives 200.
             n->Pulse(200, 20);
         },
         {{0, 255}, {10, 200}, {15, 150}, {20, 100}, {30, 100}}},
        {"a pulse of no frames", [](tslCNoise* n) { n->Pulse(200, 0); }, {{0, 0}, {1, 0}}},
        {"SetAlpha above the range", [](tslCNoise* n) { n->SetAlpha(300); }, {{0, 255}, {5, 255}}},
        {"SetAlpha below the range", [](tslCNoise* n) { n->SetAlpha(-5); }, {{0, 0}}},
        {"a fade of the base", [](tslCNoise* n) { n->FadeAlpha(100, 10); }, {{0, 0}, {5, 50}, {10, 100}}},
        {"a fade of no frames", [](tslCNoise* n) { n->FadeAlpha(100, 0); }, {{0, 100}}},
        {"a reset",
         [](tslCNoise* n) {
             n->SetAlpha(100);
             n->Pulse(50, 10);
             n->FadeBrightness(0, 10);
             // Pulse and fade are still running here, so the check after 3 steps shows that
             // neither goes on after the reset.
             n->Reset();
         },
         {{0, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tslCNoise noise;
        c.setup(&noise);
        int done = 0;
        for (const auto& [steps, alpha] : c.alphas) {
            // The counter is kept between entries, so only the missing steps are run.
            for (; done < steps; ++done)
                noise.Step();
            EXPECT_EQ(noise.GetAlpha(), alpha) << steps;
        }
    }
}

TEST(Noise, FadeToTheSameTargetDoesNotRestart)
{
    tslCNoise noise;
    for (int i = 0; i < 10; ++i) {
        // If every call restarted the fade, each step would cover only a tenth of the remaining
        // way and the base would fall short of 200.
        noise.FadeAlpha(200, 10);
        noise.Step();
    }
    EXPECT_EQ(noise.GetAlpha(), 200);
    // A new target restarts from where the base stands.
    noise.FadeAlpha(0, 4);
    noise.Step();
    // One of 4 frames takes away a quarter of 200.
    EXPECT_EQ(noise.GetAlpha(), 150);
    noise.FadeBrightness(100, 2);
    noise.Step();
    // Halfway from 255 to 100 is 177.5, which the integer tween gives as 178.
    EXPECT_EQ(noise.m_brightness.m_current, 178);
    noise.Reset();
    EXPECT_EQ(noise.m_brightness.m_current, 255);
}

TEST(Noise, IsAScreenSpaceCharacterOverTheScreenOrItsRectangle)
{
    tslCNoise whole;
    EXPECT_EQ(whole.m_type, 36);
    EXPECT_EQ(whole.m_collGroup, 7);
    EXPECT_EQ(whole.m_updateGroup, 0);
    EXPECT_EQ(whole.m_drawLayer, 25);
    // Equality, not a bit test: the noise must carry no other flag.
    EXPECT_EQ(whole.m_flags, TSL_CHARA_SCREEN_SPACE);
    EXPECT_EQ(whole.m_rect.right, 640);
    EXPECT_EQ(whole.m_rect.bottom, 480);
    EXPECT_EQ(whole.m_brightness.m_current, 255);
    tslCNoise part(QRect{10, 20, 30, 40});
    EXPECT_EQ(part.m_rect.left, 10);
    EXPECT_EQ(part.m_rect.bottom, 40);
}

class NoiseDraw : public VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        qvideo_set_screen(640, 480);
    }
    void TearDown() override
    {
        // The texture goes before the base fixture is torn down; a test that builds one without
        // storing it here releases it itself.
        qref_release(tslNoise_Texture);
        VideoFixture::TearDown();
    }
};

TEST_F(NoiseDraw, TextureFollowsBitOneOfTheGlobalGenerator)
{
    qrand_init(&g_qrand, 4321);
    // The copy is taken before the texture is made, so it replays the very numbers that the pixels
    // used.
    QRandom copy = g_qrand;
    QTex* tex = tslNoise_CreateTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getwidth(), 128);
    EXPECT_EQ(tex->getheight(), 128);
    EXPECT_EQ(tex->getfmt(), QFMT_ARGB32);
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(tex->lock(0, &pitch));
    ASSERT_NE(bits, nullptr);
    int white = 0;
    for (int y = 0; y < 128; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < 128; ++x) {
            const uint32_t want = (qrand_next_u32(&copy) & 2) ? 0xFFFFFFFFu : 0xFF000000u;
            ASSERT_EQ(row[x], want) << x << "," << y;
            white += want == 0xFFFFFFFFu;
        }
    }
    tex->unlock();
    // Both colours must occur, otherwise a uniform texture could pass.
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 128 * 128);
    // The next outputs agree only if the texture took as many numbers as the loop above, 128 x
    // 128.
    EXPECT_EQ(qrand_next_u32(&copy), qrand_next_u32(&g_qrand)) << "one draw per pixel";
    tex->release();
}

// A rectangle of 50 x 40 is covered by four cells (32 x 32, 18 x 32, 32 x 8, 18 x 8), each a
// random window of the texture (two draws of the global generator per cell), and nothing else.
TEST_F(NoiseDraw, CellsCoverTheRectangleAndDrawTwoNumbersEach)
{
    // An all-white texture makes every random window look alike, so the pixels can be predicted.
    tslNoise_Texture = make_tex(128, 128, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    struct Case {
        int32_t alpha;
        uint64_t calls;
        int32_t draws;
    };
    // Alpha 3 is the highest that draws nothing and 4 the lowest that draws; a skipped draw takes
    // no random numbers either.
    const Case cases[] = {{3, 0, 0}, {0, 0, 0}, {4, 4, 8}, {255, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        fill(0xFF000000);
        tslCNoise noise(QRect{100, 60, 150, 100});
        noise.SetAlpha(c.alpha);
        // Both counters run on from case to case, so only their differences are compared.
        const int32_t draws = g_qrand.m_draws;
        const uint64_t calls = qvideo_draw_calls();
        noise.Draw();
        EXPECT_EQ(qvideo_draw_calls() - calls, c.calls);
        EXPECT_EQ(g_qrand.m_draws - draws, c.draws);
        // Only full opacity gives exact colours; alpha 4 would blend with the background.
        if (c.alpha != 255)
            continue;
        // The scan goes 10 pixels beyond the rectangle on each side to catch cells that spill over
        // its edges.
        for (int y = 50; y < 110; ++y)
            for (int x = 90; x < 160; ++x) {
                const bool inside = x >= 100 && x < 150 && y >= 60 && y < 100;
                ASSERT_EQ(pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            }
    }
}

TEST_F(NoiseDraw, GreyLevelAndOpacityTintTheStatic)
{
    tslNoise_Texture = make_tex(128, 128, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    fill(0xFF000000);
    tslCNoise noise(QRect{0, 0, 32, 32});
    noise.SetAlpha(255);
    // A fade of 0 frames takes effect at once, so no Step is needed before drawing.
    noise.FadeBrightness(100, 0);
    noise.Draw();
    // Grey 100 is 0x64 in each colour channel.
    EXPECT_EQ(pixel(5, 5), 0xFF646464u);
    fill(0xFF000000);
    noise.FadeBrightness(255, 0);
    noise.SetAlpha(128);
    noise.Draw();
    // White at alpha 128 over black gives about 128; the tolerance of 1 allows for rounding in the
    // blend.
    EXPECT_NEAR(gfx_test::channel(pixel(5, 5), 0), 128u, 1u);
}

// The noise is fully opaque, so the null texture alone must stop the draw, before any random
// number is taken.
TEST_F(NoiseDraw, NothingWithoutTheScenesTexture)
{
    tslCNoise noise;
    noise.SetAlpha(255);
    const int32_t draws = g_qrand.m_draws;
    const uint64_t calls = qvideo_draw_calls();
    noise.Draw();
    EXPECT_EQ(qvideo_draw_calls(), calls);
    EXPECT_EQ(g_qrand.m_draws, draws);
}

#ifdef TSL_GOLDEN_DIR
TEST_F(NoiseDraw, SeededStaticMatchesGolden)
{
    // The seed must come before the texture is made: the pixels take their numbers first and the
    // windows continue the same sequence, so the image depends on this order.
    qrand_init(&g_qrand, 2024);
    tslNoise_Texture = tslNoise_CreateTexture();
    ASSERT_NE(tslNoise_Texture, nullptr);
    fill(0xFF203040);
    // The 560 x 220 area needs 18 columns and 7 rows; the last column is 16 pixels wide and the
    // last row 28 high, so the image also covers cut cells.
    tslCNoise noise(QRect{40, 30, 600, 250});
    noise.SetAlpha(160);
    noise.FadeBrightness(200, 0);
    noise.Draw();
    gfx_test::expect_golden(target(), "hud_noise_rect.png");
}
#endif

} // namespace
