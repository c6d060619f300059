#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects_art_support.h"

namespace {

using namespace enemy_test;

// The player stands at (100, 400) with its point 0 at (100, 384); the floor is at y 400.
constexpr QVec2 kPlayer{100.0f, 400.0f};

// A motion already in the given phase with the given timer.
template <class M>
M at(int32_t a_phase, int32_t a_timer)
{
    M m;
    m.m_phase = a_phase;
    m.m_timer = a_timer;
    return m;
}

// The base position after a_frames frames: the player plus the start's offset from the player
// shrunk by a_factor (the proportional approaches and retreats).
QVec2 scaled_from_player(QVec2 a_start, float a_factor)
{
    return {kPlayer.x + (a_start.x - kPlayer.x) * a_factor, kPlayer.y + (a_start.y - kPlayer.y) * a_factor};
}

// a_start moved a_distance away from the player along the line between them.
QVec2 away_from_player(QVec2 a_start, float a_distance)
{
    const float dx = a_start.x - kPlayer.x;
    const float dy = a_start.y - kPlayer.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    return {a_start.x + dx / len * a_distance, a_start.y + dy / len * a_distance};
}

// The angle of the shot's velocity from the line to 120 pixels above the player, in whole
// degrees.
int32_t shot_offset(const tslCChara* a_shot, QVec2 a_from)
{
    const float aim = std::atan2(kPlayer.y - 120.0f - a_from.y, kPlayer.x - a_from.x);
    const float turn = std::atan2(a_shot->m_vel.y, a_shot->m_vel.x) - aim;
    return static_cast<int32_t>(std::lround(turn * 180.0f / 3.14159f));
}

// Whether two angles in whole degrees point the same way.
bool same_angle(int32_t a_a, int32_t a_b)
{
    return ((a_a - a_b) % 360 + 360) % 360 == 0;
}

class EnemyMotion : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        // The small shot's animation, for the motions that fire.
        write({{effects_test::shared_file(0), effects_test::glow_anim({0xFF4040}, 8), false}});
    }
    // An idle enemy (the world's steps leave it alone) whose base and position are (x, y).
    TestEnemy* Enemy(QVec2 a_at) { return Spawn(a_at.x, a_at.y, false); }
    // Runs the motion for the frames; the answer of the last frame.
    static bool Run(tslIEnemyMotion& a_motion, tslCEnemy* a_enemy, int a_frames)
    {
        bool going = true;
        for (int i = 0; i < a_frames; ++i)
            going = a_motion.Move(a_enemy);
        return going;
    }
    // Whether an enemy noise went off since the last call.
    static bool Noised()
    {
        const bool noised = g_manaDensityEffect.m_frames_left > 0;
        g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
        return noised;
    }
    // An animation player on pages of one frame each, with loop sections (start, length).
    QAniPlay* Animation(size_t a_pages, std::vector<std::array<int32_t, 2>> a_loops)
    {
        datakit::AniDoc doc;
        doc.pages.resize(a_pages);
        doc.loop_count = static_cast<int32_t>(a_loops.size());
        for (size_t i = 0; i < a_loops.size(); ++i)
            doc.loops[i] = a_loops[i];
        write({{"loops.ani", datakit::ani_file(doc), false}});
        QAni* ani = tslEdgeCache_Get("loops.edg");
        QAniPlay* play = QAniPlay::create(ani);
        ani->release();
        return play;
    }
};

