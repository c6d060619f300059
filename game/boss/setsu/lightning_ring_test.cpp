// The lightning ring: gathering after its delay, the courses its commands start, which commands
// each state takes, the strike and beam boxes, and the beam dust's draws.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/draw.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/common/lightning.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/setsu/lightning_ring.h"
#include "game/core/hit_record.h"
#include "game/core/rand_test_support.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects_dust.h"

namespace {

std::vector<int32_t> corners(const QRect& a_r)
{
    return {a_r.left, a_r.top, a_r.right, a_r.bottom};
}

class LightningRing : public izuminus_test::IzuminusScene {
protected:
    void TearDown() override
    {
        for (CLightningRingChara* ring : m_rings)
            ring->release();
        IzuminusScene::TearDown();
    }

    // A ring high over the floor at y 400.
    CLightningRingChara* Ring(int32_t a_delay = 0, int32_t a_angle = 90, bool a_muzzle = false)
    {
        m_rings.push_back(new CLightningRingChara(300.0f, 200.0f, a_delay, a_angle, a_muzzle));
        return m_rings.back();
    }

    static void StepTo(CLightningRingChara* a_ring, int32_t a_state)
    {
        for (int32_t i = 0; i < 1000 && a_ring->m_state != a_state; ++i)
            a_ring->Step();
        ASSERT_EQ(a_ring->m_state, a_state);
    }

    static int32_t Boxes(CLightningRingChara* a_ring)
    {
        int32_t n = 0;
        QRect box;
        while (a_ring->GetBox(&box, TSL_BOX_ATTACK, n) == -1)
            ++n;
        return n;
    }

    std::vector<CLightningRingChara*> m_rings;
};

TEST_F(LightningRing, GathersAfterItsDelayAndWaitsReady)
{
    const struct {
        int32_t delay;
        bool muzzle;
    } cases[] = {{0, false}, {40, false}, {40, true}};
    sound_test::SoundRecorder sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay * 10 + c.muzzle);
        sounds.clear();
        CLightningRingChara* ring = Ring(c.delay, 90, c.muzzle);
        int32_t spreadAt = 0;
        int32_t step = 0;
        while (ring->m_state != 2 && step < 1000) {
            EXPECT_EQ(ring->GetParam(tslLightningRing_ParamReady), 0.0f);
            // Any other question is a character's: its one point of life, no shadow.
            EXPECT_EQ(ring->GetParam(4), 1.0f);
            EXPECT_EQ(ring->GetParam(10), 0.0f);
            ring->Step();
            ++step;
            if (spreadAt == 0 && ring->m_cells->m_mode != 5)
                spreadAt = step;
            EXPECT_EQ(Boxes(ring), 0);
        }
        EXPECT_EQ(spreadAt, c.delay + 1);
        EXPECT_EQ(ring->GetParam(tslLightningRing_ParamReady), 1.0f);
        EXPECT_EQ(ring->m_muzzle != nullptr, c.muzzle);
        EXPECT_FLOAT_EQ(ring->m_glow.m_current, c.muzzle ? 1.0f : 0.0f);
        EXPECT_EQ(ring->m_emitter.m_particles.empty(), !c.muzzle);
        // It spun up once, with its sound, on its way to ready.
        EXPECT_EQ(sounds.take_names(), "@SeIzuminusRotateRing");
        // Ready waits for a command.
        for (int32_t i = 0; i < 100; ++i)
            ring->Step();
        EXPECT_EQ(ring->m_state, 2);
    }
}

TEST_F(LightningRing, EachCommandRunsItsCourseAndOnlyItsDangerousStatesHaveBoxes)
{
    const struct {
        int32_t command;
        std::vector<int32_t> states; // as first seen after a step
        std::vector<int32_t> boxed;  // the states seen with attack boxes
        bool killed;
        int32_t beams, breaks; // the beam's and the break's sounds played
        int32_t calmLit;       // the muzzle glow a strike's charge lit fades over the calm's first 15 steps
    } cases[] = {
        {tslLightningRing_ActStrike, {5, 6, 7, 17, 18, 19}, {6}, true, 0, 1, 15},
        {tslLightningRing_ActShortStrike, {8, 9, 2}, {9}, false, 0, 0, 0},
        {tslLightningRing_ActBeam, {10, 11, 12, 13, 14, 17, 18, 19}, {12}, true, 1, 1, 0},
        {tslLightningRing_ActBreak, {17, 18, 19}, {}, true, 0, 1, 0},
    };
    sound_test::SoundRecorder sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CLightningRingChara* ring = Ring();
        StepTo(ring, 2);
        sounds.clear();
        ring->SetAction(c.command);
        std::vector<int32_t> states = {ring->m_state};
        std::vector<int32_t> boxed;
        int32_t calmLit = 0; // steps of the strike's or the beam's calm (7, 14) with the glow still lit
        for (int32_t i = 0; i < 600 && !(ring->m_flags & TSL_CHARA_KILLED); ++i) {
            ring->Step();
            if (states.back() != ring->m_state)
                states.push_back(ring->m_state);
            if ((ring->m_state == 7 || ring->m_state == 14) && ring->m_glow.m_current > 0.0f)
                ++calmLit;
            if (Boxes(ring) > 0 && (boxed.empty() || boxed.back() != ring->m_state))
                boxed.push_back(ring->m_state);
            if (ring->m_state == 2)
                break;
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(boxed, c.boxed);
        EXPECT_EQ(calmLit, c.calmLit);
        EXPECT_EQ((ring->m_flags & TSL_CHARA_KILLED) != 0, c.killed);
        EXPECT_EQ(ring->m_muzzle, nullptr);
        EXPECT_EQ(sounds.count("@SeIzuminusBeam"), c.beams);
        EXPECT_EQ(sounds.count("@SeIzuminusBreak"), c.breaks);
    }
}

