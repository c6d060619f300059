// The Izuminus core: its state machine, the opening action with the panel swarm, the halo's
// turn, the low-life tint, the automatic open/close cycle, the open test, and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/boss/izuminus/izuminus_core.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "platform/gpu/device.h"

namespace {

// Core pages: 0 start, 1-2 the closed loop, 3 opening, 4 the open loop, 5 closing.
constexpr int32_t kClosedPage = 1;
constexpr int32_t kOpeningPage = 3;
constexpr int32_t kOpenPage = 4;
constexpr int32_t kClosingPage = 5;

class IzuminusCore : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write(izuminus_test::core_art());
        tslIzuminusBlockAttack_Init(&m_core);
        m_core.m_swarm->m_rand.seed(7u);
    }
    void TearDown() override
    {
        tslIzuminusBlockAttack_Release(&m_core);
        IzuminusScene::TearDown();
    }

    void Step(int a_frames = 1, int32_t a_life = 100)
    {
        for (int i = 0; i < a_frames; ++i)
            tslIzuminusBlockAttack_Step(&m_core, a_life);
    }
    // Steps until the core animation plays the page.
    void PlayTo(int32_t a_page)
    {
        for (int i = 0; i < 20 && m_core.m_coreAnim->m_frame != a_page; ++i)
            Step();
        ASSERT_EQ(m_core.m_coreAnim->m_frame, a_page);
    }

    tslIzuminusBlockAttack m_core;
};

TEST_F(IzuminusCore, StatesTheBossSets)
{
    struct Case {
        int32_t state;
        int frames;
        int32_t next;
        bool raised;
        bool repulsion;
        int32_t autoState;
        float y; // the y offset's target
        float halo;
        float haloNow;   // the halo's scale by then
        int32_t emitted; // the emitter's count
        const char* sounds;
    };
    // The calm halves the halo over 30 frames and the wake, started from the calm's half, brings it
    // back as fast.
    const Case cases[] = {
        {5, 1, 6, false, false, 0, -10.0f, 1.0f, 1.0f, 1, ""},
        {5, 61, 6, false, false, 0, -10.0f, 1.0f, 1.0f, 1, ""},
        {5, 62, 7, false, false, 0, -10.0f, 1.0f, 1.0f, 1, ""},
        {11, 1, 12, true, false, 0, -130.0f, 1.0f, 1.0f, 1, ""},
        {11, 62, 13, true, false, 0, -130.0f, 1.0f, 1.0f, 1, ""},
        {11, 63, 14, true, false, 1, -130.0f, 1.0f, 1.0f, 1, ""},
        {7, 1, 8, false, false, 1, -10.0f, 1.0f, 1.0f, 1, ""},
        {15, 1, 16, false, false, 0, -10.0f, 0.5f, 1.0f, 0, "1:@SeIzuminusFree"},
        {15, 16, 16, false, false, 0, -10.0f, 0.5f, 0.75f, 0, "1:@SeIzuminusFree"},
        {15, 200, 16, false, false, 0, -10.0f, 0.5f, 0.5f, 0, "1:@SeIzuminusFree"},
        {17, 1, 18, false, true, 0, -10.0f, 1.0f, 0.5f, 1, ""},
        {17, 16, 18, false, true, 0, -10.0f, 1.0f, 0.75f, 1, ""},
        {17, 61, 18, false, true, 0, -10.0f, 1.0f, 1.0f, 1, ""},
        {17, 62, 7, false, true, 1, -10.0f, 1.0f, 1.0f, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " after " << c.frames);
        tslIzuminusBlockAttack_Release(&m_core);
        tslIzuminusBlockAttack_Init(&m_core);
        m_core.m_state = c.state;
        if (c.state != 17) // the wake leaves it as it is
            m_core.m_raised = !c.raised;
        else
            m_core.m_halo.m_current = 0.5f; // as the calm left it
        sound_test::SoundRecorder played;
        Step(c.frames);
        EXPECT_EQ(izuminus_test::heard(played), c.sounds);
        EXPECT_FLOAT_EQ(m_core.m_halo.m_current, c.haloNow);
        EXPECT_EQ(m_core.m_state, c.next);
        EXPECT_EQ(m_core.m_raised, c.raised);
        EXPECT_EQ(m_core.m_repulsion, c.repulsion);
        EXPECT_EQ(m_core.m_auto, c.autoState);
        EXPECT_EQ(m_core.m_yOffset.m_target, c.y);
        EXPECT_EQ(m_core.m_halo.m_target, c.halo);
        EXPECT_EQ(m_core.m_emitter.m_count, c.emitted);
    }
    // Calm opens the core; waking closes it again.
    EXPECT_FALSE(tslIzuminusBlockAttack_IsCoreOpen(&m_core));
    m_core.m_state = 15;
    Step();
    EXPECT_TRUE(tslIzuminusBlockAttack_IsCoreOpen(&m_core));
    EXPECT_EQ(m_core.m_coreTarget, 1);
}

