// The beam set's run: the parts' two aimed beams each, the wait for the line-up, the combined
// beam led by the part in slot 0 (the only one that shows its glow and flash), the boxes and
// sounds of each step, the block rain switch, and a reset that puts the parts back at rest.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/draw.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/izuminus/izuminus_beam.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/core/game_flags.h"

namespace {

constexpr float kBossX = 500.0f;
constexpr float kBossY = 200.0f;

class IzuminusBeam : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        tslIzuminusBeam_Init(&m_beam, kBossX, kBossY);
    }
    void TearDown() override
    {
        tslIzuminusBeam_Release(&m_beam);
        IzuminusScene::TearDown();
    }

    // What a run shows, per part where it matters.
    struct Run {
        std::array<int32_t, 3> firstWait = {-1, -1, -1}; // the first step ending in state 13 or 14
        std::array<int32_t, 3> lineUp = {-1, -1, -1};    // the step ending in state 14
        std::array<int32_t, 3> beamSteps = {0, 0, 0};    // steps ending in the aimed beam
        std::array<int32_t, 3> aims = {0, 0, 0};         // aims taken
        std::array<int32_t, 3> breaking = {0, 0, 0};     // steps ending in an aim's break
        std::array<int32_t, 3> lastBreak = {0, 0, 0};    // steps ending in the last break
        int32_t combinedSteps = 0;                       // steps with a part in the combined beam
        // Where each part lines up, from the boss: its slot index, and its target less the boss's
        // place, taken as it starts lining up.
        std::array<std::array<float, 3>, 3> lineUpAt = {};
        // The muzzle glow's fade as each part's last break starts: its target and frames left.
        std::array<std::array<float, 2>, 3> lastBreakFade = {};
        int32_t rainOffAt = -1;
        int32_t steps = 0;
        int32_t sounds = 0;         // the effects heard, each at the step its part's state calls for
        bool waitLeftEarly = false; // a part left state 13 before the line-up
    };

    Run RunToTheEnd()
    {
        Run run;
        tslGameFlags[25] = 0;
        std::array<int32_t, 3> previous = {-1, -1, -1};
        while (!tslIzuminusBeam_AllDone(&m_beam) && run.steps < 3000) {
            std::array<int32_t, 3> before{};
            for (size_t i = 0; i < 3; ++i)
                before[i] = m_beam.m_parts[i]->m_state;
            tslIzuminusBeam_Step(&m_beam);
            const int32_t step = run.steps++;
            // The parts step in slot order, each heard as it enters a state that calls for an
            // effect.
            std::string said;
            for (size_t i = 0; i < 3; ++i) {
                const std::string part = izuminus_test::announced(kSounds, before[i], m_beam.m_parts[i]->m_state);
                if (!part.empty()) {
                    said += (said.empty() ? "" : " ") + part;
                    ++run.sounds;
                }
            }
            EXPECT_EQ(izuminus_test::heard(m_played), said) << "step " << step;
            if (step == 0) {
                EXPECT_EQ(tslGameFlags[25], 1);
            }
            if (tslGameFlags[25] == 0 && run.rainOffAt < 0)
                run.rainOffAt = step;
            size_t expectedBoxes = 0;
            bool combined = false;
            for (size_t i = 0; i < 3; ++i) {
                const tslIzuminusBeamPart* part = m_beam.m_parts[i];
                const int32_t state = part->m_state;
                if ((state == TSL_IBEAM_WAIT_ALL || state == TSL_IBEAM_LINE_UP) && run.firstWait[i] < 0)
                    run.firstWait[i] = step;
                if (previous[i] == TSL_IBEAM_WAIT_ALL && state != TSL_IBEAM_WAIT_ALL && state != TSL_IBEAM_LINE_UP)
                    run.waitLeftEarly = true;
                if (state == TSL_IBEAM_LINE_UP)
                    run.lineUp[i] = step;
                if (state == TSL_IBEAM_LINING_UP && previous[i] != TSL_IBEAM_LINING_UP)
                    run.lineUpAt[i] = {static_cast<float>(part->m_index), part->m_targetX - part->m_bossX,
                                       part->m_targetY - part->m_bossY};
                if (state == TSL_IBEAM_SPREADING && previous[i] != TSL_IBEAM_SPREADING)
                    ++run.aims[i];
                if (state == TSL_IBEAM_BREAKING)
                    ++run.breaking[i];
                if (state == TSL_IBEAM_FINAL_BREAKING) {
                    if (run.lastBreak[i] == 0)
                        run.lastBreakFade[i]
                            = {part->m_charge.m_target, static_cast<float>(part->m_charge.m_frames_left)};
                    ++run.lastBreak[i];
                }
                if (state == TSL_IBEAM_BEAM) {
                    ++run.beamSteps[i];
                    if (m_beam.m_boxes.size() >= expectedBoxes + 24)
                        CheckAimedAtPlayer(part, &m_beam.m_boxes[expectedBoxes]);
                    expectedBoxes += 24;
                }
                if (state == TSL_IBEAM_COMBINED) {
                    combined = true;
                    if (part->m_index == 0) {
                        expectedBoxes += 24;
                        CheckLeadBoxes(part);
                    }
                }
                previous[i] = state;
            }
            if (combined) {
                ++run.combinedSteps;
                EXPECT_TRUE(tslIzuminusBeam_AllLinedUp(&m_beam));
            }
            EXPECT_EQ(m_beam.m_boxes.size(), expectedBoxes) << "step " << step;
        }
        return run;
    }

    // An aimed beam's 24 boxes run from the part toward the player.
    void CheckAimedAtPlayer(const tslIzuminusBeamPart* a_part, const QRect* a_boxes)
    {
        const float toX = m_player->m_pos.x - a_part->m_x;
        const float toY = m_player->m_pos.y - a_part->m_y;
        const float alongX = static_cast<float>(a_boxes[23].left - a_boxes[0].left);
        const float alongY = static_cast<float>(a_boxes[23].top - a_boxes[0].top);
        EXPECT_NEAR(std::hypot(alongX, alongY), 32.0f * 23.0f, 2.0f);
        EXPECT_GT(toX * alongX + toY * alongY, 0.99f * std::hypot(toX, toY) * std::hypot(alongX, alongY));
    }

    // The combined beam's boxes are those of the part in slot 0, starting at its position.
    void CheckLeadBoxes(const tslIzuminusBeamPart* a_lead)
    {
        ASSERT_FALSE(m_beam.m_boxes.empty());
        const QRect& box = m_beam.m_boxes.front();
        EXPECT_NEAR(0.5f * static_cast<float>(box.left + box.right), a_lead->m_x - kBossX, 1.0f);
        EXPECT_NEAR(0.5f * static_cast<float>(box.top + box.bottom), a_lead->m_y - kBossY, 1.0f);
    }

    // The effects a part queues as it enters a state: the spin-up before each aimed beam and the
    // line-up, the aimed and the combined beam, and the breaks after them.
    inline static const izuminus_test::Announcements kSounds
        = {{TSL_IBEAM_SPINNING, "@SeIzuminusRotateRing"}, {TSL_IBEAM_BEAM, "@SeIzuminusBeam"},
           {TSL_IBEAM_BREAKING, "@SeIzuminusBreak"},      {TSL_IBEAM_LINING_UP, "@SeIzuminusRotateRing"},
           {TSL_IBEAM_COMBINED, "@SeIzuminusBeam"},       {TSL_IBEAM_FINAL_BREAKING, "@SeIzuminusBreak"}};

    tslIzuminusBeam m_beam;
    sound_test::SoundRecorder m_played;
};

