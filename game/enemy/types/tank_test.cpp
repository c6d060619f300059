#include "game/enemy/types/tank.h"

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/types_stage_test_support.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"

namespace {

constexpr int32_t kChalazi = 32;

class Tank : public types_test::TypesTest {
protected:
    CTank* Make(float a_x, int32_t a_action, int32_t a_interval, int32_t a_color)
    {
        return m_world->Join(static_cast<CTank*>(CTank_Create(a_action, a_x, 400.0f, a_interval, a_color)));
    }
    int Puffs() const { return static_cast<int>(Queued<CTouchDownDustEffect>().size()); }
    // The frames (counted from 0) in which a Chalazi was thrown, over a_frames frames.
    std::vector<int> ChalaziFrames(int a_frames)
    {
        std::vector<int> frames;
        for (int f = 0; f < a_frames; ++f) {
            m_world->Step();
            for (int n = Joined(kChalazi); n > 0; --n)
                frames.push_back(f);
        }
        return frames;
    }
    static tslHitRecord Hit(int32_t a_damage, int32_t a_attributes)
    {
        tslHitRecord hit;
        hit.damage = a_damage;
        hit.attributes = a_attributes;
        hit.hitPoint = {300.0f, 350.0f};
        return hit;
    }
};

// In view the Tank keeps the player 64 pixels before it in the map's direction, also when the
// player has got beyond it; out of view it lets the player be.
TEST_F(Tank, HoldsThePlayerBackInTheMapsDirectionWhileInView)
{
    struct Case {
        int32_t muki;
        float tankX;
        float playerX;
        float expected;
    };
    const Case cases[] = {
        {1, 300.0f, 240.0f, 236.0f},  {1, 300.0f, 200.0f, 200.0f},  {1, 300.0f, 350.0f, 236.0f},
        {0, 300.0f, 299.0f, 236.0f},  {-1, 300.0f, 360.0f, 364.0f}, {-1, 300.0f, 420.0f, 420.0f},
        {-1, 300.0f, 250.0f, 364.0f}, {1, 700.0f, 680.0f, 680.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "muki " << c.muki << " tank " << c.tankX << " player " << c.playerX);
        m_world->m_stage.m_map.attributes.muki = c.muki;
        CTank* tank = Make(c.tankX, 0, 0, 0);
        m_player->m_pos.x = c.playerX;
        tank->Step();
        EXPECT_EQ(m_player->m_pos.x, c.expected);
        tank->Kill();
        Frames(1);
    }
}

// A hit that is not lethal puffs exhaust, puts the Tank in its 30-frame reel and, for the first
// colour only, throws a Chalazi; a lethal one (by attribute or by damage) only defeats it.
TEST_F(Tank, AnswersHitsByColourAndDiesQuietly)
{
    struct Case {
        int32_t color;
        int32_t damage;
        int32_t attributes;
        int puffs;
        int chalazis;
        int32_t life;
        int32_t score;
    };
    const Case cases[] = {
        {0, 10, 0, 2, 1, 290, 0},   {1, 10, 0, 2, 0, 290, 0},      {0, 10, 0x1, 0, 0, 0, 1500},
        {0, 300, 0, 0, 0, 0, 1500}, {1, 300, 0x40, 0, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.color << " damage " << c.damage << " attr " << c.attributes);
        Frames(1);
        tslGameFlags[35] = 0;
        tslEnemyCounts.defeated = 0;
        CTank* tank = Make(300.0f, 0, 0, c.color);
        tslHitRecord hit = Hit(c.damage, c.attributes);
        EXPECT_TRUE(tank->OnDamaged(&hit));
        EXPECT_EQ(Puffs(), c.puffs);
        EXPECT_EQ(Queued(kChalazi), c.chalazis);
        EXPECT_EQ(tank->m_life, c.life);
        EXPECT_EQ(tslGameFlags[35], c.score);
        EXPECT_EQ(tslEnemyCounts.defeated, c.life == 0 ? 1 : 0);
        EXPECT_EQ(tank->GetAction(), c.life == 0 ? CTank::kActStand : CTank::kActStandDamage);
        EXPECT_EQ((tank->m_flags & TSL_CHARA_KILLED) != 0, c.life == 0);
        tank->Kill();
    }
}

// Near the player the Tank puffs every tenth frame; a hit silences it for the 30 frames of its
// reel, and the frame that ends the reel runs the Tank's pass twice, puffing twice over.
TEST_F(Tank, ReelsThirtyFramesAndPuffsTwiceAsItEnds)
{
    CTank* tank = Make(300.0f, 0, 0, 1);
    m_player->m_pos.x = 250.0f;
    tslHitRecord hit = Hit(10, 0);
    tank->OnDamaged(&hit);
    Frames(1);
    JoinedOf<CTouchDownDustEffect>(); // the answer's puffs
    std::vector<int> puffFrames;
    for (int f = 1; f < 45; ++f) {
        m_world->Step();
        for (int n = JoinedOf<CTouchDownDustEffect>(); n > 0; --n)
            puffFrames.push_back(f);
    }
    EXPECT_EQ(puffFrames, (std::vector<int>{30, 30, 30, 30, 40, 40}));
}

// With no attack interval an action-1 Tank still throws its volleys of three, 10 frames apart,
// every 240 frames while the player is within 140 pixels; an action-0 Tank throws nothing.
TEST_F(Tank, VolleysNeedNoAttackInterval)
{
    m_player->m_pos.x = 200.0f;
    Make(300.0f, 1, 0, 1);
    EXPECT_EQ(ChalaziFrames(300), (std::vector<int>{0, 10, 20, 240, 250, 260}));
    Make(300.0f, 0, 0, 1)->m_pos.x = 320.0f;
    EXPECT_EQ(ChalaziFrames(10), std::vector<int>{});
}

// The timed shots start as soon as the Tank comes within 40 pixels of the view, then follow each
// other by the interval give or take 30 frames; held by the script, it throws nothing but keeps
// its rhythm.
TEST_F(Tank, TimedShotsStartAtOnceInViewAndFollowTheInterval)
{
    m_player->m_pos.x = 20.0f;
    CTank* tank = Make(690.0f, 0, 100, 1);
    const int32_t drawsBefore = m_stageRand.m_draws;
    EXPECT_EQ(ChalaziFrames(5), std::vector<int>{});
    EXPECT_EQ(m_stageRand.m_draws, drawsBefore) << "no wait is drawn out of view";
    tank->m_pos.x = 680.0f;
    QRandom expected = m_stageRand;
    std::vector<int> frames;
    // Each throw draws its heading, then the wait till the next.
    for (int f = 0; f < 400;) {
        frames.push_back(f);
        qrand_int(&expected, 21);
        f += qrand_int(&expected, 61) + 71;
    }
    EXPECT_EQ(ChalaziFrames(400), frames);
}

// A volley's headings spread the Chalazis up to 10 degrees either side of straight up; where
// they fly is play, so each heading is the stage generator's draw in the frame of its throw.
TEST_F(Tank, VolleyHeadingsAreStageDraws)
{
    m_player->m_pos.x = 200.0f;
    Make(300.0f, 1, 0, 1);
    const int32_t globalDraws = g_qrand.m_draws;
    std::vector<float> headings;
    std::vector<float> predicted;
    for (int f = 0; f < 21; ++f) {
        QRandom before = m_stageRand;
        m_world->Step();
        for (tslCChara* c : m_world->m_manager.m_active) {
            auto* chalazi = dynamic_cast<CChalazi*>(c);
            if (!chalazi || !m_seen.insert(c->m_id).second)
                continue;
            headings.push_back(chalazi->m_heading);
            predicted.push_back(static_cast<float>(qrand_int(&before, 21) - 100) * 3.14159f / 180.0f);
        }
    }
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings, predicted);
    // The exhaust puffs are only looks: they alone draw from the engine's generator.
    EXPECT_EQ(g_qrand.m_draws - globalDraws, 3 * 2 * 2);
}