TEST_F(EnemyMotion, EachMotionMovesTheBaseAlongItsPath)
{
    struct Case {
        std::string name;
        std::shared_ptr<tslIEnemyMotion> motion;
        std::function<int32_t()> phase; // the motion's phase afterwards
        QVec2 start;
        int frames;
        QVec2 base;
        int32_t expectedPhase;
    };
    const auto make
        = [](std::string a_name, auto a_motion, QVec2 a_start, int a_frames, QVec2 a_base, int32_t a_phase) {
              auto m = std::make_shared<decltype(a_motion)>(a_motion);
              return Case{std::move(a_name), m, [m] { return m->m_phase; }, a_start, a_frames, a_base, a_phase};
          };
    using Floating = tslCFloatingEnemyMotion;
    using Floating2 = tslCFloatingEnemyMotion2;
    using Rotate = tslCFloatingRotateEnemyMotion;
    using Cannon = tslCFloatingCannonEnemyMotion;
    tslCDynamicEnemyMotion circling = at<tslCDynamicEnemyMotion>(1, 5);
    circling.m_frame = 45; // the circle's angle is 2 x 45 degrees
    tslCFallDownEnemyMotion descending;
    descending.m_phase = 3;
    tslCFallDownEnemyMotion waiting;
    waiting.m_phase = 2;
    tslCFallDownEnemyMotion hovering;
    hovering.m_phase = 4;
    tslCFallDownEnemyMotion swinging = hovering;
    swinging.m_counter = 90;
    tslCHitAndAwayEnemyMotion darting = at<tslCHitAndAwayEnemyMotion>(2, 3);
    darting.m_targetX = 300.0f;
    darting.m_targetY = 100.0f;
    tslCHitAndAwayEnemyMotion holding = darting;
    holding.m_targetY = 384.0f;

    const QVec2 s{400.0f, 100.0f}; // 300 right of the player and 300 above, out of the ground's reach
    const float root2 = std::sqrt(2.0f);
    std::vector<Case> cases = {
        // 0.8 a frame towards the player for the 10 frames of the timer, then the next rest.
        make("floating approach", at<Floating>(2, 10), s, 11, {s.x - 8.0f / root2, s.y + 8.0f / root2}, 3),
        make("floating within 160", at<Floating>(2, 10), {200.0f, 300.0f}, 5, {200.0f, 300.0f}, 2),
        make("floating retreat", at<Floating>(4, 10), s, 11, away_from_player(s, 2.0f), 1),
        // A fifth of the way while farther than 160: five frames of the ten.
        make("floating 2 approach", at<Floating2>(2, 10), s, 10, scaled_from_player(s, std::pow(0.8f, 5.0f)), 2),
        make("floating 2 retreat", at<Floating2>(4, 5), s, 5, away_from_player(s, 20.0f), 4),
        make("rotate step at the end of the rest", at<Rotate>(1, 0), s, 1, {s.x + 10.0f, s.y}, 2),
        make("rotate second rest of one frame", at<Rotate>(3, 100), s, 1, s, 4),
        make("rotate retreat", at<Rotate>(4, 3), {300.0f, 300.0f}, 3,
             scaled_from_player({300.0f, 300.0f}, std::pow(1.2f, 3.0f)), 4),
        // x: (100 + 180 cos 90 - 400) x 0.1; y: (-|384 + 180 sin 90| - 100) x 0.2.
        make("dynamic circling", circling, s, 1, {s.x - 30.0f, s.y - 132.8f}, 1),
        make("cannon approach", at<Cannon>(4, 5), s, 5,
             {kPlayer.x + 300.0f * std::pow(0.99f, 5.0f), kPlayer.y - 300.0f * std::pow(0.985f, 5.0f)}, 4),
        make("cannon retreat", at<Cannon>(12, 5), s, 6, away_from_player(s, 15.0f), 13),
        // Towards 200 above the player, 5 % a frame, until within 10: 45 moves, then hover.
        make("fall-down descent", descending, {250.0f, 100.0f}, 46, {250.0f, 200.0f - 100.0f * std::pow(0.95f, 45.0f)},
             4),
        make("fall-down waits while the player is 300 away", waiting, s, 10, s, 2),
        make("fall-down takes two frames before it waits", tslCFallDownEnemyMotion{}, {250.0f, 100.0f}, 2,
             {250.0f, 100.0f}, 2),
        make("fall-down starts on its third frame", tslCFallDownEnemyMotion{}, {250.0f, 100.0f}, 3, {250.0f, 100.0f},
             3),
        // 4 % a frame towards 200 above the player, 40 x sin(count degrees) off it.
        make("fall-down hovers", hovering, {250.0f, 300.0f}, 2,
             {250.0f, 296.0f + (200.0f + 40.0f * std::sin(3.14159f / 180.0f) - 296.0f) * 0.04f}, 4),
        make("fall-down hovers at the top of its swing", swinging, {250.0f, 200.0f}, 1,
             {250.0f, 200.0f + 40.0f * std::sin(3.14159f / 2.0f) * 0.04f}, 4),
        make("fall-down starts within 180", waiting, {250.0f, 100.0f}, 1, {250.0f, 100.0f}, 3),
        make("hit-and-away dart", darting, s, 4, {300.0f + 100.0f * std::pow(0.95f, 4.0f), s.y}, 3),
        make("hit-and-away holds near the player", holding, {150.0f, 380.0f}, 4, {150.0f, 380.0f}, 3),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = Enemy(c.start);
        EXPECT_TRUE(Run(*c.motion, e, c.frames));
        EXPECT_NEAR(e->m_base.x, c.base.x, 0.01f);
        EXPECT_NEAR(e->m_base.y, c.base.y, 0.01f);
        EXPECT_EQ(c.phase(), c.expectedPhase);
        e->Kill();
    }

    TestEnemy* e = Enemy(s);
    std::unique_ptr<tslIEnemyMotion> linear(tslLinearEnemyMotion_Create(90.0f, 2.0f));
    EXPECT_TRUE(Run(*linear, e, 10));
    EXPECT_NEAR(e->m_base.x, s.x, 0.01f);
    EXPECT_NEAR(e->m_base.y, s.y + 20.0f, 0.01f);
}