TEST_F(IzuminusBeam, EachPartAimsTwiceThenAllLineUpTogetherForTheCombinedBeam)
{
    // Two runs: the slots move on with each aim, so the second run is led by another part.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int32_t draws = stage_draws();
        const Run run = RunToTheEnd();
        // The play generator only places the cells (two spreads and two scatters of 15, 18 and
        // 21 cells); the clouds and flashes draw from the engine's generator.
        EXPECT_EQ(stage_draws() - draws, (2 * 2 + 2) * (15 + 18 + 21));
        ASSERT_TRUE(tslIzuminusBeam_AllDone(&m_beam));
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(run.aims[i], 2);
            EXPECT_EQ(run.beamSteps[i], 2 * 30);
            // The first aim's break scatters the cells over 80 frames; the last break, its ring
            // stepped twice a frame, in half that time.
            EXPECT_EQ(run.breaking[i], 81);
            EXPECT_EQ(run.lastBreak[i], 41);
            // The last break fades the muzzle glow out over 40 frames.
            EXPECT_EQ(run.lastBreakFade[i][0], 0.0f);
            EXPECT_EQ(run.lastBreakFade[i][1], 40.0f);
            EXPECT_EQ(run.lineUp[i], run.lineUp[0]);
            // In a row through the boss, 60 apart: slot 0 60 ahead of it, slot 2 60 behind.
            const float slot = run.lineUpAt[i][0];
            EXPECT_EQ(run.lineUpAt[i][1], 60.0f - 60.0f * slot);
            EXPECT_EQ(run.lineUpAt[i][2], 0.0f);
            EXPECT_FALSE(m_beam.m_parts[i]->m_linedUp);
        }
        EXPECT_FALSE(run.waitLeftEarly);
        // The parts start 60 frames apart: the first waits for the last, which goes straight on.
        const size_t first = round == 0 ? 0 : 1;
        const size_t last = round == 0 ? 2 : 0;
        EXPECT_LT(run.firstWait[first] + 100, run.lineUp[0]);
        EXPECT_EQ(run.firstWait[last], run.lineUp[0]);
        EXPECT_EQ(run.combinedSteps, 90);
        // Per part: a spin-up and a beam for each aim and the break between them; the line-up's
        // spin-up, the combined beam and the last break.
        EXPECT_EQ(run.sounds, 3 * (2 + 2 + 1 + 3));
        EXPECT_GT(run.rainOffAt, run.lineUp[0]);
        EXPECT_EQ(tslGameFlags[25], 0);
        EXPECT_TRUE(m_beam.m_boxes.empty());
        tslIzuminusBeam_Reset(&m_beam);
    }
}

