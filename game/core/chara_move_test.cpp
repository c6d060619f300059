#include <gtest/gtest.h>

#include <cmath>

#include "engine/script/lua_test_support.h"
#include "game/core/chara.h"
#include "game/core/chara_test_support.h"
#include "game/core/params.h"

namespace {

// The scripted world (y grows downwards; floors run left to right, the ceiling right to left,
// the wall upwards so that its solid side is on its right):
//
//            ceiling 100..250 at y 200
//
//                          upper floor 400..600   floor 700..1000 | wall at x 1000
//   floor 0..300 at 400   / 45° slope 300..400     y 300          |
//                        /                  pit floor 600..700 at y 500
//
// Further right, a nook (a wall at x 1300 from y 300 up to 100, under a ceiling rising to the
// left from its top to (1200, 50)) and a short ceiling 1500..1510 at y 200.
const std::vector<QMapLine> kWorld = {
    {0, 400, 300, 400},     // lower floor
    {300, 400, 400, 300},   // slope
    {400, 300, 600, 300},   // upper floor, ends at the gap
    {600, 500, 700, 500},   // the gap's floor
    {700, 300, 1000, 300},  // floor beyond the gap
    {1000, 300, 1000, 0},   // wall, faces left
    {250, 200, 100, 200},   // ceiling with corners at x 100 and 250
    {1300, 300, 1300, 100}, // the nook's wall, faces left
    {1300, 100, 1200, 50},  // the nook's ceiling
    {1510, 200, 1500, 200}, // short ceiling
};

struct Row {
    float x, y, vx, vy;
    const char* trace;
};

struct Scenario {
    const char* name;
    QVec2 pos, vel, acc;
    QVec2 last_diagonal;
    std::vector<Row> rows; // the state after each frame
};

// Each frame is MoveDefault, as update groups 1 and 3 run it; OnLanding zeroes vy and
// OnTerrainCollision resolves with a head-hit speed of -4.
const Scenario kScenarios[] = {
    {"lands from a plain fall",
     {150, 390},
     {0, 3},
     {0, 0},
     {0, 0},
     {{150, 393, 0, 3, ""}, {150, 396, 0, 3, ""}, {150, 400, 0, 0, "land;"}, {150, 400, 0, 0, ""}}},
    // The probe reaches 7 below the box at frame 5 and moves it onto the floor; gravity then
    // sinks it half a unit each frame, which the next probe takes back.
    {"lands under gravity",
     {150, 380},
     {1, 2},
     {0, 0.5f},
     {0, 0},
     {{151, 382.5f, 1, 2.5f, ""},
      {152, 385.5f, 1, 3, ""},
      {153, 389, 1, 3.5f, ""},
      {154, 393, 1, 4, ""},
      {155, 400.5f, 1, 0.5f, "land;"},
      {156, 400.5f, 1, 0.5f, "land;"}}},
    // Walking into the 45° slope: the blocked part of each step slides along it, (2, -2) for a
    // step of 4.
    {"slides up the slope",
     {280, 400},
     {4, 0},
     {0, 0.5f},
     {0, 0},
     {{284, 400.5f, 4, 0.5f, ""},
      {288, 400.5f, 4, 0.5f, "land;"},
      {292, 400.5f, 4, 0.5f, "land;"},
      {294, 398, 4, 0.5f, "land;terrain1;"},
      {296, 396, 4, 0.5f, "land;terrain1;"},
      {298, 394, 4, 0.5f, "land;terrain1;"}}},
    {"stops at the wall",
     {980, 300},
     {4, 0},
     {0, 0},
     {0, 0},
     {{984, 300, 4, 0, ""},
      {988, 300, 4, 0, ""},
      {992, 300, 4, 0, ""},
      {992, 300, 4, 0, "terrain1;"},
      {992, 300, 4, 0, "terrain1;"}}},
    // The box overlaps the ceiling's left corner by 3: shifted left by the first free odd
    // offset (1 still touches, 3 clears), keeping its full velocity.
    {"slips past the ceiling corner",
     {95, 235},
     {0, -10},
     {0, 0.5f},
     {0, 0},
     {{92, 225, 0, -9.5f, "terrain1;"}, {92, 216, 0, -9, ""}}},
    // Under the short ceiling both ways out are within reach: 15 to the left, 13 to the right.
    // Every left offset is tried before the first right one.
    {"slips left past a short ceiling",
     {1506, 235},
     {0, -10},
     {0, 0.5f},
     {0, 0},
     {{1491, 225, 0, -9.5f, "terrain1;"}, {1491, 216, 0, -9, ""}}},
    // Under the middle of the ceiling no offset up to 23 is free: the box stops under it (the
    // bisection leaves it 0.1875 short) and its head hits.
    {"hits its head",
     {175, 235},
     {0, -10},
     {0, 0.5f},
     {0, 0},
     {{175, 232.1875f, 0, 0.5f, "terrain1;head;"}, {175, 233.1875f, 0, 1, ""}}},
    // Jumping into the nook: stopped by the wall after (1.875, -1.875) (the bisection's free
    // part), it slides up the wall by 2.0625 into the ceiling, then along the ceiling away from
    // the wall by the rest of its upward 4.125 projected, (-0.825, -0.4125).
    {"slides twice in the nook", {1290, 136}, {6, -6}, {0, 0.5f}, {0, 0}, {{1291.05f, 131.65f, 6, -5.5f, "terrain1;"}}},
    // Sunk 5 into the floor, walking: the map reports the floor, the one-sided sweep does not.
    // It backs out along its last diagonal motion (0.6, 0.8) until a sweep forward meets the
    // floor: 7 steps back, then 0.3, 0.4 forward.
    {"recovers when stuck",
     {150, 405},
     {2, 0},
     {0, 0},
     {3, 4},
     {{146.1f, 399.8f, 2, 0, "terrain1;"}, {148.1f, 399.8f, 2, 0, ""}}},
    {"stays stuck without a diagonal motion or previous position",
     {150, 405},
     {2, 0},
     {0, 0},
     {0, 0},
     {{150, 405, 2, 0, "terrain1;"}, {150, 405, 2, 0, "terrain1;"}}},
    {"passes up through a floor",
     {800, 340},
     {0, -10},
     {0, 0},
     {0, 0},
     {{800, 330, 0, -10, ""},
      {800, 320, 0, -10, ""},
      {800, 310, 0, -10, ""},
      {800, 300, 0, -10, ""},
      {800, 290, 0, -10, ""}}},
    // Walking off the upper floor: the probe finds it while the box's left edge is short of 600.
    {"walks off into the gap",
     {596, 300},
     {3, 0},
     {0, 0.5f},
     {0, 0},
     {{599, 300.5f, 3, 0.5f, ""},
      {602, 300.5f, 3, 0.5f, "land;"},
      {605, 300.5f, 3, 0.5f, "land;"},
      {608, 300.5f, 3, 0.5f, "land;"},
      {611, 301.5f, 3, 1, ""},
      {614, 303, 3, 1.5f, ""}}},
};

} // namespace

