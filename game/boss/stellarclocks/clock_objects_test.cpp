// The cogs, photospheres and debris of the Stellar clocks fight in a headless world (the view
// (0, 0)-(640, 480)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/boss/stellarclocks/clock_sprites.h"
#include "game/boss/stellarclocks/stellar_clocks_test_support.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr int32_t kPlayerShotType = 3;

class ClockObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrand_init(&m_rand, 64);
        g_stageRand = &m_rand;
        m_sound.m_disabled = false;
        g_sound = &m_sound;
    }
    void TearDown() override
    {
        g_sound = nullptr;
        g_stageRand = nullptr;
    }
    QRandom m_rand;
    tslSoundManager m_sound;
    TestWorld m_world;
};

TEST_F(ClockObjects, OnlyAPlayerShotBreaksACog)
{
    // A cog given more life (a script may set it) loses a point to each shot until its last.
    const struct {
        int32_t attacker_type; // -1: no attacker
        int32_t life;
        bool breaks;
        int32_t life_after;
    } cases[] = {{kPlayerShotType, 1, true, 1}, {1, 1, false, 1}, {-1, 1, false, 1}, {kPlayerShotType, 2, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attacker_type << " on life " << c.life);
        m_sound.m_queue.clear();
        CCog* cog = m_world.Join(new CCog);
        cog->m_pos = {200.0f, 100.0f};
        cog->m_life = c.life;
        BoxChara shot;
        shot.m_type = c.attacker_type;
        tslHitRecord hit;
        hit.attacker = c.attacker_type < 0 ? nullptr : &shot;
        hit.vector = {10.0f, -5.0f};
        hit.damage = 50;
        const size_t pending = m_world.m_manager.m_pending.size();
        EXPECT_TRUE(cog->OnDamaged(&hit));
        EXPECT_EQ(tslChara_IsKilled(cog), c.breaks);
        EXPECT_EQ(cog->m_life, c.life_after);
        EXPECT_EQ(m_sound.m_queue.count("@SeStellarClocksDestroyCog"), c.breaks ? 1u : 0u);
        ASSERT_EQ(m_world.m_manager.m_pending.size(), pending + (c.breaks ? 1u : 0u));
        if (c.breaks) {
            const tslCChara* smoke = m_world.m_manager.m_pending.back();
            ASSERT_NE(dynamic_cast<const tslCDeadEffect*>(smoke), nullptr);
            EXPECT_FLOAT_EQ(smoke->m_pos.x, 200.0f);
            EXPECT_FLOAT_EQ(smoke->m_vel.x, 2.0f);
            EXPECT_FLOAT_EQ(smoke->m_vel.y, -1.0f);
        }
        cog->Kill();
        m_world.Step();
    }
}

TEST_F(ClockObjects, CogLeavesTheViewOrItsTime)
{
    const struct {
        float x, y;
        int32_t steps;
        bool killed;
    } cases[] = {
        {-80.0f, 240.0f, 1, false}, {-81.0f, 240.0f, 1, true},    {320.0f, 560.0f, 1, false},
        {320.0f, 561.0f, 1, true},  {320.0f, 240.0f, 599, false}, {320.0f, 240.0f, 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " after " << c.steps);
        CCog cog;
        cog.m_pos = {c.x, c.y};
        for (int32_t i = 0; i < c.steps; ++i)
            cog.Step();
        EXPECT_EQ(tslChara_IsKilled(&cog), c.killed);
        // The trail starts filled with the first position.
        EXPECT_FLOAT_EQ(cog.m_trailX[9], c.x);
    }
}

// Each step the trail moves back one place and takes the cog's position at its head.
TEST_F(ClockObjects, CogTrailTakesEachNewPositionAtItsHead)
{
    CCog cog;
    cog.m_pos = {100.0f, 200.0f};
    cog.Step();
    for (int32_t i = 1; i <= 3; ++i) {
        cog.m_pos = {100.0f + 10.0f * static_cast<float>(i), 200.0f - 5.0f * static_cast<float>(i)};
        cog.Step();
    }
    const float xs[] = {130.0f, 120.0f, 110.0f, 100.0f, 100.0f};
    const float ys[] = {185.0f, 190.0f, 195.0f, 200.0f, 200.0f};
    for (size_t i = 0; i < std::size(xs); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(cog.m_trailX[i], xs[i]);
        EXPECT_FLOAT_EQ(cog.m_trailY[i], ys[i]);
    }
    EXPECT_FLOAT_EQ(cog.m_trailX[9], 100.0f);
}