// The opening action: the swarm grows, fills, holds and vanishes while its looping sound plays
// in group 4, which fades over 30 frames the frame the swarm is done (with sound on; with it off
// nothing is asked of the groups), and the core then settles in its active state.
TEST_F(IzuminusCore, OpeningActionEndsInTheActiveStateAndFadesItsLoop)
{
    sound_test::ScopedSoundManager sound;
    for (const bool soundOn : {false, true}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        tslIzuminusBlockAttack_Release(&m_core);
        tslIzuminusBlockAttack_Init(&m_core);
        m_core.m_swarm->m_rand.seed(7u);
        sound.manager.m_disabled = !soundOn;
        ASSERT_EQ(tslSound_IsOn(), soundOn);
        sound_test::GroupSounds groups;
        const std::vector<int32_t> quiet(6, -1);
        m_core.m_state = 1;
        int frames = 0;
        int repulsionFrom = -1;
        size_t filled = 0;                              // panels when the swarm is full
        std::vector<std::pair<int32_t, int>> swarmRuns; // the swarm's state after each step, and for how long
        while (m_core.m_state != 7 && frames < 1000) {
            EXPECT_EQ(groups.fadeouts(), quiet) << frames;
            Step();
            ++frames;
            if (m_core.m_repulsion && repulsionFrom < 0)
                repulsionFrom = frames;
            if (m_core.m_swarm->m_state == 6 && filled == 0)
                filled = m_core.m_swarm->m_panels.size();
            if (swarmRuns.empty() || swarmRuns.back().first != m_core.m_swarm->m_state)
                swarmRuns.push_back({m_core.m_swarm->m_state, 0});
            ++swarmRuns.back().second;
        }
        ASSERT_EQ(m_core.m_state, 7);
        // 1 frame to start, 1 to arm the swarm, 181 growing it, 1 filling it, 121 holding, 1 + 61
        // vanishing.
        EXPECT_EQ(frames, 367);
        EXPECT_EQ(swarmRuns,
                  (std::vector<std::pair<int32_t, int>>{{3, 1}, {4, 181}, {5, 1}, {6, 121}, {8, 1}, {9, 61}, {10, 1}}));
        EXPECT_EQ(repulsionFrom, 182);
        EXPECT_GE(filled, 40u);
        EXPECT_EQ(m_core.m_swarm->m_state, 10);
        EXPECT_TRUE(m_core.m_swarm->m_panels.empty());
        EXPECT_EQ(groups.fadeouts(), soundOn ? (std::vector<int32_t>{-1, -1, -1, -1, 30, -1}) : quiet);
        Step();
        EXPECT_EQ(m_core.m_state, 8);
        EXPECT_EQ(m_core.m_auto, 1);
    }
}

// Armed, the swarm grows by one orbiting panel every second frame, starting with the first; no
// panel lives less than 50 frames, so none is lost in the first 40. Then it is filled up.
TEST_F(IzuminusCore, TheGrowingSwarmGainsAPanelEverySecondFrameThenFillsUp)
{
    tslIzuminusBlocks* swarm = m_core.m_swarm;
    ASSERT_TRUE(swarm->m_panels.empty());
    swarm->m_state = 3;
    tslIzuminusBlocks_Step(swarm);
    ASSERT_EQ(swarm->m_state, 4);
    for (size_t frame = 1; frame <= 40; ++frame) {
        tslIzuminusBlocks_Step(swarm);
        EXPECT_EQ(swarm->m_panels.size(), (frame + 1) / 2) << frame;
    }
    // Its growth over, the swarm is filled up to 40 panels, however many are left.
    swarm->m_state = 5;
    tslIzuminusBlocks_Step(swarm);
    EXPECT_EQ(swarm->m_panels.size(), 40u);
    EXPECT_EQ(swarm->m_state, 6);
}