TEST(CharaMove, ScriptedWorldTraces)
{
    for (const Scenario& s : kScenarios) {
        TestStage stage(kWorld);
        Held<TestChara> c;
        c->m_pos = s.pos;
        c->m_vel = s.vel;
        c->m_acc = s.acc;
        c->m_lastDiagVel = s.last_diagonal;
        for (size_t f = 0; f < s.rows.size(); ++f) {
            c->trace.clear();
            c->MoveDefault();
            const Row& r = s.rows[f];
            SCOPED_TRACE(std::string(s.name) + ", frame " + std::to_string(f + 1));
            EXPECT_NEAR(c->m_pos.x, r.x, 1e-3);
            EXPECT_NEAR(c->m_pos.y, r.y, 1e-3);
            EXPECT_NEAR(c->m_vel.x, r.vx, 1e-3);
            EXPECT_NEAR(c->m_vel.y, r.vy, 1e-3);
            EXPECT_EQ(c->trace, r.trace);
        }
    }
}

TEST(CharaMove, FallsThroughTheGapOntoItsFloor)
{
    TestStage stage(kWorld);
    Held<TestChara> c;
    c->m_pos = {611, 301.5f};
    c->m_vel = {1, 1};
    c->m_acc = {0, 0.5f};
    int frames = 0;
    while (c->trace.find("land;") == std::string::npos && frames < 100) {
        c->trace.clear();
        c->MoveDefault();
        ++frames;
        EXPECT_LE(c->m_pos.y, 500.5f);
    }
    EXPECT_EQ(c->m_pos.y, 500.0f + 0.5f); // landed, then gravity's half unit
    EXPECT_LT(frames, 100);
}