// A launched cog is an enemy in the world: the collision passes and the formatter ask for the
// value of its boxes without a rectangle, and so may they ask a photosphere's. Each answer is the
// one given with a rectangle, and nothing is written.
TEST_F(ClockObjects, CogAndPhotosphereAnswerABoxQueryWithoutARectangle)
{
    CCog cog;
    CPhotosphere sphere;
    const struct {
        tslCChara* chara;
        int32_t kind;
        int32_t answer;
        QRect box;
    } cases[] = {
        {&cog, TSL_BOX_DAMAGE, 1, {-36, -36, 36, 36}}, {&cog, TSL_BOX_ATTACK, 1, {-16, -16, 16, 16}},
        {&cog, TSL_BOX_BODY, 0, {}},                   {&sphere, TSL_BOX_ATTACK, 1, {-24, -36, 24, 36}},
        {&sphere, TSL_BOX_DAMAGE, 0, {}},              {&sphere, TSL_BOX_SENSOR, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.chara == &cog ? "cog" : "photosphere") << " kind " << c.kind);
        EXPECT_EQ(c.chara->GetBox(nullptr, c.kind, 0), c.answer);
        QRect box{};
        EXPECT_EQ(c.chara->GetBox(&box, c.kind, 0), c.answer);
        if (c.answer) {
            EXPECT_EQ(box.left, c.box.left);
            EXPECT_EQ(box.top, c.box.top);
            EXPECT_EQ(box.right, c.box.right);
            EXPECT_EQ(box.bottom, c.box.bottom);
        }
    }
}

// Touching the player, a cog and a photosphere both deal the shared enemy body's hit: 2 damage
// with no attribute, whatever the record held before.
TEST_F(ClockObjects, CogAndPhotosphereTouchForTwoDamage)
{
    CCog cog;
    CPhotosphere sphere;
    for (tslCChara* chara : {static_cast<tslCChara*>(&cog), static_cast<tslCChara*>(&sphere)}) {
        SCOPED_TRACE(chara == &cog ? "cog" : "photosphere");
        tslHitRecord hit;
        hit.damage = 40;
        hit.attributes = 0x28;
        chara->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 2);
        EXPECT_EQ(hit.attributes, 0);
    }
}

// A photosphere turned back by the player's repelling flies back the way it came.
TEST_F(ClockObjects, RepelledPhotosphereReversesItsFlight)
{
    CPhotosphere sphere;
    sphere.m_vel = {6.0f, -3.5f};
    sphere.OnTerrainCollision(nullptr, 0);
    EXPECT_FLOAT_EQ(sphere.m_vel.x, -6.0f);
    EXPECT_FLOAT_EQ(sphere.m_vel.y, 3.5f);
}

TEST_F(ClockObjects, PhotosphereFreezesOnTwoHitsAndDiesOnTheThird)
{
    const struct {
        int32_t life;
        int32_t hit_stop;
        bool dead;
    } after_hit[] = {{2, 8, false}, {1, 8, false}, {1, 4, true}};
    CPhotosphere sphere;
    tslHitRecord hit;
    QRect box;
    EXPECT_EQ(sphere.GetBox(&box, TSL_BOX_ATTACK, 0), 1);
    EXPECT_EQ(sphere.GetBox(&box, TSL_BOX_DAMAGE, 0), 0); // no damage box: repelled only
    for (const auto& a : after_hit) {
        EXPECT_TRUE(sphere.OnDamaged(&hit));
        EXPECT_EQ(sphere.m_life, a.life);
        EXPECT_EQ(sphere.m_hitStop, a.hit_stop);
        EXPECT_EQ(tslChara_IsKilled(&sphere), a.dead);
        // Frozen, it does not hurt.
        EXPECT_EQ(sphere.GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    }
}

// A hit photosphere stays harmless through the last frame of its stop and hurts again once the
// stop has run out.
TEST_F(ClockObjects, PhotosphereHurtsAgainOnlyOnceItsStopIsOver)
{
    const struct {
        int32_t hitStop;
        int32_t boxes;
    } cases[] = {{8, 0}, {1, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hitStop);
        CPhotosphere sphere;
        sphere.m_hitStop = c.hitStop;
        QRect box;
        EXPECT_EQ(sphere.GetBox(&box, TSL_BOX_ATTACK, 0), c.boxes);
    }
}

TEST_F(ClockObjects, PhotosphereThrowsAlongItsOrbitsTangent)
{
    const struct {
        float orbit;
        int32_t direction;
        int32_t parity;
        float vx, vy;
    } cases[] = {
        {0.0f, 1, 2, 0.0f, -4.0f},
        {0.0f, 1, 1, 0.0f, -14.0f},
        {1.5707950f, -1, 0, -10.0f, 0.0f},
        {3.14159f, 1, 1, 0.0f, 14.0f},
    };
    for (const auto& c : cases) {
        CPhotosphere sphere;
        sphere.m_orbitAngle = c.orbit;
        sphere.Launch(c.direction, c.parity);
        EXPECT_NEAR(sphere.m_vel.x, c.vx, 1e-4f);
        EXPECT_NEAR(sphere.m_vel.y, c.vy, 1e-4f);
        EXPECT_EQ(sphere.m_thrown, 1);
        EXPECT_EQ(sphere.m_lifeTimer, 360);
        EXPECT_FLOAT_EQ(sphere.m_acc.y, 0.1f);
    }
}

TEST_F(ClockObjects, HeldPhotosphereGrowsAndSpinsUpOver90Frames)
{
    CPhotosphere sphere;
    sphere.Prepare();
    float angle = 0.0f;
    for (int32_t i = 0; i < 91; ++i) {
        angle += sphere.m_spin.m_current;
        sphere.Step();
    }
    EXPECT_FLOAT_EQ(sphere.m_growth.m_current, 1.0f);
    EXPECT_FLOAT_EQ(sphere.m_spin.m_current, -0.06f);
    EXPECT_FLOAT_EQ(sphere.m_orbitAngle, angle);
    EXPECT_FALSE(tslChara_IsKilled(&sphere)); // held, nothing ends it
}

TEST_F(ClockObjects, DebrisDrawsTheLayerOfItsPiece)
{
    const struct {
        int32_t kind, index;
        int32_t page, layer;
    } cases[] = {{1, 7, 1, 2}, {1, 4, 1, 4}, {0, 15, 0, 1}, {0, 13, 0, 13}, {3, 5, 1, 0}, {2, 14, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << ", " << c.index);
        CArmEffect* piece = CArmEffect_Create(100.0f, 100.0f, c.kind, c.index);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->m_kindIndex, c.page);
        EXPECT_EQ(piece->m_piece, c.layer);
        EXPECT_EQ(m_world.m_manager.m_pending.back(), piece);
    }
}