TEST_F(IzuminusCore, HaloTurnsInEveryStateButCalm)
{
    for (int32_t state : {0, 2, 8, 14, 16, 18}) {
        SCOPED_TRACE(state);
        m_core.m_state = state;
        m_core.m_counter = 30;
        const float before = m_core.m_spin;
        Step();
        EXPECT_FLOAT_EQ(m_core.m_spin - before, state == 16 ? 0.0f : 0.01f);
    }
}

TEST_F(IzuminusCore, RedTintFollowsTheLife)
{
    struct Case {
        int32_t life;
        int32_t blink;
        int32_t tint;
    };
    const Case cases[] = {{100, 0, 0}, {50, 0, 0}, {25, 0, 127}, {25, 200, 200}, {100, 90, 90},
                          {1, 0, 249}, {1, 255, 255}, {0, 0, 255}, {0, 40, 255}};
    for (const Case& c : cases) {
        m_core.m_blink.alpha = c.blink;
        EXPECT_EQ(tslIzuminusBlockAttack_Tint(&m_core, c.life), c.tint) << c.life << " " << c.blink;
    }
}

// While active, an idle swarm is sent a wave on every tenth frame that a draw out of 100 from the
// engine's generator falls below 60.
TEST_F(IzuminusCore, AnIdleSwarmGetsAWaveOnSixtyDrawsInAHundred)
{
    for (const int32_t drawn : {59, 60}) {
        SCOPED_TRACE(drawn);
        uint32_t seed = 1;
        for (;; ++seed) {
            QRandom probe;
            qrand_init(&probe, seed);
            if (qrand_int(&probe, 100) == drawn)
                break;
        }
        qrand_init(&g_qrand, seed);
        m_core.m_state = 8;
        m_core.m_counter = 0;
        m_core.m_swarm->m_state = 0;
        Step();
        EXPECT_EQ(m_core.m_swarm->m_state, drawn < 60 ? 1 : 0);
        tslIzuminusBlockAttack_Release(&m_core);
        tslIzuminusBlockAttack_Init(&m_core);
        m_core.m_swarm->m_rand.seed(7u);
    }
}

// A running wave adds one more panel ten frames before its end on 30 draws in a hundred of the
// swarm's own generator.
TEST_F(IzuminusCore, ARunningWaveAddsAPanelOnThirtyDrawsInAHundred)
{
    tslIzuminusBlocks* swarm = m_core.m_swarm;
    for (const uint32_t drawn : {29u, 30u}) {
        SCOPED_TRACE(drawn);
        uint32_t seed = 1;
        for (;; ++seed) {
            std::mt19937 probe(seed);
            if ((static_cast<uint64_t>(probe()) * 100u) >> 32 == drawn)
                break;
        }
        swarm->m_rand.seed(seed);
        ASSERT_TRUE(swarm->m_panels.empty());
        swarm->m_state = 2;
        swarm->m_counter = 10;
        tslIzuminusBlocks_Step(swarm);
        EXPECT_EQ(swarm->m_panels.size(), drawn < 30 ? 1u : 0u);
        EXPECT_EQ(swarm->m_counter, 9);
        tslIzuminusBlockAttack_Release(&m_core);
        tslIzuminusBlockAttack_Init(&m_core);
        swarm = m_core.m_swarm;
    }
}

TEST_F(IzuminusCore, WaveRequestsWaitForAnIdleSwarm)
{
    m_core.m_state = 8;
    m_core.m_counter = 0;
    tslIzuminusBlocks_AddWave(m_core.m_swarm);
    m_core.m_swarm->m_state = 2;
    m_core.m_swarm->m_counter = 60;
    int frames = 0;
    while (m_core.m_swarm->m_state == 2) {
        Step();
        ++frames;
        EXPECT_NE(m_core.m_swarm->m_state, 1);
    }
    EXPECT_EQ(frames, 61);
    // The wave ends as its panels shrink away within 40 frames, over 20 frames each (state 6, the
    // second still); the swarm counts 60 frames down and is idle.
    ASSERT_EQ(m_core.m_swarm->m_state, 7);
    Step();
    ASSERT_EQ(m_core.m_swarm->m_state, 9);
    ASSERT_FALSE(m_core.m_swarm->m_panels.empty());
    for (const tslIzuminusPanel* panel : m_core.m_swarm->m_panels) {
        EXPECT_EQ(panel->m_nextState, 6);
        EXPECT_GE(panel->m_delay, 0);
        EXPECT_LT(panel->m_delay, 40);
    }
    int waited = 0;
    for (; waited < 100 && m_core.m_swarm->m_state == 9; ++waited)
        Step();
    EXPECT_EQ(waited, 61);
    EXPECT_EQ(m_core.m_swarm->m_state, 10);
    EXPECT_TRUE(m_core.m_swarm->m_panels.empty());
    // Once the wave has gone, a new one comes within a few requests.
    bool again = false;
    for (int i = 0; i < 300 && !again; ++i) {
        Step();
        again = m_core.m_swarm->m_state == 2;
    }
    EXPECT_TRUE(again);
}