// Stuck in the floor while walking, a character backs out one unit at a time along its last
// diagonal motion, at most 17 times, and otherwise returns to its previous position.
TEST(CharaMove, StuckCharacterBacksOutAtMost17Steps)
{
    struct Case {
        const char* name;
        float sunk_y;
        QVec2 last_diagonal;
        QVec2 expected;
    };
    const Case cases[] = {
        // Each step back lifts it 0.8: after 16 it is still 0.2 under the floor, after 17 a
        // sweep forward meets the floor (half of the unit is free).
        {"freed at the 17th step", 413, {3, 4}, {150 - 17 * 0.6f + 0.3f, 399.8f}},
        {"not freed by 17 steps", 413.8f, {3, 4}, {140, 398}},
        {"backing out to the right never meets the floor from above", 405, {-3, 0}, {140, 398}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestStage stage(kWorld);
        Held<TestChara> c;
        c->m_pos = {150, k.sunk_y};
        c->m_vel = {2, 0};
        c->m_prevPos = {140, 398};
        c->m_prevValid = 1;
        c->m_lastDiagVel = k.last_diagonal;
        c->MoveDefault();
        EXPECT_EQ(c->trace, "terrain1;");
        EXPECT_NEAR(c->m_pos.x, k.expected.x, 1e-3);
        EXPECT_NEAR(c->m_pos.y, k.expected.y, 1e-3);
    }
}

// The ground check lifts or lowers a character onto the ground it finds, then probes once more
// from there and moves again when that finds ground at another distance: sunk 2 under one floor
// with another 3 above it, it ends on the upper one; a third floor 3 higher is not reached.
TEST(CharaMove, GroundCheckProbesTwice)
{
    struct Case {
        std::vector<int32_t> floors;
        float expected_y;
    };
    const Case cases[] = {
        {{402}, 402},
        {{398}, 398},
        {{398, 395}, 395},
        {{398, 395, 392}, 395},
    };
    for (const Case& k : cases) {
        std::vector<QMapLine> lines;
        for (int32_t y : k.floors)
            lines.push_back({0, y, 300, y});
        TestStage stage(lines);
        Held<TestChara> c;
        c->m_pos = {150, 400};
        c->m_vel = {0, 3};
        EXPECT_TRUE(c->CheckGround());
        EXPECT_EQ(c->m_pos.y, k.expected_y) << k.floors.size();
    }
}

// Only a contact with a line within 30 degrees of a ceiling (running right to left) stops the
// head, and only when moving up faster than the head-hit speed (-4 here).
TEST(CharaMove, CeilingContactsByAngleAndSpeed)
{
    struct Case {
        const char* name;
        QMapLine line;
        float y, vy;
        const char* trace;
        float vy_after;
    };
    // The sloped lines pass through (150, 200) over 200 units across, too long for any sideways
    // placement of the box to clear them.
    const Case cases[] = {
        {"flat, faster than the head-hit speed", {250, 200, 50, 200}, 235, -4.5f, "terrain1;head;", 0},
        {"flat, at the head-hit speed", {250, 200, 50, 200}, 235, -4, "terrain1;", -4},
        {"29.7 degrees", {250, 143, 50, 257}, 238, -24, "terrain1;head;", 0},
        {"29.7 degrees the other way", {250, 257, 50, 143}, 238, -24, "terrain1;head;", 0},
        {"30.1 degrees", {250, 142, 50, 258}, 238, -24, "terrain1;", -24},
        {"30.1 degrees the other way", {250, 258, 50, 142}, 238, -24, "terrain1;", -24},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestStage stage({k.line});
        Held<TestChara> c;
        c->m_pos = {150, k.y};
        c->m_vel = {0, k.vy};
        c->MoveDefault();
        EXPECT_EQ(c->trace, k.trace);
        EXPECT_EQ(c->m_vel.y, k.vy_after);
        EXPECT_GT(c->m_pos.y, k.y + k.vy); // stopped at the line, not placed past it
    }
}

TEST(CharaMove, GroundProbe)
{
    TestStage stage(kWorld);
    Held<TestChara> c;
    c->m_flags = TSL_CHARA_LANDS; // no terrain collision: only the probe and integration
    // Falling at 3, 2 above the floor: moved onto it and landed.
    c->m_pos = {150, 398};
    c->m_vel = {0, 3};
    c->MoveDefault();
    EXPECT_EQ(c->trace, "land;");
    EXPECT_EQ(c->m_pos.y, 400.0f);
    // Rising: never probed.
    c->trace.clear();
    c->m_pos = {150, 399};
    c->m_vel = {0, -1};
    float distance = 0;
    QMapLine line;
    EXPECT_FALSE(c->ProbeGround(&distance, &line));
    c->MoveDefault();
    EXPECT_EQ(c->trace, "");
    EXPECT_EQ(c->m_pos.y, 398.0f);
    // Standing: probed 4 deep.
    c->m_vel = {0, 0};
    c->m_pos = {150, 397};
    ASSERT_TRUE(c->ProbeGround(&distance, &line));
    EXPECT_EQ(distance, 3.0f);
    EXPECT_EQ(line, kWorld[0]);
    c->m_pos = {150, 395};
    EXPECT_FALSE(c->ProbeGround(&distance, &line));
    // Without a body box or the landing flag there is no ground.
    c->m_pos = {150, 397};
    c->has_body = false;
    EXPECT_FALSE(c->ProbeGround(&distance, &line));
    c->has_body = true;
    c->m_flags = 0;
    EXPECT_FALSE(c->CheckGround());
}

TEST(CharaMove, ASinglePointLineIsNotATerrainCollision)
{
    TestStage stage({{100, 100, 100, 100}});
    Held<TestChara> c;
    c->m_pos = {100, 110};
    c->m_vel = {0, -3};
    c->MoveDefault();
    EXPECT_EQ(c->trace, "");
    EXPECT_EQ(c->m_pos.y, 107.0f);
    // Without a body box the character integrates.
    TestStage wall({{50, 200, 50, 0}});
    c->has_body = false;
    c->m_pos = {45, 100};
    c->m_vel = {10, 0};
    c->MoveDefault();
    EXPECT_EQ(c->m_pos.x, 55.0f);
}

TEST(CharaMove, SweepPrimitives)
{
    // Leading edges only, lines entered from their open side only.
    struct Edge {
        QVec2 p1, p2, d, q1, q2;
        bool blocks;
    };
    const Edge edges[] = {
        {{10, 0}, {0, 0}, {0, 3}, {-5, 2}, {15, 2}, true},     // bottom edge falling onto a floor
        {{0, 0}, {10, 0}, {0, -3}, {-5, -2}, {15, -2}, false}, // top edge rising into a floor
        {{10, 0}, {0, 0}, {0, -3}, {-5, -2}, {15, -2}, false}, // trailing edge
        {{10, 0}, {0, 0}, {0, 3}, {-5, 5}, {15, 5}, false},    // floor beyond reach
        {{10, 0}, {0, 0}, {0, 3}, {-5, 3}, {15, 3}, true},     // reaching it exactly
        {{10, 0}, {0, 0}, {0, 0}, {-5, 0}, {15, 0}, false},    // no motion
        {{10, 0}, {0, 0}, {0, 0.05f}, {-5, 0.03f}, {15, 0.03f}, true}, // however slow the fall
        {{0, 10}, {0, 0}, {-0.05f, 0}, {-0.03f, -5}, {-0.03f, 15}, true}, // or the walk into a wall
        // A touch alone blocks, whichever swept segment makes it: the path of the edge's end, of
        // its start, of the line's end, of the line's start.
        {{10, 0}, {10, 10}, {10, -20}, {20, 20}, {0, 0}, true},
        {{10, 10}, {10, 0}, {-20, -20}, {20, 0}, {0, 20}, true},
        {{0, 0}, {20, 0}, {-10, -20}, {20, 10}, {10, 0}, true},
        {{0, 0}, {20, 0}, {-20, -20}, {10, 0}, {0, 10}, true},
    };
    for (const Edge& e : edges)
        EXPECT_EQ(tslTerrain_EdgeBlocks(e.p1, e.p2, e.d, e.q1, e.q2), e.blocks)
            << e.p1.x << "," << e.p1.y << " d " << e.d.x << "," << e.d.y << " q1 " << e.q1.x << "," << e.q1.y;

    EXPECT_EQ(tslTerrain_SegmentCross({0, 0}, {10, 10}, {0, 10}, {10, 0}), -1);
    EXPECT_EQ(tslTerrain_SegmentCross({0, 0}, {10, 0}, {5, 0}, {5, 10}), 0);
    EXPECT_EQ(tslTerrain_SegmentCross({0, 0}, {10, 0}, {5, 1}, {5, 10}), 1);

    const QVec2 slide = tslTerrain_Slide({4, 0}, {0, 0}, {300, 400, 400, 300});
    EXPECT_NEAR(slide.x, 2.0f, 1e-5);
    EXPECT_NEAR(slide.y, -2.0f, 1e-5);
    const QVec2 none = tslTerrain_Slide({4, 0}, {4, 0}, {300, 400, 400, 300});
    EXPECT_EQ(none.x, 0.0f);
    // A damaged map's floor across the whole integer range still slides along itself.
    const QVec2 wide = tslTerrain_Slide({4, 3}, {0, 0}, {INT32_MIN, 0, INT32_MAX, 0});
    EXPECT_NEAR(wide.x, 4.0f, 1e-5);
    EXPECT_NEAR(wide.y, 0.0f, 1e-5);

    TestStage stage(kWorld);
    tslTerrainContact contact;
    QVec2 s;
    EXPECT_FALSE(tslTerrain_Sweep({142, 368, 158, 400}, {0.000009f, -0.000009f}, true, &contact, &s));
    EXPECT_TRUE(tslTerrain_Sweep({142, 368, 158, 400}, {0, 3}, true, &contact, &s));
    EXPECT_EQ(contact.line, kWorld[0]);
    EXPECT_EQ(contact.free.y, 0.0f);
    const tslTerrainContact far = tslTerrain_SweepNearest({142, 358, 158, 390}, {0, 20});
    ASSERT_TRUE(far.contact);
    EXPECT_NEAR(far.free.y, 10.0f, 0.4f);
    EXPECT_LE(far.free.y, 10.0f);
}

// A move of any finite length, down to the largest floats (an absurd speed from data), is
// halved down to the line it meets in a bounded number of rounds: even when its square
// overflows to infinity.
TEST(CharaMove, AHugeMoveStopsAtTheLineItMeets)
{
    TestStage stage(kWorld);
    const QVec2 moves[] = {{0, 20}, {0, 1.0e19f}, {0, 2.0e19f}, {0, 3.0e38f}, {-1.0e30f, 1.0e30f}};
    for (const QVec2& d : moves) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y);
        const tslTerrainContact c = tslTerrain_SweepNearest({142, 358, 158, 390}, d);
        ASSERT_TRUE(c.contact);
        EXPECT_EQ(c.line, kWorld[0]);
        EXPECT_NEAR(c.free.y, 10.0f, 0.4f);
        EXPECT_LE(c.free.y, 10.0f);
    }
}

