#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/flyers_test_support.h"
#include "game/enemy/types/karikinos.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"

namespace {

using flyers_test::FlyerTest;

constexpr float kDeg = 3.14159f / 180.0f;
constexpr size_t kScoreFlag = 35;

class Karikinos : public FlyerTest {
protected:
    // A Karikinos joined to the world in the given state, facing right, heading 0, not moving.
    CKarikinos* Make(float a_x, float a_y, int32_t a_flags, int32_t a_state)
    {
        CKarikinos* k = m_world->Join(new CKarikinos(a_x, a_y, a_flags));
        k->m_state = a_state;
        k->m_facing = 1;
        k->m_heading.start(0.0f, 0);
        return k;
    }
    // Skips draws of the stage generator until its next qrand_int(n) gives at least a_min.
    void NextDrawAtLeast(int32_t a_n, int32_t a_min)
    {
        for (;;) {
            QRandom probe = m_stageRand;
            if (qrand_int(&probe, a_n) >= a_min)
                return;
            qrand_int(&m_stageRand, a_n);
        }
    }
};

// Released onto the player (count 3, every one at the generator beside the player): each is made
// with the generator's flags less the enter type and trigger and its stats, the margin and then
// the countdown drawn in turn, interval + 2 to + 11 frames apart; each vanishes on its first
// frame without reward. The generator goes the frame after the last.
TEST_F(Karikinos, TheGeneratorReleasesItsCountAndGoes)
{
    QRandom expect = m_stageRand;
    auto* gen
        = m_world->Join(static_cast<CKarikinosGenerator*>(CKarikinosGenerator_Create(110.0f, 380.0f, 0x0021, 3, 5)));
    gen->m_kind = 7;
    gen->m_drawLayer = 12;
    gen->m_life = 4;
    gen->m_maxLife = 6;
    EXPECT_EQ(gen->m_type, 26);
    EXPECT_EQ(gen->m_flags & 0x22u, 0x22u);

    std::set<int32_t> seen;
    std::vector<int32_t> released_on;
    std::vector<int32_t> gaps;
    for (int frame = 1; frame <= 60 && Active(gen); ++frame) {
        Frames(1);
        for (CKarikinos* k : Live<CKarikinos>()) {
            if (!seen.insert(k->m_id).second)
                continue;
            released_on.push_back(frame);
            EXPECT_EQ(k->m_createFlags, 0x21);
            EXPECT_EQ(k->m_pos.x, 110.0f);
            EXPECT_EQ(k->m_pos.y, 380.0f);
            EXPECT_EQ(k->m_kind, 7);
            EXPECT_EQ(k->m_collGroup, 2);
            EXPECT_EQ(k->m_drawLayer, 12);
            EXPECT_EQ(k->m_life, 4);
            EXPECT_EQ(k->m_maxLife, 6);
            EXPECT_EQ(k->m_score, 250);
            EXPECT_EQ(k->m_margin, 30.0f + static_cast<float>(qrand_int(&expect, 71)));
            if (released_on.size() < 3)
                gaps.push_back(5 + qrand_int(&expect, 10) + 2);
        }
    }
    ASSERT_EQ(released_on.size(), 3u);
    EXPECT_EQ(released_on[0], 2); // triggered on the first frame, released on the next
    EXPECT_EQ(released_on[1] - released_on[0], gaps[0]);
    EXPECT_EQ(released_on[2] - released_on[1], gaps[1]);
    EXPECT_FALSE(Active(gen));
    EXPECT_TRUE(Live<CKarikinos>().empty());
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
    EXPECT_EQ(qrand_int(&expect, 1 << 30), qrand_int(&m_stageRand, 1 << 30));

    // A count of 0 still releases one.
    m_world->Join(CKarikinosGenerator_Create(110.0f, 380.0f, 0, 0, 5));
    seen.clear();
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        for (CKarikinos* k : Live<CKarikinos>())
            seen.insert(k->m_id);
    }
    EXPECT_EQ(seen.size(), 1u);
}