// The edges of its numbers: the puffs and the volleys need the player less than 140 pixels away;
// a timed throw draws the next wait as the interval less 30 plus a draw of 61, so with an interval
// of 100 the next throw comes 71 frames later at the least and 131 at the most; the timed throws
// need the Tank within 40 pixels of the view; a defeat drops a gem on a roll below 80 of 100.
TEST_F(Tank, ActsAtTheEdgesOfItsNumbers)
{
    struct Near {
        float dx; // from the player to the Tank
        int puffs;
        std::vector<int> chalazis;
    };
    const Near nears[] = {{139.0f, 6, {0, 10, 20}}, {140.0f, 0, {}}};
    for (const Near& c : nears) {
        SCOPED_TRACE(c.dx);
        m_player->m_pos.x = 300.0f - c.dx;
        CTank* tank = Make(300.0f, 1, 0, 1);
        JoinedOf<CTouchDownDustEffect>();
        std::vector<int> chalazis;
        int puffs = 0;
        for (int f = 0; f < 21; ++f) {
            m_world->Step();
            for (int n = Joined(kChalazi); n > 0; --n)
                chalazis.push_back(f);
            puffs += JoinedOf<CTouchDownDustEffect>();
        }
        EXPECT_EQ(chalazis, c.chalazis);
        EXPECT_EQ(puffs, c.puffs);
        tank->Kill();
        Frames(1);
    }
    struct Wait {
        int32_t draw; // of 61
        std::vector<int> chalazis;
    };
    const Wait waits[] = {{0, {0, 71}}, {60, {0, 131}}};
    m_player->m_pos.x = 20.0f;
    for (const Wait& c : waits) {
        SCOPED_TRACE(c.draw);
        CTank* tank = Make(300.0f, 0, 100, 1);
        // The first throw's heading, then its wait.
        rand_test::queue_ints(&m_stageRand, {{10, 21}, {c.draw, 61}});
        EXPECT_EQ(ChalaziFrames(140), c.chalazis);
        tank->Kill();
        Frames(1);
    }
    struct Edge {
        float x;
        std::vector<int> chalazis;
    };
    const Edge edges[] = {{680.0f, {0}}, {681.0f, {}}, {-40.0f, {0}}, {-41.0f, {}}};
    for (const Edge& c : edges) {
        SCOPED_TRACE(c.x);
        m_player->m_pos.x = c.x < 0.0f ? 600.0f : 20.0f;
        CTank* tank = Make(c.x, 0, 1000, 1);
        EXPECT_EQ(ChalaziFrames(5), c.chalazis);
        tank->Kill();
        Frames(1);
    }
    ExpectGemBelow80(
        [&] {
            Frames(1);
            return Make(300.0f, 0, 0, 1);
        },
        Hit(300, 0));
}