// In the active states a puff is drawn for on every frame whose counter is not a multiple of 5,
// and only then, one draw of the play generator each: below 5 of 100 adds the puff, 5 does not.
TEST_F(IzuminusCore, PuffsAreDrawnForOffTheFifthFrames)
{
    for (int32_t state : {8, 14}) {
        SCOPED_TRACE(state);
        m_core.m_state = state;
        m_core.m_counter = 0;
        m_core.m_swarm->m_state = 2; // a wave running: no request for another
        m_core.m_swarm->m_counter = 100;
        m_core.m_puffs.m_particles.clear();
        // The draws of counters 1-4, 6-9 and 11, below and at the chance by turns.
        const std::vector<boss_draws_test::Draw> draws
            = {{4, 100}, {5, 100}, {4, 100}, {5, 100}, {4, 100}, {5, 100}, {4, 100}, {5, 100}, {4, 100}};
        boss_draws_test::ScriptDraws(&m_stageRand, draws);
        size_t next = 0;
        for (int32_t counter = 0; counter <= 11; ++counter) {
            SCOPED_TRACE(counter);
            ASSERT_EQ(m_core.m_counter, counter);
            const size_t puffs = m_core.m_puffs.m_particles.size();
            const bool draws_now = counter % 5 != 0;
            const bool puff = draws_now && draws[next].value < 5;
            Step();
            next += draws_now ? 1 : 0;
            EXPECT_EQ(m_stageRand.m_draws, static_cast<int32_t>(next));
            EXPECT_EQ(m_core.m_puffs.m_particles.size(), puffs + (puff ? 1 : 0));
        }
    }
}