TEST_F(EnemyMotion, TheCyclesDrawTheirTimersFromTheStageGenerator)
{
    TestEnemy* e = Enemy({400.0f, 100.0f});
    const int32_t globalDraws = g_qrand.m_draws;
    QRandom replay = m_stageRand;
    tslCFloatingEnemyMotion floating;
    floating.Move(e);
    const int32_t rest = 30 + qrand_int(&replay, 31);
    EXPECT_EQ(floating.m_phase, 1);
    EXPECT_EQ(floating.m_timer, rest);
    // The rest counts its timer down and ends in the frame after.
    Run(floating, e, rest);
    EXPECT_EQ(floating.m_phase, 1);
    floating.Move(e);
    EXPECT_EQ(floating.m_phase, 2);
    EXPECT_EQ(floating.m_timer, 30 + qrand_int(&replay, 91));
    EXPECT_EQ(m_stageRand.m_draws, replay.m_draws);
    EXPECT_EQ(g_qrand.m_draws, globalDraws);
}

// Every motion's choices are play: run from one stage seed, a motion moves its enemy along the
// same path and makes the same play draws whatever the engine's generator was seeded with, as a
// replayed demo needs.
TEST_F(EnemyMotion, EveryMotionRepeatsWhateverTheEngineGeneratorHolds)
{
    struct Case {
        const char* name;
        std::function<tslIEnemyMotion*()> make;
    };
    const Case cases[] = {
        {"floating", [] { return new tslCFloatingEnemyMotion; }},
        {"floating 2", [] { return new tslCFloatingEnemyMotion2; }},
        {"floating-rotate", [] { return new tslCFloatingRotateEnemyMotion; }},
        {"dynamic", [] { return new tslCDynamicEnemyMotion; }},
        {"floating cannon", [] { return new tslCFloatingCannonEnemyMotion; }},
        {"hit-and-away", [] { return new tslCHitAndAwayEnemyMotion; }},
    };
    struct Path {
        std::vector<float> xs, ys;
        std::vector<int32_t> draws;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto play = [&](uint32_t a_engineSeed) {
            qrand_init(&m_stageRand, 77);
            qrand_init(&g_qrand, a_engineSeed);
            m_stageRand.m_draws = 0;
            TestEnemy* e = Enemy({300.0f, 200.0f});
            std::unique_ptr<tslIEnemyMotion> motion(c.make());
            Path path;
            for (int frame = 0; frame < 900; ++frame) {
                motion->Move(e);
                path.xs.push_back(e->m_base.x);
                path.ys.push_back(e->m_base.y);
                path.draws.push_back(m_stageRand.m_draws);
            }
            e->Kill();
            return path;
        };
        const Path first = play(1);
        const Path second = play(987654321);
        EXPECT_GT(first.draws.back(), 2) << "the motion draws its choices";
        EXPECT_EQ(first.draws, second.draws);
        EXPECT_EQ(first.xs, second.xs);
        EXPECT_EQ(first.ys, second.ys);
    }
}

TEST_F(EnemyMotion, TheDynamicHoldFiresOnlyWithThePlayerNear)
{
    struct Case {
        float x;
        bool near;
    };
    for (const Case c : {Case{450.0f, true}, Case{490.0f, false}}) {
        SCOPED_TRACE(c.x);
        TestEnemy* e = Enemy({c.x, 100.0f});
        tslCDynamicEnemyMotion dynamic = at<tslCDynamicEnemyMotion>(2, 0);
        QRandom replay = m_stageRand;
        Noised();
        dynamic.Move(e);
        // The 1-in-4 noise is drawn only when the player is less than 384 away.
        const bool noise = c.near && qrand_int(&replay, 4) == 0;
        EXPECT_EQ(Noised(), noise);
        EXPECT_EQ(dynamic.m_phase, 1);
        EXPECT_EQ(dynamic.m_timer, 120 + qrand_int(&replay, 121));
        e->Kill();
    }
}