// A reset, from any moment of a run, puts every part back at rest: state 0 at the world origin with
// no target, on its slot's place of the 300-pixel circle, not lined up, its tweens, glow and
// lightning at 0, with a fresh ring of 15 + 3 x slot cells.
TEST_F(IzuminusBeam, AResetPutsEveryPartBackAtRest)
{
    for (int32_t i = 0; i < 700; ++i)
        tslIzuminusBeam_Step(&m_beam);
    ASSERT_NE(m_beam.m_parts[0]->m_x, 0.0f);
    ASSERT_NE(m_beam.m_parts[0]->m_aim.m_current, 0.0f);
    tslIzuminusBeam_Reset(&m_beam);
    for (const tslIzuminusBeamPart* part : m_beam.m_parts) {
        SCOPED_TRACE(part->m_index);
        EXPECT_EQ(part->m_state, TSL_IBEAM_START);
        EXPECT_EQ(part->m_x, 0.0f);
        EXPECT_EQ(part->m_y, 0.0f);
        EXPECT_EQ(part->m_targetX, 0.0f);
        EXPECT_EQ(part->m_targetY, 0.0f);
        EXPECT_EQ(part->m_distance, 300.0f);
        EXPECT_NEAR(part->m_angle, (-20.0f - 45.0f * static_cast<float>(part->m_index)) * 3.14159265f / 180.0f, 1e-5f);
        EXPECT_FALSE(part->m_linedUp);
        EXPECT_EQ(part->m_charge.m_current, 0.0f);
        EXPECT_EQ(part->m_charge.m_target, 0.0f);
        EXPECT_EQ(part->m_aim.m_current, 0.0f);
        EXPECT_EQ(part->m_aim.m_target, 0.0f);
        EXPECT_EQ(part->m_glow.m_factor.m_current, 0.0f);
        EXPECT_EQ(part->m_lightningAlpha, 0);
        EXPECT_EQ(part->m_lightningFrame, 0);
        EXPECT_EQ(part->m_lightningDuration, 0);
        EXPECT_NE(part->m_muzzle, nullptr);
        ASSERT_NE(part->m_cells, nullptr);
        EXPECT_EQ(part->m_cells->m_cells.size(), static_cast<size_t>(15 + 3 * part->m_index));
    }
}

// Each part shows its ring glow and lightning flash in its own beams; in the combined beam and its
// fade only the part in slot 0 shows them.
TEST_F(IzuminusBeam, OnlyTheLeadShowsTheGlowAndFlashOfTheCombinedBeam)
{
    struct Case {
        int32_t state;
        int32_t index;
        bool shown;
    };
    const Case cases[] = {
        {TSL_IBEAM_BEAM, 0, true},      {TSL_IBEAM_BEAM, 1, true},           {TSL_IBEAM_BEAM, 2, true},
        {TSL_IBEAM_SPARKS, 1, true},    {TSL_IBEAM_LINING_UP, 2, true},      {TSL_IBEAM_COMBINED, 0, true},
        {TSL_IBEAM_COMBINED, 1, false}, {TSL_IBEAM_COMBINED, 2, false},      {TSL_IBEAM_FADING, 0, true},
        {TSL_IBEAM_FADING, 1, false},   {TSL_IBEAM_FINAL_BREAKING, 2, true},
    };
    tslIzuminusBeamPart* part = m_beam.m_parts[1];
    const auto draws = [&](bool a_lit) {
        part->m_glow = tslCellGlow{};
        if (a_lit)
            tslCell_InitRingDefaults(&part->m_glow);
        part->m_lightningAlpha = a_lit ? 255 : 0;
        const uint64_t before = qvideo_draw_calls();
        tslIzuminusBeam_Draw(&m_beam);
        return qvideo_draw_calls() - before;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " slot " << c.index);
        part->m_state = c.state;
        part->m_index = c.index;
        const uint64_t dark = draws(false);
        // The glow's three sprites and the flash's picture.
        EXPECT_EQ(draws(true), dark + (c.shown ? 4u : 0u));
    }
}

} // namespace