TEST_F(LightningRing, CommandsTakenByState)
{
    // Short strikes wait for a ready ring; strikes and beams are taken in any state, even while
    // the ring breaks; a break is not restarted.
    const struct {
        int32_t from;
        int32_t command;
        int32_t to;
    } cases[] = {
        {1, tslLightningRing_ActShortStrike, 1},
        {6, tslLightningRing_ActShortStrike, 6},
        {1, tslLightningRing_ActStrike, 5},
        {18, tslLightningRing_ActStrike, 5},
        {1, tslLightningRing_ActBeam, 10},
        {18, tslLightningRing_ActBeam, 10},
        {6, tslLightningRing_ActBreak, 17},
        {18, tslLightningRing_ActBreak, 18},
        {2, 1, 2},
        {2, 14, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " <- " << c.command);
        CLightningRingChara* ring = Ring();
        StepTo(ring, c.from == 1 ? 1 : 2);
        if (c.from == 6 || c.from == 18) {
            ring->SetAction(c.from == 6 ? tslLightningRing_ActStrike : tslLightningRing_ActBreak);
            StepTo(ring, c.from);
        }
        ring->SetAction(c.command);
        EXPECT_EQ(ring->m_state, c.to);
    }
}

TEST_F(LightningRing, StrikeBoxesStandOnTheBoltsAndEndWithTheStrike)
{
    CLightningRingChara* ring = Ring();
    StepTo(ring, 2);
    ring->SetAction(tslLightningRing_ActStrike);
    for (int32_t i = 0; i < 200 && ring->m_lightning.m_bolts.size() < 2; ++i)
        ring->Step();
    ASSERT_EQ(ring->m_state, 6);
    const int32_t bolts = static_cast<int32_t>(ring->m_lightning.m_bolts.size());
    ASSERT_GE(bolts, 2);
    EXPECT_EQ(Boxes(ring), bolts);
    for (int32_t i = 0; i < bolts; ++i) {
        QVec2 end;
        ASSERT_TRUE(tslLightning_GetBoltEnd(&ring->m_lightning, i, &end));
        EXPECT_NEAR(end.y, 400.0f, 1.0f); // on the floor
        QRect box;
        ASSERT_EQ(ring->GetBox(&box, TSL_BOX_ATTACK, i), -1);
        const auto ex = static_cast<int32_t>(end.x - ring->m_pos.x);
        const auto ey = static_cast<int32_t>(end.y - ring->m_pos.y);
        EXPECT_EQ(corners(box), (std::vector<int32_t>{ex - 16, ey - 160, ex + 16, ey}));
        EXPECT_EQ(ring->GetBox(&box, TSL_BOX_DAMAGE, i), 0);
    }
    tslHitRecord hit;
    hit.attributes = 0x40;
    ring->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 5);
    EXPECT_EQ(hit.attributes, 0);
    // A break ordered mid-strike: the bolts still show but no longer hurt.
    ring->SetAction(tslLightningRing_ActBreak);
    ring->Step();
    ASSERT_FALSE(ring->m_lightning.m_bolts.empty());
    EXPECT_EQ(Boxes(ring), 0);
}

TEST_F(LightningRing, FlashesAreNeverLeftBehind)
{
    // A strike ordered over a charging one replaces its flash, and the stage may end mid-strike:
    // the sanitizer reports any flash the ring lets go of without releasing it.
    for (int32_t command : {tslLightningRing_ActStrike, tslLightningRing_ActShortStrike, tslLightningRing_ActBeam}) {
        SCOPED_TRACE(command);
        auto* ring = new CLightningRingChara(300.0f, 200.0f, 0, 90, true);
        StepTo(ring, 2);
        ring->SetAction(command);
        for (int32_t i = 0; i < 10; ++i)
            ring->Step();
        ASSERT_NE(ring->m_flash, nullptr);
        ring->SetAction(tslLightningRing_ActStrike);
        for (int32_t i = 0; i < 5; ++i)
            ring->Step();
        EXPECT_NE(ring->m_flash, nullptr);
        ring->release();
    }
}

