#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/screen_draw.h"
#include "game/core/sound.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/carry.h"
#include "game/enemy/types/flyers_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"

namespace {

using flyers_test::FlyerTest;

constexpr size_t kScoreFlag = 35;

class Carry : public FlyerTest {
protected:
    void SetUp() override
    {
        FlyerTest::SetUp();
        m_sound.m_disabled = false;
        g_sound = &m_sound;
    }
    void TearDown() override
    {
        g_sound = nullptr;
        FlyerTest::TearDown();
    }

    CCarryGenerator* Generator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval,
                               float a_xspeed = 0.8f, int32_t a_cycle = 120)
    {
        return m_world->Join(static_cast<CCarryGenerator*>(
            CCarryGenerator_Create(a_x, a_y, a_flags, a_count, a_interval, a_xspeed, a_cycle)));
    }
    // The Carrys not seen before, in the order they were made.
    std::vector<CCarry*> NewCarrys()
    {
        std::vector<CCarry*> fresh;
        for (CCarry* c : Live<CCarry>())
            if (m_seen.insert(c->m_id).second)
                fresh.push_back(c);
        return fresh;
    }
    // The first burst of a generator that fires at once, taken on the frame it is made.
    std::vector<CCarry*> FirstBurst(CCarryGenerator* a_generator)
    {
        m_seen.clear();
        for (int i = 0; i < 3 && Active(a_generator); ++i) {
            Frames(1);
            std::vector<CCarry*> burst = NewCarrys();
            if (!burst.empty())
                return burst;
        }
        return {};
    }

    tslSoundManager m_sound;
    std::set<int32_t> m_seen;
};

// Count 3, interval 60: the bursts come on the 1st, 63rd and 125th frame after the trigger's
// frame, ten Carrys each, and the generator goes on the frame after the last; count 0 still
// gives one burst. The generator draws nothing.
TEST_F(Carry, TheGeneratorBurstsItsCountAndGoes)
{
    for (int32_t count : {3, 0}) {
        SCOPED_TRACE(count);
        QRandom probe = m_stageRand;
        m_player->m_pos = {100.0f, 400.0f};
        CCarryGenerator* gen = Generator(300.0f, 200.0f, 0x1000, count, 60);
        EXPECT_EQ(gen->m_type, 35);
        EXPECT_EQ(gen->m_flags & 0x22u, 0x22u);
        Frames(3);
        EXPECT_TRUE(NewCarrys().empty()) << "waits for the player";
        m_player->m_pos = {250.0f, 400.0f};
        Frames(1); // the trigger fires
        std::map<int, size_t> bursts;
        int frame = 0;
        while (Active(gen) && frame < 400) {
            Frames(1);
            ++frame;
            if (const size_t n = NewCarrys().size())
                bursts[frame] = n;
        }
        const std::map<int, size_t> expected
            = count == 3 ? std::map<int, size_t>{{1, 10}, {63, 10}, {125, 10}} : std::map<int, size_t>{{1, 10}};
        EXPECT_EQ(bursts, expected);
        EXPECT_EQ(frame, expected.rbegin()->first + 1);
        EXPECT_EQ(qrand_int(&probe, 1 << 30), qrand_int(&m_stageRand, 1 << 30));
        for (CCarry* c : Live<CCarry>())
            c->Kill();
        Frames(1);
    }
}

