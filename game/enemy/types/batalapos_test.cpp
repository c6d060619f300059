#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "game/core/edge_res.h"
#include "game/core/rand_test_support.h"
#include "game/enemy/types/batalapos.h"
#include "game/enemy/types/types_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_test_support.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/player/action_codes.h"
#include "game/stage/camera.h"

namespace {

using namespace enemy_test;

// Four 32 x 32 frames of one tick: a wedge pointing left (the way the picture faces) with a bar
// at its back, in grey 160 for "batalapos_a.edg" and 240 for "batalapos_b.edg".
std::vector<uint8_t> batalapos_edge(uint8_t a_grey)
{
    std::vector<hud_test::PageArt> pages;
    for (int frame = 0; frame < 4; ++frame)
        pages.push_back({32, 32, [a_grey, frame](int x, int y) -> uint8_t {
                             const int dy = std::abs(y - 16);
                             if (x >= 4 && x < 24 && dy <= (x - 4) / 2)
                                 return a_grey;
                             return (x >= 26 && x < 30 && y >= 4 + frame * 2 && y < 28) ? 255 : 0;
                         }});
    return hud_test::edge_file(pages);
}

class Batalapos : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write({{"batalapos_a.edgex", batalapos_edge(160), false}, {"batalapos_b.edgex", batalapos_edge(240), false}});
        // The gems a defeat drops.
        write(item_test::item_animations());
        tslGameFlags[35] = 0;
    }
    // The stage generator's next uniform draw in [0, 1), the generator left as it is.
    float NextUnitDraw() const
    {
        QRandom next = m_stageRand;
        return static_cast<float>(qrand_next(&next) * (1.0 / 2147483648.0));
    }
    CBatalapos* Make(float a_x, float a_y, int32_t a_flags = 1, int32_t a_facing = -1)
    {
        auto* batalapos = static_cast<CBatalapos*>(CBatalapos_Create(a_x, a_y, a_flags));
        batalapos->SetDirection(a_facing);
        return m_world->Join(batalapos);
    }
};

TEST_F(Batalapos, TheColourChoosesPictureAndLife)
{
    const struct {
        int32_t flags;
        int32_t edge;
        int32_t life;
    } cases[] = {{1, 65, 30}, {0, 66, 1}, {2, 66, 1}};
    for (const auto& c : cases) {
        CBatalapos batalapos(c.flags);
        EXPECT_EQ(batalapos.m_edge, tslEdgeRes_Get(c.edge)) << c.flags;
        EXPECT_EQ(batalapos.m_life, c.life) << c.flags;
        EXPECT_EQ(batalapos.m_maxLife, c.life) << c.flags;
        EXPECT_EQ(batalapos.m_type, 39);
        EXPECT_EQ(batalapos.GetAction(), ACT_STAND);
    }
}

// Frame by frame from standing on the floor: a wait of 20 + n (n of 11 on the stage generator),
// a hop that leaves the ground on the fourth playable frame at 2 to 4 pixels a frame the way it
// faces (the next draw), the backward landing, and standing with the wait drawn as the hop began.
TEST_F(Batalapos, StandsThenHopsTheWayItFaces)
{
    QRandom expected = m_stageRand;
    const int32_t firstWait = 20 + qrand_int(&expected, 11);
    const int32_t secondWait = 20 + qrand_int(&expected, 11);
    const float speed = 2.0f + 2.0f * static_cast<float>(qrand_next(&expected) * (1.0 / 2147483648.0));

    CBatalapos* batalapos = Make(400.0f, 400.0f);
    std::vector<int32_t> actions;
    int hopFrame = -1;
    for (int frame = 1; frame <= 120; ++frame) {
        Frames(1);
        if (frame == 1) {
            EXPECT_EQ(batalapos->m_wait, firstWait - 1);
        }
        if (actions.empty() || actions.back() != batalapos->GetAction())
            actions.push_back(batalapos->GetAction());
        if (hopFrame < 0 && batalapos->m_vel.y < 0.0f) {
            hopFrame = frame;
            EXPECT_FLOAT_EQ(batalapos->m_vel.x, -speed);
            EXPECT_EQ(batalapos->m_ani->index_to_ordinal(batalapos->m_ani->m_frame), 3);
        }
        if (actions.size() == 4)
            break;
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{ACT_STAND, ACT_RUN, ACT_JUMP_LANDING, ACT_STAND}));
    // The frame after its wait has run out it starts the hop and, its state changing twice,
    // runs three passes, each stepping the one-tick frames; the next step reaches frame 3.
    EXPECT_EQ(hopFrame, firstWait + 2);
    // Standing again since the landing frame, whose pass already counted one frame off.
    EXPECT_EQ(batalapos->m_wait, secondWait - 1);
    EXPECT_LT(batalapos->m_pos.x, 400.0f - 2.0f * 8.0f);
    EXPECT_EQ(batalapos->m_pos.y, 400.0f);
}