TEST_F(IzuminusCore, AutoCycleHoldsClosedThenOpenWithShakingBeforeEachChange)
{
    PlayTo(kClosedPage);
    m_core.m_auto = 1;
    std::vector<std::pair<int32_t, int>> runs; // auto state and frames in it
    int jitters = 0;
    for (int i = 0; i < 380; ++i) {
        const float before = m_core.m_spin;
        Step();
        if (std::fabs(m_core.m_spin - before - 0.01f) > 1e-6f)
            ++jitters;
        if (runs.empty() || runs.back().first != m_core.m_auto)
            runs.push_back({m_core.m_auto, 0});
        ++runs.back().second;
    }
    // Each counter runs down and is found at 0 one frame later.
    const std::vector<std::pair<int32_t, int>> expected
        = {{2, 91}, {3, 1}, {4, 41}, {5, 1}, {1, 1}, {2, 121}, {3, 1}, {4, 41}, {5, 1}, {1, 1}};
    ASSERT_GE(runs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(runs[i], expected[i]) << i;
    EXPECT_EQ(jitters, 80);
    EXPECT_EQ(m_core.m_shake, 0);
    EXPECT_EQ(m_core.m_haloFlash, 0);
}

TEST_F(IzuminusCore, OpenByLoopSectionAndTarget)
{
    struct Case {
        int32_t page;
        int32_t target;
        bool open;
        bool inOpenLoop;
    };
    const Case cases[] = {
        {kClosedPage, 1, false, false},
        {kClosedPage, -1, false, false},
        {kOpenPage, -1, true, true},
        {kOpenPage, 1, true, true},
        {kOpeningPage, 1, true, false},
        {kOpeningPage, -1, false, false},
        {kClosingPage, -1, false, false},
        {0, 1, true, false},
        {0, -1, false, false},
    };
    for (const Case& c : cases) {
        m_core.m_coreAnim->setframe(c.page);
        m_core.m_coreTarget = c.target;
        EXPECT_EQ(tslIzuminusBlockAttack_IsCoreOpen(&m_core), c.open) << c.page << " " << c.target;
        EXPECT_EQ(tslIzuminusBlockAttack_InOpenLoop(&m_core), c.inOpenLoop) << c.page << " " << c.target;
    }
}

TEST_F(IzuminusCore, OpeningAndClosingPlayThroughToTheOtherLoop)
{
    m_core.m_coreTarget = -1;
    PlayTo(kClosedPage);
    tslIzuminusBlockAttack_OpenCore(&m_core);
    EXPECT_EQ(m_core.m_coreAnim->m_frame, kOpeningPage);
    PlayTo(kOpenPage);
    Step(5);
    EXPECT_TRUE(tslIzuminusBlockAttack_InOpenLoop(&m_core));
    tslIzuminusBlockAttack_OpenCore(&m_core); // already open: nothing moves
    EXPECT_EQ(m_core.m_coreAnim->m_frame, kOpenPage);
    tslIzuminusBlockAttack_CloseCore(&m_core);
    EXPECT_EQ(m_core.m_coreAnim->m_frame, kClosingPage);
    EXPECT_FALSE(tslIzuminusBlockAttack_IsCoreOpen(&m_core));
    PlayTo(kClosedPage);
    Step(5);
    EXPECT_LE(m_core.m_coreAnim->m_frame, 2);
    EXPECT_FALSE(tslIzuminusBlockAttack_IsCoreOpen(&m_core));
    // Closing while still opening: the open loop is played through and left.
    tslIzuminusBlockAttack_OpenCore(&m_core);
    tslIzuminusBlockAttack_CloseCore(&m_core);
    PlayTo(kClosingPage);
    PlayTo(kClosedPage);
    Step(5);
    EXPECT_FALSE(tslIzuminusBlockAttack_IsCoreOpen(&m_core));
}

TEST_F(IzuminusCore, OpenCoreWithHaloAndPanelsPicture)
{
    fill(0xFF182028);
    m_core.m_state = 1;
    Step(150);
    tslIzuminusBlockAttack_OpenCore(&m_core);
    Step(20, 30);
    ASSERT_TRUE(tslIzuminusBlockAttack_InOpenLoop(&m_core));
    ASSERT_FALSE(m_core.m_swarm->m_panels.empty());
    qvideo_set_screen(640, 480);
    qvideo_translate(320.0f, 260.0f, 200.0f);
    tslIzuminusBlockAttack_Draw(&m_core, 30);
    gfx_test::expect_golden(target(), "izuminus_core_open.png");
}

// While the core shakes, the halo flickers: now and then its flash page shows for two frames (the
// frame that starts it and the next), and only while the shake lasts.
TEST_F(IzuminusCore, TheHaloFlickersToItsFlashPageForTwoFramesWhileItShakes)
{
    m_core.m_shake = 40;
    std::vector<std::vector<int32_t>> flickers; // the halo flash after each step, per flicker
    for (int i = 0; i < 40; ++i) {
        Step();
        if (m_core.m_haloFlash == 0)
            continue;
        if (flickers.empty() || flickers.back().back() == 1)
            flickers.push_back({});
        flickers.back().push_back(m_core.m_haloFlash);
    }
    EXPECT_EQ(m_core.m_shake, 0);
    EXPECT_EQ(m_core.m_haloFlash, 0);
    ASSERT_GE(flickers.size(), 2u);
    for (size_t i = 0; i + 1 < flickers.size(); ++i)
        EXPECT_EQ(flickers[i], (std::vector<int32_t>{2, 1})) << i;

    // The page drawn at the halo's middle: the flash page (white) while both counters run, the
    // halo's own page (blue) otherwise.
    struct Case {
        int32_t shake;
        int32_t haloFlash;
        bool flash;
    };
    const Case cases[] = {{40, 2, true}, {1, 1, true}, {40, 0, false}, {0, 2, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shake " << c.shake << " halo flash " << c.haloFlash);
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 260.0f, 200.0f);
        m_core.m_shake = c.shake;
        m_core.m_haloFlash = c.haloFlash;
        tslIzuminusBlockAttack_Draw(&m_core, 100);
        const uint32_t middle = pixel(320, 180);
        EXPECT_EQ(gfx_test::channel(middle, 2) > 0xC0, c.flash) << std::hex << middle;
        EXPECT_GT(gfx_test::channel(middle, 0), 0xC0u) << std::hex << middle;
    }
}

// Each step of the shake turns the core by a general draw in [-0.4, 0.4] and, while no flicker
// runs, starts one on the next general draw when it is below 20 of 100.
TEST_F(IzuminusCore, AShakingStepStartsAFlickerOnAGeneralDrawBelow20)
{
    const struct {
        int32_t roll;
        bool top; // the roll made by the largest output that gives it, else by the smallest
        int32_t haloFlash;
    } cases[] = {{19, true, 2}, {20, false, 0}};
    m_core.m_emitter.m_count = 0; // its sparkles draw from the same generator
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        m_core.m_shake = 40;
        m_core.m_haloFlash = 0;
        const float spin = m_core.m_spin;
        boss_draws_test::ScriptDrawsAt(&g_qrand, {boss_draws_test::Unit(1, 2), {c.roll, 100}}, c.top);
        Step();
        EXPECT_EQ(g_qrand.m_draws, 2);
        EXPECT_EQ(m_core.m_haloFlash, c.haloFlash);
        EXPECT_EQ(m_core.m_shake, 39);
        // The middle of the range, or its top end with the largest outputs.
        EXPECT_NEAR(m_core.m_spin - spin, 0.01f + (c.top ? 0.4f : 0.0f), 1e-5f);
    }
}