TEST_F(LightningRing, TheBeamBoxesLineTheAxis)
{
    const struct {
        int32_t angle;
        int32_t lastX, lastY; // centre of the 24th box
    } cases[] = {{0, 736, 0}, {90, 0, 736}, {180, -736, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        CLightningRingChara* ring = Ring(0, c.angle, true);
        StepTo(ring, 2);
        ring->SetAction(tslLightningRing_ActBeam);
        StepTo(ring, 12);
        EXPECT_EQ(Boxes(ring), 24);
        QRect box;
        ASSERT_EQ(ring->GetBox(&box, TSL_BOX_ATTACK, 0), -1);
        EXPECT_EQ(corners(box), (std::vector<int32_t>{-8, -8, 8, 8}));
        ASSERT_EQ(ring->GetBox(&box, TSL_BOX_ATTACK, 23), -1);
        EXPECT_EQ(corners(box), (std::vector<int32_t>{c.lastX - 8, c.lastY - 8, c.lastX + 8, c.lastY + 8}));
    }
}

TEST_F(LightningRing, TheBeamDustDrawsFromThePlayGenerator)
{
    // One draw a frame of the beam, and one more for each cloud it raises behind the ring.
    CLightningRingChara* ring = Ring(0, 180, true);
    StepTo(ring, 2);
    ring->SetAction(tslLightningRing_ActBeam);
    StepTo(ring, 12);
    const size_t cloudsBefore = Live<tslCShotFrontCloudEffect>().size();
    const int32_t drawsBefore = stage_draws();
    const int32_t engineBefore = g_qrand.m_draws;
    int32_t frames = 0;
    while (ring->m_state == 12) {
        ring->Step();
        ++frames;
    }
    const std::vector<tslCShotFrontCloudEffect*> clouds = Live<tslCShotFrontCloudEffect>();
    const int32_t raised = static_cast<int32_t>(clouds.size() - cloudsBefore);
    EXPECT_GT(raised, 0);
    EXPECT_EQ(stage_draws() - drawsBefore, frames + raised);
    EXPECT_EQ(g_qrand.m_draws, engineBefore);
    for (const tslCShotFrontCloudEffect* cloud : clouds) {
        EXPECT_LE(cloud->m_pos.x, 300.0f);
        EXPECT_GE(cloud->m_pos.x, 100.0f);
    }
}

// Each frame of the beam raises a cloud behind the ring on a draw below 30 of 100, as far behind
// it as its second draw of 201 says.
TEST_F(LightningRing, TheBeamRaisesACloudOnADrawBelowThirty)
{
    const struct {
        int32_t draw;
        size_t clouds;
    } cases[] = {{29, 1}, {30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        CLightningRingChara* ring = Ring(0, 180, true);
        StepTo(ring, 2);
        ring->SetAction(tslLightningRing_ActBeam);
        StepTo(ring, 12);
        const std::vector<tslCShotFrontCloudEffect*> before = Live<tslCShotFrontCloudEffect>();
        rand_test::queue_ints(&m_stageRand, {{c.draw, 100}, {150, 201}});
        ring->Step();
        const std::vector<tslCShotFrontCloudEffect*> after = Live<tslCShotFrontCloudEffect>();
        ASSERT_EQ(after.size() - before.size(), c.clouds);
        if (c.clouds != 0) {
            EXPECT_EQ(after.back()->m_pos.x, 150.0f);
        }
    }
}

// The ring's three-sprite glow lights as the beam fires, stays lit through the beam and the calm
// after it, and fades out over the first 20 frames of the break; a strike never lights it.
TEST_F(LightningRing, ItsGlowShowsFromTheBeamUntilTheBreakHasFadedIt)
{
    // The draws the glow adds to the ring's: its three sprites while lit, none while out.
    const auto glowDraws = [](CLightningRingChara* a_ring) {
        const uint64_t before = qvideo_draw_calls();
        a_ring->Draw();
        const uint64_t lit = qvideo_draw_calls() - before;
        const tslCellGlow glow = a_ring->m_glowBlock;
        a_ring->m_glowBlock = tslCellGlow{};
        a_ring->Draw();
        const uint64_t out = qvideo_draw_calls() - before - lit;
        a_ring->m_glowBlock = glow;
        return lit - out;
    };
    const struct {
        int32_t command;
        std::vector<int32_t> litStates; // the states seen with the glow drawn
        int32_t litBreaking;            // frames of the breaking drawn lit
    } cases[] = {
        {tslLightningRing_ActBeam, {12, 13, 14, 17, 18}, 20},
        {tslLightningRing_ActStrike, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CLightningRingChara* ring = Ring(0, 90, true);
        StepTo(ring, 2);
        EXPECT_EQ(glowDraws(ring), 0u);
        ring->SetAction(c.command);
        std::vector<int32_t> litStates;
        int32_t litBreaking = 0;
        for (int32_t i = 0; i < 600 && !(ring->m_flags & TSL_CHARA_KILLED); ++i) {
            ring->Step();
            const uint64_t draws = glowDraws(ring);
            ASSERT_TRUE(draws == 0u || draws == 3u) << draws;
            if (draws == 0u)
                continue;
            if (litStates.empty() || litStates.back() != ring->m_state)
                litStates.push_back(ring->m_state);
            litBreaking += ring->m_state == 18;
        }
        EXPECT_EQ(litStates, c.litStates);
        EXPECT_EQ(litBreaking, c.litBreaking);
    }
}

} // namespace
