#include "game/enemy/types/walker.h"

#include "engine/anim/edge_player.h"
#include "game/core/edge_res.h"
#include "game/core/rand_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/balloon.h"
#include "game/enemy/types/types_stage_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects_test_support.h"

namespace {

class Walker : public types_test::TypesTest {
protected:
    CWalker* Make(float a_x, float a_y, int32_t a_color = 0)
    {
        return m_world->Join(static_cast<CWalker*>(CWalker_Create(a_x, a_y, 180, a_color)));
    }
};

// A z-move walker comes down at 1 pixel a frame while drifting right at 0.8, on draw layer 13
// with a flat shadow; on the ground it goes back to layer 14 with a projected shadow and walks
// left.
TEST_F(Walker, ZMoveComesDownFromTheBackgroundThenWalksLeft)
{
    auto* walker = m_world->Join(static_cast<CWalker*>(CWalker_CreateZMove(200.0f, 300.0f)));
    EXPECT_EQ(walker->m_state, CWalker::ZEntry);
    Frames(1);
    EXPECT_EQ(walker->m_drawLayer, 13);
    EXPECT_EQ(walker->m_shadow, 2);
    EXPECT_EQ(walker->m_facing, -1);
    Frames(10);
    EXPECT_FLOAT_EQ(walker->m_pos.x, 200.0f + 0.8f * 11.0f);
    EXPECT_FLOAT_EQ(walker->m_pos.y, 311.0f);
    int frames = 0;
    while (walker->m_state != CWalker::Walking && frames++ < 200)
        Frames(1);
    EXPECT_EQ(walker->m_pos.y, 400.0f);
    EXPECT_EQ(walker->m_drawLayer, 14);
    EXPECT_EQ(walker->m_shadow, 1);
    EXPECT_EQ(walker->m_facing, -1);
    EXPECT_EQ(walker->m_vel.x, -1.0f);
}

// Only a non-zero whole part of the value starts the z-entry; other ids are the character's.
TEST_F(Walker, ZEntryParameter)
{
    struct Case {
        float value;
        int32_t state;
    };
    const Case cases[]
        = {{1.0f, CWalker::ZEntry}, {-2.0f, CWalker::ZEntry}, {0.9f, CWalker::Wait}, {0.0f, CWalker::Wait}};
    for (const Case& c : cases) {
        CWalker walker(0, 0);
        walker.SetParam(CWalker::kParamZEntry, c.value);
        EXPECT_EQ(walker.m_state, c.state) << c.value;
    }
    CWalker walker(0, 0);
    walker.SetParam(14, 7.0f);
    EXPECT_EQ(walker.GetParam(14), 7.0f);
}

// Only a walking walker hurts or can be hurt; its body box is always there. A caller may ask
// whether a box exists without taking it.
TEST_F(Walker, BoxesByState)
{
    struct Case {
        int32_t state;
        int32_t damage;
        int32_t attack;
    };
    const Case cases[] = {{CWalker::Wait, 0, 0},
                          {CWalker::ZEntry, 0, 0},
                          {CWalker::ZLanding, 0, 0},
                          {CWalker::WalkStart, 1, 1},
                          {CWalker::Walking, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CWalker walker(0, 0);
        walker.m_state = c.state;
        EXPECT_EQ(walker.GetBox(nullptr, TSL_BOX_DAMAGE, 0), c.damage);
        EXPECT_EQ(walker.GetBox(nullptr, TSL_BOX_ATTACK, 0), c.attack);
        EXPECT_EQ(walker.GetBox(nullptr, TSL_BOX_BODY, 0), 1);
        EXPECT_EQ(walker.GetBox(nullptr, TSL_BOX_BODY, 1), 0);
    }
}

// Walking right into the wall at x 600 the walker stops with its body against it and turns on
// the first frame that finds its x unchanged.
TEST_F(Walker, TurnsAtAWall)
{
    m_player->m_pos.x = 590.0f;
    CWalker* walker = Make(560.0f, 400.0f);
    std::vector<float> xs;
    for (int f = 0; f < 40; ++f) {
        Frames(1);
        xs.push_back(walker->m_pos.x);
    }
    float right = 0.0f;
    int still = 0;
    for (size_t i = 1; i < xs.size(); ++i) {
        right = std::max(right, xs[i]);
        still += xs[i] == xs[i - 1] ? 1 : 0;
    }
    EXPECT_EQ(right, 584.0f) << "its body box's right edge at the wall";
    EXPECT_EQ(still, 1);
    EXPECT_EQ(walker->m_facing, -1);
    EXPECT_EQ(walker->m_vel.x, -1.0f);
    EXPECT_LT(xs.back(), 584.0f);
}

// Told to stand (by a caller other than itself), a walker stops where it is and plays its first
// loop over and over; told to run, it walks on at 1 a frame past that loop, played once.
TEST_F(Walker, StandsOnItsFirstLoopAndRunsPastIt)
{
    CWalker* walker = Make(300.0f, 400.0f);
    walker->SetAction(CWalker::kActRun);
    const int32_t past = walker->m_ani->m_frame;
    EXPECT_EQ(walker->m_vel.x, static_cast<float>(walker->m_facing));
    EXPECT_FALSE(walker->m_ani->m_wrap);
    walker->m_acc = {0.0f, 0.2f};
    walker->SetAction(CWalker::kActStand);
    EXPECT_EQ(walker->m_vel.x, 0.0f);
    EXPECT_EQ(walker->m_acc.y, 0.0f);
    EXPECT_TRUE(walker->m_ani->m_wrap);
    EXPECT_LT(walker->m_ani->m_frame, past); // back at the start of the loop
}

// Its stand is the first frame of its first loop section wherever the section starts: here on
// the second page.
TEST_F(Walker, StandsOnTheFirstFrameOfItsFirstLoopWhereverItStarts)
{
    write({{effects_test::shared_file(69),
            types_test::sheet(5, 1, 2, [](int a_page) { return types_test::walker_art(a_page, 0x8060C0); }), false}});
    CWalker* walker = Make(300.0f, 400.0f);
    walker->SetAction(CWalker::kActRun);
    walker->SetAction(CWalker::kActStand);
    EXPECT_EQ(walker->m_ani->m_frame, 1);
}

// Dropped from a height the walker bounces back at a fifth of its speed while it hits the
// ground faster than 2 pixels a frame, with a ring of dust for each bounce, then stays down.
// A walker with no room either way sees itself stopped on the first frame of each direction: it
// turns every frame.
TEST_F(Walker, BoxedInItTurnsEveryFrame)
{
    const std::vector<QMapLine> box = {{-1000, 400, 600, 400}, {600, 400, 600, -1000}, {568, -1000, 568, 400}};
    m_world->m_stage.world()->set(box.data(), static_cast<int32_t>(box.size()), {-1024, -1024, 3072, 2048});
    m_player->m_pos.x = 700.0f;
    CWalker* walker = Make(584.0f, 400.0f);
    Frames(3); // wakes, walks right into the wall, turns
    std::vector<float> speeds;
    for (int f = 0; f < 4; ++f) {
        Frames(1);
        speeds.push_back(walker->m_vel.x);
    }
    EXPECT_EQ(speeds, (std::vector<float>{-1.0f, 1.0f, -1.0f, 1.0f}));
    EXPECT_EQ(walker->m_pos.x, 584.0f);
}

TEST_F(Walker, BouncesWithDustThenRests)
{
    m_player->m_pos.x = 20.0f;
    CWalker* walker = Make(300.0f, 100.0f);
    int bounces = 0;
    int rings = 0;
    float before = 0.0f;
    for (int f = 0; f < 200; ++f) {
        Frames(1);
        bounces += before > 0.0f && walker->m_vel.y < 0.0f ? 1 : 0;
        before = walker->m_vel.y;
        rings += JoinedOf<CRingDustEffect>();
    }
    EXPECT_GE(bounces, 1);
    EXPECT_EQ(rings, bounces);
    EXPECT_EQ(walker->m_pos.y, 400.0f);
    EXPECT_EQ(walker->m_vel.y, 0.0f);
}

// Touching a player costs a walker or a balloon its life: 2 damage dealt, no score, the death
// effect where it stands; no gem.
TEST_F(Walker, TouchingThePlayerSpendsWalkersAndBalloons)
{
    std::vector<tslCChara*> enemies = {Make(300.0f, 400.0f), m_world->Join(CBalloon_Create(300.0f, 200.0f, 180))};
    for (tslCChara* enemy : enemies) {
        tslGameFlags[35] = 0;
        Frames(1);
        tslHitRecord hit;
        hit.damage = 9;
        hit.attributes = 0x400;
        enemy->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 2);
        EXPECT_EQ(hit.attributes, 0);
        EXPECT_EQ(enemy->m_life, 0);
        EXPECT_NE(enemy->m_flags & TSL_CHARA_KILLED, 0u);
        EXPECT_EQ(tslGameFlags[35], 0);
        const auto bursts = Queued<tslCDeadEffect>();
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_EQ(bursts[0]->m_pos.x, enemy->m_pos.x);
        EXPECT_EQ(bursts[0]->m_pos.y, enemy->m_pos.y);
        EXPECT_EQ(Queued<tslCGemItem>().size(), 0u);
    }
}

// The walker's colour picks its art and its score; the balloon is worth 500.
TEST_F(Walker, DefeatScoresByColour)
{
    struct Case {
        const char* what;
        tslCChara* enemy;
        int32_t edge;
        int32_t score;
    };
    const Case cases[] = {
        {"colour 0", Make(300.0f, 400.0f, 0), 69, 100},
        {"colour 1", Make(300.0f, 400.0f, 1), 70, 50},
        {"colour 0x10", Make(300.0f, 400.0f, 0x10), 69, 100},
        {"balloon", m_world->Join(CBalloon_Create(300.0f, 200.0f, 180)), 71, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tslGameFlags[35] = 0;
        const QEdgePlayer* ani = dynamic_cast<CWalker*>(c.enemy) ? static_cast<CWalker*>(c.enemy)->m_ani
                                                                 : static_cast<CBalloon*>(c.enemy)->m_ani;
        EXPECT_EQ(ani->m_edge, tslEdgeRes_Get(c.edge));
        tslHitRecord hit;
        hit.damage = 100;
        EXPECT_TRUE(c.enemy->OnDamaged(&hit));
        EXPECT_EQ(tslGameFlags[35], c.score);
    }
}

// The edges of its decisions: it wakes within 40 pixels of the view (39 left of it, not 41); a
// walk lasts 60 + a random 0..60 frames, and one frame more finds it over; a defeat drops a gem on
// a roll below 80 of 100.
TEST_F(Walker, WakesWalksAndDropsAtTheEdgesOfItsNumbers)
{
    struct Wake {
        float x;
        int32_t state;
    };
    for (const Wake c : {Wake{-39.0f, CWalker::WalkStart}, Wake{-41.0f, CWalker::Wait}}) {
        SCOPED_TRACE(c.x);
        CWalker* walker = Make(c.x, 400.0f);
        Frames(1);
        EXPECT_EQ(walker->m_state, c.state);
        walker->Kill();
        Frames(1);
    }
    struct Walk {
        int32_t draw; // of 61
        int32_t frames;
    };
    for (const Walk c : {Walk{0, 61}, Walk{60, 121}}) {
        SCOPED_TRACE(c.draw);
        CWalker* walker = Make(300.0f, 400.0f);
        Frames(1);
        ASSERT_EQ(walker->m_state, CWalker::WalkStart);
        rand_test::queue_ints(&m_stageRand, {{c.draw, 61}});
        Frames(1);
        ASSERT_EQ(walker->m_state, CWalker::Walking);
        int32_t frames = 0;
        while (walker->m_state == CWalker::Walking && frames < 200) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        walker->Kill();
        Frames(1);
    }
    tslHitRecord lethal;
    lethal.damage = 100;
    ExpectGemBelow80(
        [&] {
            CWalker* walker = Make(300.0f, 400.0f);
            Frames(2);
            return walker;
        },
        lethal);
}

class WalkerGenerator : public Walker {
protected:
    // a_pending map objects of usergroup 7 still to come and a_live characters of kind 7.
    void Group(int a_pending, int a_live)
    {
        std::string objects;
        for (int i = 0; i < a_pending; ++i)
            objects += "<obj type='WALKER' x='" + std::to_string(3000 + i) + "' y='400' usergroup='7'/>\n";
        m_world->m_stage.m_map.data = map_test::map_data(objects);
        tslMapData_CollectObjects(m_world->m_stage.m_map.data.get(), &m_world->m_stage.m_map.data->pending);
        for (int i = 0; i < a_live; ++i) {
            auto* member = new tslCChara;
            member->m_kind = 7;
            m_live.push_back(m_world->Join(member));
        }
    }
    int Spawned()
    {
        return Joined([](tslCChara* a_c) { return dynamic_cast<CWalker*>(a_c) != nullptr; });
    }

    std::vector<tslCChara*> m_live;
};

// The generator counts its group's pending map objects and its living members (itself among
// them, as it carries the group's kind id) and releases a walker only below 12.
TEST_F(WalkerGenerator, ReleasesOnlyWhileItsGroupIsBelowTwelve)
{
    struct Case {
        int pending;
        int live;
        int spawned;
    };
    const Case cases[] = {{0, 0, 1}, {5, 5, 1}, {5, 6, 0}, {0, 11, 0}, {12, 0, 0}, {20, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pending << " pending, " << c.live << " live");
        Group(c.pending, c.live);
        tslCChara* generator = m_world->Join(CWalkerGenerator_Create(300.0f, 300.0f, 7));
        Frames(1);
        EXPECT_EQ(Spawned(), c.spawned);
        generator->Kill();
        for (tslCChara* member : m_live)
            member->Kill();
        m_live.clear();
        Frames(1);
        for (tslCChara* chara : m_world->m_manager.m_active)
            chara->Kill();
        Frames(1);
    }
}

// A full group holds the generator back until one member goes; the next multiple of 240 frames
// then releases a z-move walker of its group.
TEST_F(WalkerGenerator, ResumesAtTheNextPeriodOnceAMemberIsGone)
{
    Group(0, 11);
    m_world->Join(CWalkerGenerator_Create(300.0f, 300.0f, 7));
    Frames(100);
    EXPECT_EQ(Spawned(), 0);
    m_live.back()->Kill();
    std::vector<int> spawnFrames;
    CWalker* walker = nullptr;
    for (int f = 100; f < 600; ++f) {
        Frames(1);
        for (tslCChara* c : m_world->m_manager.m_active)
            if (auto* w = dynamic_cast<CWalker*>(c); w && m_seen.insert(w->m_id).second) {
                spawnFrames.push_back(f);
                walker = w;
            }
    }
    EXPECT_EQ(spawnFrames, std::vector<int>{240});
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->m_kind, 7);
    EXPECT_EQ(walker->m_facing, -1);
    EXPECT_EQ(walker->m_score, 50);
}

// Out of reach of the view (more than 200 pixels beyond it) the generator releases nothing.
TEST_F(WalkerGenerator, WaitsForTheView)
{
    m_world->Join(CWalkerGenerator_Create(841.0f, 300.0f, 7));
    Frames(1);
    EXPECT_EQ(Spawned(), 0);
    m_world->Join(CWalkerGenerator_Create(840.0f, 300.0f, 8));
    Frames(1);
    EXPECT_EQ(Spawned(), 1);
}

} // namespace
