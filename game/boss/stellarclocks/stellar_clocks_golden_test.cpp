// The Stellar clocks drawn through the software device on the sample data set, compared with
// golden images: the clockwork at two frame counts, facing left, in the middle of the time stop
// (face turned back, cogs drawn in, arms raised) and in the middle of the defeat's tumble.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_arm.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/boss/stellarclocks/stellar_clocks.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/sample_test_support.h"

namespace {

#ifdef TSL_GOLDEN_DIR

class StellarClocksGolden : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        core_test::MountSampleData();
        qvideo_set_screen(640, 480);
        qrand_init(&g_qrand, 64);
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        tslData_ClearXmlCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
    // The boss at the middle of the view with its arms stepped a_frames times.
    static std::unique_ptr<CStellarClocks, void (*)(CStellarClocks*)> make(int32_t a_frames)
    {
        std::unique_ptr<CStellarClocks, void (*)(CStellarClocks*)> clocks(
            new CStellarClocks(0.0f, 0.0f, 1), [](CStellarClocks* a_boss) { a_boss->release(); });
        for (int32_t i = 0; i < a_frames; ++i)
            for (tslClockArm* arm : clocks->m_arms)
                tslClockArm_Step(arm);
        clocks->m_frame = a_frames;
        return clocks;
    }
    void draw(CStellarClocks* a_clocks)
    {
        fill(0xFF203040);
        g_world_stack->push();
        qvideo_translate(320.0f, 240.0f, 0.0f);
        a_clocks->Draw();
        qvideo_pop_world();
    }
};

TEST_F(StellarClocksGolden, ClockworkAtTwoFrameCountsAndFacingLeftMatchesGolden)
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
        auto clocks = make(c.frames);
        clocks->m_facing = c.facing;
        // The sample's shield sparkles are large enough to cover the face: they show in the
        // time-stop picture only.
        clocks->m_emitter.m_particles.clear();
        if (c.held) {
            auto* sphere = new CPhotosphere;
            sphere->m_orbitAngle = 0.6f;
            sphere->Prepare();
            for (int32_t i = 0; i < 60; ++i)
                sphere->Step();
            clocks->m_thrown.push_back(sphere);
        }
        draw(clocks.get());
        gfx_test::expect_golden(target(), c.golden);
    }
}

TEST_F(StellarClocksGolden, TimeStopAndTumbleMatchGolden)
{
    // Half-way through the time stop: arms raised, cogs drawn in and green, the face turned two
    // turns back and a photosphere held.
    auto stop = make(300);
    for (int32_t i = 0; i < 3; ++i)
        stop->SetArmPose(i, 21, 0);
    for (tslClockArm* arm : stop->m_arms)
        tslClockArm_Step(arm);
    stop->m_shieldRadius.start(0.0f, 0);
    stop->m_shieldMix = 1.0f;
    stop->m_stopAngle.start(12.566360f, 0);
    draw(stop.get());
    gfx_test::expect_golden(target(), "stellarclocks_timestop.png");

    // Tumbling after the last cog: no cogs, arms or shield; the face turned by the fall spin.
    auto tumble = make(520);
    tumble->m_cogs.clear();
    tumble->m_shieldRadius.start(0.0f, 0);
    tumble->m_fallSpin = 1.1f;
    tumble->m_offset = {12.0f, -6.0f};
    draw(tumble.get());
    gfx_test::expect_golden(target(), "stellarclocks_tumble.png");
}

#endif

} // namespace
