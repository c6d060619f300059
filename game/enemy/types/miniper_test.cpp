#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/anim/edge_player.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/types/chalazi_test_support.h"
#include "game/enemy/types/miniper.h"
#include "game/hud/effects_dust.h"

namespace {

using namespace chalazi_test;

// A not-moved watcher that always reports it stuck.
class StuckWatcher : public CWatcher {
public:
    void Reset() override {}
    int32_t Update(tslCChara*) override { return m_result = 1; }
};

// An altitude watcher that reports the height a test gives.
class FixedAltitude : public CWatcher {
public:
    explicit FixedAltitude(int32_t a_height)
        : height(a_height)
    {
    }
    void Reset() override {}
    int32_t Update(tslCChara*) override { return m_result = height; }

    int32_t height;
};

class Miniper : public ChalaziWorld {
protected:
    void SetUp() override
    {
        ChalaziWorld::SetUp();
        Shared(57, arrow_doc(4, 2, 16, 0x40C0FF, Points::Left));
        Shared(58, arrow_doc(4, 2, 16, 0xFFD040, Points::Left));
        Shared(0, arrow_doc(4, 1, 8, 0xFF8040, Points::Left)); // the shot
        Shared(1, arrow_doc(4, 1, 16, 0x40C0FF, Points::Up));  // the ring dust
    }
    CMiniper* Make(float a_x, float a_y, int32_t a_flags)
    {
        return Hold(m_world->Join(new CMiniper(a_x, a_y, a_flags)));
    }
    // Steps the world until the Miniper's state is the one asked (at most a_limit frames); the
    // frames it took, or -1.
    int32_t StepUntil(CMiniper* a_miniper, int32_t a_state, int32_t a_limit = 600)
    {
        for (int32_t frame = 1; frame <= a_limit; ++frame) {
            m_world->Step();
            if (a_miniper->m_state == a_state)
                return frame;
        }
        return -1;
    }
};

// The player stands at x 100. What the trigger's frame makes of each entry.
TEST_F(Miniper, EachEntryStartsItsOwnWay)
{
    struct Case {
        const char* name;
        int32_t flags;
        float x;
        int32_t state; // after the first frame
        float placedX;
        int32_t facing;
        int32_t alpha;
    };
    const Case cases[] = {
        {"at once", 0x041, 300, CMiniper::CRUISING, 300, -1, 255},
        {"fading in", 0x001, 300, CMiniper::FADING, 300, -1, 0},
        {"waiting half-transparent", 0x031, 300, CMiniper::WAIT_NEAR, 300, -1, 127},
        {"from the left", 0x011, 300, CMiniper::CRUISING, -80, 1, 255},
        {"from the right", 0x021, 300, CMiniper::CRUISING, 720, -1, 255},
        {"by the player within 160", 0x141, -59, CMiniper::CRUISING, -59, 1, 255},
        {"by the player 160 away", 0x141, 260, CMiniper::WAITING, 260, -1, 0},
        {"by the player, from the left, player behind", 0x111, 150, CMiniper::WAITING, 150, -1, 0},
        {"by the player, from the left, player level", 0x111, 100, CMiniper::CRUISING, -80, 1, 255},
        {"by the player, waiting", 0x131, 600, CMiniper::WAIT_NEAR, 600, -1, 127},
        {"on screen, not yet 20 inside", 0x241, 621, CMiniper::WAITING, 621, -1, 0},
        {"the one-hit colour at once", 0x1041, 300, CMiniper::CRUISING, 300, -1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMiniper* miniper = Make(c.x, 280.0f, c.flags);
        m_world->Step();
        EXPECT_EQ(miniper->m_state, c.state);
        EXPECT_NEAR(miniper->m_pos.x, c.placedX, 2.0f);
        EXPECT_EQ(miniper->m_facing, c.facing);
        EXPECT_EQ(miniper->m_alpha.m_current, c.alpha);
        const bool started = c.state != CMiniper::WAITING;
        EXPECT_EQ((miniper->m_flags & 0x201u) == 0x201u, started);
        EXPECT_EQ(miniper->m_shadow, started ? 1 : 0);
        // Only a cruising Miniper has boxes: waiting or fading it can neither be hit nor hurt.
        EXPECT_EQ(miniper->GetBox(nullptr, TSL_BOX_DAMAGE, 0) != 0, c.state == CMiniper::CRUISING);
        EXPECT_EQ(miniper->GetBox(nullptr, TSL_BOX_ATTACK, 0) != 0, c.state == CMiniper::CRUISING);
        miniper->Kill();
        m_world->Step();
    }
}

// Entering from a side by the player's position, it waits for the player to be level with it or
// ahead in the map's direction; a map facing 0 faces right.
TEST_F(Miniper, TheSideEntryWaitsForThePlayerAheadInTheMapsDirection)
{
    struct Case {
        int32_t muki;
        float x; // the player stands at 100
        int32_t state;
    };
    const Case cases[] = {{0, 150, CMiniper::WAITING}, {0, 50, CMiniper::CRUISING},
                          {-1, 50, CMiniper::WAITING}, {-1, 150, CMiniper::CRUISING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "muki " << c.muki << " at " << c.x);
        m_world->m_stage.m_map.attributes.muki = c.muki;
        CMiniper* miniper = Make(c.x, 280.0f, 0x111);
        m_world->Step();
        EXPECT_EQ(miniper->m_state, c.state);
        miniper->Kill();
        m_world->Step();
    }
}

// Its alpha tween is stepped twice a frame while fading: 30 steps in 15 frames.
TEST_F(Miniper, FadesInOverFifteenFrames)
{
    CMiniper* miniper = Make(300.0f, 280.0f, 0x001);
    m_world->Step();
    ASSERT_EQ(miniper->m_state, CMiniper::FADING);
    std::vector<int32_t> alphas;
    while (miniper->m_alpha.m_current < 255 && alphas.size() < 40) {
        m_world->Step();
        alphas.push_back(miniper->m_alpha.m_current);
        EXPECT_EQ(miniper->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
    }
    EXPECT_EQ(alphas.size(), 15u);
    EXPECT_EQ(alphas[0], 17);
    EXPECT_EQ(StepUntil(miniper, CMiniper::CRUISING), 2);
    EXPECT_NE(miniper->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
}

// A waiting Miniper starts cruising once the player is within 200 px.
TEST_F(Miniper, AWaitingOneCruisesWhenThePlayerComesNear)
{
    CMiniper* miniper = Make(400.0f, 280.0f, 0x031);
    for (int i = 0; i < 10; ++i)
        m_world->Step();
    EXPECT_EQ(miniper->m_state, CMiniper::WAIT_NEAR);
    EXPECT_EQ(miniper->m_vel.x, 0.0f);
    m_player->m_pos.x = 201.0f;
    EXPECT_EQ(StepUntil(miniper, CMiniper::CRUISING), 2);
}

// Over 300 frames of cruising: only action type 2 stops to shoot, once, 30 frames into the
// 60-frame flashing stop; the others never stop.
TEST_F(Miniper, OnlyTheShootingKindStopsAndFires)
{
    for (int32_t action : {0, 1, 2}) {
        SCOPED_TRACE(action);
        CMiniper* miniper = Make(560.0f, action == 0 ? 340.0f : 280.0f, 0x040 | action);
        int32_t shots = 0;
        int32_t maxState = 0;
        int32_t shootingFrames = 0;
        int32_t shotAt = -1;
        std::set<int32_t> seen;
        for (int32_t frame = 0; frame < 300; ++frame) {
            m_world->Step();
            maxState = std::max(maxState, miniper->m_state);
            if (miniper->m_state == CMiniper::SHOOTING)
                ++shootingFrames;
            const size_t fired = Fresh<tslCEnemyShot>(&seen).size();
            if (fired > 0 && shotAt < 0)
                shotAt = shootingFrames;
            shots += static_cast<int32_t>(fired);
        }
        EXPECT_EQ(shots, action == 2 ? 1 : 0);
        EXPECT_EQ(maxState, action == 2 ? CMiniper::SHOOTING : CMiniper::CRUISING);
        if (action == 2) {
            // The frame that sets the 60-frame timer shows the state already; the shot leaves 31
            // frames later, with the timer at 30.
            EXPECT_EQ(shotAt, 1 + 31);
            // The stop shows for the 60 frames of its timer, then it cruises on.
            EXPECT_EQ(shootingFrames, 60);
        }
        EXPECT_FALSE(Killed(miniper));
        miniper->Kill();
        m_world->Step();
    }
}

// A ledge 60 px below its low hover interrupts the cruise: it brakes while sinking until within
// 32 px of its height, raises one ring of dust, slows for 30 frames and cruises on.
TEST_F(Miniper, ALedgeInterruptsTheCruiseWithDust)
{
    const std::vector<QMapLine> lines
        = {{-1000, 400, 300, 400}, {300, 400, 300, 340}, {300, 340, 1000, 340}, {1000, 340, 1000, -1000}};
    m_world->m_stage.world()->set(lines.data(), static_cast<int32_t>(lines.size()), {-1024, -1024, 3072, 2048});
    CMiniper* miniper = Make(420.0f, 280.0f, 0x040);
    std::vector<int32_t> states;
    int32_t dust = 0;
    std::set<int32_t> seen;
    int32_t slowFrames = 0;
    for (int32_t frame = 0; frame < 400; ++frame) {
        m_world->Step();
        if (states.empty() || states.back() != miniper->m_state)
            states.push_back(miniper->m_state);
        if (miniper->m_state == CMiniper::HEIGHT_SLOW)
            ++slowFrames;
        dust += static_cast<int32_t>(Fresh<CRingDustEffect>(&seen).size());
    }
    const std::vector<int32_t> expected
        = {CMiniper::CRUISING,    CMiniper::HEIGHT_START, CMiniper::HEIGHT_BRAKE, CMiniper::DUST,
           CMiniper::HEIGHT_SLOW, CMiniper::CRUISE_START, CMiniper::CRUISING};
    const std::vector<int32_t> first(states.begin(), states.begin() + std::min<size_t>(states.size(), expected.size()));
    EXPECT_EQ(first, expected);
    EXPECT_EQ(dust, 1);
    EXPECT_EQ(slowFrames, 30);
    EXPECT_GE(miniper->m_pos.y, 308.0f);
}

// Touching the player recoils it only while it cruises; the recoil runs 120 frames.
TEST_F(Miniper, RecoilsOnlyFromTheCruise)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {CMiniper::CRUISING, CMiniper::RECOIL_START},
        {CMiniper::CRUISE_START, CMiniper::CRUISE_START},
        {CMiniper::SHOOTING, CMiniper::SHOOTING},
        {CMiniper::HEIGHT_SLOW, CMiniper::HEIGHT_SLOW},
    };
    for (const auto& [state, after] : cases) {
        SCOPED_TRACE(state);
        CMiniper* miniper = Make(300.0f, 280.0f, 0x041);
        miniper->m_state = state;
        tslHitRecord hit;
        hit.damage = 7;
        hit.attributes = 0x20;
        miniper->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 2);
        EXPECT_EQ(hit.attributes, 0);
        EXPECT_EQ(miniper->m_state, after);
        if (after == CMiniper::RECOIL_START) {
            m_world->Step();
            EXPECT_EQ(miniper->m_vel.x, 5.0f);
            EXPECT_EQ(StepUntil(miniper, CMiniper::CRUISE_START), 120);
        }
        miniper->Kill();
        m_world->Step();
    }
}

// Stuck, it plays its turning page once through and turns about.
TEST_F(Miniper, TurnsAboutWhenStuck)
{
    CMiniper* miniper = Make(300.0f, 280.0f, 0x041);
    m_world->Step();
    miniper->m_watchers[1] = std::make_unique<StuckWatcher>();
    EXPECT_EQ(StepUntil(miniper, CMiniper::TURNING), 2);
    EXPECT_EQ(miniper->m_ani->m_page_index, 3);
    EXPECT_EQ(miniper->m_vel.x, 0.0f);
    EXPECT_EQ(miniper->m_facing, -1);
    EXPECT_GT(StepUntil(miniper, CMiniper::CRUISE_START), 1);
    EXPECT_EQ(miniper->m_facing, 1);
}

// Outside the view, only a cruising Miniper is removed.
TEST_F(Miniper, OnlyTheCruiseRemovesItOutsideTheView)
{
    for (int32_t state : {CMiniper::CRUISING, CMiniper::HEIGHT_SLOW, CMiniper::RECOILING}) {
        SCOPED_TRACE(state);
        CMiniper* miniper = Make(-150.0f, 280.0f, 0x041);
        m_world->Step();
        miniper->m_state = state;
        miniper->m_timer = 100;
        miniper->m_vel.x = -2.0f;
        m_world->Step();
        EXPECT_EQ(Killed(miniper), state == CMiniper::CRUISING);
        miniper->Kill();
        m_world->Step();
    }
}

TEST_F(Miniper, ColourAndActionChooseItsLifeAndFlight)
{
    struct Case {
        int32_t flags;
        int32_t life;
        int32_t score;
        int32_t hover;
        float speed;
    };
    const Case cases[] = {{0x0000, 30, 200, 60, 1.2f},
                          {0x1001, 1, 100, 120, 1.5f},
                          {0x0002, 30, 200, 120, 0.8f},
                          {0x2007, 1, 100, 120, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CMiniper* miniper = Make(300.0f, 280.0f, c.flags);
        EXPECT_EQ(miniper->m_life, c.life);
        EXPECT_EQ(miniper->m_maxLife, c.life);
        EXPECT_EQ(miniper->GetParam(14), static_cast<float>(c.score));
        EXPECT_EQ(miniper->m_hoverHeight, c.hover);
        EXPECT_EQ(miniper->m_cruiseSpeed, c.speed);
        EXPECT_EQ(miniper->m_edge, tslEdgeRes_Get(c.flags & 0xF000 ? 58 : 57));
        EXPECT_EQ(miniper->m_type, 33);
        miniper->Kill();
        m_world->Step();
    }
}

// A hit below its life takes it off; one of the whole life defeats it for its score.
TEST_F(Miniper, HitsTakeItsLifeAndTheLastDefeatsIt)
{
    struct Case {
        int32_t damage;
        int32_t life; // after
    };
    for (const Case c : {Case{29, 1}, Case{30, 0}}) {
        SCOPED_TRACE(c.damage);
        CMiniper* miniper = Make(300.0f, 280.0f, 0x0000);
        const int32_t score = tslGameFlags[35];
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.hitPoint = {300.0f, 280.0f};
        EXPECT_TRUE(miniper->OnDamaged(&hit));
        EXPECT_EQ(miniper->m_life, c.life);
        EXPECT_EQ(Killed(miniper), c.life == 0);
        EXPECT_EQ(tslGameFlags[35] - score, c.life == 0 ? 200 : 0);
        miniper->Kill();
        m_world->Step();
    }
}

// While it cruises its vertical speed is 0.02 times its height above its hover height; more than
// 32 pixels off that height, either way, interrupts the cruise.
TEST_F(Miniper, TheHoverPullsItBackAndMoreThan32PixelsOffStopsTheCruise)
{
    struct Case {
        int32_t flags; // action type 0 hovers at 60, 1 at 120
        int32_t altitude;
        float speedY;
        int32_t state;
    };
    const Case cases[] = {
        {0x040, 60, 0.0f, CMiniper::CRUISING},      {0x040, 92, 0.64f, CMiniper::CRUISING},
        {0x040, 93, 0.66f, CMiniper::HEIGHT_START}, {0x040, 28, -0.64f, CMiniper::CRUISING},
        {0x040, 27, -0.66f, CMiniper::HEIGHT_START}, {0x041, 170, 1.0f, CMiniper::HEIGHT_START},
        {0x041, 140, 0.4f, CMiniper::CRUISING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " at " << c.altitude);
        CMiniper* miniper = Make(300.0f, 280.0f, c.flags);
        miniper->m_watchers[2] = std::make_unique<FixedAltitude>(c.altitude);
        miniper->m_watchers[2]->Update(miniper);
        m_world->Step(); // placed at once, it starts to cruise
        ASSERT_EQ(miniper->m_state, CMiniper::CRUISING);
        m_world->Step();
        EXPECT_FLOAT_EQ(miniper->m_vel.y, c.speedY);
        EXPECT_EQ(miniper->m_state, c.state);
        miniper->Kill();
        m_world->Step();
    }
}

TEST_F(Miniper, CreateShotFiresAtThePlayer)
{
    CMiniper* miniper = Make(300.0f, 280.0f, 0x041);
    miniper->OnCommand("SomethingElse");
    EXPECT_TRUE(Queued<tslCEnemyShot>().empty());
    miniper->OnCommand("CreateShot");
    ASSERT_EQ(Queued<tslCEnemyShot>().size(), 1u);
    EXPECT_LT(Queued<tslCEnemyShot>()[0]->m_vel.x, 0.0f);
}

#ifdef TSL_GOLDEN_DIR

// A Miniper facing left, one facing right (mirrored) and one waiting half-transparent.
TEST_F(Miniper, DrawsMirroredByItsFacing)
{
    const struct {
        float x;
        int32_t flags;
        int32_t state;
        int32_t facing;
        int32_t alpha;
    } shown[] = {{160, 0x041, CMiniper::CRUISING, -1, 255},
                 {320, 0x1041, CMiniper::CRUISING, 1, 255},
                 {480, 0x031, CMiniper::WAIT_NEAR, -1, 127}};
    for (const auto& s : shown) {
        CMiniper* miniper = Make(s.x, 240.0f, s.flags);
        miniper->m_state = s.state;
        miniper->SetDirection(s.facing);
        miniper->m_alpha.start(s.alpha, 0);
    }
    DrawEnemies();
    gfx_test::expect_golden(target(), "miniper.png");
}

#endif

} // namespace
