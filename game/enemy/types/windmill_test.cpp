#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/core/rand_test_support.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/orbit.h"
#include "game/hud/effects.h"
#include "game/enemy/types/types_test_support.h"
#include "game/enemy/types/windmill.h"

namespace {

using namespace enemy_test;

// "windmill_a.ani": one 160 x 208 page, facing right, whose picture sits above the point
// (127, 205) the windmill sets as its origin: a mast and four blades round a hub.
std::vector<uint8_t> windmill_ani()
{
    datakit::AniDoc doc;
    doc.facing = 1;
    datakit::AniPage page;
    page.base = 1;
    datakit::AniLayer layer;
    layer.name = "windmill";
    layer.image = datakit::img1_blank(160, 208, 0);
    const auto put = [&](int x, int y, uint32_t colour) {
        uint8_t* p = &layer.image.rows[(static_cast<size_t>(y) * 160 + static_cast<size_t>(x)) * 4];
        p[0] = colour & 0xFF;
        p[1] = (colour >> 8) & 0xFF;
        p[2] = (colour >> 16) & 0xFF;
        p[3] = 0xFF;
    };
    for (int y = 165; y < 206; ++y)
        for (int x = 125; x < 130; ++x)
            put(x, y, 0x806040);
    for (int y = 140; y < 190; ++y)
        for (int x = 102; x < 152; ++x) {
            const int dx = x - 127;
            const int dy = y - 165;
            // A blade along each diagonal, the upper-left one longer to show the orientation.
            const bool diagonal = std::abs(std::abs(dx) - std::abs(dy)) < 4;
            const bool longBlade = dx < 0 && dy < 0;
            if (diagonal && (longBlade || std::abs(dx) < 16))
                put(x, y, longBlade ? 0xFFD040 : 0xE0E0E0);
        }
    page.layers.push_back(layer);
    doc.pages.push_back(page);
    return datakit::ani_file(doc);
}

class Windmill : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write({text("enemy_windmill.luabin", "hp = 3\nattack_point = 3\nattack_attr = 0\nscore = 500\n"
                                             "damage_back_pow0 = 4\ndamage_back_pow1 = 8\ndamage_back_time = 5\n"
                                             "damage_restore_time = 6\ndamage_restore_time_byslash = 9\n"
                                             "mana_density_gain = 0.25\ntrigger_xdist = 0\ntrigger_ydist = 0\n"),
               {"windmill_a.ani", windmill_ani(), false}});
        tslGameFlags[35] = 0;
    }
    CWindmill* Make(float a_x, float a_y, int32_t a_packed = 0)
    {
        return m_world->Join(static_cast<CWindmill*>(CWindmill_Create(a_x, a_y, a_packed)));
    }
};