// A burst is a snake of ten 48 pixels apart behind the first at the generator's height, a tenth
// of a cycle apart on the wave; its flags lose the enter type and trigger, and all are of colour
// 1 but the tenth of a colour-0 generator, which alone carries the gem.
TEST_F(Carry, ABurstIsASnakeOfTenWithTheGemAtItsTail)
{
    const struct {
        const char* name;
        int32_t flags;
        float playerX;
        float headX;
        int32_t facing;
    } cases[] = {
        {"colour 0 from the left", 0x0310, 100.0f, -80.0f, 1},
        {"colour 1 from the right", 0x0021, 100.0f, 720.0f, -1},
        {"colour 0 in place, player behind", 0x0000, 299.0f, 300.0f, -1},
        {"colour 0 in place, player level", 0x0000, 300.0f, 300.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->m_pos = {c.playerX, 400.0f};
        CCarryGenerator* gen = Generator(300.0f, 200.0f, c.flags, 1, 60, 1.5f, 90);
        gen->m_kind = 5;
        gen->m_drawLayer = 11;
        gen->m_life = 3;
        gen->m_maxLife = 4;
        std::vector<CCarry*> burst = FirstBurst(gen);
        ASSERT_EQ(burst.size(), 10u);
        const bool colour0 = (c.flags & 0xF) == 0;
        for (size_t i = 0; i < burst.size(); ++i) {
            SCOPED_TRACE(i);
            const CCarry* carry = burst[i];
            const bool gem = colour0 && i == 9;
            EXPECT_EQ(carry->m_pos.x, c.headX - 48.0f * static_cast<float>(c.facing) * static_cast<float>(i));
            EXPECT_EQ(carry->m_pos.y, 200.0f);
            EXPECT_EQ(carry->m_baseY, 200.0f);
            EXPECT_FLOAT_EQ(carry->m_phase, 1.0f - static_cast<float>(i) / 10.0f);
            EXPECT_EQ(carry->m_facing, c.facing);
            EXPECT_EQ(carry->m_createFlags, (c.flags & 0x0F00) | (gem ? 0 : 1));
            EXPECT_EQ((carry->m_flags & 0x8000u) != 0, gem);
            EXPECT_EQ(carry->m_score, gem ? 50 : 10);
            EXPECT_EQ(carry->m_xspeed, 1.5f);
            EXPECT_EQ(carry->m_cycle, 90);
            EXPECT_EQ(carry->m_kind, 5);
            EXPECT_EQ(carry->m_drawLayer, 11);
            EXPECT_EQ(carry->m_life, 3);
            EXPECT_EQ(carry->m_maxLife, 4);
            EXPECT_EQ(carry->m_type, 35);
        }
        for (CCarry* carry : burst)
            carry->Kill();
        Frames(2);
    }
}

// From the left the snake stretches further left of the view; flying right it is not removed
// there. Its y follows base + 64 sin(2 pi (k / cycle + phase)) one frame behind: on its k + 2nd
// frame it stands at wave frame k.
TEST_F(Carry, TheSnakeFliesRightOnTheWaveFromLeftOfTheView)
{
    std::vector<CCarry*> burst = FirstBurst(Generator(300.0f, 200.0f, 0x10, 1, 60, 2.0f, 40));
    ASSERT_EQ(burst.size(), 10u);
    for (int frame = 1; frame <= 30; ++frame) {
        Frames(1);
        for (size_t i = 0; i < burst.size(); ++i) {
            SCOPED_TRACE(frame * 100 + static_cast<int>(i));
            ASSERT_TRUE(Active(burst[i]));
            const float x0 = -80.0f - 48.0f * static_cast<float>(i);
            if (frame < 2) {
                EXPECT_EQ(burst[i]->m_pos.x, x0);
                continue;
            }
            const float k = static_cast<float>(frame - 2);
            const float phase = 1.0f - static_cast<float>(i) / 10.0f;
            EXPECT_NEAR(burst[i]->m_pos.x, x0 + 2.0f * (k + 1.0f), 1e-3f);
            EXPECT_NEAR(burst[i]->m_pos.y, 200.0f + 64.0f * std::sin(6.28318f * (k / 40.0f + phase)), 1e-3f);
        }
    }
    EXPECT_EQ(m_world->m_manager.m_active.size(), 11u); // the player and the snake
    // In flight each casts its shadow projected onto the floor below (kind 1), not flat at itself.
    for (CCarry* carry : burst)
        EXPECT_EQ(carry->GetParam(10), 1.0f);
}

// Leaving the view the way it flies removes it without reward, 80 pixels out.
TEST_F(Carry, LeavingTheViewRemovesIt)
{
    const struct {
        int32_t facing;
        float x;
        float y;
        bool removed;
    } cases[] = {
        {-1, -81.0f, 200.0f, true}, {-1, -79.0f, 200.0f, false}, {1, 721.0f, 200.0f, true},
        {1, 719.0f, 200.0f, false}, {1, -400.0f, 200.0f, false}, {-1, 900.0f, 200.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // A long cycle keeps the wave's own motion small beside the crossing.
        auto* carry = m_world->Join(new CCarry(c.x, c.y, 1, 0.0f, 0.5f, 100000));
        carry->SetDirection(c.facing);
        Frames(3);
        EXPECT_EQ(!Active(carry), c.removed);
        if (Active(carry))
            carry->Kill();
        Frames(1);
    }
    EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
}

// Shot down it scores 50 or 10 and counts the defeat; only the gem carrier drops a small gem, and
// without a roll: the others draw nothing. Touching the player deals 2 and spends it with score 0, sparks, the defeat
// burst and "@shot_attack".
TEST_F(Carry, ShotDownOrSpentOnTouch)
{
    std::vector<CCarry*> burst = FirstBurst(Generator(300.0f, 200.0f, 0, 1, 60));
    ASSERT_EQ(burst.size(), 10u);
    tslHitRecord shot = Hit(1, 0);
    EXPECT_TRUE(burst[9]->OnDamaged(&shot));
    EXPECT_EQ(Live<tslCGemItem>().size(), 1u);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 50);
    QRandom probe = m_stageRand;
    EXPECT_TRUE(burst[8]->OnDamaged(&shot));
    EXPECT_EQ(Live<tslCGemItem>().size(), 1u);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 60);
    EXPECT_EQ(tslEnemyCounts.defeated, 2);
    EXPECT_EQ(qrand_int(&probe, 1 << 30), qrand_int(&m_stageRand, 1 << 30));

    m_sound.m_queue.clear();
    const size_t effects = Live<tslCDeadEffect>().size();
    tslHitRecord touch = Hit(0, 0x40);
    touch.damage = 9;
    burst[0]->OnAttackHit(&touch);
    EXPECT_EQ(touch.damage, 2);
    EXPECT_EQ(touch.attributes, 0);
    EXPECT_EQ(burst[0]->m_life, 0);
    EXPECT_TRUE(burst[0]->m_flags & TSL_CHARA_KILLED);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 60);
    EXPECT_EQ(tslEnemyCounts.defeated, 2);
    EXPECT_EQ(Live<tslCDeadEffect>().size(), effects + 1);
    EXPECT_EQ(m_sound.m_queue.count("@shot_attack"), 1u);
    EXPECT_FALSE(Live<CHitEffect>().empty());
    // In flight a member is hit in a square of 48 and touches in one of 24; it has no other box.
    QRect box;
    CCarry* member = burst[5];
    Frames(1);
    ASSERT_NE(member->m_state, 0);
    const auto half = [](const QRect& a_box) {
        return a_box.right == -a_box.left && a_box.bottom == -a_box.top && a_box.right == a_box.bottom ? a_box.right
                                                                                                       : -1;
    };
    ASSERT_EQ(member->GetBox(&box, TSL_BOX_DAMAGE, 0), 1);
    EXPECT_EQ(half(box), 24);
    ASSERT_EQ(member->GetBox(&box, TSL_BOX_ATTACK, 0), 1);
    EXPECT_EQ(half(box), 12);
    EXPECT_EQ(member->GetBox(&box, TSL_BOX_BODY, 0), 0);
}

