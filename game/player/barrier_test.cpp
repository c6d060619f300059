// The barriers around an owner in a headless world of enemy-side characters: the protection
// barrier's fade and strikes (and its display-only variant), the repulsion barrier's rings and
// pushes, and both drawn on the software device.
#include "game/player/barrier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/rand_test_support.h"
#include "game/hud/effects_art_support.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr uint32_t kIgnoredFlag = 0x8000000;

// An enemy-side character that also records walls and parameters.
class Target : public BoxChara {
public:
    explicit Target(int32_t a_group = 2)
        : BoxChara(a_group)
    {
    }
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override
    {
        log += "wall" + std::to_string(a_count) + ";";
    }
    void SetParam(int32_t a_id, float a_value) override
    {
        log += "param" + std::to_string(a_id) + "=" + std::to_string(static_cast<int>(a_value)) + ";";
    }
};

// A ring picture of the given size, its origin at the centre: a band of the colour a tenth of
// the size wide just inside the edge.
datakit::Img1Image ring_picture(uint32_t a_size, uint32_t a_rgb)
{
    datakit::Img1Image img = datakit::img1_blank(a_size, a_size, 0);
    img.origin_x = static_cast<int32_t>(a_size / 2);
    img.origin_y = static_cast<int32_t>(a_size / 2);
    const float half = static_cast<float>(a_size) / 2.0f;
    for (uint32_t y = 0; y < a_size; ++y)
        for (uint32_t x = 0; x < a_size; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half) / half;
            if (d < 0.85f || d >= 0.95f)
                continue;
            uint8_t* p = &img.rows[(y * a_size + x) * 4];
            p[0] = a_rgb & 0xFF;
            p[1] = (a_rgb >> 8) & 0xFF;
            p[2] = (a_rgb >> 16) & 0xFF;
            p[3] = 255;
        }
    return img;
}

std::vector<uint8_t> ring_anim()
{
    datakit::QedgDoc doc;
    datakit::QedgPage page;
    page.width = 200;
    page.height = 200;
    datakit::QedgLayer layer;
    layer.name = "ring";
    layer.image = ring_picture(200, 0xFFFFFF);
    page.layers.push_back(layer);
    doc.pages.push_back(page);
    return datakit::qedg_file(doc);
}

// The ring animation, a seeded stage generator and a world holding the owner: a player-side
// character at (500, 300) whose point 3 lies 80 above its feet and point 0 40 above.
template <class Base>
class BarrierFixtureOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        this->write({{effects_test::shared_file(5), ring_anim(), false}});
        qrand_init(&m_rand, 1234);
        g_stageRand = &m_rand;
        m_world = std::make_unique<TestWorld>();
        m_owner = m_world->Join(new BoxChara(1));
        m_owner->m_pos = {500.0f, 300.0f};
        m_owner->points[0] = {0.0f, -40.0f};
        m_owner->points[3] = {0.0f, -80.0f};
        m_owner->m_vel = {3.0f, -2.0f};
    }
    void TearDown() override
    {
        m_world.reset();
        g_stageRand = nullptr;
        tslEdgeRes_Clear();
        Base::TearDown();
    }

    // An enemy-side character at (x, y) with an attack box of 10 x 10 around its position and
    // point 0 at its position; damageable ones also get a damage box.
    Target* AddTarget(float a_x, float a_y, uint32_t a_flags = 0, int32_t a_type = 0)
    {
        Target* t = m_world->Join(new Target);
        t->m_pos = {a_x, a_y};
        t->m_flags |= a_flags;
        t->m_type = a_type;
        t->boxes[TSL_BOX_ATTACK] = {{-5, -5, 5, 5}};
        if (a_flags & TSL_CHARA_DAMAGEABLE)
            t->boxes[TSL_BOX_DAMAGE] = {{-5, -5, 5, 5}};
        return t;
    }

    QRandom m_rand{};
    std::unique_ptr<TestWorld> m_world;
    BoxChara* m_owner = nullptr;
};

using BarrierTest = BarrierFixtureOn<core_test::DataTreeTest>;