TEST_F(Tank, ScriptHoldStopsItsChalazis)
{
    m_player->m_pos.x = 200.0f;
    CTank* tank = Make(300.0f, 1, 50, 0);
    tank->m_flags |= 0x4000000;
    EXPECT_EQ(ChalaziFrames(30), std::vector<int>{});
    tslHitRecord hit = Hit(10, 0);
    tank->OnDamaged(&hit);
    EXPECT_EQ(Queued(kChalazi), 0);
}

// The damage box is gone while it is invincible, both boxes once it is dead; a caller may ask
// whether a box exists without taking it.
// Its touch deals 2 without attributes.
TEST_F(Tank, ItsTouchDealsTwo)
{
    Make(300.0f, 0, 0, 0);
    EXPECT_TRUE(TouchDeals({300.0f, 300.0f}, 2));
}

TEST_F(Tank, BoxesFollowInvincibilityAndLife)
{
    CTank* tank = Make(300.0f, 0, 0, 0);
    QRect r;
    ASSERT_EQ(tank->GetBox(&r, TSL_BOX_DAMAGE, 0), 1);
    EXPECT_EQ(r.top, -140);
    ASSERT_EQ(tank->GetBox(&r, TSL_BOX_ATTACK, 0), 1);
    EXPECT_EQ(r.top, -160);
    EXPECT_EQ(tank->GetBox(&r, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(tank->GetBox(nullptr, TSL_BOX_ATTACK, 0), 1) << "asked only whether it has one";
    tank->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_EQ(tank->GetBox(&r, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(tank->GetBox(&r, TSL_BOX_ATTACK, 0), 1);
    tank->m_life = 0;
    EXPECT_EQ(tank->GetBox(&r, TSL_BOX_ATTACK, 0), 0);
}

#ifdef TSL_GOLDEN_DIR

// Left, the first colour as made (facing left, its barrel mirrored to the left); middle, the
// second colour turned right; right, the first colour reeling, shaken sideways by up to 2 pixels.
TEST_F(Tank, DrawnAtTwiceItsSizeMirroredByFacing)
{
    tslDraw_SetScreenTransform();
    fill(0xFF304050);
    CTank* left = Make(140.0f, 0, 0, 0);
    CTank* middle = Make(320.0f, 0, 0, 1);
    middle->SetDirection(1);
    CTank* right = Make(500.0f, 0, 0, 0);
    right->SetAction(CTank::kActStandDamage);
    for (CTank* tank : {left, middle, right})
        tank->m_ani->step();
    qvideo_open_scene(g_qvideo);
    for (CTank* tank : {left, middle, right}) {
        g_world_stack->push();
        qvideo_translate(tank->m_pos.x, tank->m_pos.y - 160.0f, 0.0f);
        tank->Draw();
        qvideo_pop_world();
    }
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_tank.png");
}

#endif

} // namespace