// The puffs are drawn at the halo's scale, tilted 80 degrees: they shrink with it in the calm.
TEST_F(IzuminusCore, ThePuffsTakeTheHalosScale)
{
    for (const float halo : {1.0f, 0.5f, 0.75f}) {
        m_core.m_halo.m_current = halo;
        tslIzuminusBlockAttack_Draw(&m_core, 100);
        EXPECT_EQ(m_core.m_puffs.m_scale, halo);
        EXPECT_EQ(m_core.m_puffs.m_tilt, 80);
    }
}

// The halo is drawn with clamped addressing, whatever addressing the drawing before left: under
// linear filtering the edge texels of a halo opaque to its edges never mix with the texels of the
// opposite edge.
TEST_F(IzuminusCore, TheHaloIsDrawnClampedWhateverAddressingTheDrawingBeforeLeft)
{
    // The halo's own page opaque: red in its left half, green in its right half (blue added in
    // the bottom quarters), not turned.
    datakit::Img1Image quarters = datakit::img1_blank(64, 64, 0);
    quarters.origin_x = 32;
    quarters.origin_y = 32;
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0xFF00FF, 0x00FFFF};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t rgb = colours[(y / 32) * 2 + x / 32];
            uint8_t* p = &quarters.rows[(y * 64 + x) * 4];
            p[0] = rgb & 0xFF;
            p[1] = (rgb >> 8) & 0xFF;
            p[2] = (rgb >> 16) & 0xFF;
            p[3] = 0xFF;
        }
    write({{effects_test::shared_file(35), izuminus_test::anim({quarters, quarters, quarters, quarters}), false}});
    ASSERT_EQ(m_core.m_spin, 0.0f);
    plat::Device* dev = g_qvideo->m_device;
    for (uint32_t addressing : {plat::tex_address::clamp, plat::tex_address::wrap}) {
        SCOPED_TRACE(addressing);
        for (uint32_t type : {plat::samp::address_u, plat::samp::address_v})
            dev->set_sampler_state(0, type, addressing);
        for (uint32_t type : {plat::samp::mag_filter, plat::samp::min_filter})
            dev->set_sampler_state(0, type, plat::tex_filter::linear);
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 260.0f, 200.0f);
        tslIzuminusBlockAttack_Draw(&m_core, 100);
        for (uint32_t type : {plat::samp::mag_filter, plat::samp::min_filter})
            dev->set_sampler_state(0, type, plat::tex_filter::point);
        // The rows above the core's own picture (from y 212 down) hold the halo, about 100 x 18
        // pixels round x 320: no green left of its middle seam, no red right of it.
        int32_t shown = 0, mixed = 0;
        for (int32_t y = 0; y < 205; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const uint32_t p = pixel(x, y);
                shown += p != 0xFF000000u;
                if ((x < 316 && gfx_test::channel(p, 1) != 0) || (x > 324 && gfx_test::channel(p, 2) != 0))
                    ++mixed;
            }
        EXPECT_GT(shown, 1000);
        EXPECT_EQ(mixed, 0);
    }
}

} // namespace