// The frames on which the barrier enters each state while stepped with the timer counting down
// from a_start (or -1 throughout), at most a_frames frames; -1 for states never reached.
std::vector<int32_t> state_entries(CProtectionBarrier* a_barrier, tslCChara* a_owner, int32_t a_start,
                                   int32_t a_frames)
{
    std::vector<int32_t> entered(6, -1);
    entered[CProtectionBarrier::STATE_START] = 0;
    for (int32_t frame = 1; frame <= a_frames; ++frame) {
        const int32_t left = a_start < 0 ? -1 : a_start - frame;
        a_barrier->Step(a_owner, left);
        if (entered[a_barrier->m_state] < 0)
            entered[a_barrier->m_state] = frame;
    }
    return entered;
}

TEST_F(BarrierTest, ProtectionFadesInHoldsAndFadesOutOverTheLastSixtyFrames)
{
    struct Case {
        int32_t start; // the power-up timer on the frame before the first step; -1 unlimited
        std::vector<int32_t> entered;
    };
    const Case cases[] = {
        // Fading in from frame 1; the 30-frame run (with its landing step) is seen over on frame
        // 33. Holding until the timer reads 60 (frame 140), the 60-frame fade-out from frame 141,
        // over on frame 203.
        {200, {1, 0, 33, 140, 141, 203}},
        // Already within the last 60 frames: the fade-out follows the fade-in at once.
        {40, {1, 0, 33, 34, 35, 97}},
        // Unlimited: -1 read as unsigned never comes below 61.
        {-1, {1, 0, 33, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CProtectionBarrier barrier;
        EXPECT_EQ(state_entries(&barrier, m_owner, c.start, 1000), c.entered);
        EXPECT_EQ(barrier.m_framesLeft, c.start < 0 ? -1 : c.start - 1000);
        EXPECT_FLOAT_EQ(barrier.m_fade.m_current, c.start < 0 ? 1.0f : 0.0f);
    }
}

TEST_F(BarrierTest, ProtectionStrikesEnemiesNearbyUntilItIsGone)
{
    // Point 3 is at (500, 220): the square reaches 400..600 and 120..320.
    Target* shot = AddTarget(580.0f, 220.0f);
    Target* enemy = AddTarget(440.0f, 300.0f, TSL_CHARA_DAMAGEABLE);
    // Each of the enemy's points in its own place: the hit lands by point 0 only.
    enemy->points[0] = {-6.0f, -10.0f};
    enemy->points[1] = {30.0f, 30.0f};
    enemy->points[2] = {-30.0f, 20.0f};
    enemy->points[3] = {0.0f, -50.0f};
    Target* boxless = AddTarget(500.0f, 150.0f, TSL_CHARA_DAMAGEABLE);
    boxless->boxes[TSL_BOX_DAMAGE].clear();
    Target* ignored = AddTarget(500.0f, 200.0f, TSL_CHARA_DAMAGEABLE | kIgnoredFlag);
    Target* far = AddTarget(620.0f, 220.0f, TSL_CHARA_DAMAGEABLE);
    Target* friendly = m_world->Join(new Target(1));
    friendly->boxes[TSL_BOX_ATTACK] = {{-5, -5, 5, 5}};
    friendly->m_pos = {500.0f, 220.0f};

    CProtectionBarrier barrier;
    int32_t strikes = 0;
    int32_t frame = 0;
    for (int32_t left = 100; barrier.m_state != CProtectionBarrier::STATE_GONE; --left, ++frame) {
        const size_t before = enemy->damaged_by.size();
        barrier.Step(m_owner, left);
        const bool struck = enemy->damaged_by.size() > before;
        // Every step strikes up to the one that lands on the gone state.
        ASSERT_EQ(struck, barrier.m_state != CProtectionBarrier::STATE_GONE) << frame;
        strikes += struck;
    }
    EXPECT_EQ(strikes, frame - 1);
    EXPECT_EQ(shot->log, [&] {
        std::string s;
        for (int32_t i = 0; i < strikes; ++i)
            s += "wall0;";
        return s;
    }());
    for (int32_t i = 0; i < 20; ++i)
        barrier.Step(m_owner, -1);
    EXPECT_EQ(enemy->damaged_by.size(), static_cast<size_t>(strikes));
    EXPECT_EQ(boxless->log, "");
    EXPECT_EQ(ignored->log, "");
    EXPECT_EQ(far->log, "");
    EXPECT_EQ(friendly->log, "");

    const tslHitRecord& hit = enemy->damaged_by.front();
    EXPECT_EQ(hit.vector.x, 3.0f);
    EXPECT_EQ(hit.vector.y, -2.0f);
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.attributes, 1);
    EXPECT_EQ(hit.attacker, m_owner);
    EXPECT_EQ(hit.attackerBox.left, 400);
    EXPECT_EQ(hit.attackerBox.top, 120);
    EXPECT_EQ(hit.attackerBox.right, 600);
    EXPECT_EQ(hit.attackerBox.bottom, 320);
    EXPECT_EQ(hit.attackerBoxValue, -1);
    // Halfway between the owner's point 0 (500, 260) and the enemy's (434, 290), both in the world.
    EXPECT_EQ(hit.hitPoint.x, 467.0f);
    EXPECT_EQ(hit.hitPoint.y, 275.0f);
}

TEST_F(BarrierTest, DisplayOnlyProtectionFadesTheSameAndNeverTouches)
{
    Target* shot = AddTarget(500.0f, 220.0f);
    Target* enemy = AddTarget(500.0f, 220.0f, TSL_CHARA_DAMAGEABLE);
    std::unique_ptr<CProtectionBarrier, void (*)(CProtectionBarrier*)> shown(
        CProtectionBarrier_CreateDisplayOnly(), [](CProtectionBarrier* b) { b->release(); });
    CProtectionBarrier striking;
    for (int32_t left = 120; left > -10; --left) {
        shown->Step(m_owner, left);
        striking.Step(m_owner, left);
        ASSERT_EQ(shown->m_state, striking.m_state) << left;
        ASSERT_EQ(shown->m_fade.m_current, striking.m_fade.m_current) << left;
    }
    EXPECT_EQ(shown->m_state, CProtectionBarrier::STATE_GONE);
    // Only the striking barrier touched them.
    EXPECT_FALSE(enemy->damaged_by.empty());
    const size_t struck = enemy->damaged_by.size();
    EXPECT_EQ(shot->log.size(), struck * std::string("wall0;").size());

    Target* other_shot = AddTarget(500.0f, 220.0f);
    Target* other_enemy = AddTarget(500.0f, 220.0f, TSL_CHARA_DAMAGEABLE);
    CProtectionBarrier* fresh = CProtectionBarrier_CreateDisplayOnly();
    for (int32_t i = 0; i < 50; ++i)
        fresh->Step(m_owner, -1);
    fresh->release();
    EXPECT_EQ(other_shot->log, "");
    EXPECT_TRUE(other_enemy->damaged_by.empty());
}

TEST_F(BarrierTest, RepulsionRingsRestartHalfACycleApart)
{
    CRepulsionBarrier* barrier = CRepulsionBarrier_Create();
    float a = 0.0f;
    float b = 0.0f;
    for (int32_t frame = 1; frame <= 100; ++frame) {
        barrier->Step(m_owner, -1);
        a = frame % 40 == 0 ? 0.6f : a + (1.0f - a) * 0.1f;
        b = frame % 40 == 20 ? 0.6f : b + (1.0f - b) * 0.1f;
        ASSERT_FLOAT_EQ(barrier->m_ringA, a) << frame;
        ASSERT_FLOAT_EQ(barrier->m_ringB, b) << frame;
    }
    EXPECT_EQ(barrier->m_counter, 100);
    // Ring A restarted on frame 80, ring B on frame 100.
    EXPECT_FLOAT_EQ(barrier->m_ringB, 0.6f);
    EXPECT_GT(barrier->m_ringA, 0.9f);

    // Disabled, the counter runs on but the rings stand still; enabled again, the cycle goes on
    // from the counter.
    barrier->Disable();
    const float held_a = barrier->m_ringA;
    for (int32_t i = 0; i < 19; ++i)
        barrier->Step(m_owner, -1);
    EXPECT_EQ(barrier->m_counter, 119);
    EXPECT_EQ(barrier->m_ringA, held_a);
    barrier->Enable();
    barrier->Step(m_owner, -1);
    EXPECT_FLOAT_EQ(barrier->m_ringA, 0.6f);
    barrier->release();
}

TEST_F(BarrierTest, RepulsionPushesEnemyShotsAwayFromTheCentre)
{
    // Point 3, the square's centre, is at (500, 220); it reaches 120 each way.
    struct Case {
        float dx, dy; // the shot's point 0 from the centre
        QVec2 vel;
        bool pushed; // the new velocity is kept
    };
    const Case cases[] = {
        {30.0f, 40.0f, {0.0f, 0.0f}, true},
        {-60.0f, 0.0f, {2.0f, 1.0f}, true},
        {0.0f, -50.0f, {0.0f, 0.0f}, true},
        {0.0f, 0.0f, {1.5f, -0.5f}, true},   // right at the centre: no push, the velocity stays
        {0.5f, 0.0f, {0.0f, 0.0f}, true},    // closer than 1: d^2 taken as 1
        {119.0f, 0.0f, {0.0f, 0.0f}, false}, // a push below 0.1 is dropped
    };
    // A shot is pushed away along its point 0, which lies off its position and its other points.
    const QVec2 point0{3.0f, -4.0f};
    std::vector<Target*> shots;
    for (const Case& c : cases) {
        shots.push_back(AddTarget(500.0f + c.dx - point0.x, 220.0f + c.dy - point0.y, 0, 5));
        shots.back()->points[0] = point0;
        shots.back()->points[3] = {-20.0f, 15.0f};
        shots.back()->m_vel = c.vel;
    }
    Target* pushed_param = AddTarget(510.0f, 220.0f, 0, 32);
    Target* other = AddTarget(490.0f, 220.0f, 0, 7);
    other->m_vel = {1.0f, 1.0f};
    Target* beyond = AddTarget(500.0f, 360.0f, 0, 5);

    QRandom expected = m_rand;
    CRepulsionBarrier* barrier = CRepulsionBarrier_Create();
    barrier->Step(m_owner, -1);
    barrier->release();

    for (size_t i = 0; i < shots.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // One draw per shot, in the order the world lists them, the centre's included.
        const float s = 6.0f + 4.0f * static_cast<float>(qrand_next(&expected) * (1.0 / 2147483648.0));
        ASSERT_GE(s, 6.0f);
        ASSERT_LT(s, 10.0f);
        const float d2 = std::max(c.dx * c.dx + c.dy * c.dy, 1.0f);
        const QVec2 want = c.pushed ? QVec2{c.vel.x + s * c.dx / d2, c.vel.y + s * c.dy / d2} : c.vel;
        EXPECT_FLOAT_EQ(shots[i]->m_vel.x, want.x);
        EXPECT_FLOAT_EQ(shots[i]->m_vel.y, want.y);
    }
    // The first case is pushed 1/50 of s along (3, 4): length s / 50.
    EXPECT_GT(std::hypot(shots[0]->m_vel.x, shots[0]->m_vel.y), 0.12f);
    EXPECT_EQ(m_rand.m_draws, static_cast<int32_t>(shots.size()));
    EXPECT_EQ(pushed_param->log, "param55=1;");
    EXPECT_EQ(other->m_vel.x, 1.0f);
    EXPECT_EQ(beyond->m_vel.x, 0.0f);
    EXPECT_EQ(beyond->m_vel.y, 0.0f);
}

TEST_F(BarrierTest, DisabledRepulsionPushesNothing)
{
    Target* shot = AddTarget(530.0f, 220.0f, 0, 5);
    CRepulsionBarrier* barrier = CRepulsionBarrier_Create();
    barrier->Disable();
    barrier->Step(m_owner, -1);
    EXPECT_EQ(shot->m_vel.x, 0.0f);
    EXPECT_EQ(m_rand.m_draws, 0);
    barrier->Enable();
    barrier->Step(m_owner, -1);
    EXPECT_GT(shot->m_vel.x, 0.0f);
    EXPECT_EQ(m_rand.m_draws, 1);
    barrier->release();
}

#ifdef TSL_GOLDEN_DIR

using BarrierDrawTest = BarrierFixtureOn<core_test::DataTreeVideoTest>;

// Draws the barrier around the owner standing with its feet at (x, y) on the screen.
void draw_at(tslIBarrier* a_barrier, tslCChara* a_owner, float a_x, float a_y)
{
    g_world_stack->push();
    qvideo_translate(a_x, a_y, 0.0f);
    a_barrier->Draw(a_owner);
    qvideo_pop_world();
}

TEST_F(BarrierDrawTest, BothBarriersMatchGolden)
{
    qvideo_set_screen(640, 480);
    qrand_init(&g_qrand, 99);
    fill(0xFF202830);

    // The protection barrier of an unlimited power-up held (no jitter or flicker), one half
    // faded in, a display-only one held, and a running-out one with its jitter.
    CProtectionBarrier* held = CProtectionBarrier_Create();
    CProtectionBarrier* half = CProtectionBarrier_Create();
    CProtectionBarrier* shown = CProtectionBarrier_CreateDisplayOnly();
    CProtectionBarrier* ending = CProtectionBarrier_Create();
    for (int32_t i = 0; i < 40; ++i) {
        held->Step(m_owner, -1);
        shown->Step(m_owner, -1);
        ending->Step(m_owner, 500);
    }
    for (int32_t i = 0; i < 16; ++i)
        half->Step(m_owner, -1);
    ending->m_framesLeft = 100;
    draw_at(held, m_owner, 110.0f, 200.0f);
    draw_at(half, m_owner, 320.0f, 200.0f);
    draw_at(shown, m_owner, 530.0f, 200.0f);
    draw_at(ending, m_owner, 110.0f, 440.0f);

    // The repulsion barrier with ring B just restarted and ring A half a cycle on; a disabled
    // one draws nothing.
    CRepulsionBarrier* rings = CRepulsionBarrier_Create();
    for (int32_t i = 0; i < 60; ++i)
        rings->Step(m_owner, -1);
    draw_at(rings, m_owner, 320.0f, 440.0f);
    CRepulsionBarrier* off = CRepulsionBarrier_Create();
    off->Disable();
    const uint64_t calls = qvideo_draw_calls();
    draw_at(off, m_owner, 530.0f, 440.0f);
    EXPECT_EQ(qvideo_draw_calls(), calls);

    gfx_test::expect_golden(target(), "player_barriers.png");
    for (tslIBarrier* b : std::initializer_list<tslIBarrier*>{held, half, shown, ending, rings, off})
        b->release();
}

// Running out, the protection barrier skips its drawing on a draw below its flicker share of 100:
// 40 with no frames left, falling to 1 from 293 frames left and 0 from 300 on, when nothing is
// drawn for it.
TEST_F(BarrierDrawTest, TheFlickerHidesItOnADrawBelowItsShare)
{
    struct Case {
        int32_t framesLeft;
        int32_t draw; // of 100
        bool shown;
    };
    const Case cases[] = {{0, 39, false}, {0, 40, true},   {293, 0, false}, {299, 0, false},
                          {299, 1, true}, {292, 1, false}, {300, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.framesLeft << " frames left, draw " << c.draw);
        CProtectionBarrier* barrier = CProtectionBarrier_Create();
        for (int32_t i = 0; i < 40; ++i)
            barrier->Step(m_owner, 500);
        barrier->m_framesLeft = c.framesLeft;
        rand_test::queue_ints(&g_qrand, {{c.draw, 100}});
        const uint64_t calls = qvideo_draw_calls();
        draw_at(barrier, m_owner, 320.0f, 240.0f);
        EXPECT_EQ(qvideo_draw_calls() > calls, c.shown);
        barrier->release();
    }
}

#endif

} // namespace
