// The scissors: the parent's sweep and the copies it leaves, the point a copy aims at, a copy's
// hover, throw and exit, the blades' boxes, and what a blade's hit costs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/boss/setsu/scissors.h"
#include "game/boss/setsu/scissors_test_support.h"
#include "game/core/app.h"
#include "game/core/hit_record.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/noise.h"
#include "game/player/action_codes.h"
#include "game/player/nao.h"
#include "game/player/player_test_support.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

std::vector<int32_t> corners(const QRect& a_r)
{
    return {a_r.left, a_r.top, a_r.right, a_r.bottom};
}

class Scissors : public scissors_test::BladeScene {
protected:
    // The blade's one attack box, in every state.
    static void ExpectBox(tslCChara* a_blade)
    {
        QRect box;
        EXPECT_EQ(a_blade->GetBox(&box, TSL_BOX_ATTACK, 0), -1);
        EXPECT_EQ(corners(box), (std::vector<int32_t>{-24, -24, 24, 24}));
        EXPECT_EQ(a_blade->GetBox(&box, TSL_BOX_ATTACK, 1), 0);
        EXPECT_EQ(a_blade->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
        EXPECT_EQ(a_blade->GetBox(&box, TSL_BOX_BODY, 0), 0);
    }
};

TEST_F(Scissors, TheParentSweepsOnceAndLeavesItsCopies)
{
    const struct {
        int32_t mode;
        size_t copies;
        int32_t delayStep;
        std::vector<float> offsets; // the first ones
        int32_t facing = -1;        // the parent's, which its copies take
    } cases[] = {
        {0, 6, 20, {300, 258, 210, 144, 48, 0}},
        {1, 13, 10, {192}},
        {0, 6, 20, {300, 258, 210, 144, 48, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " facing " << c.facing);
        CParentScissors* parent
            = c.mode == 0 ? CParentScissors_Create(320.0f, 120.0f) : CParentScissors_CreateMode1(320.0f, 120.0f);
        ASSERT_NE(parent, nullptr);
        EXPECT_NEAR(parent->m_pos.x, 320.0f, 1e-3f);
        EXPECT_FLOAT_EQ(parent->m_pos.y, c.mode == 0 ? 150.0f : 120.0f);
        parent->m_facing = c.facing;
        int32_t sweepEnd = -1;
        for (int32_t i = 0; i < 400 && !(parent->m_flags & TSL_CHARA_KILLED); ++i) {
            ExpectBox(parent);
            parent->Step();
            if (sweepEnd < 0 && parent->m_state == 3)
                sweepEnd = parent->m_frames;
            if (parent->m_state < 2 || parent->m_frames == 0)
                continue;
            // On the ellipse, 400 wide and 60 tall.
            const float ex = (parent->m_pos.x - 320.0f) / 200.0f;
            const float ey = (parent->m_pos.y - 120.0f) / 30.0f;
            EXPECT_NEAR(ex * ex + ey * ey, 1.0f, 1e-3f);
        }
        EXPECT_EQ(sweepEnd, 172);
        EXPECT_TRUE(parent->m_flags & TSL_CHARA_KILLED);
        EXPECT_NEAR(parent->m_sweepAngle, 450.0f, 2.0f);
        const std::vector<CCopyScissors*> copies = Queued<CCopyScissors>();
        ASSERT_EQ(copies.size(), c.copies);
        for (size_t k = 0; k < copies.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(copies[k]->m_delay, static_cast<int32_t>(k) * c.delayStep);
            EXPECT_EQ(copies[k]->m_mode, c.mode);
            EXPECT_EQ(copies[k]->m_facing, c.facing);
            EXPECT_FLOAT_EQ(copies[k]->m_angle, c.mode == 0 ? 40.0f : -90.0f);
            if (k < c.offsets.size()) {
                EXPECT_FLOAT_EQ(copies[k]->m_sideOffset, c.offsets[k]);
            }
        }
        EXPECT_FLOAT_EQ(copies.back()->m_sideOffset, 0.0f);
        parent->release();
        m_world->m_manager.Clear();
    }
}

TEST_F(Scissors, ACopyAimsBesideThePlayerOnTheSideThatShows)
{
    // The view spans x 0..640; the side offset's point toward the copy, unless a point lies off
    // the view: left of it sends the copy right, right of it sends the copy left.
    const struct {
        float playerX, copyX, offset, targetX;
    } cases[] = {
        {320, 500, 100, 420}, {320, 100, 100, 220}, {320, 320, 100, 420}, {100, 600, 200, 300},
        {100, 20, 50, 50},    {600, 20, 100, 500},  {600, 620, 0, 600},   {320, 600, 400, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playerX << " " << c.copyX << " " << c.offset);
        m_player->m_pos = {c.playerX, 400.0f};
        CCopyScissors copy(c.copyX, 100.0f, 0, c.offset, 0, 1);
        EXPECT_EQ(copy.TargetPoint().x, c.targetX);
        EXPECT_EQ(copy.TargetPoint().y, 400.0f);
    }
}

TEST_F(Scissors, ACopyHoversThenThrowsItselfAtItsPointAndLeavesTheScreen)
{
    m_player->m_pos = {320.0f, 400.0f};
    const struct {
        int32_t mode;
        float x;
        float offset;
    } cases[] = {{0, 500.0f, 100.0f}, {1, 150.0f, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same copy with no delay and with 30 frames of delay.
        int32_t launches[2] = {0, 0};
        for (int32_t delay : {0, 30}) {
            // Stepped alone up to its launch, then handed to the world to fly.
            auto* copy = new CCopyScissors(c.x, 150.0f, delay, c.offset, c.mode, 1);
            const size_t flashesBefore = Queued<tslCEff2>().size();
            sound_test::SoundRecorder sounds;
            int32_t step = 0;
            std::vector<int32_t> flashSteps; // the copy's own frame count at each trail flash
            while (copy->m_state != 5 && step < 500) {
                ExpectBox(copy);
                const size_t queued = Queued<tslCEff2>().size();
                copy->Step();
                if (Queued<tslCEff2>().size() > queued)
                    flashSteps.push_back(step);
                ++step;
            }
            launches[delay ? 1 : 0] = step;
            EXPECT_EQ(sounds.take_names(), "@SeFolmyneTossin"); // as it throws itself
            const QVec2 target = copy->TargetPoint();
            EXPECT_EQ(target.x, c.x > 320.0f ? 320.0f + c.offset : 320.0f - c.offset);
            EXPECT_FALSE(copy->m_trail);
            // The trail flashed on every tenth frame of the copy's life through the hover (60
            // frames and more).
            EXPECT_GE(Queued<tslCEff2>().size() - flashesBefore, 6u);
            for (const int32_t at : flashSteps)
                EXPECT_EQ(at % 10, 0) << at;
            if (c.mode == 0) {
                EXPECT_FLOAT_EQ(copy->m_vel.x, (target.x - c.x) * 0.03f);
                EXPECT_FLOAT_EQ(copy->m_vel.y, -12.0f);
                EXPECT_EQ(copy->m_acc.x, 0.0f);
                EXPECT_FLOAT_EQ(copy->m_acc.y, 0.8f);
                EXPECT_FLOAT_EQ(copy->m_spin.m_current, 10.0f);
            } else {
                const float aim = std::atan2(target.y - 150.0f, target.x - c.x);
                EXPECT_NEAR(copy->m_angle * 3.14159f / 180.0f, aim, 1e-4f);
                EXPECT_EQ(copy->m_vel.x, 0.0f);
                EXPECT_EQ(copy->m_vel.y, 0.0f);
                EXPECT_NEAR(copy->m_acc.x, 0.5f * std::cos(aim), 1e-5f);
                EXPECT_NEAR(copy->m_acc.y, 0.5f * std::sin(aim), 1e-5f);
            }
            m_world->Join(copy);
            // In flight until it is more than 120 off the view.
            bool passedTarget = false;
            for (int32_t i = 0; i < 300 && !(copy->m_flags & TSL_CHARA_KILLED); ++i) {
                ExpectBox(copy);
                const QVec2 before = copy->m_pos;
                Frames(1);
                if (before.y <= 400.0f && copy->m_pos.y > 400.0f && c.mode == 1) {
                    // The dash runs through its point.
                    const float t = (400.0f - before.y) / (copy->m_pos.y - before.y);
                    EXPECT_NEAR(before.x + (copy->m_pos.x - before.x) * t, target.x, 1.0f);
                    passedTarget = true;
                }
            }
            ASSERT_TRUE(copy->m_flags & TSL_CHARA_KILLED);
            EXPECT_FALSE(tslCamera_IsOnScreen(tslCamera_Current(), copy->m_pos.x, copy->m_pos.y, 120.0f, 120.0f));
            EXPECT_EQ(passedTarget, c.mode == 1);
            Frames(1);
        }
        EXPECT_EQ(launches[1] - launches[0], 30);
        if (c.mode == 0) {
            // The step that shows it, 31 fading in, 16 glowing up, 61 hovering and 31 winding up
            // its spin, the last of which throws it.
            EXPECT_EQ(launches[0], 1 + 31 + 16 + 61 + 31);
        }
    }
}

TEST_F(Scissors, ATakenCommandEndsTheHoverEarly)
{
    auto* copy = m_world->Join(new CCopyScissors(500.0f, 150.0f, 0, 0.0f, 0, 1));
    Frames(3);
    copy->SetAction(2);
    EXPECT_EQ(copy->m_state, 1);
    copy->SetAction(1);
    EXPECT_EQ(copy->m_state, 3);
    copy->m_counter = 0;
    Frames(1);
    EXPECT_EQ(copy->m_state, 4);
}

TEST_F(Scissors, ABladesHitReachesThePlayerWithNoDamage)
{
    // The blades write nothing into the hit: the player is told of a hit of 0 with no attribute
    // bits, the same for the parent and its copies.
    auto* victim = m_world->Join(new BoxChara(1, 1));
    victim->m_pos = {300.0f, 200.0f};
    victim->m_flags |= TSL_CHARA_DAMAGEABLE;
    victim->boxes[TSL_BOX_DAMAGE].push_back({-16, -16, 16, 16});
    CParentScissors* parent = m_world->Join(CParentScissors_Create(100.0f, 170.0f));
    auto* copy = m_world->Join(new CCopyScissors(310.0f, 210.0f, 0, 0.0f, 1, 1));
    parent->m_pos = {290.0f, 190.0f};
    Frames(1);
    ASSERT_EQ(victim->damaged_by.size(), 2u);
    for (const tslHitRecord& hit : victim->damaged_by) {
        EXPECT_TRUE(hit.attacker == parent || hit.attacker == copy);
        EXPECT_EQ(hit.damage, 0);
        EXPECT_EQ(hit.attributes, 0);
    }
}

} // namespace

namespace {

// Nao standing on a floor at y 400 as g_player, in a world that runs the hit pass.
class ScissorsOnPlayer : public player_test::PlayerFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerFixture::SetUp();
        WriteKit();
        write({core_test::loose("muzpos.luabin", "st = { 1, -2, 3 }\n"),
               core_test::loose("settings.luabin", "PlayerDamageRect_Stand = {-20, -140, 20, 0}\n"),
               core_test::loose("shot.luabin", "StdShotMana = 10\n")});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
        tslShot_LoadTable();
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-500, 400, 1500, 400}});
        m_previousApp = g_app;
        g_app = &m_app;
        m_app.m_scene = &m_stage;
        m_stage.m_noise = new tslCNoise;
        m_player = m_world->Join(static_cast<tslCNao*>(tslNao_Create()));
        g_player = m_player;
        m_player->m_pos = {300.0f, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
    }
    void TearDown() override
    {
        m_world.reset();
        g_player = nullptr;
        qref_release(m_stage.m_noise);
        m_app.m_scene = nullptr;
        g_app = m_previousApp;
        tslEffect_ReleaseResources();
        tslShot_ReleaseTable();
        player_test::PlayerFixture::TearDown();
    }

    std::unique_ptr<TestWorld> m_world;
    tslCApp m_app;
    QApp* m_previousApp = nullptr;
    tslCStage m_stage{0, 0};
    tslCNao* m_player = nullptr;
};

TEST_F(ScissorsOnPlayer, ABladeThroughThePlayerCostsNoLife)
{
    QRect body;
    ASSERT_NE(m_player->GetBox(&body, TSL_BOX_DAMAGE, 0), 0);
    const int32_t life = m_player->m_life;
    m_world->Join(new CCopyScissors(300.0f, 380.0f, 0, 0.0f, 0, 1));
    m_world->Step();
    EXPECT_EQ(m_player->m_comboHits, 1); // the hit landed
    EXPECT_EQ(m_player->m_life, life);
}

} // namespace