TEST_F(EnemyMotion, TheEnterMotionsFadeInAndFinish)
{
    TestEnemy* e = Enemy({320.0f, 240.0f});
    tslCStayEnterMotion stay(20);
    EXPECT_TRUE(Run(stay, e, 10));
    EXPECT_EQ(e->m_alpha, 127);
    EXPECT_TRUE(Run(stay, e, 11)); // the frame that lands on 255 still runs
    EXPECT_FALSE(stay.Move(e));
    EXPECT_EQ(e->m_alpha, 255);

    tslCStayEnterMotion at_once(0);
    e->m_alpha = 0;
    EXPECT_FALSE(at_once.Move(e));
    EXPECT_EQ(e->m_alpha, 255);

    // Well inside the view the move enter only fades.
    tslCMoveEnterMotion inside;
    EXPECT_TRUE(Run(inside, e, 15));
    EXPECT_EQ(e->m_alpha, 127);
    EXPECT_TRUE(Run(inside, e, 16));
    EXPECT_FALSE(inside.Move(e));
    EXPECT_EQ(e->m_base.x, 320.0f);
    EXPECT_EQ(e->m_base.y, 240.0f);
}

TEST_F(EnemyMotion, AMoveEnterOffScreenClosesFivePercentAFrameAndNeverFinishes)
{
    // 40 pixels inside the view's left edge is still outside the view shrunk by 64.
    const QVec2 start{40.0f, 200.0f};
    TestEnemy* e = Enemy(start);
    tslCMoveEnterMotion enter;
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(enter.Move(e)) << i;
    const QVec2 base = scaled_from_player(start, std::pow(0.95f, 60.0f));
    EXPECT_NEAR(e->m_base.x, base.x, 0.01f);
    EXPECT_NEAR(e->m_base.y, base.y, 0.01f);
    EXPECT_EQ(e->m_alpha, 255);
}

TEST_F(EnemyMotion, RetreatsStayPutWhenTheEnemyIsOnThePlayer)
{
    struct Case {
        const char* name;
        std::unique_ptr<tslIEnemyMotion> motion;
    };
    Case cases[] = {
        {"floating", std::make_unique<tslCFloatingEnemyMotion>(at<tslCFloatingEnemyMotion>(4, 5))},
        {"floating 2", std::make_unique<tslCFloatingEnemyMotion2>(at<tslCFloatingEnemyMotion2>(4, 5))},
        {"cannon", std::make_unique<tslCFloatingCannonEnemyMotion>(at<tslCFloatingCannonEnemyMotion>(12, 5))},
    };
    // Above the floor's reach, so only the retreat could move the base.
    m_player->m_pos = {300.0f, 200.0f};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = Enemy({300.0f, 200.0f});
        Run(*c.motion, e, 5);
        EXPECT_EQ(e->m_base.x, 300.0f);
        EXPECT_EQ(e->m_base.y, 200.0f);
        e->Kill();
    }
}

TEST_F(EnemyMotion, KeepAboveGroundHoldsTheBase80AboveALineInReach)
{
    struct Case {
        QVec2 base;
        float y;
    };
    const Case cases[] = {
        {{300.0f, 350.0f}, 320.0f},   // floor 50 below
        {{300.0f, 320.0f}, 320.0f},   // floor exactly 80 below
        {{300.0f, 300.0f}, 300.0f},   // floor out of reach
        {{300.0f, 420.0f}, 320.0f},   // floor 20 above
        {{-2000.0f, 350.0f}, 350.0f}, // no line below
    };
    for (const Case& c : cases) {
        TestEnemy* e = Enemy(c.base);
        tslEnemyMotion_KeepAboveGround(e);
        EXPECT_EQ(e->m_base.y, c.y) << c.base.x << ", " << c.base.y;
        e->Kill();
    }
}