// The edges of its numbers: a stand of 20 + a draw of 11 frames, 20 at the least and 30 at the
// most, after which the next frame starts the hop; it wakes within 40 pixels of the view on each
// side, not 41.
TEST_F(Batalapos, StandsAndWakesAtTheEdgesOfItsNumbers)
{
    struct Wait {
        int32_t draw; // of 11
        int runAt;    // the frame whose step starts the hop
    };
    for (const Wait c : {Wait{0, 21}, Wait{10, 31}}) {
        SCOPED_TRACE(c.draw);
        CBatalapos* batalapos = Make(400.0f, 400.0f);
        rand_test::queue_ints(&m_stageRand, {{c.draw, 11}});
        int frame = 0;
        while (batalapos->GetAction() != ACT_RUN && frame < 100) {
            Frames(1);
            ++frame;
        }
        EXPECT_EQ(frame, c.runAt);
        batalapos->Kill();
        Frames(1);
    }
    struct Wake {
        float x;
        int32_t facing;
        bool wakes;
    };
    const Wake wakes[] = {{680.0f, -1, true}, {681.0f, -1, false}, {-40.0f, 1, true}, {-41.0f, 1, false}};
    for (const Wake& c : wakes) {
        SCOPED_TRACE(c.x);
        CBatalapos* batalapos = Make(c.x, 400.0f, 1, c.facing);
        Frames(1);
        EXPECT_EQ(batalapos->m_state >= 2, c.wakes);
        batalapos->Kill();
        Frames(1);
    }
}

// The player shooting towards it while it stands: it jumps forward at once, the jump's random
// part drawn before the next wait.
TEST_F(Batalapos, AThreatWhileStandingMakesItJumpForward)
{
    CBatalapos* batalapos = Make(300.0f, 400.0f);
    Frames(2);
    ASSERT_EQ(batalapos->GetAction(), ACT_STAND);
    QRandom expected = m_stageRand;
    const float r = static_cast<float>(qrand_next(&expected) * (1.0 / 2147483648.0));
    const int32_t wait = 20 + qrand_int(&expected, 11);
    m_player->action = ACT_NAO_STAND_SHOT;
    m_player->m_facing = 1;
    Frames(1);
    EXPECT_EQ(batalapos->GetAction(), ACT_FRONTJUMP);
    EXPECT_EQ(batalapos->m_vel.x, -2.0f);
    // One frame of its 0.3 gravity already applied.
    EXPECT_FLOAT_EQ(batalapos->m_vel.y, -12.0f + 2.0f * r + 0.3f);
    EXPECT_EQ(batalapos->m_wait, wait);
    EXPECT_EQ(batalapos->m_ani->index_to_ordinal(batalapos->m_ani->m_frame), 3);
}

// A hit with 0x40 is lethal like 0x1 whatever its damage, and credits no mana; either defeat
// counts once, credits parameter 14's score and leaves its gem and its burst at point 0, 16 pixels
// above its feet.
TEST_F(Batalapos, LethalHitsAndTheirMana)
{
    const struct {
        int32_t attributes;
        int32_t damage;
        bool dies;
        float mana;
    } cases[] = {{0x40, 1, true, 0.0f}, {0x1, 1, true, 0.25f}, {0x0, 29, false, 0.0f}, {0x0, 30, true, 0.25f}};
    for (const auto& c : cases) {
        g_manaDensity = 0.0f;
        tslEnemyCounts.defeated = 0;
        tslGameFlags[35] = 0;
        CBatalapos* batalapos = Make(300.0f, 400.0f);
        batalapos->SetParam(13, 0.25f);
        tslHitRecord hit = HitFromLeft(c.damage, c.attributes);
        rand_test::queue_ints(&m_stageRand, {{0, 100}}); // a defeat's roll leaves a gem
        EXPECT_TRUE(batalapos->OnDamaged(&hit));
        EXPECT_EQ(batalapos->m_life, c.dies ? 0 : 30 - c.damage) << c.attributes << "," << c.damage;
        EXPECT_EQ(tslChara_IsKilled(batalapos), c.dies);
        EXPECT_FLOAT_EQ(g_manaDensity, c.mana);
        EXPECT_EQ(tslEnemyCounts.defeated, c.dies ? 1 : 0);
        EXPECT_EQ(tslGameFlags[35], c.dies ? 10 : 0);
        const auto gems = Queued<tslCGemItem>();
        const auto bursts = Queued<tslCDeadEffect>();
        ASSERT_EQ(gems.size(), c.dies ? 1u : 0u);
        ASSERT_EQ(bursts.size(), c.dies ? 1u : 0u);
        if (c.dies)
            for (const tslCChara* made : {static_cast<tslCChara*>(gems[0]), static_cast<tslCChara*>(bursts[0])}) {
                EXPECT_EQ(made->m_pos.x, 300.0f);
                EXPECT_EQ(made->m_pos.y, 384.0f);
            }
        // A second lethal hit on the defeated one credits nothing more.
        tslHitRecord again = HitFromLeft(50, 0x1);
        batalapos->OnDamaged(&again);
        EXPECT_EQ(tslEnemyCounts.defeated, 1);
        batalapos->Kill();
        Frames(1);
    }
}

