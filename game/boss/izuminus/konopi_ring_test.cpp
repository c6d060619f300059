// The Konopi ring block's fire cycle (its Konopi, its timeline and sounds, the block rain switch,
// the end states), the repeating ring's on-screen rule, the idle block, and the glow drawn only
// while it has a size.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/game_flags.h"
#include "game/enemy/types/konopi.h"
#include "game/hud/effects_gun.h"

namespace {

class KonopiRing : public izuminus_test::IzuminusScene {
protected:
    void TearDown() override
    {
        tslKonopiRing_Free(&m_ring);
        IzuminusScene::TearDown();
    }

    tslKonopiRing m_ring;
};

// The effects a cycle queues as it enters a state: the spin-up with the charge, the beam, the break.
const izuminus_test::Announcements kSounds = {{TSL_KRING_CHARGING, "@SeIzuminusRotateRing"},
                                              {TSL_KRING_BURST, "@SeIzuminusBeam"},
                                              {TSL_KRING_BREAKING, "@SeIzuminusBreak"}};

TEST_F(KonopiRing, ACycleFiresFortySixKonopiAndOnlyARainRingSwitchesTheRain)
{
    struct Case {
        bool rain;
        bool repeating;
        int32_t facing;
        int32_t end;
    };
    for (const Case c : {Case{true, false, -1, TSL_KRING_BROKEN}, Case{false, false, 1, TSL_KRING_BROKEN},
                         Case{false, true, -1, TSL_KRING_REST}}) {
        SCOPED_TRACE(testing::Message() << "rain " << c.rain << " repeating " << c.repeating);
        for (CKonopi* k : Live<CKonopi>())
            k->Kill();
        tslKonopiRing_Init(&m_ring, c.rain, c.repeating);
        m_ring.m_facing = c.facing;
        m_ring.m_x = 320.0f;
        m_ring.m_y = 200.0f;
        m_ring.m_state = TSL_KRING_SPREAD;
        tslGameFlags[25] = 7;
        std::vector<int32_t> flagBy(18, -1);           // the flag as each state is first seen
        std::vector<std::pair<int32_t, int32_t>> runs; // each state after a step, and for how many steps
        sound_test::SoundRecorder played;
        int32_t sounds = 0;
        int32_t frames = 0;
        while (m_ring.m_state != c.end && frames < 1000) {
            const int32_t before = m_ring.m_state;
            tslKonopiRing_Step(&m_ring);
            ++frames;
            const std::string said = izuminus_test::announced(kSounds, before, m_ring.m_state);
            EXPECT_EQ(izuminus_test::heard(played), said) << "frame " << frames;
            sounds += said.empty() ? 0 : 1;
            if (runs.empty() || runs.back().first != m_ring.m_state)
                runs.push_back({m_ring.m_state, 0});
            ++runs.back().second;
            if (flagBy[static_cast<size_t>(m_ring.m_state)] < 0)
                flagBy[static_cast<size_t>(m_ring.m_state)] = tslGameFlags[25];
        }
        ASSERT_EQ(m_ring.m_state, c.end);
        EXPECT_EQ(sounds, c.repeating ? 2 : 3);
        // The spread's 30 frames and the frame that finds it done; the glow stepped twice a frame
        // for 10 frames, then the 20-frame counter; the burst's counter from 90 to 0; the regrow's
        // 30; the calm's 90 (the break's 180); each start a frame of its own.
        const std::vector<std::pair<int32_t, int32_t>> start
            = {{TSL_KRING_WAIT_SPREAD, 31}, {TSL_KRING_FIRE, 1},   {TSL_KRING_CHARGING, 30}, {TSL_KRING_BEAM, 1},
               {TSL_KRING_BURST, 91},       {TSL_KRING_REGROW, 1}, {TSL_KRING_SPARKS, 30}};
        std::vector<std::pair<int32_t, int32_t>> timeline = start;
        if (c.repeating)
            timeline.insert(
                timeline.end(),
                {{TSL_KRING_CALM, 1}, {TSL_KRING_CALMING, 90}, {TSL_KRING_SLOW_SPIN, 1}, {TSL_KRING_REST, 1}});
        else
            timeline.insert(timeline.end(), {{TSL_KRING_BREAK, 1}, {TSL_KRING_BREAKING, 180}, {TSL_KRING_BROKEN, 1}});
        EXPECT_EQ(runs, timeline);
        EXPECT_EQ(m_ring.m_muzzle, nullptr);
        const std::vector<CKonopi*> konopi = Live<CKonopi>();
        EXPECT_EQ(konopi.size(), 46u);
        for (const CKonopi* k : konopi) {
            EXPECT_EQ(k->m_facing, c.facing);
            EXPECT_EQ(k->m_flags & TSL_CHARA_APPEAR_GUIDE, 0u);
        }
        EXPECT_EQ(flagBy[TSL_KRING_WAIT_SPREAD], c.rain ? 1 : 7);
        EXPECT_EQ(flagBy[TSL_KRING_BURST], c.rain ? 1 : 7);
        EXPECT_EQ(tslGameFlags[25], c.rain ? 0 : 7);
        tslKonopiRing_Free(&m_ring);
    }
}

TEST_F(KonopiRing, AnIdleBlockStepsNothingAndEndsTheOneShotRing)
{
    tslKonopiRing_Init(&m_ring, true, false);
    m_ring.m_cells->m_spinSpeed.start(0.5f, 10);
    const int32_t draws = stage_draws();
    for (int i = 0; i < 5; ++i)
        tslKonopiRing_Step(&m_ring);
    EXPECT_EQ(m_ring.m_cells->m_spinAngle, 0.0f);
    EXPECT_EQ(m_ring.m_cells->m_spinSpeed.m_frames_left, 10);
    EXPECT_EQ(m_ring.m_emitter.m_frame, 0);
    EXPECT_EQ(m_ring.m_counter, 80);
    EXPECT_EQ(stage_draws(), draws);
    EXPECT_EQ(tslGameFlags[25], 0);

    auto* ring = m_world->Join(new CIzuminusKonopiRingChara(300.0f, 200.0f, -1));
    ring->m_ring.m_state = TSL_KRING_INACTIVE;
    ring->Step();
    EXPECT_NE(ring->m_flags & TSL_CHARA_KILLED, 0u);
}

TEST_F(KonopiRing, AResetDuringTheChargePutsTheRingAtRestAndLeavesOneMuzzleForTheNextCycle)
{
    tslKonopiRing_Init(&m_ring, false, true);
    m_ring.m_state = TSL_KRING_FIRE;
    tslKonopiRing_Step(&m_ring);
    ASSERT_NE(m_ring.m_muzzle, nullptr);
    // Mid-recoil and glowing, away from its place: the reset puts the ring back at rest.
    m_ring.m_glow = QTweenF{0.5f, 0.5f, 0.5f, 0.5f, -1, 0, 0};
    m_ring.m_recoil = QTweenF{12.0f, 12.0f, 12.0f, 12.0f, -1, 0, 0};
    m_ring.m_x = 30.0f;
    m_ring.m_y = -20.0f;
    tslKonopiRing_Reset(&m_ring);
    EXPECT_EQ(m_ring.m_state, TSL_KRING_INACTIVE);
    EXPECT_EQ(m_ring.m_counter, 80);
    EXPECT_EQ(m_ring.m_glow.m_current, 0.0f);
    EXPECT_EQ(m_ring.m_recoil.m_current, 0.0f);
    EXPECT_EQ(m_ring.m_x, 0.0f);
    EXPECT_EQ(m_ring.m_y, 0.0f);
    m_ring.m_state = TSL_KRING_FIRE;
    tslKonopiRing_Step(&m_ring); // the sanitizer reports the first muzzle if it is lost
    EXPECT_NE(m_ring.m_muzzle, nullptr);
}

TEST_F(KonopiRing, TheGlowIsDrawnOnlyWithAMuzzleAndAScale)
{
    tslKonopiRing_Init(&m_ring, false, true);
    m_ring.m_state = TSL_KRING_FIRE;
    tslKonopiRing_Step(&m_ring);
    ASSERT_NE(m_ring.m_muzzle, nullptr);
    const auto draws = [&](float a_glow, bool a_muzzle) {
        m_ring.m_glow.m_current = a_glow;
        tslCChargeMuzzleEffect* muzzle = m_ring.m_muzzle;
        if (!a_muzzle)
            m_ring.m_muzzle = nullptr;
        const uint64_t before = qvideo_draw_calls();
        tslKonopiRing_Draw(&m_ring);
        m_ring.m_muzzle = muzzle;
        return qvideo_draw_calls() - before;
    };
    const uint64_t none = draws(1.0f, false);
    EXPECT_GT(draws(1.0f, true), none);
    EXPECT_EQ(draws(0.0f, true), none);
}

TEST_F(KonopiRing, ARepeatingRingFiresOnlyWhenSeenAtTheEndOfItsInterval)
{
    constexpr int32_t kInterval = 400;
    auto* ring = m_world->Join(new CIzuminusKonopiRingCharaFreq(320.0f, 200.0f, 1, kInterval));
    int32_t frames = 0;
    while (ring->m_ring.m_state != TSL_KRING_REST && frames < kInterval) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(ring->m_ring.m_state, TSL_KRING_REST) << "the first cycle, at once";
    ASSERT_EQ(ring->m_attackState, 10);

    // Out of sight when the interval ends: no fire, and the wait starts again once it is seen.
    ring->m_pos.x = 1000.0f;
    while (ring->m_attackState != 0 && frames < 2 * kInterval) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(ring->m_attackState, 0);
    Frames(30);
    EXPECT_EQ(ring->m_ring.m_state, TSL_KRING_REST);
    EXPECT_EQ(ring->m_attackState, 0);

    ring->m_pos.x = 640.0f + 29.0f;
    Frames(1);
    EXPECT_EQ(ring->m_attackState, 10);
    Frames(kInterval);
    EXPECT_EQ(ring->m_ring.m_state, TSL_KRING_REST);
    Frames(1);
    EXPECT_EQ(ring->m_ring.m_state, TSL_KRING_CHARGING);
    EXPECT_EQ(ring->m_ring.m_facing, 1);

    // Once that fire has calmed the wait starts again, and so on for as long as it is seen.
    while (ring->m_ring.m_state != TSL_KRING_REST && frames < 4 * kInterval) {
        Frames(1);
        ++frames;
    }
    Frames(2);
    EXPECT_EQ(ring->m_attackState, 10);
    Frames(kInterval);
    EXPECT_EQ(ring->m_ring.m_state, TSL_KRING_REST);
    Frames(1);
    EXPECT_EQ(ring->m_ring.m_state, TSL_KRING_CHARGING);
}

// Whether the ring calms after its fire or breaks (also when the wall breaks it mid-charge), its
// muzzle glow fades to 0 over 30 frames and goes with its muzzle, and its kick-back eases home
// over 60 frames: the broken ring's cells do not stay shifted nor its glow lit.
TEST_F(KonopiRing, ACalmOrABreakFadesTheGlowAndEasesTheRecoilHome)
{
    for (const int32_t end : {TSL_KRING_CALM, TSL_KRING_BREAK}) {
        SCOPED_TRACE(end == TSL_KRING_CALM ? "calm" : "break");
        tslKonopiRing_Init(&m_ring, false, true);
        m_ring.m_state = TSL_KRING_FIRE;
        tslKonopiRing_Step(&m_ring);
        ASSERT_NE(m_ring.m_muzzle, nullptr);
        m_ring.m_glow = QTweenF{1.0f, 1.0f, 1.0f, 1.0f, -1, 0, 0};
        m_ring.m_recoil = QTweenF{12.0f, 12.0f, 12.0f, 12.0f, -1, 0, 0};
        m_ring.m_state = end;
        tslKonopiRing_Step(&m_ring);
        for (int32_t frame = 1; frame <= 60; ++frame) {
            SCOPED_TRACE(frame);
            tslKonopiRing_Step(&m_ring);
            if (frame < 30) {
                EXPECT_GT(m_ring.m_glow.m_current, 0.0f);
                EXPECT_LT(m_ring.m_glow.m_current, 1.0f);
                EXPECT_NE(m_ring.m_muzzle, nullptr);
            } else {
                EXPECT_EQ(m_ring.m_glow.m_current, 0.0f);
                EXPECT_EQ(m_ring.m_muzzle, nullptr);
            }
            if (frame < 60) {
                EXPECT_GT(m_ring.m_recoil.m_current, 0.0f);
                EXPECT_LT(m_ring.m_recoil.m_current, 12.0f);
            } else {
                EXPECT_EQ(m_ring.m_recoil.m_current, 0.0f);
            }
        }
        tslKonopiRing_Free(&m_ring);
    }
}

} // namespace