// One that enters within 50 pixels across and 80 up or down of the player's point goes at once,
// neither scored nor counted as defeated.
// Its height above the ground, which its script may ask (watcher 0), asks for the ground again
// only once it has moved 8 pixels across: over a floor 40 higher from x 404 on, 7 pixels on it
// still counts from the lower floor.
TEST_F(Windmill, ItsHeightAsksForTheGroundAgainOnceItHasMovedEightPixels)
{
    const std::vector<QMapLine> lines = {{-1000, 400, 404, 400}, {404, 400, 404, 360}, {404, 360, 1000, 360}};
    m_world->m_stage.world()->set(lines.data(), static_cast<int32_t>(lines.size()), {-1024, -1024, 3072, 2048});
    const struct {
        float moved;
        int32_t height;
    } cases[] = {{7.0f, 150}, {8.0f, 110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        CWindmill* windmill = Make(400.0f, 250.0f);
        windmill->UpdateWatchers();
        ASSERT_EQ(windmill->GetWatcherResult(0), 150);
        windmill->m_pos.x += c.moved;
        windmill->UpdateWatchers();
        EXPECT_EQ(windmill->GetWatcherResult(0), c.height);
        windmill->Kill();
        Frames(1);
    }
}

TEST_F(Windmill, EnteringOnThePlayerRemovesIt)
{
    QVec2 player;
    ASSERT_TRUE(tslEnemy_PlayerPoint(&player));
    const struct {
        float dx;
        float dy;
        bool removed;
    } cases[] = {{49.0f, -79.0f, true}, {-49.0f, -10.0f, true}, {50.0f, -10.0f, false}, {0.0f, -80.0f, false}};
    for (const auto& c : cases) {
        CWindmill* windmill = Make(player.x + c.dx, player.y + c.dy);
        Frames(1);
        EXPECT_EQ(!Active(windmill), c.removed) << c.dx << "," << c.dy;
        if (!c.removed) {
            EXPECT_EQ(windmill->m_state, TSL_ENEMY_WAITING);
            windmill->Kill();
            Frames(1);
        }
    }
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
    EXPECT_EQ(tslGameFlags[35], 0);
}

// It floats for 180, 240 or 300 frames; only with the action bit does a hop with two bounces
// follow.
TEST_F(Windmill, HopsOnlyWithTheActionBit)
{
    for (const int32_t packed : {0x00, 0x10}) {
        CWindmill* windmill = Make(400.0f, 250.0f, packed);
        while (windmill->m_phase != CWindmill::kFloat)
            Frames(1);
        const int32_t wait = windmill->m_timer;
        EXPECT_TRUE(wait == 180 || wait == 240 || wait == 300) << wait;
        int floated = 0;
        while (windmill->m_phase == CWindmill::kFloat) {
            Frames(1);
            ++floated;
        }
        EXPECT_EQ(floated, wait);
        if (packed == 0) {
            EXPECT_EQ(windmill->m_phase, CWindmill::kChooseWait);
            for (int i = 0; i < 900; ++i) {
                Frames(1);
                ASSERT_LT(windmill->m_phase, CWindmill::kStartHop);
            }
        } else {
            EXPECT_EQ(windmill->m_phase, CWindmill::kStartHop);
            Frames(1);
            EXPECT_EQ(windmill->m_phase, CWindmill::kHopping);
            // Towards the player, on its left.
            EXPECT_EQ(windmill->m_vel.x, -1.0f);
            int frames = 0;
            while (windmill->m_phase == CWindmill::kHopping && frames < 600) {
                Frames(1);
                ++frames;
            }
            EXPECT_EQ(windmill->m_phase, CWindmill::kChooseWait) << frames;
            EXPECT_EQ(windmill->m_bouncesLeft, 0);
            // The hop over, no gravity is left on it: its steering moves it again.
            EXPECT_EQ(windmill->m_acc.x, 0.0f);
            EXPECT_EQ(windmill->m_acc.y, 0.0f);
        }
        windmill->Kill();
        Frames(1);
    }
}

// The edges of its numbers: a float lasts (3 + a draw of 3) x 60 frames, 180 at the least and 300
// at the most; its floating motion moves (and draws its first rest) only while the player is less
// than 512 pixels away across; a hop sets off to the right from level with the player and to the
// left from one pixel right of it.
TEST_F(Windmill, WaitsFloatsAndHopsAtTheEdgesOfItsNumbers)
{
    struct Wait {
        int32_t draw; // of 3
        int frames;
    };
    for (const Wait c : {Wait{0, 180}, Wait{2, 300}}) {
        SCOPED_TRACE(c.draw);
        CWindmill* windmill = Make(400.0f, 250.0f);
        for (int i = 0; i < 100 && windmill->m_phase != CWindmill::kFloat; ++i) {
            rand_test::queue_ints(&m_stageRand, {{c.draw, 3}});
            Frames(1);
        }
        int floated = 0;
        while (windmill->m_phase == CWindmill::kFloat && floated < 400) {
            Frames(1);
            ++floated;
        }
        EXPECT_EQ(floated, c.frames);
        windmill->Kill();
        Frames(1);
    }
    struct Near {
        float dx; // from the player to the windmill
        int32_t draws;
    };
    for (const Near c : {Near{511.0f, 1}, Near{512.0f, 0}, Near{-511.0f, 1}, Near{-512.0f, 0}}) {
        SCOPED_TRACE(c.dx);
        CWindmill* windmill = Make(c.dx > 0.0f ? 600.0f : 40.0f, 250.0f);
        for (int i = 0; i < 100 && windmill->m_phase != CWindmill::kFloat; ++i)
            Frames(1);
        m_player->m_pos.x = windmill->m_pos.x - c.dx;
        const int32_t before = m_stageRand.m_draws;
        Frames(1);
        EXPECT_EQ(m_stageRand.m_draws - before, c.draws);
        windmill->Kill();
        Frames(1);
    }
    struct Hop {
        float dx; // from the player to the windmill
        float vx;
    };
    for (const Hop c : {Hop{0.0f, 1.0f}, Hop{1.0f, -1.0f}}) {
        SCOPED_TRACE(c.dx);
        CWindmill* windmill = Make(400.0f, 250.0f, 0x10);
        for (int i = 0; i < 100 && windmill->m_phase != CWindmill::kFloat; ++i)
            Frames(1);
        windmill->m_timer = 1;
        Frames(1);
        ASSERT_EQ(windmill->m_phase, CWindmill::kStartHop);
        m_player->m_pos.x = windmill->m_pos.x - c.dx;
        Frames(1);
        EXPECT_EQ(windmill->m_phase, CWindmill::kHopping);
        EXPECT_EQ(windmill->m_vel.x, c.vx);
        windmill->Kill();
        Frames(1);
    }
}

// Its waits and its floating are play: from one stage seed a hopping windmill floats, hops and
// waits alike whatever the engine's generator was seeded with, and its first wait is the stage
// generator's draw.
TEST_F(Windmill, WaitsAndFloatsAlikeFromOneStageSeed)
{
    struct Run {
        std::vector<int32_t> waits;
        std::vector<float> xs, ys;
        std::vector<int32_t> draws;
    };
    const auto play = [&](uint32_t a_engineSeed) {
        qrand_init(&m_stageRand, 31);
        qrand_init(&g_qrand, a_engineSeed);
        m_stageRand.m_draws = 0;
        CWindmill* windmill = Make(400.0f, 250.0f, 0x10);
        Run run;
        QRandom before = m_stageRand;
        for (int i = 0; i < 100 && windmill->m_phase != CWindmill::kFloat; ++i) {
            before = m_stageRand;
            Frames(1);
        }
        EXPECT_EQ(windmill->m_timer, (3 + qrand_int(&before, 3)) * 60);
        for (int frame = 0; frame < 1200; ++frame) {
            if (windmill->m_phase == CWindmill::kFloat && windmill->m_timer % 60 == 0)
                run.waits.push_back(windmill->m_timer);
            run.xs.push_back(windmill->m_pos.x);
            run.ys.push_back(windmill->m_pos.y);
            run.draws.push_back(m_stageRand.m_draws);
            Frames(1);
        }
        windmill->Kill();
        Frames(1);
        return run;
    };
    const Run first = play(1);
    const Run second = play(987654321);
    EXPECT_EQ(first.waits, second.waits);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.xs, second.xs);
    EXPECT_EQ(first.ys, second.ys);
}