TEST(CharaMove, WallContactRestsAgainstTheLines)
{
    TestStage stage(kWorld);
    Held<TestChara> c;
    c->m_pos = {995, 300};
    c->m_vel = {4, 0};
    QVec2 p;
    // From (991, 300) the step of 4 is stopped 1 short of the wall.
    c->ResolveWallContact(&kWorld[5], 1, &p);
    EXPECT_EQ(p.x, 992.0f);
    EXPECT_EQ(p.y, 300.0f);
}

TEST(CharaKnockback, BounceAtTheScreenEdges)
{
    TestStage stage({});
    stage.SetCamera(1000, 500); // view 680 .. 1320
    struct Case {
        float x, vx;
        bool bounced;
        float after;
    };
    const Case cases[] = {
        {679, -2, true, 5},  {679, -8, true, 8},  {680, -8, false, -8}, {1321, 2, true, -5},
        {1321, 8, true, -8}, {1320, 8, false, 8}, {679, 3, false, 3},
    };
    for (const Case& k : cases) {
        Held<TestChara> c;
        c->m_pos.x = k.x;
        c->m_vel.x = k.vx;
        EXPECT_EQ(c->BounceAtScreenEdge(), k.bounced) << k.x << " " << k.vx;
        EXPECT_EQ(c->m_vel.x, k.after) << k.x << " " << k.vx;
    }
}