TEST_F(EnemyMotion, TheCannonOpensFiresClosesAndRetreats)
{
    TestEnemy* e = Enemy({400.0f, 100.0f});
    // An opening page 0 before the closed section on page 1, opening through pages 2 and 3, open
    // on page 4; pages 5 and 6 follow. It opens while still on page 0: put on the closed
    // section's first page, it leaves that section all the same.
    e->m_ani = Animation(7, {{1, 1}, {4, 1}});
    tslCFloatingCannonEnemyMotion cannon;
    cannon.m_phase = 5;
    std::vector<int32_t> phases{5};
    std::vector<int32_t> turning; // the pages shown while waiting to open and to close
    bool noisedOnOpening = false;
    for (int i = 0; i < 400 && cannon.m_phase != 12; ++i) {
        cannon.Move(e);
        if (cannon.m_phase == 7 && phases.back() == 6)
            noisedOnOpening = Noised();
        e->m_ani->step(); // the enemy steps its animation after its motion
        if (cannon.m_phase == 6 || cannon.m_phase == 10)
            turning.push_back(e->m_ani->m_page);
        if (cannon.m_phase != phases.back())
            phases.push_back(cannon.m_phase);
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(turning, (std::vector<int32_t>{3, 4, 2, 1}));
    EXPECT_TRUE(noisedOnOpening);
    EXPECT_GE(cannon.m_counter, 180);
    EXPECT_EQ(e->m_ani->m_page, 1);
    EXPECT_FALSE(e->m_ani->m_backward);

    // A wall ends the retreat, and only the retreat.
    struct Case {
        int32_t phase;
        int32_t after;
    };
    for (const Case c : {Case{11, 13}, Case{12, 13}, Case{4, 4}, Case{7, 7}}) {
        cannon.m_phase = c.phase;
        cannon.OnTerrainCollision();
        EXPECT_EQ(cannon.m_phase, c.after) << c.phase;
    }
}

TEST_F(EnemyMotion, TheGroundMotionJumpsBouncesAndTurns)
{
    TestEnemy* e = Enemy({300.0f, 400.0f});
    e->m_flags |= TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
    e->m_bodyRect = {-8, -16, 8, 0};
    tslCGroundEnemyMotion ground;
    Run(ground, e, 62); // settles, then waits out the 60 frames on the floor
    EXPECT_EQ(ground.m_phase, 2);
    Run(ground, e, 2);
    EXPECT_EQ(ground.m_phase, 4);
    EXPECT_EQ(e->m_vel.y, -12.0f);
    EXPECT_EQ(e->m_acc.y, 0.4f);

    // At the top of the jump it falls, and bounces once where it lands.
    e->m_pos.y = 300.0f;
    e->m_vel.y = 0.0f;
    Run(ground, e, 2);
    EXPECT_EQ(ground.m_phase, 6);
    ground.Move(e);
    EXPECT_EQ(ground.m_phase, 6);
    e->m_pos.y = 400.0f;
    ground.Move(e);
    EXPECT_EQ(ground.m_phase, 7);
    EXPECT_EQ(e->m_vel.y, -6.0f);
    e->m_vel.y = 0.0f;
    ground.Move(e);
    EXPECT_EQ(ground.m_phase, 8);
    EXPECT_EQ(e->m_acc.y, 0.0f);

    // It turns about after 30 frames and walks the other way.
    EXPECT_EQ(e->m_facing, -1);
    Run(ground, e, 31);
    EXPECT_EQ(ground.m_phase, 9);
    EXPECT_EQ(e->m_facing, 1);
    ground.Move(e);
    EXPECT_EQ(ground.m_phase, 10);
    EXPECT_FLOAT_EQ(e->m_vel.x, 1.2f);

    // It walks out the timer drawn at the turn, then stops and waits on the floor again.
    const int32_t walk = ground.m_timer;
    EXPECT_GE(walk, 30);
    EXPECT_LE(walk, 120);
    Run(ground, e, walk);
    EXPECT_EQ(ground.m_phase, 10);
    ground.Move(e);
    EXPECT_EQ(ground.m_phase, 1);
    ground.Move(e);
    EXPECT_EQ(ground.m_phase, 2);
    EXPECT_EQ(e->m_vel.x, 0.0f);
    // Every walk's end draws the rest that follows from the stage generator: 30 to 120 frames.
    for (int i = 0; i < 8; ++i) {
        tslCGroundEnemyMotion ending = at<tslCGroundEnemyMotion>(10, 0);
        QRandom draw = m_stageRand;
        ending.Move(e);
        EXPECT_EQ(ending.m_phase, 1);
        EXPECT_EQ(ending.m_timer, 30 + qrand_int(&draw, 91)) << i;
    }

    // Off the ground outside the jump it falls.
    TestEnemy* high = Enemy({200.0f, 200.0f});
    high->m_flags |= TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
    high->m_bodyRect = {-8, -16, 8, 0};
    tslCGroundEnemyMotion walking = at<tslCGroundEnemyMotion>(10, 20);
    walking.Move(high);
    EXPECT_EQ(walking.m_phase, 5);
}

TEST_F(EnemyMotion, ABossPartWaitsInvisibleThenPlaysToItsLoop)
{
    QRandom replay = m_stageRand;
    const int32_t globalDraws = g_qrand.m_draws;
    CBossPartEnter enter;
    const int32_t wait = qrand_int(&replay, 121);
    EXPECT_EQ(enter.m_timer, wait);
    EXPECT_EQ(g_qrand.m_draws, globalDraws);

    TestEnemy* e = Enemy({300.0f, 200.0f});
    // Two pages of entrance before the loop on pages 2 and 3.
    e->m_ani = Animation(4, {{2, 2}});
    EXPECT_TRUE(Run(enter, e, wait));
    EXPECT_EQ(e->m_alpha, 0);
    EXPECT_TRUE(enter.Move(e));
    EXPECT_EQ(e->m_alpha, 255);
    EXPECT_EQ(e->m_ani->m_page, 0);
    EXPECT_TRUE(enter.Move(e));
    EXPECT_EQ(e->m_ani->m_page, 1);
    EXPECT_FALSE(enter.Move(e));
    EXPECT_EQ(e->m_ani->m_page, 2);

    // Already inside the loop, it is put back on the loop's first page.
    CBossPartEnter looping;
    looping.m_phase = 1;
    e->m_ani->setpage(2);
    EXPECT_FALSE(looping.Move(e));
    EXPECT_EQ(e->m_ani->m_page, 2);
}

TEST_F(EnemyMotion, TheDynamicAndTheCannonFireAboveThePlayer)
{
    // The enemy shots queued since the last call.
    const auto shots = [this] {
        std::vector<tslCChara*> queued;
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (c->m_type == 5)
                queued.push_back(c);
        m_world->m_manager.FlushPending();
        return queued;
    };
    const QVec2 from{450.0f, 100.0f};
    TestEnemy* e = Enemy(from);
    tslCDynamicEnemyMotion dynamic = at<tslCDynamicEnemyMotion>(2, 0);
    dynamic.Move(e);
    std::vector<tslCChara*> fired = shots();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_TRUE(same_angle(shot_offset(fired[0], from), 0));
    EXPECT_NEAR(std::hypot(fired[0]->m_vel.x, fired[0]->m_vel.y), 4.0f, 0.001f);

    // The cannon's sweep fires at counts 60 to 119, turned (10 - count mod 20) x 20 degrees; its
    // scatter at every fourth count below 30, within 8 degrees.
    tslCFloatingCannonEnemyMotion cannon;
    cannon.m_phase = 7;
    int32_t sweeps = 0;
    int32_t scatters = 0;
    while (cannon.m_phase == 7) {
        cannon.Move(e);
        fired = shots();
        if (fired.empty())
            continue;
        ASSERT_EQ(fired.size(), 1u);
        const int32_t c = cannon.m_counter;
        const int32_t offset = shot_offset(fired[0], from);
        if (c < 30) {
            EXPECT_EQ(c % 4, 0);
            EXPECT_LE(std::abs(offset), 8) << c;
            ++scatters;
        } else {
            ASSERT_TRUE(c >= 60 && c < 120) << c;
            EXPECT_TRUE(same_angle(offset, (10 - c % 20) * 20)) << c << ": " << offset;
            ++sweeps;
        }
    }
    EXPECT_GT(sweeps, 0);
    EXPECT_GT(scatters, 0);
    // The edges of the sweep, on a draw of 0 of 2: counts 60 and 119 fire, 59 and 120 do not.
    for (const auto& [count, fires] :
         {std::pair<int32_t, bool>{59, false}, {60, true}, {119, true}, {120, false}}) {
        cannon.m_phase = 7;
        cannon.m_counter = count - 1;
        rand_test::queue_ints(&m_stageRand, {{0, 2}});
        cannon.Move(e);
        EXPECT_EQ(shots().size(), fires ? 1u : 0u) << count;
    }
}

} // namespace
