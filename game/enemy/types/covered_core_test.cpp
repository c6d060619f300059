#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/covered_core.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/stage/stage_step.h"
#include "tools/datakit/anim_writer.h"

namespace {

using namespace enemy_test;
using effects_test::glow_anim;
using effects_test::shared_file;

constexpr uint32_t kAiOff = 0x4000000;

// The core's picture: page 0, the closed loop (pages 1-2), an opening page and the open loop
// (page 4), each a glow of its own colour.
std::vector<uint8_t> core_anim()
{
    const uint32_t colours[] = {0xFF60C0, 0xC040A0, 0xC040A0, 0x80C0FF, 0x40FF80};
    datakit::QedgDoc doc;
    for (int i = 0; i < 5; ++i) {
        datakit::QedgPage page;
        page.width = 24;
        page.height = 24;
        if (i == 1 || i == 2 || i == 4)
            page.label = QEDGE_LABEL_LOOP;
        datakit::QedgLayer layer;
        layer.name = "core";
        layer.image = effects_test::glow(24, colours[i]);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

class CoveredCore : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(item_test::item_animations());
        write({text("enemy22.luabin", "-- read for nothing\n"),
               {shared_file(0), glow_anim({0xFF4040}, 8), false},
               {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040}, 8), false},
               {shared_file(5), glow_anim({0xFFFFFF}, 8), false},
               {shared_file(23), glow_anim({0xFFFFFF}, 8), false},
               {shared_file(36), core_anim(), false}});
    }
    CCoveredCore* Spawn(float a_x, float a_y)
    {
        return m_world->Join(static_cast<CCoveredCore*>(CCoveredCore_Create(a_x, a_y, -1, 0)));
    }
    // A faded-in core running its cycle from the AI state.
    CCoveredCore* Active(float a_x, float a_y, int32_t a_ai)
    {
        CCoveredCore* core = Spawn(a_x, a_y);
        core->m_state = 3;
        core->m_ai = a_ai;
        core->m_fade.m_current = 255;
        return core;
    }
    // A new world over a floor at y 600, the player at (100, 590).
    void FloorAt600()
    {
        m_world.reset();
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-1000, 600, 1000, 600}});
        m_player = new TestChara;
        m_player->m_flags = 0;
        m_player->m_collGroup = 1;
        m_player->m_pos = {100.0f, 590.0f};
        m_world->Join(m_player);
        g_player = m_player;
    }
    std::vector<tslCEnemyShot*> Shots() const { return Queued<tslCEnemyShot>(); }
    // One thought of a core at (100, 300) moving at (7, 7), 10 frames left in AI state a_ai, the
    // player's point at a_player.
    void ThinkFrom(CCoveredCore* a_core, int32_t a_ai, QVec2 a_player)
    {
        PlayerPointAt(a_player);
        a_core->m_pos = {100.0f, 300.0f};
        a_core->m_ai = a_ai;
        a_core->m_timer = 10;
        a_core->m_vel = {7.0f, 7.0f};
        a_core->Think();
    }
    // Moves the player so that its point 0, where the core aims and from which it backs away,
    // lies at a_point.
    void PlayerPointAt(QVec2 a_point)
    {
        QVec2 now;
        ASSERT_TRUE(tslEnemy_PlayerPoint(&now));
        m_player->m_pos = {m_player->m_pos.x + a_point.x - now.x, m_player->m_pos.y + a_point.y - now.y};
    }
};

tslHitRecord hit(int32_t a_damage, int32_t a_attributes, QVec2 a_vector)
{
    tslHitRecord h;
    h.vector = a_vector;
    h.direction = {1.0f, 0.0f};
    h.damage = a_damage;
    h.attributes = a_attributes;
    h.hitPoint = {300.0f, 250.0f};
    return h;
}

// The angle of a vector in degrees, in (-180, 180].
float degrees(float a_y, float a_x)
{
    return std::atan2(a_y, a_x) * 180.0f / 3.14159265f;
}

float wrapped(float a_degrees)
{
    while (a_degrees > 180.0f)
        a_degrees -= 360.0f;
    while (a_degrees <= -180.0f)
        a_degrees += 360.0f;
    return a_degrees;
}

