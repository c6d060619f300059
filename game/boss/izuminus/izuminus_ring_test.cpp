// The rotating ring's run: its sounds, the block rain switch, the beam window, the states it
// passes, the generators it draws from, and a run that a reset cuts short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/boss/common/cell_ring.h"
#include "game/boss/izuminus/izuminus_ring.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/ring_fx.h"
#include "game/core/game_flags.h"
#include "game/hud/effects_dust.h"

namespace {

class IzuminusRing : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        tslIzuminusRing_Init(&m_ring);
    }
    void TearDown() override
    {
        tslIzuminusRing_Release(&m_ring);
        IzuminusScene::TearDown();
    }

    // What a run shows, one entry per step until the ring is done.
    struct Run {
        std::vector<int32_t> states; // each state as first seen after a step, in order
        int32_t rainOnAt = -1;       // the step after which the rain flag is 1, then 0
        int32_t rainOffAt = -1;
        int32_t beamFrom = -1; // the first and last step that ends in state 5
        int32_t beamTo = -1;
        int32_t steps = 0;
        int32_t sounds = 0; // the effects heard, each at the step its state calls for
    };

    Run RunToTheEnd()
    {
        Run run;
        m_played.clear();
        while (m_ring.m_state != TSL_IRING_DONE && run.steps < 2000) {
            m_ring.m_x = 400.0f;
            m_ring.m_y = 300.0f;
            const int32_t before = m_ring.m_state;
            tslIzuminusRing_Step(&m_ring);
            const int32_t step = run.steps++;
            const std::string said = izuminus_test::announced(kSounds, before, m_ring.m_state);
            EXPECT_EQ(izuminus_test::heard(m_played), said) << "step " << step;
            run.sounds += said.empty() ? 0 : 1;
            if (run.states.empty() || run.states.back() != m_ring.m_state)
                run.states.push_back(m_ring.m_state);
            if (tslGameFlags[25] == 1 && run.rainOnAt < 0)
                run.rainOnAt = step;
            if (tslGameFlags[25] == 0 && run.rainOnAt >= 0 && run.rainOffAt < 0)
                run.rainOffAt = step;
            if (m_ring.m_state == TSL_IRING_BEAM) {
                if (run.beamFrom < 0)
                    run.beamFrom = step;
                run.beamTo = step;
            }
        }
        return run;
    }

    // Steps until the ring is in a_state.
    void StepTo(int32_t a_state)
    {
        for (int32_t i = 0; i < 2000 && m_ring.m_state != a_state; ++i)
            tslIzuminusRing_Step(&m_ring);
        ASSERT_EQ(m_ring.m_state, a_state);
    }

    // The effects a run queues as it enters a state: the spin-up with the charge, the beam, the
    // break.
    inline static const izuminus_test::Announcements kSounds = {{TSL_IRING_CHARGING, "@SeIzuminusRotateRing"},
                                                                {TSL_IRING_BEAM, "@SeIzuminusBeam"},
                                                                {TSL_IRING_BREAKING, "@SeIzuminusBreak"}};

    tslIzuminusRing m_ring;
    sound_test::SoundRecorder m_played;
};

TEST_F(IzuminusRing, ARunSwitchesTheRainAndFiresATwentyFrameBeam)
{
    const std::vector<int32_t> states
        = {TSL_IRING_WAIT_SPREAD, TSL_IRING_CHARGE, TSL_IRING_CHARGING, TSL_IRING_FIRE, TSL_IRING_BEAM,
           TSL_IRING_SPARKS,      TSL_IRING_BREAK,  TSL_IRING_BREAKING, TSL_IRING_DONE};
    // A fresh ring, then one reset after it ended: both runs are the same.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tslGameFlags[25] = 0;
        const Run run = RunToTheEnd();
        EXPECT_EQ(run.states, states);
        EXPECT_EQ(run.sounds, 3);
        EXPECT_EQ(run.rainOnAt, 0);
        EXPECT_EQ(run.beamTo - run.beamFrom + 1, 20);
        // The rain goes off at the break, while the cells still fly apart.
        EXPECT_GT(run.rainOffAt, run.beamTo);
        EXPECT_LT(run.rainOffAt, run.steps - 1);
        EXPECT_EQ(tslGameFlags[25], 0);
        EXPECT_EQ(m_ring.m_muzzle, nullptr);
        EXPECT_EQ(m_ring.m_cells->m_mode, 5);
        tslIzuminusRing_Reset(&m_ring);
        EXPECT_EQ(m_ring.m_state, TSL_IRING_SPREAD);
        EXPECT_EQ(m_ring.m_counter, 80);
    }
}