TEST(CharaKnockback, TweenDrivesTheVelocityThenStops)
{
    TestStage stage({});
    stage.SetCamera(1000, 500);
    Held<TestChara> c;
    c->m_pos.x = 1000;
    c->StartKnockbackX(10, 15);
    EXPECT_TRUE(c->IsKnockedBack());
    for (int i = 1; i <= 15; ++i) {
        c->ApplyKnockback();
        EXPECT_NEAR(c->m_vel.x, 10.0f - 10.0f * i / 15.0f, 1e-5) << i;
    }
    EXPECT_FALSE(c->IsKnockedBack());
    c->m_vel.x = 3;
    c->ApplyKnockback();
    EXPECT_EQ(c->m_vel.x, 3.0f);

    c->StartKnockbackX(10, 0);
    EXPECT_EQ(c->m_knockX.m_current, 0.0f);
    EXPECT_EQ(c->m_knockX.m_frames_left, -1);
    EXPECT_FALSE(c->IsKnockedBack());

    // Reversed at the edge: the whole tween turns round.
    c->m_pos.x = 670;
    c->m_vel.x = -6;
    c->m_knockReverse = 1;
    c->StartKnockbackX(-6, 3);
    c->ApplyKnockback();
    EXPECT_EQ(c->m_vel.x, 4.0f);
    EXPECT_EQ(c->m_knockX.m_start, 6.0f);
    c->ResetKnockback();
    EXPECT_FALSE(c->m_knockXActive);
    EXPECT_FALSE(c->m_knockReverse);
    EXPECT_EQ(c->m_knockX.m_frames_left, -1);
}