// A cycle below 1 would divide by zero: it is reported once and counts as 1.
TEST_F(Carry, ACycleBelowOneCountsAsOne)
{
    for (int32_t cycle : {0, -5}) {
        SCOPED_TRACE(cycle);
        lua_test::ReportWatch reports;
        std::vector<CCarry*> burst = FirstBurst(Generator(300.0f, 200.0f, 0, 1, 60, 0.8f, cycle));
        EXPECT_EQ(reports.count(), 1);
        ASSERT_EQ(burst.size(), 10u);
        Frames(3);
        for (CCarry* carry : burst) {
            EXPECT_EQ(carry->m_cycle, 1);
            EXPECT_TRUE(std::isfinite(carry->m_pos.y));
            EXPECT_NEAR(carry->m_pos.y, 200.0f + 64.0f * std::sin(6.28318f * (1.0f + carry->m_phase)), 1e-3f);
            carry->Kill();
        }
        Frames(1);
    }
}

#ifdef TSL_GOLDEN_DIR

// A snake of ten heading right on the second frame of its flight, each mirrored to face its way:
// nine blue Carrys and, at its tail on the left, the pink one that carries the gem. Every Carry
// shows its pale wing behind, its body, its eye and the glow screened over them.
TEST_F(Carry, ABurstDrawn)
{
    m_player->m_pos = {1000.0f, 400.0f};
    std::vector<CCarry*> burst = FirstBurst(Generator(520.0f, 240.0f, 0, 1, 60));
    ASSERT_EQ(burst.size(), 10u);
    Frames(2);
    tslDraw_SetScreenTransform();
    fill(0xFF203040);
    qvideo_open_scene(g_qvideo);
    for (CCarry* carry : burst) {
        g_world_stack->push();
        qvideo_translate(carry->m_pos.x, carry->m_pos.y, 0.0f);
        carry->Draw();
        qvideo_pop_world();
    }
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "carry_burst.png");
}

#endif

} // namespace