// The charge: the muzzle glow grows in a straight line from nothing to 2.0, stepped twice a frame
// so that it is full after 45 frames, and the 90-frame counter then runs down before the ring
// fires; a second run starts its glow from nothing again.
TEST_F(IzuminusRing, TheChargeGrowsTheMuzzleGlowFromNothingThenWaits)
{
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StepTo(TSL_IRING_CHARGING);
        std::vector<float> glow;
        int32_t frames = 0;
        while (m_ring.m_state == TSL_IRING_CHARGING && frames < 500) {
            tslIzuminusRing_Step(&m_ring);
            ++frames;
            if (frames == 1 || frames == 22 || frames == 45)
                glow.push_back(m_ring.m_muzzleGlow.m_current);
        }
        ASSERT_EQ(glow.size(), 3u);
        EXPECT_NEAR(glow[0], 2.0f * 2.0f / 90.0f, 1e-4f);
        EXPECT_NEAR(glow[1], 2.0f * 44.0f / 90.0f, 1e-4f);
        EXPECT_FLOAT_EQ(glow[2], 2.0f);
        EXPECT_EQ(frames, 45 + 90);
        StepTo(TSL_IRING_DONE);
        tslIzuminusRing_Reset(&m_ring);
    }
}

TEST_F(IzuminusRing, ThePlayGeneratorOnlyPlacesTheCells)
{
    // The spread draws two numbers a cell and the scatter one; clouds, sparks and the muzzle's
    // look come from the engine's generator.
    const int32_t before = stage_draws();
    RunToTheEnd();
    ASSERT_EQ(m_ring.m_state, TSL_IRING_DONE);
    EXPECT_EQ(stage_draws() - before, 20 * 2 + 20);
    EXPECT_FALSE(Live<tslCShotBackCloudEffect>().empty());
}

TEST_F(IzuminusRing, AResetDuringTheBeamStartsAFreshRunAndLetsTheOldMuzzleGo)
{
    StepTo(TSL_IRING_BEAM);
    ASSERT_NE(m_ring.m_muzzle, nullptr);
    tslGameFlags[25] = 0;
    tslIzuminusRing_Reset(&m_ring);
    EXPECT_NE(m_ring.m_state, TSL_IRING_BEAM);
    EXPECT_EQ(m_ring.m_recoil.m_current, 0.0f);
    EXPECT_EQ(m_ring.m_muzzleGlow.m_current, 0.0f);
    tslIzuminusRing_Step(&m_ring);
    EXPECT_EQ(tslGameFlags[25], 1);
    // The sanitizer reports the first muzzle if the next charge loses it.
    const Run run = RunToTheEnd();
    EXPECT_EQ(run.beamTo - run.beamFrom + 1, 20);
    EXPECT_EQ(m_ring.m_muzzle, nullptr);
}

// The glow's bands follow its growing width while it opens and still while it fades: a ring
// broken just after it fired fades on the width it grows to.
TEST(IzuminusRingGlow, TheBandsFollowTheWidthWhileTheGlowOpensAndFades)
{
    tslCellGlow glow;
    tslCell_InitRingDefaults(&glow);
    for (int32_t frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 5)
            tslCell_FadeRingGlow(&glow, 20);
        tslIzuminusRingFx_StepGlow(&glow);
        const float width = glow.m_scaleX.m_current;
        EXPECT_FLOAT_EQ(glow.m_thirdOffset, 64.0f * width - 64.0f);
        EXPECT_FLOAT_EQ(glow.m_firstOffset, 32.0f * width - 64.0f);
    }
}

} // namespace