// Standing, it lands under its own gravity; only a landing faster than 2.0 raises dust.
TEST_F(Batalapos, DustOnlyFromAFastLanding)
{
    const struct {
        float vy;
        size_t dust;
    } cases[] = {{2.5f, 1}, {2.0f, 0}, {0.5f, 0}};
    write({{std::string(tslEdgeRes_FileName(1)) + "ex",
            datakit::edge2_file(effects_test::square_pages({1, 1}, 8, 0x40C0FF)), false}});
    for (const auto& c : cases) {
        CBatalapos* batalapos = Make(300.0f, 400.0f);
        Frames(1);
        ASSERT_EQ(batalapos->m_state, CBatalapos::kStanding);
        const size_t before = Queued<CRingDustEffect>().size();
        batalapos->m_vel.y = c.vy;
        batalapos->Step();
        EXPECT_EQ(Queued<CRingDustEffect>().size() - before, c.dust) << c.vy;
        EXPECT_EQ(batalapos->m_vel.y, 0.0f);
        batalapos->Kill();
        Frames(1);
    }
}

// A standing fall whose last stretch its own ground probe misses but the landing probe after
// its gravity reaches (11 pixels at 7.8) ends on the floor at once: stopped dead, without the
// dust that a landing at that speed raises when its own probe finds the floor.
TEST_F(Batalapos, ALandingCaughtAfterItsGravityRaisesNoDust)
{
    CBatalapos* batalapos = Make(300.0f, 400.0f);
    Frames(1);
    ASSERT_EQ(batalapos->m_state, CBatalapos::kStanding);
    batalapos->m_pos.y = 389.0f;
    batalapos->m_vel.y = 7.8f;
    Frames(1);
    EXPECT_FLOAT_EQ(batalapos->m_pos.y, 400.0f);
    EXPECT_EQ(batalapos->m_vel.y, 0.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(batalapos->m_pos.y, 400.0f);
    for (tslCChara* c : m_world->m_manager.m_active)
        EXPECT_EQ(dynamic_cast<CRingDustEffect*>(c), nullptr);
}

// Running into the wall at x 600: moving the way it faces turns it; moving against its facing
// (pushed back) reverses its speed instead.
TEST_F(Batalapos, WallsTurnItOrReverseItsPush)
{
    const struct {
        int32_t facing;
        float vx;
        int32_t facingAfter;
        float vxAfter;
    } cases[] = {{1, 3.0f, -1, 3.0f}, {-1, 3.0f, -1, -3.0f}, {-1, 0.5f, -1, -0.5f}, {1, 0.5f, -1, 0.5f}};
    for (const auto& c : cases) {
        CBatalapos* batalapos = Make(582.0f, 400.0f, 1, c.facing);
        batalapos->m_vel = {c.vx, 0.0f};
        batalapos->OnTerrainCollision(nullptr, 0);
        EXPECT_EQ(batalapos->m_facing, c.facingAfter) << c.facing;
        EXPECT_EQ(batalapos->m_vel.x, c.vxAfter) << c.facing;
        batalapos->Kill();
        Frames(1);
    }
}

// When its wait runs out beyond a view edge it goes, but only beyond the edge it faces.
TEST_F(Batalapos, LeavesOnlyBeyondTheEdgeItFaces)
{
    ASSERT_EQ(tslCamera_ViewLeft(), 0.0f);
    ASSERT_EQ(tslCamera_ViewRight(), 640.0f);
    const struct {
        float x;
        int32_t facing;
        bool removed;
    } cases[] = {{-30.0f, -1, true}, {-30.0f, 1, false}, {670.0f, -1, false}, {670.0f, 1, true}, {300.0f, -1, false}};
    for (const auto& c : cases) {
        CBatalapos* batalapos = Make(c.x, 400.0f, 1, c.facing);
        Frames(32);
        EXPECT_EQ(!Active(batalapos), c.removed) << c.x << "," << c.facing;
        if (!c.removed) {
            EXPECT_NE(batalapos->GetAction(), ACT_STAND) << c.x << "," << c.facing;
            batalapos->Kill();
            Frames(1);
        }
    }
}

// After its attack lands it recoils against the hit's direction, 12 along it decaying over 30
// frames; a hit without a direction leaves it where it is.
TEST_F(Batalapos, RecoilsFromThePlayerItHit)
{
    const struct {
        QVec2 direction;
        float speed; // of the recoil
    } cases[] = {{{3.0f, 4.0f}, -7.2f}, {{-1.0f, 0.0f}, 12.0f}, {{0.0f, 0.0f}, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y);
        CBatalapos* batalapos = Make(300.0f, 400.0f);
        Frames(1);
        tslHitRecord hit = HitFromLeft(2);
        hit.direction = c.direction;
        batalapos->OnAttackResult(&hit, m_player, true);
        EXPECT_TRUE(batalapos->IsKnockedBack());
        EXPECT_FLOAT_EQ(batalapos->m_knockX.m_current, c.speed);
        const float x = batalapos->m_pos.x;
        Frames(3);
        EXPECT_EQ(batalapos->m_pos.x < x, c.speed < 0.0f);
        EXPECT_EQ(batalapos->m_pos.x > x, c.speed > 0.0f);
        batalapos->Kill();
        Frames(1);
    }
}

// Its touch deals 2 without attributes.
TEST_F(Batalapos, ItsTouchDealsTwo)
{
    Make(300.0f, 400.0f);
    EXPECT_TRUE(TouchDeals({300.0f, 390.0f}, 2));
}

// It never jumps straight up of itself; told to, it rises at 8 less twice a draw of the stage
// generator, falls back at 0.3 a frame where it stood, and lands into standing.
TEST_F(Batalapos, AStraightJumpRisesAndLandsWhereItStood)
{
    CBatalapos* batalapos = Make(300.0f, 400.0f);
    Frames(2);
    ASSERT_EQ(batalapos->GetAction(), ACT_STAND);
    const float r = NextUnitDraw();
    batalapos->SetAction(ACT_VERTJUMP);
    EXPECT_EQ(batalapos->m_vel.x, 0.0f);
    EXPECT_FLOAT_EQ(batalapos->m_vel.y, -8.0f + 2.0f * r);
    EXPECT_EQ(batalapos->m_acc.y, 0.3f);
    EXPECT_EQ(batalapos->m_ani->index_to_ordinal(batalapos->m_ani->m_frame), 3);
    float top = 400.0f;
    int32_t frames = 0;
    while (batalapos->GetAction() == ACT_VERTJUMP && frames < 100) {
        Frames(1);
        ++frames;
        top = std::min(top, batalapos->m_pos.y);
        ASSERT_EQ(batalapos->m_pos.x, 300.0f);
    }
    EXPECT_EQ(batalapos->GetAction(), ACT_JUMP_LANDING);
    EXPECT_FLOAT_EQ(batalapos->m_pos.y, 400.0f);
    // It rose by about v^2 / (2 x 0.3).
    const float v = 8.0f - 2.0f * r;
    EXPECT_NEAR(400.0f - top, v * v / 0.6f, v + 1.0f);
    for (int i = 0; i < 10 && batalapos->GetAction() == ACT_JUMP_LANDING; ++i)
        Frames(1);
    EXPECT_EQ(batalapos->GetAction(), ACT_STAND);
}

#ifdef TSL_GOLDEN_DIR

// Colour a facing left (the picture's own way), colour b facing right, mirrored.
TEST_F(Batalapos, DrawsMirroredWhenFacingRight)
{
    Make(240.0f, 300.0f, 1, -1);
    Make(400.0f, 300.0f, 0, 1);
    DrawEnemyLayer();
    gfx_test::expect_golden(target(), "batalapos_facing.png");
}

#endif

} // namespace
