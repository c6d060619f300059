#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/konopi.h"
#include "game/enemy/types/konopi_art_support.h"
#include "game/hud/items/coin_gem.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;

constexpr size_t kScoreFlag = 35;

class KonopiTest : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(konopi_test::art_files());
    }

    CKonopi* Konopi(float a_x, float a_y, float a_phase, int32_t a_facing, int32_t a_flags = 0x10)
    {
        auto* konopi = new CKonopi(a_x, a_y, a_phase, 2.0f, 120, 64.0f, a_flags);
        konopi->SetDirection(a_facing);
        return m_world->Join(konopi);
    }
    // The Konopi that joined the world, in the order they were queued.
    std::vector<CKonopi*> Joined() const
    {
        std::vector<CKonopi*> found;
        for (tslCChara* c : m_world->m_manager.m_active)
            if (auto* k = dynamic_cast<CKonopi*>(c))
                found.push_back(k);
        return found;
    }
};

// A player-side character whose damage box covers the point and who crouches or not.
class Victim : public BoxChara {
public:
    Victim(float a_x, float a_y, bool a_crouching)
        : BoxChara(1, 1, 0),
          crouching(a_crouching)
    {
        m_pos = {a_x, a_y};
        m_flags = TSL_CHARA_DAMAGEABLE;
        boxes[TSL_BOX_DAMAGE].push_back({-16, -16, 16, 16});
    }
    float GetParam(int32_t a_id) override { return a_id == 19 && crouching ? 1.0f : BoxChara::GetParam(a_id); }
    bool crouching;
};

// The frame it appears it stands still; then x moves by the speed and y lies on the sine around
// the start height, or stays there for a negative phase.
TEST_F(KonopiTest, FliesOnTheSineOrStraight)
{
    struct Case {
        float phase;
        bool sine;
    };
    for (const Case& c : {Case{0.0f, true}, Case{0.25f, true}, Case{-0.5f, false}}) {
        SCOPED_TRACE(c.phase);
        CKonopi* konopi = Konopi(300.0f, 200.0f, c.phase, -1);
        Frames(1);
        EXPECT_EQ(konopi->m_state, 2);
        EXPECT_FLOAT_EQ(konopi->m_pos.x, 300.0f);
        EXPECT_FLOAT_EQ(konopi->m_pos.y, 200.0f);
        for (int frame = 2; frame <= 40; ++frame) {
            Frames(1);
            const float turn = static_cast<float>(frame - 2) / 120.0f + c.phase;
            const float y = c.sine ? 200.0f + std::sin(turn * 6.28318f) * 64.0f : 200.0f;
            ASSERT_NEAR(konopi->m_pos.y, y, 1e-3f) << frame;
        }
        EXPECT_FLOAT_EQ(konopi->m_pos.x, 300.0f - 2.0f * 39.0f);
        konopi->Kill();
        Frames(1);
    }
}

// A standing player makes it burst: the hit carries damage 0 with the crouch-avoidable bit, and
// nothing is scored or counted. A crouching player lets it fly on.
TEST_F(KonopiTest, BurstsOnlyOnAStandingPlayer)
{
    for (bool crouching : {false, true}) {
        SCOPED_TRACE(crouching);
        tslGameFlags[kScoreFlag] = 0;
        auto* victim = m_world->Join(new Victim(200.0f, 200.0f, crouching));
        CKonopi* konopi = Konopi(220.0f, 200.0f, -1.0f, -1);
        Frames(1);
        ASSERT_EQ(victim->damaged_by.size(), 1u);
        EXPECT_EQ(victim->damaged_by[0].damage, 0);
        EXPECT_EQ(victim->damaged_by[0].attributes, 0x4000);
        EXPECT_EQ(Active(konopi), crouching);
        EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
        EXPECT_EQ(tslEnemyCounts.defeated, 0);
        if (crouching)
            konopi->Kill();
        victim->Kill();
        Frames(1);
    }
}