TEST_F(ClockObjects, DebrisFliesUpFadesAndSmokesEveryFourthStepWhileVisible)
{
    QRandom expected;
    qrand_init(&expected, 64);
    CArmEffect* piece = CArmEffect_Create(300.0f, 200.0f, 1, 0);
    const float u = static_cast<float>(qrand_next(&expected) * (1.0 / 2147483648.0));
    EXPECT_NEAR(piece->m_vel.x, u * 8.0f - 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(piece->m_vel.y, -8.0f);
    EXPECT_GE(piece->m_spin, -0.2f);
    EXPECT_LT(piece->m_spin, 0.2f);

    int32_t smokes = 0;
    for (int32_t step = 0; step < 130; ++step) {
        const size_t before = m_world.m_manager.m_pending.size();
        piece->Step();
        smokes += static_cast<int32_t>(m_world.m_manager.m_pending.size() - before);
    }
    // Steps 0, 4, ... while the alpha is above 10 (the first 115 Steps).
    EXPECT_EQ(smokes, 29);
    EXPECT_EQ(piece->m_alpha.m_current, 0);
}

#ifdef TSL_SAMPLE_DIR

class ClockObjectsDraw : public clocks_test::SampleDrawFixture {
protected:
    // Width of the area the drawing changed.
    int32_t drawn_width(tslCChara* a_chara)
    {
        fill(0xFF808080);
        g_world_stack->push();
        qvideo_translate(100.0f, 100.0f, 0.0f);
        a_chara->Draw();
        qvideo_pop_world();
        int32_t left = 640;
        int32_t right = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) != 0xFF808080u) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    }

    // What the drawing left in one part of the screen: the box of the changed pixels and the
    // largest change of a colour channel from the grey background.
    struct Mark {
        int32_t width = 0, height = 0, strength = 0;
    };
    Mark mark_in(int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom)
    {
        Mark m;
        int32_t left = a_right, right = a_left - 1, top = a_bottom, bottom = a_top - 1;
        for (int32_t y = a_top; y < a_bottom; ++y)
            for (int32_t x = a_left; x < a_right; ++x) {
                const uint32_t p = pixel(x, y);
                if (p == 0xFF808080u)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                for (int32_t shift = 0; shift < 24; shift += 8) {
                    const int32_t channel = static_cast<int32_t>((p >> shift) & 0xFF);
                    m.strength = std::max(m.strength, std::abs(channel - 0x80));
                }
            }
        m.width = std::max(0, right - left + 1);
        m.height = std::max(0, bottom - top + 1);
        return m;
    }
    // What a layer of the clocks' animation shows drawn plainly at the middle of the screen.
    Mark plain_layer(int32_t a_page, int32_t a_layer)
    {
        fill(0xFF808080);
        g_color = 0xFFFFFFFFu;
        g_world_stack->push();
        qvideo_translate(320.0f, 240.0f, 0.0f);
        tslClockSprite_Draw(a_page, a_layer);
        qvideo_pop_world();
        return mark_in(0, 0, 640, 480);
    }
    // Draws a_chara at its position, as the framework does.
    void draw_at_position(tslCChara* a_chara)
    {
        fill(0xFF808080);
        g_world_stack->push();
        qvideo_translate(a_chara->m_pos.x, a_chara->m_pos.y, 0.0f);
        a_chara->Draw();
        qvideo_pop_world();
    }
};