TEST(CharaKnockback, DamageKnockbackByHitStrengthAndOptions)
{
    TestStage stage({});
    stage.SetCamera(1000, 500);
    struct Case {
        int32_t attributes, options;
        float x_speed;
        int32_t x_frames;
        bool y_active;
        float y_speed;
    };
    const Case cases[] = {
        {0x01, 0, -4 * 0.6f, 20, false, 0},
        {0x01, 1, 0, -1, false, 0}, // left as they were
        {0x08, 0, -10 * 0.6f, 15, true, 4 * 0.8f},
        {0x20, 2, -10 * 0.6f, 15, false, 0},
    };
    for (const Case& k : cases) {
        Held<TestChara> c;
        c->m_pos = {1000, 400};
        tslHitRecord hit;
        hit.vector = {-3, 4};
        hit.attributes = k.attributes;
        c->OnDamagedKnockback(&hit, k.options);
        EXPECT_NEAR(c->m_knockX.m_current, k.x_speed, 1e-5);
        EXPECT_EQ(c->m_knockX.m_frames_left, k.x_frames);
        EXPECT_EQ(c->m_knockYActive != 0, k.y_active);
        if (k.y_active) {
            EXPECT_NEAR(c->m_knockY.m_current, k.y_speed, 1e-5);
        }
    }
    Held<TestChara> still;
    still->m_flags |= TSL_CHARA_NO_KNOCKBACK;
    tslHitRecord hit;
    hit.attributes = 0x08;
    still->OnDamagedKnockback(&hit, 0);
    EXPECT_FALSE(still->m_knockXActive);

    QVec2 dir;
    hit.direction = {0, -2};
    still->GetKnockbackDirection(&hit, &dir);
    EXPECT_EQ(dir.y, -1.0f);
    hit.direction = {0, 0};
    still->m_facing = -1;
    still->GetKnockbackDirection(&hit, &dir);
    EXPECT_EQ(dir.x, 1.0f);
}