// Removed without reward once it is more than 80 pixels past the view's edge in the direction it
// flies, judged before the frame's move: the view spans x 0 to 640.
TEST_F(KonopiTest, LeavesPastTheBandAroundTheView)
{
    struct Case {
        float x;
        int32_t facing;
        int framesAlive; // frames it is still there after
    };
    for (const Case& c :
         {Case{-79.0f, -1, 2}, Case{-80.0f, -1, 2}, Case{-81.0f, -1, 1}, Case{719.0f, 1, 2}, Case{721.0f, 1, 1}}) {
        SCOPED_TRACE(c.x);
        CKonopi* konopi = Konopi(c.x, 200.0f, -1.0f, c.facing);
        Frames(c.framesAlive);
        EXPECT_FALSE(tslChara_IsKilled(konopi));
        Frames(1);
        EXPECT_FALSE(Active(konopi));
        EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
    }
}

// The wave of a generator with "hp" 3: a hit below the life only lowers it; a lethal hit destroys
// the Konopi at any life, and only the last of the wave drops a gem. Each scores 1.
TEST_F(KonopiTest, WaveKonopiTakeTheGeneratorsLife)
{
    auto* generator = new CKonopiWaveGenerator(300.0f, 200.0f, 0x1, 1, 60, 0.8f, 120);
    generator->m_maxLife = 3;
    generator->m_life = 3;
    m_world->Join(generator);
    Frames(3);
    const std::vector<CKonopi*> wave = Joined();
    ASSERT_EQ(wave.size(), 10u);
    for (CKonopi* konopi : wave)
        EXPECT_EQ(konopi->m_life, 3);

    struct Case {
        CKonopi* konopi;
        int32_t damage;
        int32_t attributes;
        int32_t lifeAfter;
        int gems;
    };
    tslGameFlags[kScoreFlag] = 0;
    for (const Case& c : {Case{wave[0], 1, 0, 2, 0}, Case{wave[1], 3, 0, 0, 0}, Case{wave[2], 1, 0x1, 0, 0},
                          Case{wave[9], 1, 0x1, 0, 1}}) {
        m_world->m_manager.FlushPending();
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.attributes = c.attributes;
        EXPECT_TRUE(c.konopi->OnDamaged(&hit));
        EXPECT_EQ(c.konopi->m_life, c.lifeAfter);
        EXPECT_EQ(tslChara_IsKilled(c.konopi), c.lifeAfter == 0);
        EXPECT_EQ(static_cast<int>(Queued<tslCGemItem>().size()), c.gems);
    }
    EXPECT_EQ(tslEnemyCounts.defeated, 3);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 3);
}

// One wave from the map's place: each Konopi takes u1, u2, a height draw and a spacing draw from
// the stage generator, in that order, 40 in all; the wave flies towards the player.
TEST_F(KonopiTest, WaveFollowsTheSeededSequence)
{
    for (int32_t colour : {0x00, 0x10}) {
        SCOPED_TRACE(colour);
        m_player->m_pos = {100.0f, 400.0f};
        auto* generator = m_world->Join(new CKonopiWaveGenerator(300.0f, 200.0f, 0x1 | colour, 1, 60, 0.8f, 100));
        Frames(1);
        QRandom expected = m_stageRand;
        const int32_t drawsBefore = m_stageRand.m_draws;
        Frames(1);
        EXPECT_EQ(m_stageRand.m_draws - drawsBefore, 40);
        const std::vector<CKonopi*> wave = Joined();
        ASSERT_EQ(wave.size(), 10u);
        float x = 300.0f;
        for (size_t i = 0; i < wave.size(); ++i) {
            SCOPED_TRACE(i);
            const float u1 = static_cast<float>(qrand_next(&expected)) / 2147483648.0f;
            const float u2 = static_cast<float>(qrand_next(&expected)) / 2147483648.0f;
            const int32_t r = qrand_int(&expected, 61);
            const CKonopi& k = *wave[i];
            EXPECT_FLOAT_EQ(k.m_pos.x, x);
            EXPECT_FLOAT_EQ(k.m_pos.y, 200.0f + static_cast<float>(r - 30));
            EXPECT_FLOAT_EQ(k.m_phase, u2);
            EXPECT_EQ(k.m_period, static_cast<int32_t>(100.0f * (0.7f + 0.7f * u1)));
            EXPECT_EQ(k.m_facing, -1);
            EXPECT_FLOAT_EQ(k.m_speed, 0.8f);
            EXPECT_EQ(k.m_createFlags & 0xF0, (i == 9 && colour == 0) ? 0x00 : 0x10);
            EXPECT_EQ(k.m_ani->m_edge, tslEdgeRes_Get((i == 9 && colour == 0) ? 62 : 63));
            EXPECT_EQ((k.m_flags & 0x8000) != 0, i == 9);
            x += static_cast<float>(84 + qrand_int(&expected, 173));
        }
        // One wave and the generator goes on the next frame.
        Frames(1);
        EXPECT_FALSE(Active(generator));
        for (CKonopi* konopi : Joined())
            konopi->Kill();
        Frames(1);
    }
}

