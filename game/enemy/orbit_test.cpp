/*
 * Exercises the satellites through a bare tslOrbitSet, through sets owned by test enemies and
 * through rendered frames. Path and colour cases preset a satellite's fields, make one step or
 * colour call and compare the numbers. Ownership cases kill, release or delete satellites and then
 * look them up by id, since the pointers may be dangling by then. The sets share the stage random
 * generator and one counted animation, so the order in which enemies, sets and parts are made and
 * dropped decides the expected frame counters and reference counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/orbit.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;

// The fixture stores the animation as "enemy01.ani" although the code asks for "enemy01.edg"; the
// part script is there for the tests that create enemy parts.
class Orbit : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write({{"enemy01.ani", orbit_ani(), false}, text("enemypart.luabin", enemypart_lua())});
    }

    // A test enemy owning a set of the type and count.
    TestEnemy* WithSet(float a_x, float a_y, int32_t a_type, int32_t a_count, bool a_materialize = false)
    {
        // The enemy must be spawned before its set is built: both draw from the stage generator,
        // and the frame counter test replays the draws in that order. The enemy owns the set from
        // here on.
        TestEnemy* e = Spawn(a_x, a_y);
        e->m_orbits.reset(new tslOrbitSet(a_type, a_count, a_materialize));
        return e;
    }
};

// One satellite of a set after the step that brings the frame counter to n, starting from a
// satellite at (3, 4), depth 5, alpha 10 and colour (1, 2, 3).
struct PathCase {
    int32_t type;
    int32_t count;
    // The counter value after the step. Theta moves 4 degrees and phi 8 degrees a frame, so 15
    // gives 60 and 120.
    int32_t n;
    int32_t index;
    float x, y, depth;
    int32_t alpha;
    int32_t r, g, b;
};

// The expected values follow from the angles. On path 5 at n 15 the radius is 20 + 10 * sin(120) =
// 28.66, so satellite 0 sits at (28.66 * cos(60), 28.66 * sin(60)) = (14.33, 24.82). At n 45
// satellite 1 of 4 is a further 90 degrees on, at 270, which gives (0, -20). On path 6 the heights
// run from -20 to 20, so four satellites are 40 / 3 apart and satellite 1 is at -6.67.
TEST_F(Orbit, EachPathPlacesFadesAndTintsItsSatellites)
{
    // n 45: theta 180 degrees and phi 360 (radius unswung); n 15: theta 60 and phi 120.
    const PathCase cases[] = {
        {0, 4, 45, 0, -20.0f, -10.0f, 0.0f, 180, 255, 0, 100}, // faded by its height
        {0, 4, 45, 1, 20.0f, 0.0f, 0.0f, 255, 255, 0, 0},
        {1, 4, 45, 1, 0.0f, -10.0f, 20.0f, 255, 0, 64, 100},
        {2, 4, 45, 1, 0.0f, -10.0f, 20.0f, 255, 0, 64, 100},
        {1, 4, 15, 0, -10.0f, 0.0f, 17.32f, 255, 127, 55, 0},
        {3, 4, 15, 0, 10.0f, 8.66f, 17.32f, 255, 127, 55, 86},
        {4, 4, 15, 0, -20.0f, 8.66f, 0.0f, 255, 255, 0, 86},
        {5, 4, 45, 1, 0.0f, -20.0f, 0.0f, 255, 0, 0, 200},
        {5, 4, 15, 0, 14.33f, 24.82f, 0.0f, 255, 127, 0, 173}, // radius 28.66
        {6, 4, 45, 1, 20.0f, -6.67f, 0.0f, 255, 255, 0, 66},
        {6, 4, 45, 3, 20.0f, 20.0f, 0.0f, 255, 255, 0, 200},
        {6, 2, 45, 0, -20.0f, -20.0f, 0.0f, 255, 255, 0, 200}, // two satellites: at both ends of the stack
        {6, 2, 45, 1, -20.0f, 20.0f, 0.0f, 255, 255, 0, 200},
        {7, 4, 45, 3, 36.0f, 36.0f, 0.0f, 255, 255, 255, 255},
        {8, 4, 45, 1, 3.0f, 4.0f, 5.0f, 255, 1, 2, 3}, // no path: only the alpha is reset
    };
    TestEnemy* owner = Spawn(300.0f, 300.0f);
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " n " << c.n << " satellite " << c.index);
        tslOrbitSet set(c.type, c.count, false);
        ASSERT_EQ(set.m_satellites.size(), static_cast<size_t>(c.count));
        // Starting values that differ from the path results expose a field that a path forgets to
        // write. They also let the type 8 row prove that an unknown path leaves offset, depth and
        // colour alone.
        for (tslCOrbit* o : set.m_satellites) {
            o->m_offset = {3.0f, 4.0f};
            o->m_depth = 5.0f;
            o->m_alpha = 10;
            o->m_r = 1;
            o->m_g = 2;
            o->m_b = 3;
        }
        // Step advances the counter before placing the satellites, so it starts one short of n.
        set.m_frame = c.n - 1;
        set.Step(owner);
        EXPECT_EQ(set.m_frame, c.n);
        const tslCOrbit* o = set.m_satellites[static_cast<size_t>(c.index)];
        EXPECT_NEAR(o->m_offset.x, c.x, 0.01f);
        EXPECT_NEAR(o->m_offset.y, c.y, 0.01f);
        EXPECT_NEAR(o->m_depth, c.depth, 0.01f);
        EXPECT_EQ(o->m_alpha, c.alpha);
        // One unit of slack absorbs float results that land just beside a whole number before they
        // become bytes.
        EXPECT_NEAR(o->m_r, c.r, 1);
        EXPECT_NEAR(o->m_g, c.g, 1);
        EXPECT_NEAR(o->m_b, c.b, 1);
    }
}

// The spacing of a stack comes from dividing its height by one less than the count, which has no
// meaning for a single satellite; the height must then be exactly 0, not NaN. Fifty steps go past
// a full 45-frame turn of phi, whatever the random starting frame.
TEST_F(Orbit, StackedPathsPutALoneSatelliteAtHeightZero)
{
    for (int32_t type : {6, 7}) {
        tslOrbitSet set(type, 1, false);
        for (int i = 0; i < 50; ++i) {
            set.Step(nullptr);
            const tslCOrbit* o = set.m_satellites[0];
            ASSERT_EQ(o->m_offset.y, 0.0f) << "type " << type << " frame " << set.m_frame;
            if (type == 6) {
                ASSERT_EQ(o->m_b, 0) << "frame " << set.m_frame; // blue follows the height
            }
        }
    }
}

// Red is 255 * |x| / r, green 64 * |depth| / r and blue 200 * |y| / r, cut to whole numbers. In
// the first row 10 / 20 gives 127 and 32, and 5 / 20 gives 50. In the second, blue would be 300
// and is held at 255.
TEST_F(Orbit, ColourFromPositionScalesByTheRadiusAndClamps)
{
    struct Case {
        QVec2 offset;
        float depth;
        float r;
        int32_t red, green, blue;
    };
    const Case cases[] = {
        {{10.0f, -5.0f}, -10.0f, 20.0f, 127, 32, 50},
        {{40.0f, -30.0f}, -50.0f, 20.0f, 255, 160, 255}, // past the radius: clamped to 255
        {{0.5f, 0.25f}, 0.0f, 0.5f, 127, 0, 50},         // radii below 1 count as 1
        {{0.5f, 0.25f}, 0.0f, 0.0f, 127, 0, 50},
    };
    tslCOrbit orbit;
    for (const Case& c : cases) {
        orbit.m_offset = c.offset;
        orbit.m_depth = c.depth;
        tslOrbit_ColourFromPosition(&orbit, c.r);
        EXPECT_EQ(orbit.m_r, c.red) << c.r;
        EXPECT_EQ(orbit.m_g, c.green) << c.r;
        EXPECT_EQ(orbit.m_b, c.blue) << c.r;
    }
}

TEST_F(Orbit, TheFrameCounterStartsFromTheStageGeneratorAndRunsWithItsOwner)
{
    // A second generator with the same seed repeats the draws made by WithSet. One more or one
    // fewer draw in the enemy's construction shifts the expected start.
    QRandom expected;
    qrand_init(&expected, 51);
    qrand_int(&expected, 100); // the enemy's float phase
    const int32_t start = qrand_int(&expected, 1024);
    TestEnemy* e = WithSet(300.0f, 300.0f, 6, 3);
    EXPECT_EQ(e->m_orbits->m_frame, start);
    Frames(3);
    EXPECT_EQ(e->m_orbits->m_frame, start + 3);
    // A paralysed owner holds its satellites still.
    e->m_state = TSL_ENEMY_PARALYSED;
    // Longer than the two frames that follow, so the paralysis cannot run out during the check.
    e->m_paralysis = 100;
    Frames(2);
    EXPECT_EQ(e->m_orbits->m_frame, start + 3);
    // The satellites never join the world.
    for (tslCOrbit* o : e->m_orbits->m_satellites) {
        EXPECT_FALSE(Active(o));
        EXPECT_EQ(o->m_type, 36);
    }
}

TEST_F(Orbit, KilledSatellitesLeaveTheSet)
{
    TestEnemy* e = WithSet(300.0f, 300.0f, 3, 3);
    tslCOrbit* doomed = e->m_orbits->m_satellites[1];
    // The id is copied while the satellite still exists; after the frame only a lookup by id is
    // valid.
    const int32_t id = doomed->m_id;
    doomed->Kill();
    Frames(1);
    ASSERT_EQ(e->m_orbits->m_satellites.size(), 2u);
    EXPECT_EQ(tslChara_FindById(id), nullptr);
}

TEST_F(Orbit, ReleaseFlingsAQueuedPartFromEverySatelliteAndKeepsThem)
{
    TestEnemy* e = WithSet(300.0f, 200.0f, 6, 2);
    e->m_kind = 7;
    // The set has to step before the release, so that the offsets used below come from the path.
    Frames(2);
    const std::vector<tslCOrbit*> satellites = e->m_orbits->m_satellites;
    const QVec2 pos{310.0f, 190.0f};
    const QVec2 velocity{5.0f, -10.0f};
    e->m_orbits->Release(e, pos, &velocity);
    EXPECT_EQ(e->m_orbits->m_satellites, satellites);
    std::vector<tslCEnemyPart*> parts = Queued<tslCEnemyPart>();
    ASSERT_EQ(parts.size(), 2u);
    for (size_t i = 0; i < parts.size(); ++i) {
        const tslCOrbit* o = satellites[i];
        const tslCEnemyPart* part = parts[i];
        EXPECT_FLOAT_EQ(part->m_pos.x, pos.x + o->m_offset.x);
        EXPECT_FLOAT_EQ(part->m_pos.y, pos.y + o->m_offset.y);
        // Offset and velocity are added before scaling: an offset of (20, -20) with velocity (5,
        // -10) gives a knockback of (10, -12).
        EXPECT_FLOAT_EQ(part->m_knockback.x, 0.4f * (o->m_offset.x + velocity.x));
        EXPECT_FLOAT_EQ(part->m_knockback.y, 0.4f * (o->m_offset.y + velocity.y));
        EXPECT_EQ(part->m_colour, 0xFF000000u | (uint32_t(o->m_r) << 16) | (uint32_t(o->m_g) << 8) | o->m_b);
        EXPECT_EQ(part->m_kind, 7);
        EXPECT_FALSE(part->m_materialised);
        EXPECT_EQ(part->m_enterMotion, nullptr);
    }
    // Without a velocity the parts fly off along their offsets alone.
    m_world->m_manager.FlushPending();
    // The flush has emptied the queue of the first two parts, so the count below covers this
    // release alone.
    e->m_orbits->Release(e, pos, nullptr);
    parts = Queued<tslCEnemyPart>();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FLOAT_EQ(parts[1]->m_knockback.x, 0.4f * satellites[1]->m_offset.x);
    EXPECT_FLOAT_EQ(parts[1]->m_knockback.y, 0.4f * satellites[1]->m_offset.y);
}

TEST_F(Orbit, ASetFreesItsSatellitesEvenWhenMaterialised)
{
    for (bool materialize : {false, true}) {
        TestEnemy* e = WithSet(300.0f, 300.0f, 3, 2, materialize);
        std::vector<int32_t> ids;
        for (tslCOrbit* o : e->m_orbits->m_satellites)
            ids.push_back(o->m_id);
        e->m_orbits.reset();
        for (int32_t id : ids)
            EXPECT_EQ(tslChara_FindById(id), nullptr) << "materialize " << materialize;
    }
}

TEST_F(Orbit, TheSharedAnimationIsTakenByTheFirstUserAndReleasedByTheLast)
{
    QAni* ani = tslEdgeCache_Get("enemy01.edg");
    ASSERT_NE(ani, nullptr);
    // Two references at this point, the cache's and this test's. The count then goes to 3 with the
    // set, 2 after the cache is cleared, 3 with the part's player, stays at 3 without the set and
    // ends at 1.
    const int32_t idle = ani->refcount();
    auto* set = new tslOrbitSet(0, 3, false);
    // Three satellites add a single reference, because they are counted apart from the animation's
    // own reference count.
    EXPECT_EQ(ani->refcount(), idle + 1);
    // The stage empties its caches; the satellites and the parts keep the one they share.
    tslEdgeCache_Clear();
    auto* part = new tslCEnemyPart(100.0f, 100.0f, 0.0f, 0.0f, 0xFFFFFFFF, true, true);
    EXPECT_EQ(part->m_ani->m_ani, ani);
    EXPECT_EQ(ani->refcount(), idle + 1); // the cache's went, the part's own player added one
    // The part counts as a user too, so deleting the last satellite does not give up the shared
    // reference.
    delete set;
    EXPECT_EQ(ani->refcount(), idle + 1);
    part->release();
    EXPECT_EQ(ani->refcount(), 1); // only this test's own reference is left
    // The next user loads it anew.
    tslCOrbit fresh;
    QAni* again = tslEdgeCache_Get("enemy01.edg");
    // The old animation is still held by this test, so its address cannot have been reused and a
    // different pointer proves a new load.
    EXPECT_NE(again, ani);
    EXPECT_EQ(again->refcount(), 3); // the cache, the satellite and this test
    again->release();
    ani->release();
}

TEST_F(Orbit, SatellitesWithoutTheirAnimationDrawNothing)
{
    const std::vector<std::vector<uint8_t>> broken = {
        {'n', 'o', 'p', 'e'},            // fails to load
        orbit_ani({0xFF0000, 0x00FF00}), // no satellite page
    };
    for (const std::vector<uint8_t>& bytes : broken) {
        // Without this an animation cached earlier would be served instead of the broken bytes.
        tslEdgeCache_Clear();
        write({{"enemy01.ani", bytes, false}});
        TestEnemy* e = WithSet(320.0f, 240.0f, 5, 4);
        Frames(1);
        fill(0xFF000000);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(14, 14);
        qvideo_close_scene(g_qvideo);
        for (int y = 200; y < 280; ++y)
            for (int x = 280; x < 360; ++x)
                ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
        // The satellites must be gone before the next round, as a live one would keep the shared
        // animation and the next file would not be read.
        e->Kill();
        Frames(1);
    }
}

#ifdef TSL_GOLDEN_DIR

// Enemies with a grey body square and six satellites, the far half of them hidden behind the
// body: the helix path faded by height and the ellipse drawn plainly, then the ellipse blinking
// white at alpha 160.
TEST_F(Orbit, SatellitesDrawBehindAndInFrontOfTheirOwner)
{
    datakit::AniDoc body;
    body.origin_x = 8;
    body.origin_y = 8;
    body.pages.resize(1);
    body.pages[0].base = 1;
    datakit::AniLayer layer;
    layer.image = datakit::img1_blank(16, 16, 0);
    for (size_t p = 0; p < layer.image.rows.size(); p += 4)
        layer.image.rows[p] = layer.image.rows[p + 1] = layer.image.rows[p + 2] = layer.image.rows[p + 3] = 0xC0;
    body.pages[0].layers.push_back(layer);
    write({{"body.ani", datakit::ani_file(body), false}});
    QAni* ani = tslEdgeCache_Get("body.edg");
    struct Look {
        float x;
        int32_t type;
        bool blinking;
    };
    for (const Look& look : {Look{170.0f, 0, false}, Look{320.0f, 3, false}, Look{470.0f, 3, true}}) {
        TestEnemy* e = WithSet(look.x, 240.0f, look.type, 6);
        e->m_ani = QAniPlay::create(ani);
        // Replaces the random start, so the picture is the same on each run; the step brings the
        // counter to 31, theta 124 degrees.
        e->m_orbits->m_frame = 30;
        e->m_orbits->Step(e);
        if (look.blinking) {
            e->m_alpha = 160;
            e->m_damageBlink = std::make_unique<tslDamageBlink>();
            e->m_damageBlink->alpha = 255;
        }
    }
    // Drops this test's reference only; each enemy's player holds its own.
    ani->release();
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_orbit_satellites.png");
}

#endif

} // namespace