TEST(CharaKnockback, PushDestinationStopsAtTheViewLimitsAndTheMap)
{
    TestStage stage(kWorld);
    stage.SetCamera(960.5f, 240); // view left 640: limits 672 and 1248
    Held<TestChara> c;
    QVec2 dest;
    EXPECT_TRUE(c->ComputePushDestination({680, 250}, {670, 260}, &dest));
    EXPECT_EQ(dest.x, 672.0f);
    EXPECT_EQ(dest.y, 250.0f);
    // Free way: the target itself.
    EXPECT_FALSE(c->ComputePushDestination({800, 290}, {790, 290}, &dest));
    EXPECT_EQ(dest.x, 790.0f);
    // Into the wall: stopped by the map.
    EXPECT_TRUE(c->ComputePushDestination({988, 300}, {998, 300}, &dest));
    EXPECT_LE(dest.x, 992.0f);
    // Sunk into the floor, with no way out along the push: it stays where it is.
    EXPECT_TRUE(c->ComputePushDestination({720, 308}, {730, 318}, &dest));
    EXPECT_EQ(dest.x, 720.0f);
    EXPECT_EQ(dest.y, 308.0f);
    c->has_body = false;
    EXPECT_FALSE(c->ComputePushDestination({988, 300}, {998, 300}, &dest));
    EXPECT_EQ(dest.x, 998.0f);
}

// A settings table that holds the push-back check distance, for the push-back test.
struct KnockbackSettings {
    KnockbackSettings()
    {
        tslSettings = QLua::create(lua_test::open_text("PlayerAttackKnockbackCheckDist = 40\n", "settings.lua"),
                                   "settings.lua");
    }
    ~KnockbackSettings() { tslSettings_Release(); }
};

TEST(CharaKnockback, PlayerAttackerIsPushedBackFromAnEnemyAtTheViewLimit)
{
    KnockbackSettings settings;
    TestStage stage({});
    stage.SetCamera(960, 240); // left limit 672
    struct Case {
        float attacker_x;
        float speed;
    };
    const Case cases[] = {{721, 20}, {722, 16}, {772, 8}};
    for (const Case& k : cases) {
        Held<TestChara> enemy;
        Held<TestChara> player;
        enemy->m_pos = {672, 300}; // its point 1 is 4 right of the limit
        player->m_pos = {k.attacker_x, 300};
        player->m_type = 1;
        tslHitRecord hit;
        hit.vector = {-5, 0};
        hit.attacker = player.p;
        enemy->OnDamagedKnockback(&hit, 0); // knocked 4 towards the limit: the way is limited
        EXPECT_EQ(player->m_knockX.m_current, k.speed);
        EXPECT_EQ(player->m_knockX.m_frames_left, 10);
        player->ApplyKnockback();
        EXPECT_EQ(player->m_vel.x, k.speed - k.speed / 10);
    }
    // Room to give way: no push; an attacker that is not a player character is never pushed.
    Held<TestChara> enemy;
    Held<TestChara> player;
    enemy->m_pos = {900, 300};
    player->m_pos = {930, 300};
    player->m_type = 1;
    tslHitRecord hit;
    hit.vector = {-5, 0};
    hit.attacker = player.p;
    enemy->OnDamagedKnockback(&hit, 0);
    EXPECT_FALSE(player->m_knockXActive);
    enemy->m_pos = {672, 300};
    player->m_type = 5;
    enemy->OnDamagedKnockback(&hit, 0);
    EXPECT_FALSE(player->m_knockXActive);
}