// "count" 0 releases a wave every interval + 2 frames without end; "count" 2 stops after two and
// the generator goes the frame after the last.
TEST_F(KonopiTest, GeneratorWavesByCountAndInterval)
{
    struct Case {
        int32_t count;
        std::vector<int> waveFrames;
        bool aliveAtEnd;
    };
    for (const Case& c : {Case{0, {2, 9, 16, 23}, true}, Case{2, {2, 9}, false}}) {
        SCOPED_TRACE(c.count);
        auto* generator = m_world->Join(new CKonopiWaveGenerator(300.0f, 200.0f, 0x1, c.count, 5, 0.8f, 120));
        std::vector<int> waves;
        for (int frame = 1; frame <= 24; ++frame) {
            Frames(1);
            size_t released = 0;
            for (CKonopi* konopi : Joined())
                if (!tslChara_IsKilled(konopi)) {
                    ++released;
                    konopi->Kill();
                }
            if (released != 0) {
                EXPECT_EQ(released, 10u);
                waves.push_back(frame);
            }
        }
        EXPECT_EQ(waves, c.waveFrames);
        EXPECT_EQ(Active(generator), c.aliveAtEnd);
        if (Active(generator))
            generator->Kill();
        Frames(1);
    }
}

// A "cycle" of 0 would make a period of 0 frames: it counts as 1 (reported), the flight stays a
// number and the wave still takes its 40 draws.
TEST_F(KonopiTest, PeriodBelowOneCountsAsOne)
{
    ReportWatch watch;
    m_world->Join(new CKonopiWaveGenerator(300.0f, 200.0f, 0x1, 1, 60, 0.8f, 0));
    Frames(1);
    const int32_t drawsBefore = m_stageRand.m_draws;
    Frames(1);
    EXPECT_EQ(m_stageRand.m_draws - drawsBefore, 40);
    EXPECT_LE(watch.count(), 1);
    Frames(5);
    for (CKonopi* konopi : Joined()) {
        EXPECT_EQ(konopi->m_period, 1);
        EXPECT_TRUE(std::isfinite(konopi->m_pos.y));
    }
}

// A boss's Konopi: "konopi_b.edg", a period of 120 frames, and it keeps its gem.
TEST_F(KonopiTest, CreatedForTheBosses)
{
    CKonopi* konopi = CKonopi_Create(10.0f, 20.0f, 0.5f, 6.0f, 24.0f);
    EXPECT_EQ(konopi->m_createFlags, 0x10);
    EXPECT_EQ(konopi->m_period, 120);
    EXPECT_NE(konopi->m_flags & 0x8000, 0u);
    EXPECT_EQ(konopi->m_ani->m_edge, tslEdgeRes_Get(63));
    EXPECT_EQ(konopi->m_score, 1);
    konopi->release();
}

#ifdef TSL_GOLDEN_DIR

// The end of a wave of colour 0 flying right, drawn by the stage: "konopi_b.edg" Konopi on their
// sines and the gem carrier in "konopi_a.edg" last, each mirrored to face its flight.
TEST_F(KonopiTest, WaveDrawn)
{
    m_player->m_pos = {2000.0f, 400.0f};
    m_world->Join(new CKonopiWaveGenerator(560.0f, 240.0f, 0x1, 1, 60, 4.0f, 90));
    Frames(2);
    const std::vector<CKonopi*> wave = Joined();
    ASSERT_EQ(wave.size(), 10u);
    CKonopi* last = wave.back();
    for (int i = 0; i < 600 && last->m_pos.x < 60.0f; ++i)
        Frames(1);
    tslDraw_SetScreenTransform();
    fill(0xFF203040);
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "konopi_wave.png");
}

#endif

} // namespace