// The player's point 0 stands at (100, 384).
TEST_F(Karikinos, OnItsFirstFrameItVanishesWhenReleasedOntoThePlayer)
{
    const struct {
        QVec2 at;
        bool vanishes;
    } cases[] = {
        {{149.0f, 305.0f}, true},
        {{51.0f, 463.0f}, true},
        {{150.0f, 384.0f}, false},
        {{100.0f, 304.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.y);
        CKarikinos* k = m_world->Join(new CKarikinos(c.at.x, c.at.y, 0));
        Frames(1);
        EXPECT_EQ(Active(k), !c.vanishes);
        if (!c.vanishes) {
            // Already its margin inside the view, it goes on to choose a waypoint.
            EXPECT_EQ(k->m_state, 2);
            EXPECT_EQ(k->m_facing, c.at.x > 100.0f ? -1 : 1);
            EXPECT_EQ(k->m_heading.m_current, c.at.x > 100.0f ? 180.0f : 0.0f);
            EXPECT_EQ(k->m_flags & TSL_CHARA_RADAR_DOT, TSL_CHARA_RADAR_DOT);
            EXPECT_EQ(k->m_shadow, 1);
            k->Kill();
            Frames(1);
        }
    }
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
}

// From the left edge it flies in until it is its margin inside the view, then starts to hop.
TEST_F(Karikinos, ItEntersToItsMarginBeforeItHops)
{
    CKarikinos* k = m_world->Join(new CKarikinos(-80.0f, 200.0f, 0));
    const auto inner_left = static_cast<float>(static_cast<int32_t>(k->m_margin));
    Frames(1);
    EXPECT_EQ(k->m_state, 1);
    EXPECT_FLOAT_EQ(k->m_vel.x, (inner_left + 20.0f + 80.0f) * 0.1f);
    int frames = 1;
    while (k->m_state == 1 && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_GE(k->m_pos.x, inner_left);
    EXPECT_LE(k->m_pos.x, inner_left + 20.0f);
    EXPECT_EQ(k->m_pos.y, 200.0f);
}

// Entering, it makes for 20 past its margin inside the view (its margin drawn here as 30, the
// view 0 to 640) at a tenth of the way a frame, keeping pace with a player who runs the same
// way; at its margin it starts to choose.
TEST_F(Karikinos, ItEntersFromEitherSideKeepingPaceWithThePlayer)
{
    const struct {
        float x;
        float playerVx;
        float vx; // 0: already in, choosing
    } cases[] = {
        {-80.0f, 0.0f, 13.0f},   {-80.0f, 3.0f, 16.0f},  {-80.0f, -3.0f, 13.0f}, {29.0f, 0.5f, 2.6f},
        {720.0f, 0.0f, -13.0f},  {720.0f, -3.0f, -16.0f}, {720.0f, 3.0f, -13.0f}, {720.0f, 0.5f, -13.0f},
        {611.0f, -0.5f, -2.6f},
        {30.0f, 3.0f, 0.0f},     {610.0f, -3.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.playerVx);
        rand_test::queue_ints(&m_stageRand, {{0, 71}});
        CKarikinos* k = m_world->Join(new CKarikinos(c.x, 200.0f, 0));
        ASSERT_EQ(k->m_margin, 30.0f);
        k->m_state = 1;
        m_player->m_vel.x = c.playerVx;
        k->Step();
        EXPECT_EQ(k->m_state, c.vx == 0.0f ? 2 : 1);
        EXPECT_NEAR(k->m_vel.x, c.vx, 1e-4f);
        k->Kill();
        Frames(1);
    }
    m_player->m_vel.x = 0.0f;
}

// A turn runs its drawn frames (here 5) along the heading tween; the glide starts once it is over.
TEST_F(Karikinos, TurnsOverItsFramesThenGlides)
{
    CKarikinos* k = Make(300.0f, 200.0f, 0, 3);
    k->m_heading.start_decel(90.0f, 5);
    k->m_waypoint = {300.0f, 300.0f};
    std::vector<float> headings;
    while (k->m_state == 3 && headings.size() < 20) {
        k->Step();
        headings.push_back(k->m_heading.m_current);
    }
    ASSERT_EQ(headings.size(), 7u);
    EXPECT_GT(headings[0], 0.0f);
    EXPECT_LT(headings[3], 90.0f);
    EXPECT_EQ(headings[5], 90.0f);
    EXPECT_EQ(k->m_state, 4);
}

// Aimed at the player's point 4 (16 pixels above its feet): level within 16 pixels, 80 ahead;
// otherwise 45 degrees up or down as far as the player's height is away.
TEST_F(Karikinos, TheAimedWaypointFollowsThePlayersHeight)
{
    const float c45 = std::cos(45.0f * kDeg);
    const struct {
        int32_t facing;
        float dy;
        QVec2 offset;
    } cases[] = {
        {1, 0.0f, {80.0f, 0.0f}},           {1, 16.0f, {80.0f, 0.0f}},
        {1, -16.0f, {80.0f, 0.0f}},         {-1, 16.0f, {-80.0f, 0.0f}},
        {1, 40.0f, {40 * c45, 40 * c45}},   {1, -40.0f, {40 * c45, -40 * c45}},
        {1, 16.5f, {16.5f * c45, 16.5f * c45}}, {1, -16.5f, {16.5f * c45, -16.5f * c45}},
        {-1, 40.0f, {-40 * c45, 40 * c45}}, {-1, -40.0f, {-40 * c45, -40 * c45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing * c.dy + c.facing);
        CKarikinos* k = Make(300.0f, 200.0f, 0, 2);
        k->m_facing = c.facing;
        m_player->m_pos = {150.0f, 200.0f + c.dy + 16.0f};
        NextDrawAtLeast(100, 20);
        QRandom probe = m_stageRand;
        qrand_int(&probe, 100);
        const int32_t timer = qrand_int(&probe, 30);
        k->Step();
        EXPECT_EQ(k->m_state, 3);
        EXPECT_NEAR(k->m_waypoint.x, 300.0f + c.offset.x, 1e-3f);
        EXPECT_NEAR(k->m_waypoint.y, 200.0f + c.offset.y, 1e-3f);
        EXPECT_EQ(k->m_timer, timer);
        // It turns the short way to the waypoint.
        const float to = std::atan2(c.offset.y, c.offset.x) / kDeg;
        const float turn = k->m_heading.m_target;
        EXPECT_LE(std::fabs(turn), 180.0f + 1e-3f);
        EXPECT_NEAR(std::remainder(turn - to, 360.0f), 0.0f, 1e-3f);
        EXPECT_EQ(qrand_int(&probe, 1 << 30), qrand_int(&m_stageRand, 1 << 30));
        k->Kill();
        Frames(1);
    }
}

// The edges of its draws: the entry margin is 30 + a draw of 71 (30 to 100 pixels); choosing, a
// draw of 20 or more of 100 aims at the player (80 ahead when level) and a lower one picks a
// random waypoint (here 80 + 120 ahead); reaching the waypoint, a draw of 50 or more of 100
// chooses again and a lower one ejects. The generator's waits are drawn too.
TEST_F(Karikinos, DrawsSplitAtTheirThresholds)
{
    struct Margin {
        int32_t draw; // of 71
        float margin;
    };
    for (const Margin c : {Margin{0, 30.0f}, Margin{70, 100.0f}}) {
        SCOPED_TRACE(c.draw);
        rand_test::queue_ints(&m_stageRand, {{c.draw, 71}});
        CKarikinos* k = m_world->Join(new CKarikinos(300.0f, 200.0f, 0));
        EXPECT_EQ(k->m_margin, c.margin);
        k->Kill();
        Frames(1);
    }
    struct Choose {
        std::vector<rand_test::IntDraw> draws;
        float waypointX;
    };
    const Choose chooses[] = {
        {{{20, 100}, {5, 30}}, 380.0f},
        {{{19, 100}, {120, 121}, {0, 3}, {5, 30}}, 500.0f},
    };
    for (const Choose& c : chooses) {
        SCOPED_TRACE(c.draws.size());
        CKarikinos* k = Make(300.0f, 200.0f, 0, 2);
        m_player->m_pos = {150.0f, 216.0f}; // level with it
        rand_test::queue_ints(&m_stageRand, c.draws);
        const int32_t draws = m_stageRand.m_draws;
        k->Step();
        EXPECT_EQ(m_stageRand.m_draws - draws, static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(k->m_state, 3);
        EXPECT_NEAR(k->m_waypoint.x, c.waypointX, 1e-3f);
        EXPECT_NEAR(k->m_waypoint.y, 200.0f, 1e-3f);
        EXPECT_EQ(k->m_timer, 5);
        k->Kill();
        Frames(1);
    }
    // The generator's countdown: interval + a draw of 10, so with an interval of 5 the second
    // Karikinos follows the first 7 frames later at the least and 16 at the most.
    struct Gap {
        int32_t draw; // of 10
        int32_t frames;
    };
    m_player->m_pos = {100.0f, 400.0f}; // beside the generator: each Karikinos vanishes at once
    for (const Gap c : {Gap{0, 7}, Gap{9, 16}}) {
        SCOPED_TRACE(c.draw);
        auto* gen = m_world->Join(
            static_cast<CKarikinosGenerator*>(CKarikinosGenerator_Create(110.0f, 380.0f, 0x0021, 2, 5)));
        // The first release, on the second frame: its margin, then the countdown.
        rand_test::queue_ints(&m_stageRand, {{0, 71}, {c.draw, 10}});
        std::set<int32_t> seen;
        std::vector<int32_t> released;
        for (int frame = 1; frame <= 40 && Active(gen); ++frame) {
            Frames(1);
            for (CKarikinos* k : Live<CKarikinos>())
                if (seen.insert(k->m_id).second)
                    released.push_back(frame);
        }
        ASSERT_EQ(released.size(), 2u);
        EXPECT_EQ(released[0], 2);
        EXPECT_EQ(released[1] - released[0], c.frames);
    }
    struct Reach {
        int32_t draw; // of 100
        int32_t state;
    };
    for (const Reach c : {Reach{49, 5}, Reach{50, 2}}) {
        SCOPED_TRACE(c.draw);
        CKarikinos* k = Make(300.0f, 200.0f, 0, 4);
        k->m_waypoint = {310.0f, 205.0f};
        rand_test::queue_ints(&m_stageRand, {{c.draw, 100}});
        k->Step();
        EXPECT_EQ(k->m_state, c.state);
        k->Kill();
        Frames(1);
    }
}

// After a bounce the waypoint is random: 80 to 200 pixels at 0 or 45 degrees either way, inside
// the view less 30 pixels at top and bottom, with no aiming draw first.
// After a bounce each try draws a distance of 80 plus a draw of 121 and one of three headings
// (level, 45 down, 45 up) and keeps the first waypoint inside the view less 30 at top and bottom;
// after 20 tries outside the last stands. Choosing stops it. Each case also with its draws made
// by the largest outputs.
TEST_F(Karikinos, AfterABounceEachTryDrawsItsDistanceAndHeading)
{
    const float c45 = std::cos(45.0f * kDeg);
    struct Case {
        const char* name;
        QVec2 at;
        std::vector<rand_test::IntDraw> draws; // of the tries
        QVec2 waypoint;
    };
    const Case cases[] = {
        {"nearest, level", {300.0f, 200.0f}, {{0, 121}, {0, 3}}, {380.0f, 200.0f}},
        {"farthest, down", {300.0f, 200.0f}, {{120, 121}, {1, 3}}, {300.0f + 200 * c45, 200.0f + 200 * c45}},
        {"farthest, up", {300.0f, 200.0f}, {{120, 121}, {2, 3}}, {300.0f + 200 * c45, 200.0f - 200 * c45}},
        {"too high, then level", {300.0f, 60.0f}, {{0, 121}, {2, 3}, {0, 121}, {0, 3}}, {380.0f, 60.0f}},
        {"at the top less 30", {300.0f, 30.0f + 80 * c45}, {{0, 121}, {2, 3}}, {300.0f + 80 * c45, 30.0f}},
        {"just past the right edge, then up", {560.5f, 200.0f}, {{0, 121}, {0, 3}, {0, 121}, {2, 3}},
         {560.5f + 80 * c45, 200.0f - 80 * c45}},
    };
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            CKarikinos* k = Make(c.at.x, c.at.y, 0, 2);
            k->m_bounced = 1;
            k->m_vel = {3.0f, -2.0f};
            rand_test::queue_ints(&m_stageRand, c.draws, top);
            const int32_t draws = m_stageRand.m_draws;
            k->Step();
            EXPECT_EQ(m_stageRand.m_draws - draws, static_cast<int32_t>(c.draws.size()) + 1); // and the turn's
            EXPECT_NEAR(k->m_waypoint.x, c.waypoint.x, 1e-3f);
            EXPECT_NEAR(k->m_waypoint.y, c.waypoint.y, 1e-3f);
            EXPECT_EQ(k->m_vel.x, 0.0f);
            EXPECT_EQ(k->m_vel.y, 0.0f);
            k->Kill();
            Frames(1);
        }
    }
    // Facing the right edge no try lands inside: 20 tries, and the last stands.
    CKarikinos* k = Make(600.0f, 200.0f, 0, 2);
    k->m_bounced = 1;
    std::vector<rand_test::IntDraw> draws;
    for (int i = 0; i < 19; ++i)
        draws.insert(draws.end(), {{0, 121}, {0, 3}});
    draws.insert(draws.end(), {{120, 121}, {1, 3}});
    rand_test::queue_ints(&m_stageRand, draws);
    const int32_t before = m_stageRand.m_draws;
    k->Step();
    EXPECT_EQ(m_stageRand.m_draws - before, 41);
    EXPECT_NEAR(k->m_waypoint.x, 600.0f + 200 * c45, 1e-3f);
    EXPECT_NEAR(k->m_waypoint.y, 200.0f + 200 * c45, 1e-3f);
}

TEST_F(Karikinos, AfterABounceTheWaypointIsRandomAndInsideTheView)
{
    for (int i = 0; i < 20; ++i) {
        CKarikinos* k = Make(320.0f, 60.0f, 0, 2);
        k->m_bounced = 1;
        k->Step();
        EXPECT_EQ(k->m_bounced, 0);
        EXPECT_EQ(k->m_state, 3);
        const QVec2 d{k->m_waypoint.x - 320.0f, k->m_waypoint.y - 60.0f};
        const float len = std::hypot(d.x, d.y);
        EXPECT_GE(len, 80.0f - 1e-3f);
        EXPECT_LE(len, 200.0f + 1e-3f);
        EXPECT_GT(d.x, 0.0f);
        EXPECT_GE(k->m_waypoint.y, 30.0f);
        EXPECT_LE(k->m_waypoint.y, 450.0f);
        k->Kill();
        Frames(1);
    }
}

// Gliding covers a share of the remaining way each frame: 0.04, or 0.02 for action type 0x30. A
// waypoint |dx| + |dy| = 20 away is not reached yet; nearer, it chooses again or ejects by a draw.
// Out of the view the way it glides, it is removed without reward.
TEST_F(Karikinos, GlidingAndReachingTheWaypoint)
{
    const struct {
        int32_t flags;
        QVec2 at;
        QVec2 offset;
        bool reached;
        bool removed;
        float factor;
    } cases[] = {
        {0x00, {300.0f, 200.0f}, {12.0f, 8.0f}, false, false, 0.04f},
        {0x30, {300.0f, 200.0f}, {12.0f, -8.0f}, false, false, 0.02f},
        {0x20, {300.0f, 200.0f}, {-12.0f, 7.5f}, true, false, 0.0f},
        {0x00, {-81.0f, 200.0f}, {-100.0f, 0.0f}, false, true, 0.04f},
        {0x00, {-79.0f, 200.0f}, {-100.0f, 0.0f}, false, false, 0.04f},
        {0x00, {300.0f, 561.0f}, {0.0f, 100.0f}, false, true, 0.04f},
        {0x00, {721.0f, 200.0f}, {-100.0f, 0.0f}, false, false, 0.04f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x + c.offset.y);
        CKarikinos* k = Make(c.at.x, c.at.y, c.flags, 4);
        k->m_waypoint = {c.at.x + c.offset.x, c.at.y + c.offset.y};
        QRandom probe = m_stageRand;
        k->Step();
        if (c.reached) {
            EXPECT_EQ(k->m_state, qrand_int(&probe, 100) >= 50 ? 2 : 5);
            EXPECT_EQ(k->m_vel.x, 0.0f);
        } else {
            EXPECT_EQ(k->m_state, 4);
            EXPECT_FLOAT_EQ(k->m_vel.x, c.offset.x * c.factor);
            EXPECT_FLOAT_EQ(k->m_vel.y, c.offset.y * c.factor);
        }
        EXPECT_EQ((k->m_flags & TSL_CHARA_KILLED) != 0, c.removed);
        EXPECT_EQ(qrand_int(&probe, 1 << 30), qrand_int(&m_stageRand, 1 << 30));
        k->Kill();
        Frames(1);
    }
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
}

// It ejects a homing Chalazi behind itself (heading 0: the Chalazi heads 180 degrees); then the
// body is invisible for 60 frames but keeps its boxes, fades back in over 30 frames and chooses
// its next waypoint. With the AI switched off it waits to eject and ejects nothing.
TEST_F(Karikinos, EjectingHidesItButLeavesItHittable)
{
    CKarikinos* k = Make(300.0f, 200.0f, 0, 5);
    Frames(1);
    ASSERT_EQ(k->m_state, 6);
    const std::vector<CChalazi*> ejected = Live<CChalazi>();
    ASSERT_EQ(ejected.size(), 1u);
    EXPECT_EQ(ejected[0]->m_createFlags, 0x10);
    EXPECT_EQ(ejected[0]->m_pos.x, 300.0f);
    EXPECT_EQ(ejected[0]->m_pos.y, 200.0f);
    EXPECT_FLOAT_EQ(ejected[0]->m_heading, 180.0f * kDeg);
    ejected[0]->Kill();
    int hidden = 0;
    while (k->m_state == 6 && hidden < 100) {
        EXPECT_EQ(k->m_alpha.m_current, 0);
        QRect box;
        EXPECT_EQ(k->GetBox(&box, TSL_BOX_DAMAGE, 0), 1);
        EXPECT_EQ(k->GetBox(&box, TSL_BOX_ATTACK, 0), 1);
        EXPECT_EQ(k->GetBox(&box, TSL_BOX_BODY, 0), 1);
        Frames(1);
        ++hidden;
    }
    // Sixty frames counting down, and the frame that starts the fade.
    EXPECT_EQ(hidden, 61);
    EXPECT_EQ(k->m_state, 7);
    // The fade: evenly from 0 to 255 over 30 frames; the tween's closing step lands on 255, and
    // the frame after it chooses again.
    std::vector<int32_t> expected;
    for (int32_t f = 1; f <= 30; ++f)
        expected.push_back(255 * f / 30);
    expected.push_back(255);
    std::vector<int32_t> fade;
    while (k->m_state == 7 && fade.size() < 40) {
        Frames(1);
        if (k->m_state == 7)
            fade.push_back(k->m_alpha.m_current);
    }
    EXPECT_EQ(fade, expected);
    EXPECT_EQ(k->m_state, 2);
    EXPECT_EQ(k->m_alpha.m_current, 255);

    CKarikinos* off = Make(300.0f, 200.0f, 0, 5);
    off->m_flags |= 0x4000000;
    k->Kill();
    Frames(100);
    EXPECT_EQ(off->m_state, 5);
    EXPECT_EQ(off->m_alpha.m_current, 255);
    EXPECT_TRUE(Live<CChalazi>().empty());
}

TEST_F(Karikinos, BoxesOnlyWhileAlive)
{
    CKarikinos* k = Make(300.0f, 200.0f, 0, 4);
    const struct {
        int32_t kind;
        int32_t r;
    } boxes[] = {{TSL_BOX_DAMAGE, 24}, {TSL_BOX_ATTACK, 12}, {TSL_BOX_BODY, 16}, {TSL_BOX_SENSOR, 0}};
    for (const auto& b : boxes) {
        QRect box{};
        EXPECT_EQ(k->GetBox(&box, b.kind, 0), b.r ? 1 : 0);
        EXPECT_EQ(box.right, b.r);
        EXPECT_EQ(box.top, -b.r);
        EXPECT_EQ(k->GetBox(&box, b.kind, 1), 0);
    }
    k->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_EQ(k->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(k->GetBox(nullptr, TSL_BOX_ATTACK, 0), 1);
    k->m_state = 0;
    EXPECT_EQ(k->GetBox(nullptr, TSL_BOX_ATTACK, 0), 0);
    k->m_state = 4;
    k->m_life = 0;
    EXPECT_EQ(k->GetBox(nullptr, TSL_BOX_ATTACK, 0), 0);

    tslHitRecord h = Hit(0, 0);
    k->OnAttackHit(&h);
    EXPECT_EQ(h.damage, 2);
    EXPECT_EQ(h.attributes, 0);
}

// A terrain contact makes it choose its next waypoint at random; along one level line it slides
// on by its x velocity when it also moved up or down; against several lines it steps back.
TEST_F(Karikinos, TerrainContactBouncesIt)
{
    const QMapLine floor{0, 400, 600, 400};
    const QMapLine wall{600, 400, 600, 0};
    const struct {
        std::vector<QMapLine> lines;
        QVec2 vel;
        QVec2 moved;
    } cases[] = {
        {{floor}, {2.0f, 1.0f}, {2.0f, 0.0f}}, {{floor}, {2.0f, 0.0f}, {0.0f, 0.0f}},
        {{wall}, {2.0f, 1.0f}, {0.0f, 0.0f}},  {{floor, wall}, {2.0f, 1.0f}, {-2.0f, -1.0f}},
        {{}, {2.0f, 1.0f}, {-2.0f, -1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.size() * 10 + c.vel.y);
        CKarikinos* k = Make(300.0f, 200.0f, 0, 4);
        k->m_vel = c.vel;
        k->OnTerrainCollision(c.lines.data(), static_cast<int32_t>(c.lines.size()));
        EXPECT_EQ(k->m_pos.x, 300.0f + c.moved.x);
        EXPECT_EQ(k->m_pos.y, 200.0f + c.moved.y);
        EXPECT_EQ(k->m_bounced, 1);
        EXPECT_EQ(k->m_state, 2);
        k->Kill();
        Frames(1);
    }
}

// Reported stuck (its not-moved watcher, 10 frames) while gliding or hidden it turns about and
// chooses again; hidden, it also chooses at random next and stays invisible.
TEST_F(Karikinos, AStuckReportTurnsItAbout)
{
    for (int32_t state : {4, 6}) {
        SCOPED_TRACE(state);
        CKarikinos* k = Make(300.0f, 200.0f, 0, state);
        ASSERT_EQ(k->m_watchers.count(1), 1u);
        EXPECT_EQ(dynamic_cast<CNotMovedWatcher*>(k->m_watchers[1].get())->m_threshold, 10);
        k->m_waypoint = {400.0f, 200.0f};
        k->m_timer = 30;
        k->m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
        k->m_watchers[1]->m_result = 1;
        k->Step();
        EXPECT_EQ(k->m_facing, -1);
        EXPECT_EQ(k->m_state, 2);
        EXPECT_EQ(k->m_bounced, state == 6 ? 1 : 0);
        EXPECT_EQ(k->m_alpha.m_current, 0);
        k->Kill();
        Frames(1);
    }
}

// Shot down with heading 30 at (320, 240) it bursts by its action type into speed-4 enemy shots,
// the slow kind into a ring of 36 and four Chalazis heading diagonally; the defeat rolls for a gem
// and is credited once.
TEST_F(Karikinos, TheDefeatBurstByActionType)
{
    const struct {
        int32_t flags;
        std::vector<float> angles;
        int32_t score;
    } cases[] = {
        {0x00, {30.0f}, 500},
        {0x11, {25.0f, 30.0f, 35.0f}, 250},
        {0x20, {10.0f, 20.0f, 30.0f, 40.0f, 50.0f}, 500},
        {0x30, {}, 500},
        {0x40, {}, 500},
    };
    int32_t defeated = 0;
    int32_t score = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<float> angles = c.angles;
        if (c.flags == 0x30)
            for (int i = 0; i < 36; ++i)
                angles.push_back(static_cast<float>(i * 10));
        CKarikinos* k = Make(320.0f, 240.0f, c.flags, 4);
        k->m_heading.start(30.0f, 0);
        QRandom probe = m_stageRand;
        tslHitRecord h = Hit(1, 0);
        EXPECT_TRUE(k->OnDamaged(&h));
        EXPECT_EQ(k->m_life, 0);
        EXPECT_TRUE(k->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(tslEnemyCounts.defeated, ++defeated);
        score += c.score;
        EXPECT_EQ(tslGameFlags[kScoreFlag], score);
        // A small gem with chance 80 in 100; the rest draws nothing.
        const bool gem = qrand_int(&probe, 100) < 80;
        EXPECT_EQ(Live<tslCGemItem>().size(), gem ? 1u : 0u);
        if (!gem) {
            EXPECT_EQ(qrand_int(&probe, 1 << 30), qrand_int(&m_stageRand, 1 << 30));
        }
        for (tslCGemItem* item : Live<tslCGemItem>())
            item->Kill();

        std::vector<tslCEnemyShot*> shots = Live<tslCEnemyShot>();
        ASSERT_EQ(shots.size(), angles.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i]->m_pos.x, 320.0f);
            EXPECT_NEAR(shots[i]->m_vel.x, 4.0f * std::cos(angles[i] * kDeg), 1e-4f);
            EXPECT_NEAR(shots[i]->m_vel.y, 4.0f * std::sin(angles[i] * kDeg), 1e-4f);
            shots[i]->Kill();
        }
        const std::vector<CChalazi*> chalazis = Live<CChalazi>();
        ASSERT_EQ(chalazis.size(), c.flags == 0x30 ? 4u : 0u);
        for (size_t i = 0; i < chalazis.size(); ++i) {
            EXPECT_EQ(chalazis[i]->m_createFlags, 0x10);
            EXPECT_EQ(chalazis[i]->m_pos.x, 320.0f);
            EXPECT_EQ(chalazis[i]->m_pos.y, 240.0f);
            EXPECT_FLOAT_EQ(chalazis[i]->m_heading, static_cast<float>(45 + 90 * i) * kDeg);
            chalazis[i]->Kill();
        }
        Frames(1);
    }
}

// A hit on one already at life 0 leaves the spark and the damage effect and nothing else; a hit
// below its life only takes the damage off.
TEST_F(Karikinos, HitsThatDoNotDefeatIt)
{
    CKarikinos* k = Make(320.0f, 240.0f, 0, 4);
    k->m_life = 0;
    QRandom probe = m_stageRand;
    tslHitRecord lethal = Hit(5, 0x1);
    EXPECT_TRUE(k->OnDamaged(&lethal));
    EXPECT_FALSE(k->m_flags & TSL_CHARA_KILLED);
    EXPECT_FALSE(Live<tslCDamageEffect>().empty());
    EXPECT_TRUE(Live<tslCEnemyShot>().empty());
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
    EXPECT_EQ(qrand_int(&probe, 1 << 30), qrand_int(&m_stageRand, 1 << 30));

    k->m_life = 3;
    tslHitRecord light = Hit(2, 0);
    EXPECT_TRUE(k->OnDamaged(&light));
    EXPECT_EQ(k->m_life, 1);
    EXPECT_FALSE(k->m_flags & TSL_CHARA_KILLED);
    EXPECT_TRUE(Live<tslCEnemyShot>().empty());
}

// The page and mirroring of each heading, at the edges of its sectors; a heading of any sign or
// size is taken round to [0, 360).
TEST_F(Karikinos, EachHeadingShowsItsPage)
{
    struct Case {
        float heading;
        int32_t page;
        bool mirrored;
    };
    const Case cases[] = {
        {0.0f, 0, true},     {29.9f, 0, true},    {30.0f, 2, true},   {59.9f, 2, true},    {60.0f, 0, false},
        {119.9f, 0, false},  {120.0f, 2, false},  {149.9f, 2, false}, {150.0f, 0, false},  {209.9f, 0, false},
        {210.0f, 1, false},  {239.9f, 1, false},  {240.0f, 0, false}, {299.9f, 0, false},  {300.0f, 1, true},
        {329.9f, 1, true},   {330.0f, 0, true},   {359.9f, 0, true},  {360.0f, 0, true},   {405.0f, 2, true},
        {-30.0f, 0, true},   {-45.0f, 1, true},   {-90.0f, 0, false}, {-135.0f, 1, false}, {-180.0f, 0, false},
        {-225.0f, 2, false}, {-315.0f, 2, true},  {-720.0f, 0, true}, {-0.001f, 0, true},
    };
    for (const Case& c : cases) {
        const CKarikinos::Pose pose = CKarikinos::PoseFor(c.heading);
        EXPECT_EQ(pose.page, c.page) << c.heading;
        EXPECT_EQ(pose.mirrored, c.mirrored) << c.heading;
    }
}

// Until its first step has set it entering, a Karikinos is not drawn; entering, it is.
TEST_F(Karikinos, NotDrawnWhileWaiting)
{
    auto* k = new CKarikinos(320.0f, 240.0f, 0);
    qvideo_open_scene(g_qvideo);
    for (const int32_t state : {0, 1, 4}) {
        SCOPED_TRACE(state);
        k->m_state = state;
        const uint64_t before = qvideo_draw_calls();
        k->Draw();
        EXPECT_EQ(qvideo_draw_calls() > before, state != 0);
    }
    qvideo_close_scene(g_qvideo);
    k->release();
}

#ifdef TSL_GOLDEN_DIR

// Five darts on a dark ground at headings 0, 45, 135, 225 and 315 (level right, down right, down
// left, up left, up right), each with its white eye at the tip; a sixth, level left, hidden: only
// its eye shows.
TEST_F(Karikinos, DrawnByHeading)
{
    tslDraw_SetScreenTransform();
    fill(0xFF203040);
    std::vector<CKarikinos*> all;
    qvideo_open_scene(g_qvideo);
    int i = 0;
    for (float heading : {0.0f, 45.0f, 135.0f, 225.0f, 315.0f, 180.0f}) {
        auto* k = new CKarikinos(0.0f, 0.0f, 0);
        k->m_state = 4;
        k->m_heading.start(heading, 0);
        if (heading == 180.0f)
            k->m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
        g_world_stack->push();
        qvideo_translate(60.0f + 100.0f * static_cast<float>(i++), 80.0f, 0.0f);
        k->Draw();
        qvideo_pop_world();
        all.push_back(k);
    }
    qvideo_close_scene(g_qvideo);
    for (CKarikinos* k : all)
        k->release();
    gfx_test::expect_golden(target(), "karikinos_headings.png");
}

#endif

} // namespace