// A flying cog shows its picture at 2.2 times its size at its head, opaque, and
// faint copies at every second place of its trail back to the ninth; the rest of the trail shows
// nothing.
TEST_F(ClockObjectsDraw, CogShowsItsHeadAndEverySecondTrailPlaceFaintly)
{
    // Each trail place in its own 160-pixel cell of a 4 x 3 grid.
    const auto cell_x = [](int32_t a_i) { return 160 * (a_i % 4); };
    const auto cell_y = [](int32_t a_i) { return 160 * (a_i / 4); };
    CCog cog;
    for (int32_t i = 0; i < CCog::TrailLength; ++i) {
        cog.m_trailX[i] = static_cast<float>(cell_x(i) + 80);
        cog.m_trailY[i] = static_cast<float>(cell_y(i) + 80);
    }
    cog.m_pos = {cog.m_trailX[0], cog.m_trailY[0]};
    const Mark face = plain_layer(tslClockSprite_FacePage, 13);
    ASSERT_GT(face.width, 20);
    draw_at_position(&cog);
    const Mark head = mark_in(0, 0, 160, 160);
    EXPECT_NEAR(head.width, face.width * 2.2f, 3);
    EXPECT_NEAR(head.height, face.height * 2.2f, 3);
    EXPECT_NEAR(head.strength, face.strength, 3);
    for (int32_t i = 1; i < CCog::TrailLength; ++i) {
        SCOPED_TRACE(i);
        const Mark m = mark_in(cell_x(i), cell_y(i), cell_x(i) + 160, std::min(cell_y(i) + 160, 480));
        if (i % 2 == 1) {
            EXPECT_EQ(m.width, 0);
            continue;
        }
        EXPECT_NEAR(m.width, head.width, 2);
        // Alpha 0x50 against the head's 255.
        EXPECT_NEAR(m.strength, head.strength * 0x50 / 255, 3);
    }
}

// A debris piece shows its layer doubled, turned by its angle and as opaque as its fading alpha.
TEST_F(ClockObjectsDraw, DebrisShowsItsPieceTurnedAndFading)
{
    QRandom rand;
    qrand_init(&rand, 5);
    g_stageRand = &rand;
    // The arm joint's picture is a filled bar: turned by an eighth of a turn its box grows to
    // (w + h) / sqrt 2 on both sides.
    const Mark joint = plain_layer(tslClockSprite_ArmPage, 2);
    ASSERT_GT(joint.width, 10);
    const int32_t diagonal = static_cast<int32_t>(std::lround((joint.width + joint.height) * 0.70710678));
    const struct {
        float angle;
        int32_t alpha;
        int32_t width, height; // before the doubling
    } cases[] = {
        {0.0f, 255, joint.width, joint.height},
        {0.78539816f, 255, diagonal, diagonal},
        {0.0f, 0x80, joint.width, joint.height},
        {0.0f, 0, 0, 0},
    };
    int32_t opaque = -1; // the strength at alpha 255, unturned
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << " at alpha " << c.alpha);
        CArmEffect piece(320.0f, 240.0f, 1, 2);
        piece.m_angle = c.angle;
        piece.m_alpha.m_current = c.alpha;
        draw_at_position(&piece);
        const Mark m = mark_in(0, 0, 640, 480);
        EXPECT_NEAR(m.width, 2 * c.width, 3);
        EXPECT_NEAR(m.height, 2 * c.height, 3);
        if (opaque < 0)
            opaque = m.strength;
        EXPECT_NEAR(m.strength, opaque * c.alpha / 255, 2);
    }
    EXPECT_GT(opaque, 40);
    g_stageRand = nullptr;
}

TEST_F(ClockObjectsDraw, PhotosphereShrinksWithItsLife)
{
    CPhotosphere sphere;
    sphere.Prepare();
    for (int32_t i = 0; i < 91; ++i)
        sphere.Step();
    const int32_t full = drawn_width(&sphere);
    EXPECT_GT(full, 100);
    sphere.m_life = 2;
    EXPECT_NEAR(drawn_width(&sphere), full * 66 / 100, 2);
    sphere.m_life = 1;
    EXPECT_NEAR(drawn_width(&sphere), full * 33 / 100, 2);
}

#endif

} // namespace