// Its life is 10 whatever the file says; the first hit knocks it back, later ones do not, however
// long after; the fifth hit of 2 defeats it and credits the file's score.
TEST_F(Windmill, TakesFiveHitsOfTwoAndIsKnockedBackByTheFirstOnly)
{
    CWindmill* windmill = Make(400.0f, 250.0f);
    Frames(2);
    EXPECT_EQ(windmill->m_life, 10);
    for (int n = 1; n <= 5; ++n) {
        tslHitRecord hit = HitFromLeft(2);
        windmill->OnDamaged(&hit);
        if (n < 5) {
            EXPECT_EQ(windmill->m_life, 10 - 2 * n);
            EXPECT_EQ(windmill->m_knockback.x > 0.0f, n == 1) << n;
        }
        Frames(200);
    }
    EXPECT_FALSE(Active(windmill));
    EXPECT_EQ(tslEnemyCounts.defeated, 1);
    EXPECT_EQ(tslGameFlags[35], 500);
}

// The states a reaction walks through until the windmill is active again. A hit (6, or 7 once it
// has bounced off the view's edge) always ends paralysed (8) with its speed gone, then returns (9);
// its attack landing on the player (4, or 5 once bounced) ends returning
// while the restore time is not negative, else active at once, bounced or not.
TEST_F(Windmill, ReactionsEndAsTheirStatesSay)
{
    const struct {
        const char* name;
        bool attackLanded; // else a hit from the player
        bool bounces;      // knocked out past the view's left edge, moving left
        int32_t restore;   // the attack's restore frames; -1 none
        std::vector<int32_t> states;
    } cases[] = {
        {"hit", false, false, 0, {6, 8, 9, 10}},
        {"hit, bounced", false, true, 0, {6, 7, 8, 9, 10}},
        {"attack landed", true, false, 5, {4, 9, 10}},
        {"attack landed, bounced", true, true, 5, {4, 5, 9, 10}},
        {"attack landed, no return", true, false, -1, {4, 10}},
        {"attack landed, bounced, no return", true, true, -1, {4, 5, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWindmill* windmill = Make(400.0f, 250.0f);
        Frames(2);
        ASSERT_EQ(windmill->m_state, TSL_ENEMY_ACTIVE);
        tslHitRecord hit = HitFromLeft(2);
        hit.hitPoint = {400.0f, 250.0f};
        if (c.attackLanded) {
            hit.vector = {1.0f, 0.0f};
            windmill->OnAttackResult(&hit, m_player, true);
            windmill->m_restoreLeft = c.restore;
        } else {
            windmill->OnDamaged(&hit);
        }
        if (c.bounces) {
            // Out of sight, so that nothing holds it in the view.
            windmill->m_seen = 0;
            windmill->m_pos = windmill->m_base = windmill->m_restorePos = {-40.0f, 250.0f};
            windmill->m_vel = {-1.0f, 0.0f};
        }
        std::vector<int32_t> states{windmill->m_state};
        for (int32_t i = 0; i < 300 && windmill->m_state != TSL_ENEMY_ACTIVE; ++i) {
            Frames(1);
            if (windmill->m_state != states.back()) {
                states.push_back(windmill->m_state);
                if (windmill->m_state == TSL_ENEMY_PARALYSED) {
                    EXPECT_EQ(windmill->m_vel.x, 0.0f);
                    EXPECT_EQ(windmill->m_vel.y, 0.0f);
                }
            }
        }
        EXPECT_EQ(states, c.states);
        windmill->Kill();
        Frames(1);
    }
}

// Once its point has been 16 pixels inside the view's sides it is held in the view: taken
// outside afterwards, it is brought back 16 pixels in every frame. One never seen may leave.
TEST_F(Windmill, OnceSeenItIsHeldInTheView)
{
    struct Case {
        float x; // where it first stands, at height 250 in the 640 x 480 view
        bool seen;
    };
    for (const Case c : {Case{15.0f, false}, Case{16.0f, true}, Case{623.0f, true}, Case{624.0f, false}}) {
        SCOPED_TRACE(c.x);
        CWindmill* windmill = Make(c.x, 250.0f);
        windmill->m_base = windmill->m_pos;
        Frames(1);
        EXPECT_EQ(windmill->m_seen != 0, c.seen);
        windmill->m_pos = windmill->m_base = windmill->m_restorePos = {-100.0f, 250.0f};
        Frames(30);
        QVec2 point;
        windmill->GetPoint(&point, 1, TSL_SPACE_WORLD);
        if (c.seen) {
            // Each frame it is put back at 16 before it steers towards its base outside.
            EXPECT_GT(point.x, 0.0f);
            EXPECT_LE(point.x, 16.0f);
        } else {
            EXPECT_LT(point.x, 0.0f);
        }
        windmill->Kill();
        Frames(1);
    }
}

// A slashing hit paralyses it for "paralyze_time" frames, shaking by up to "paralyze_vibration",
// its satellites held still; then it is still again.
TEST_F(Windmill, ASlashParalysesItShakingAndHoldsItsSatellites)
{
    write({{"enemy01.ani", orbit_ani(), false}, text("enemypart.luabin", enemypart_lua())});
    CWindmill* windmill = Make(400.0f, 250.0f);
    windmill->m_orbits.reset(new tslOrbitSet(6, 2, false));
    Frames(2);
    tslHitRecord hit = HitFromLeft(2, 0x20); // a slash
    hit.hitPoint = {400.0f, 250.0f};
    windmill->OnDamaged(&hit);
    for (int32_t i = 0; i < 100 && windmill->m_state != TSL_ENEMY_PARALYSED; ++i)
        Frames(1);
    ASSERT_EQ(windmill->m_state, TSL_ENEMY_PARALYSED);
    const int32_t orbitFrame = windmill->m_orbits->m_frame;
    int32_t frames = 0;
    bool shook = false;
    for (; frames < 100 && windmill->m_state == TSL_ENEMY_PARALYSED; ++frames) {
        Frames(1);
        EXPECT_LE(std::abs(windmill->m_vibrationX), 2);
        EXPECT_LE(std::abs(windmill->m_vibrationY), 1);
        shook = shook || windmill->m_vibrationX != 0 || windmill->m_vibrationY != 0;
    }
    EXPECT_EQ(frames, 3 + 1);
    EXPECT_TRUE(shook);
    EXPECT_EQ(windmill->m_vibrationX, 0);
    EXPECT_EQ(windmill->m_vibrationY, 0);
    EXPECT_EQ(windmill->m_orbits->m_frame, orbitFrame);
    EXPECT_EQ(windmill->m_state, TSL_ENEMY_RETURNING);
}

// Its defeat: "@enemy_dead_S", a white burst where it was drifting a fifth of the hit's push, an
// item asked of the item script, a part flung from every satellite, and no boss death effect.
TEST_F(Windmill, ItsDefeatMakesTheEnemyEffectsAndNoBossBurst)
{
    write({{"enemy01.ani", orbit_ani(), false}, text("enemypart.luabin", enemypart_lua())});
    CWindmill* windmill = Make(400.0f, 250.0f);
    windmill->m_orbits.reset(new tslOrbitSet(6, 2, false));
    Frames(2);
    m_world->m_manager.FlushPending();
    const int32_t drops = Drops();
    sound_test::SoundRecorder played;
    tslHitRecord hit = HitFromLeft(10);
    hit.vector = {5.0f, -10.0f};
    windmill->OnDamaged(&hit);
    EXPECT_EQ(played.take_names(), "@enemy_dead_S");
    const std::vector<tslCDeadEffect*> burst = Queued<tslCDeadEffect>();
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(burst[0]->m_pos.x, windmill->m_pos.x);
    EXPECT_EQ(burst[0]->m_pos.y, windmill->m_pos.y);
    EXPECT_FLOAT_EQ(burst[0]->m_vel.x, 1.0f);
    EXPECT_FLOAT_EQ(burst[0]->m_vel.y, -2.0f);
    EXPECT_EQ(Drops(), drops + 1);
    EXPECT_EQ(Queued<tslCEnemyPart>().size(), 2u);
    EXPECT_TRUE(Queued<CBossDeadEffect>().empty());
    EXPECT_EQ(tslEnemyCounts.defeated, 1);
    Frames(1);
    EXPECT_FALSE(Active(windmill));
}

#ifdef TSL_GOLDEN_DIR

// From the left: windmills about 5, 15 and 30 frames into their growth and fade.
TEST_F(Windmill, GrowsAndFadesInAsItEnters)
{
    m_player->m_pos.x = 20.0f;
    for (const float x : {520.0f, 320.0f, 120.0f}) {
        Make(x, 300.0f);
        Frames(x == 120.0f ? 5 : x == 320.0f ? 10 : 15);
    }
    DrawEnemyLayer();
    gfx_test::expect_golden(target(), "windmill_growth.png");
}

#endif

} // namespace
