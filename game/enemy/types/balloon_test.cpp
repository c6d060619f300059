#include "game/enemy/types/balloon.h"

#include <set>

#include "game/core/rand_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/types_stage_test_support.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"

namespace {

class Balloon : public types_test::TypesTest {
protected:
    CBalloon* Make(float a_x, float a_y)
    {
        return m_world->Join(static_cast<CBalloon*>(CBalloon_Create(a_x, a_y, 180)));
    }
    // Camera shakes started since the last call (the test camera does not run them down).
    int Shakes()
    {
        const int n = m_world->m_stage.m_camera.shakeFrames > 0 ? 1 : 0;
        m_world->m_stage.m_camera.shakeFrames = 0;
        return n;
    }
};

// The fall starts as soon as the player is less than 120 pixels away on either side.
TEST_F(Balloon, FallsForAPlayerWithin119Pixels)
{
    struct Case {
        float dx;
        int32_t state;
    };
    const Case cases[] = {{119.0f, 4}, {-119.0f, 4}, {120.0f, 2}, {-120.0f, 2}, {0.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        CBalloon* balloon = Make(300.0f, 200.0f);
        m_player->m_pos.x = 300.0f + c.dx;
        Frames(3);
        EXPECT_EQ(balloon->m_state, c.state);
        balloon->Kill();
        Frames(1);
    }
}

// The stage script reads its height above the ground under watcher key 2.
TEST_F(Balloon, TheScriptReadsItsHeightUnderKey2)
{
    CBalloon* balloon = Make(300.0f, 200.0f);
    m_player->m_pos.x = 0.0f; // too far for it to fall
    Frames(2);
    ASSERT_EQ(balloon->m_pos.y, 200.0f);
    EXPECT_EQ(balloon->GetWatcherResult(2), 200);
}

// The fall ends in one camera shake and one ring of dust on the floor, however the balloon
// bounces; it rests a second and climbs back over 150 frames to the height it fell from. The
// fall's acceleration stays on through the climb, so the frame that puts it back at its height
// still moves it down by 0.5.
TEST_F(Balloon, LandsOnceRestsAndRisesToItsHeight)
{
    CBalloon* balloon = Make(300.0f, 200.5f);
    m_player->m_pos.x = 260.0f;
    int shakes = 0;
    std::vector<float> rings;
    std::map<int32_t, int> framesIn;
    for (int f = 0; f < 600 && !(framesIn[7] > 0 && balloon->m_state == 1); ++f) {
        ++framesIn[balloon->m_state];
        m_world->Step();
        shakes += Shakes();
        for (tslCChara* c : m_world->m_manager.m_active)
            if (dynamic_cast<CRingDustEffect*>(c) && m_seen.insert(c->m_id).second)
                rings.push_back(c->m_pos.y);
    }
    EXPECT_EQ(shakes, 1);
    EXPECT_EQ(rings, std::vector<float>{400.0f});
    EXPECT_EQ(framesIn[6], 61) << "60 frames counted down, then the climb starts";
    EXPECT_EQ(framesIn[7], 152) << "150 steps of the climb, its last, and the frame that ends it";
    EXPECT_EQ(balloon->m_homeY, 200);
    EXPECT_EQ(balloon->m_pos.y, 200.5f);
}

// Hanging, it plays its first loop (pages 0 and 1) over and over; falling, it plays the pages
// past that loop once and stays on the last.
TEST_F(Balloon, HangsOnItsFirstLoopAndFallsPastIt)
{
    CBalloon* balloon = Make(300.0f, 200.0f);
    m_player->m_pos.x = 0.0f; // too far for it to fall
    std::set<int32_t> hanging;
    for (int f = 0; f < 12; ++f) {
        Frames(1);
        hanging.insert(balloon->m_ani->m_frame);
    }
    EXPECT_EQ(hanging, (std::set<int32_t>{0, 1}));
    m_player->m_pos.x = 300.0f;
    std::set<int32_t> falling;
    for (int f = 0; f < 20; ++f) {
        Frames(1);
        if (balloon->m_state >= 4)
            falling.insert(balloon->m_ani->m_frame);
    }
    EXPECT_EQ(falling, (std::set<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(balloon->m_ani->m_frame, 5);
}

// A hanging balloon in view draws from the stage's generator on every 60th frame, out of view
// never; each draw below 10 drops a Chalazi straight down.
TEST_F(Balloon, DropsChalazisOnlyInView)
{
    struct Case {
        float x;
        int32_t draws;
    };
    const Case cases[] = {{500.0f, 10}, {700.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        m_player->m_pos.x = 20.0f;
        CBalloon* balloon = Make(c.x, 200.0f);
        Frames(1);
        QRandom expected = m_stageRand;
        int expectedDrops = 0;
        for (int i = 0; i < c.draws; ++i)
            expectedDrops += qrand_int(&expected, 100) < 10 ? 1 : 0;
        const int32_t before = m_stageRand.m_draws;
        int drops = 0;
        for (int f = 0; f < 600; ++f) {
            m_world->Step();
            drops += Joined(32);
        }
        EXPECT_EQ(m_stageRand.m_draws - before, c.draws);
        EXPECT_EQ(drops, expectedDrops);
        balloon->Kill();
        Frames(1);
    }
}

// The edges of its numbers: hanging, it drops a Chalazi on a draw below 10 of 100; it draws only
// within 40 pixels of the view on each side; a defeat drops a gem on a roll below 80 of 100.
TEST_F(Balloon, DropsAtTheEdgesOfItsNumbers)
{
    struct Drop {
        int32_t draw; // of 100
        int chalazis;
    };
    m_player->m_pos.x = 20.0f;
    for (const Drop c : {Drop{9, 1}, Drop{10, 0}}) {
        SCOPED_TRACE(c.draw);
        CBalloon* balloon = Make(500.0f, 200.0f);
        int chalazis = 0;
        for (int f = 0; f < 3; ++f) {
            rand_test::queue_ints(&m_stageRand, {{c.draw, 100}});
            m_world->Step();
            chalazis += Joined(32);
        }
        EXPECT_EQ(chalazis, c.chalazis);
        balloon->Kill();
        Frames(1);
    }
    struct Edge {
        QVec2 pos;
        int32_t draws;
    };
    const Edge edges[] = {{{680.0f, 200.0f}, 1}, {{681.0f, 200.0f}, 0}, {{-40.0f, 200.0f}, 1},
                          {{-41.0f, 200.0f}, 0}, {{500.0f, -40.0f}, 1}, {{500.0f, -41.0f}, 0}};
    for (const Edge& c : edges) {
        SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y);
        m_player->m_pos.x = c.pos.x < 0.0f ? 600.0f : 20.0f;
        CBalloon* balloon = Make(c.pos.x, c.pos.y);
        const int32_t before = m_stageRand.m_draws;
        Frames(3);
        EXPECT_EQ(m_stageRand.m_draws - before, c.draws);
        balloon->Kill();
        Frames(1);
    }
    tslHitRecord shot;
    shot.damage = 1;
    shot.attributes = 0x1;
    ExpectGemBelow80(
        [&] {
            CBalloon* balloon = Make(500.0f, 200.0f);
            Frames(1);
            return balloon;
        },
        shot);
}

} // namespace
