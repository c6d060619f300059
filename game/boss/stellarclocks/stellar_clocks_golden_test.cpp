// The Stellar clocks drawn through the software device on the sample data set, compared with
// golden images: the clockwork after two frame counts, facing left with a photosphere held, in
// the middle of the time stop and in the middle of the defeat's tumble. The boss is stepped in a
// headless world (the view (0, 0)-(640, 480)) and drawn alone at its screen position.
#include <gtest/gtest.h>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/boss/stellarclocks/stellar_clocks.h"
#include "game/boss/stellarclocks/stellar_clocks_test_support.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

#ifdef TSL_GOLDEN_DIR

constexpr uint32_t kAiOff = 0x4000000;

class StellarClocksGolden : public clocks_test::ClocksWorldFixture {
protected:
    StellarClocksGolden()
        : ClocksWorldFixture(64, 560.0f)
    {
    }
    void SetUp() override
    {
        ClocksWorldFixture::SetUp();
        qvideo_set_screen(640, 480);
        qcrt_srand(1); // the effects' draws, whatever ran before
    }
    CStellarClocks* Clocks(bool a_ai)
    {
        auto* clocks = m_world->Join(new CStellarClocks(320.0f, 220.0f, 1));
        if (!a_ai)
            clocks->m_flags |= kAiOff;
        return clocks;
    }
    void Steps(int32_t a_count)
    {
        for (int32_t i = 0; i < a_count; ++i)
            m_world->Step();
    }
    void Picture(CStellarClocks* a_clocks, const char* a_golden)
    {
        fill(0xFF203040);
        const QVec2 at = tslCamera_WorldToScreen(a_clocks, tslCamera_Current());
        g_world_stack->push();
        qvideo_translate(at.x, at.y, 0.0f);
        a_clocks->Draw();
        qvideo_pop_world();
        gfx_test::expect_golden(target(), a_golden);
    }
};

TEST_F(StellarClocksGolden, ClockworkAfterTwoFrameCountsAndFacingLeftMatchesGolden)
{
    const struct {
        int32_t frames;
        int32_t facing;
        bool held; // a photosphere grown on the orbit, mirrored with the body
        const char* golden;
    } cases[] = {
        {1, 1, false, "stellarclocks_frame1.png"},
        {470, 1, false, "stellarclocks_frame470.png"},
        {470, -1, true, "stellarclocks_left.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        CStellarClocks* clocks = Clocks(false);
        clocks->SetDirection(c.facing);
        if (c.held) {
            auto* sphere = new CPhotosphere;
            sphere->m_orbitAngle = 0.6f;
            sphere->Prepare();
            clocks->m_thrown.push_back(sphere);
        }
        Steps(c.frames);
        // The sample's shield sparkles are large enough to hide the face: they are left to the
        // time-stop picture.
        clocks->m_emitter.m_particles.clear();
        Picture(clocks, c.golden);
        clocks->Kill();
        Steps(1);
    }
}

TEST_F(StellarClocksGolden, TimeStopAndTumbleMatchGolden)
{
    // Half-way through the four turns back: arms raised, cogs drawn in, the shield green.
    CStellarClocks* clocks = Clocks(true);
    clocks->m_state = 61;
    for (int32_t i = 0; i < 1000 && !(clocks->m_state == 66 && clocks->m_timer >= 75); ++i)
        Steps(1);
    ASSERT_EQ(clocks->m_state, 66);
    Picture(clocks, "stellarclocks_timestop.png");
    clocks->Kill();
    Steps(1);

    // Forty frames into the tumble after the last cog: no cogs, arms or shield; the face turned
    // by the fall spin.
    clocks = Clocks(true);
    for (tslClockCog& cog : clocks->m_cogs)
        cog.m_state = 2;
    Steps(41);
    ASSERT_EQ(clocks->m_state, 79);
    Picture(clocks, "stellarclocks_tumble.png");
}

#endif

} // namespace