TEST_F(CoveredCore, ACoreMadeOnThePlayerIsRemovedUnscored)
{
    PlayerPointAt({100.0f, 260.0f}); // in the air
    const struct {
        float x, y;
        bool removed;
    } cases[] = {
        {100.0f, 260.0f, true},  {149.0f, 181.0f, true}, // 49 across and 79 above
        {100.0f, 390.0f, true},                          // held 80 above the floor first: 60 below
        {150.0f, 260.0f, false},                         // 50 across
        {100.0f, 180.0f, false},                         // 80 above
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        tslEnemyCounts = tslEnemyCountsRecord{};
        CCoveredCore* core = Spawn(c.x, c.y);
        EXPECT_EQ(tslEnemyCounts.created, 1);
        QRect box;
        EXPECT_EQ(core->GetBox(&box, TSL_BOX_DAMAGE, 0), 0); // no boxes before the check
        Frames(1);
        EXPECT_EQ((core->m_flags & TSL_CHARA_KILLED) != 0, c.removed);
        EXPECT_EQ(core->m_state, c.removed ? 0 : 1);
        EXPECT_EQ(tslEnemyCounts.defeated, 0);
        core->Kill();
        Frames(1);
    }
}

// Touching the core hurts for 20 and nothing else: whatever the record held, no attribute (a
// lethal bit would kill the player at once).
// Its facing is the map's x direction, 0 included. A wall it meets stops its cycle and turns it
// back at a tenth of its speed when it was not moving the way it faces: a core facing 0 turns back
// either way.
TEST_F(CoveredCore, AWallTurnsItBackUnlessItMovesTheWayItFaces)
{
    const struct {
        int32_t xdir;
        float vx;
        int32_t facing;
        bool turns;
    } cases[] = {{0, -2.0f, 0, true}, {0, 2.0f, 0, true},  {-1, -2.0f, -1, false}, {-1, 2.0f, -1, true},
                 {1, 2.0f, 1, false}, {1, -2.0f, 1, true}, {-7, -2.0f, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x direction " << c.xdir << ", moving " << c.vx);
        auto* core = m_world->Join(static_cast<CCoveredCore*>(CCoveredCore_Create(300.0f, 200.0f, c.xdir, 0)));
        EXPECT_EQ(core->m_facing, c.facing);
        core->m_vel.x = c.vx;
        core->OnTerrainCollision(nullptr, 0);
        EXPECT_FLOAT_EQ(core->m_vel.x, c.turns ? -0.1f * c.vx : c.vx);
        core->Kill();
        m_world->Step();
    }
}

TEST_F(CoveredCore, ItsTouchDeals20WithoutAttributes)
{
    CCoveredCore* core = Spawn(400.0f, 260.0f);
    for (const int32_t held : {0, 0x1, 0x48}) {
        tslHitRecord touch = hit(9, held, {1.0f, 0.0f});
        core->OnAttackHit(&touch);
        EXPECT_EQ(touch.damage, 20) << held;
        EXPECT_EQ(touch.attributes, 0) << held;
    }
}

// Through the stage's attack pass the core is on the enemies' side: the player's side hurts it.
TEST_F(CoveredCore, ThePlayersSideHurtsIt)
{
    CCoveredCore* core = Active(400.0f, 250.0f, 0);
    Frames(1);
    BoxChara* side = m_world->Join(new BoxChara(1, 0, 0));
    side->boxes[TSL_BOX_ATTACK] = {{-8, -8, 8, 8}};
    side->m_pos = core->m_pos;
    Frames(1);
    EXPECT_EQ(core->m_life, 120 - side->damage);
    EXPECT_EQ(side->results, std::vector<bool>{true});
}

TEST_F(CoveredCore, FadesInAndWaitsUntilThePlayerIs200PixelsAway)
{
    m_player->m_pos = {150.0f, 400.0f};
    CCoveredCore* core = Spawn(349.0f, 250.0f);
    Frames(41);
    EXPECT_EQ(core->m_fade.m_current, 255);
    Frames(200);
    EXPECT_EQ(core->m_state, 2);
    EXPECT_EQ(core->m_ai, 0);
    EXPECT_TRUE(Shots().empty());
    m_player->m_pos.x = 149.0f; // 200 away, counted in whole pixels
    Frames(1);
    EXPECT_EQ(core->m_state, 3);
}

TEST_F(CoveredCore, HangsAtLeast80PixelsAboveTheGround)
{
    FloorAt600();
    const struct {
        float y, held;
    } cases[] = {{590.0f, 520.0f}, {521.0f, 520.0f}, {500.0f, 500.0f}};
    for (const auto& c : cases) {
        CCoveredCore* core = Spawn(400.0f, c.y);
        core->m_state = 2;
        for (int i = 0; i < 5; ++i) {
            Frames(1);
            EXPECT_LE(core->m_pos.y, 520.0f);
        }
        EXPECT_FLOAT_EQ(core->m_pos.y, c.held) << c.y;
        core->Kill();
        Frames(1);
    }
}

// It asks for the ground below it again only once it has moved 8 pixels across: over a floor 40
// higher from x 204 on, 7 pixels on it still hangs 80 above the floor it was over, 8 pixels on
// it is held 80 above the higher one.
TEST_F(CoveredCore, AsksForTheGroundAgainOnceItHasMovedEightPixels)
{
    FloorAt600();
    const std::vector<QMapLine> lines = {{-1000, 600, 204, 600}, {204, 600, 204, 560}, {204, 560, 1000, 560}};
    m_world->m_stage.world()->set(lines.data(), static_cast<int32_t>(lines.size()), {-1024, -1024, 3072, 2048});
    const struct {
        float moved, held;
    } cases[] = {{7.0f, 520.0f}, {8.0f, 480.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        CCoveredCore* core = Spawn(200.0f, 520.0f);
        core->m_state = 2; // the player within 200: it waits where it is
        Frames(1);
        ASSERT_FLOAT_EQ(core->m_pos.y, 520.0f);
        core->m_pos.x += c.moved;
        Frames(1);
        EXPECT_FLOAT_EQ(core->m_pos.y, c.held);
        core->Kill();
        Frames(1);
    }
}

TEST_F(CoveredCore, AHitShakesItAlongTheHitAndMakesItBlink)
{
    CCoveredCore* core = Spawn(300.0f, 250.0f);
    core->m_state = 2;
    tslHitRecord r = hit(10, 0, {3.0f, 4.0f});
    EXPECT_TRUE(core->OnDamaged(&r));
    EXPECT_EQ(core->m_life, 110);
    EXPECT_EQ(Queued<tslCDamageEffect>().size(), 2u); // the hit's and the blink's
    EXPECT_FALSE(core->IsKnockedBack());              // an ordinary hit does not push it
    ASSERT_NE(core->m_damageBlink, nullptr);
    bool blinked = false;
    for (int frame = 1; frame <= 10; ++frame) {
        Frames(1);
        blinked = blinked || core->m_damageBlink->alpha > 0;
    }
    EXPECT_TRUE(blinked);
    EXPECT_NEAR(core->m_shakeX.m_current, 14.4f, 1e-3f);
    EXPECT_NEAR(core->m_shakeY.m_current, 19.2f, 1e-3f);
    Frames(20);
    EXPECT_GT(core->m_shakeX.m_current, 0.5f); // easing back over 40 frames
    Frames(21);
    EXPECT_NEAR(core->m_shakeX.m_current, 0.0f, 1e-3f);
    EXPECT_NEAR(core->m_shakeY.m_current, 0.0f, 1e-3f);
    EXPECT_EQ(core->m_damageBlink->alpha, 0);
}

TEST_F(CoveredCore, LethalHitsDefeatItForItsScore)
{
    const struct {
        int32_t damage;
        int32_t attributes;
        float mana;
    } cases[] = {{120, 0, 0.5f}, {1, 0x1, 0.5f}, {1, 0x40, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        g_manaDensity = 0.0f;
        tslEnemyCounts.defeated = 0;
        CCoveredCore* core = Spawn(300.0f, 250.0f);
        core->SetParam(13, 0.5f);
        tslHitRecord r = hit(c.damage, c.attributes, {3.0f, 0.0f});
        EXPECT_TRUE(core->OnDamaged(&r));
        EXPECT_EQ(core->m_life, 0);
        EXPECT_TRUE(core->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(tslEnemyCounts.defeated, 1);
        EXPECT_EQ(core->GetParam(14), 1000.0f);
        EXPECT_FLOAT_EQ(g_manaDensity, c.mana);
        EXPECT_EQ(core->m_damageBlink, nullptr);
        // A second lethal hit defeats nothing more.
        EXPECT_TRUE(core->OnDamaged(&r));
        EXPECT_EQ(tslEnemyCounts.defeated, 1);
        Frames(1);
    }
}

TEST_F(CoveredCore, FiresABurstAndASweepingSprayOnItsOwnDraws)
{
    CCoveredCore* core = Active(300.0f, 250.0f, 7);
    QVec2 point;
    ASSERT_TRUE(tslEnemy_PlayerPoint(&point));
    const float aim = degrees(point.y - 250.0f, point.x - 300.0f);
    QRandom predicted = m_stageRand;
    int32_t sprayShots = 0;
    for (int32_t timer = 1; timer <= 400; ++timer) {
        SCOPED_TRACE(timer);
        core->Think();
        const std::vector<tslCEnemyShot*> shots = Shots();
        m_world->m_manager.FlushPending();
        const int32_t r = qrand_int(&predicted, 2);
        std::vector<float> expected;
        if (r == 1 && timer < 30 && timer % 4 == 0)
            expected.push_back(static_cast<float>(qrand_int(&predicted, 17) - 8));
        if (r == 0 && timer >= 60 && timer < 120) {
            expected.push_back(static_cast<float>((10 - timer % 20) * 20));
            ++sprayShots;
        }
        ASSERT_EQ(shots.size(), expected.size());
        if (!shots.empty()) {
            EXPECT_NEAR(wrapped(degrees(shots[0]->m_vel.y, shots[0]->m_vel.x) - aim - expected[0]), 0.0f, 0.01f);
        }
        EXPECT_EQ(m_stageRand.m_draws, predicted.m_draws);
        if (r == 0 && timer >= 180) {
            EXPECT_EQ(core->m_ai, 8);
            core->Think(); // done firing, it closes
            EXPECT_EQ(core->m_ai, 9);
            break;
        }
        ASSERT_EQ(core->m_ai, 7);
    }
    EXPECT_GT(sprayShots, 15);
    EXPECT_LT(sprayShots, 45);
}

// The drift, the approach and the retreat each last 30 + a random 0..60 frames: the smallest and
// the largest draw give 30 and 90 frames of drift; the approach and the retreat take one frame
// more, the one that finds their time up.
TEST_F(CoveredCore, TheDriftApproachAndRetreatLast30To90Frames)
{
    struct Case {
        int32_t from; // the AI state that draws the time
        int32_t draw; // of 61
        int32_t waits; // the AI state that counts it down
        int32_t frames;
    };
    const Case cases[] = {
        {1, 0, 2, 30}, {1, 60, 2, 90}, {1, 31, 2, 61}, {3, 0, 4, 31}, {3, 60, 4, 91}, {11, 60, 12, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.from << " draw " << c.draw);
        CCoveredCore* core = Active(300.0f, 250.0f, c.from);
        rand_test::queue_ints(&m_stageRand, {{c.draw, 61}});
        core->Think();
        ASSERT_EQ(core->m_ai, c.waits);
        int32_t frames = 0;
        while (core->m_ai == c.waits && frames < 200) {
            core->Think();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(core->m_ai, c.waits + 1);
        core->Kill();
        Frames(1);
    }
}

TEST_F(CoveredCore, WithItsAiOffItClosesBacksAwayAndDrifts)
{
    for (int32_t from : {4, 6, 7}) {
        SCOPED_TRACE(from);
        CCoveredCore* core = Active(300.0f, 250.0f, from);
        core->m_timer = 20;
        core->m_ani->setframe(core->m_ani->find_loop_start(1, 1)); // open
        core->m_flags |= kAiOff;
        std::vector<int32_t> visited;
        for (int i = 0; i < 60; ++i) {
            core->Step();
            if (visited.empty() || visited.back() != core->m_ai)
                visited.push_back(core->m_ai);
        }
        EXPECT_EQ(visited, (std::vector<int32_t>{9, 10, 11, 12, 13, 1, 2}));
        EXPECT_EQ(core->m_ani->get_loop_index(core->m_ani->m_frame, 1), 0); // closed
        EXPECT_EQ(core->m_ani->m_step, 1); // closed, its section plays forwards again
        EXPECT_TRUE(Shots().empty());
        core->Kill();
        Frames(1);
    }
}

// The approach: beyond 200 pixels of the player's point it heads there at a hundredth of the way
// across and 0.015 of the way down, at most 4 a frame straight at it; within 200 a damped drift.
TEST_F(CoveredCore, ApproachesUpTo4AFrameAndDriftsWithin200)
{
    const struct {
        QVec2 player, vel;
    } cases[] = {
        {{400.0f, 300.0f}, {3.0f, 0.0f}},    {{301.0f, 300.0f}, {2.01f, 0.0f}}, {{300.0f, 300.0f}, {5.6f, 5.6f}},
        {{600.0f, 300.0f}, {4.0f, 0.0f}},    {{100.0f, 50.0f}, {0.0f, -3.75f}}, {{100.0f, 0.0f}, {0.0f, -4.0f}},
        {{500.0f, 0.0f}, {3.2f, -2.4f}},     {{-200.0f, 300.0f}, {-3.0f, 0.0f}},
    };
    CCoveredCore* core = Active(100.0f, 300.0f, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player.x << "," << c.player.y);
        ThinkFrom(core, 4, c.player);
        EXPECT_NEAR(core->m_vel.x, c.vel.x, 1e-4f);
        EXPECT_NEAR(core->m_vel.y, c.vel.y, 1e-4f);
        EXPECT_EQ(core->m_timer, 9);
        EXPECT_EQ(core->m_ai, 4);
    }
}

TEST_F(CoveredCore, OpensIntoNoiseAndBacksAwayFromThePlayer)
{
    CCoveredCore* core = Active(300.0f, 250.0f, 5);
    core->Think();
    EXPECT_EQ(core->m_ai, 6);
    for (int i = 0; i < 10 && core->m_ai == 6; ++i) {
        core->m_ani->step();
        core->Think();
    }
    EXPECT_EQ(core->m_ai, 7);
    EXPECT_EQ(core->m_timer, 0);
    m_world->m_manager.FlushPending();
    // The retreat: 2 a frame straight away from the player's point within 300 pixels, else a
    // damped drift; right on the point there is no way away, and it stays.
    const struct {
        QVec2 player, vel;
    } cases[] = {
        {{98.0f, 300.0f}, {2.0f, 0.0f}},
        {{100.0f, 310.0f}, {0.0f, -2.0f}},
        {{100.0f, 300.0f}, {0.0f, 0.0f}},
        {{400.0f, 300.0f}, {5.6f, 5.6f}},
    };
    for (const auto& c : cases) {
        ThinkFrom(core, 12, c.player);
        EXPECT_FLOAT_EQ(core->m_vel.x, c.vel.x);
        EXPECT_FLOAT_EQ(core->m_vel.y, c.vel.y);
        EXPECT_EQ(core->m_timer, 9);
        EXPECT_EQ(core->m_ai, 12);
    }
}

// A core more than 320 pixels outside the view (0, 0)-(640, 480) is not drawn; at 320 it is.
TEST_F(CoveredCore, IsDrawnOnlyWithin320PixelsOfTheView)
{
    CCoveredCore* core = Active(320.0f, 240.0f, 0);
    struct Case {
        QVec2 pos;
        bool drawn;
    };
    const Case cases[] = {
        {{-320.0f, 240.0f}, true},  {{-320.5f, 240.0f}, false}, {{959.5f, 240.0f}, true},
        {{960.0f, 240.0f}, false},  {{320.0f, -320.0f}, true},  {{320.0f, -320.5f}, false},
        {{320.0f, 799.5f}, true},   {{320.0f, 800.0f}, false},
    };
    qvideo_open_scene(g_qvideo);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x << ", " << c.pos.y);
        core->m_pos = c.pos;
        const uint64_t before = qvideo_draw_calls();
        core->Draw();
        EXPECT_EQ(qvideo_draw_calls() > before, c.drawn);
    }
    qvideo_close_scene(g_qvideo);
}

#ifdef TSL_GOLDEN_DIR

// From the left: a faded-in core, the same blinking white, and one half faded in; each its
// closed page at 2x, moved by its wobble.
TEST_F(CoveredCore, DrawsWhiteWhileItBlinks)
{
    Active(160.0f, 240.0f, 0);
    CCoveredCore* blinking = Active(320.0f, 240.0f, 0);
    blinking->m_damageBlink = std::make_unique<tslDamageBlink>();
    blinking->m_damageBlink->alpha = 255;
    Active(480.0f, 240.0f, 0)->m_fade.m_current = 128;
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_covered_core.png");
}

#endif

} // namespace
