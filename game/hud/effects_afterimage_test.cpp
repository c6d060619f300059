/*
 * Steps and draws the after-images, nano particles and title light directly, mostly without a
 * running game, and compares their state with values worked out by hand. Where the effects draw
 * random numbers, the tests seed the global generator and copy it before creating anything, so the
 * copy predicts each draw as long as it is asked in the same order and with the same ranges. Tests
 * that need particular effect parameters overwrite the shared tslParams_Effect and put the saved
 * values back afterwards. After-images, pictures and animations are reference counted, so the
 * tests release what they create, and some check the counts as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <lua.hpp>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/script/lua_test_support.h"
#include "game/core/params.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

using effects_test::FixtureTree;
using effects_test::square_pages;

// Start record whose fields differ from one another and from the preset's group 1 and layer 7, so
// that a creator that mixes up two fields or ignores the record shows. Only life and colour vary
// between tests, as they alone set the course of the fade.
tslAfterImageParams record(int32_t a_life, uint32_t a_color)
{
    tslAfterImageParams p;
    p.updateGroup = 5;
    p.drawLayer = 9;
    p.vx = 1.0f;
    p.vy = -2.0f;
    p.scale = 1.0f;
    p.scaleGrowth = 0.1f;
    p.life = a_life;
    p.color = a_color;
    p.specular = 0xFF102030;
    p.pivotX = 3;
    p.pivotY = -4;
    return p;
}

// Follows one after-image through its whole life of 10 frames, with the expected speed and scale
// built up beside it step by step.
TEST(AfterImage, FadesByItsLifeWhileItSlowsAndGrows)
{
    qrand_init(&g_qrand, 8);
    // Copied before the after-image exists, so the comparison of draw counts at the end also
    // covers any draw made during creation.
    QRandom expected = g_qrand;
    tslCChara source;
    source.m_pos = {5.0f, 6.0f};
    source.m_facing = -1;
    QImg* image = new QPic(4, 4, 0);
    CAfterImage* ai = CAfterImage_CreateFromChara(&source, image, record(10, 0xC8112233));
    EXPECT_EQ(image->refcount(), 2);
    float scale = 1.0f;
    float vy = -2.0f;
    // The alpha of a step comes from the life left before that step is counted off: 200 * 10 / 10
    // = 200 first, then 180, and 20 at the tenth step. The fade therefore starts at the full
    // opacity of 0xC8.
    for (int32_t alpha = 200; alpha > 0; alpha -= 20) {
        ai->Step();
        vy *= 0.99f;
        // The draw of 0 to 100 plus 50 makes each frame's growth 50% to 150% of the record's
        // value, which is why 0.1 is only the mean.
        scale += 0.1f * static_cast<float>(qrand_int(&expected, 101) + 50) / 100.0f;
        ASSERT_FALSE(ai->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(ai->m_color, (static_cast<uint32_t>(alpha) << 24) | 0x112233u);
        EXPECT_FLOAT_EQ(ai->m_vel.y, vy);
        EXPECT_FLOAT_EQ(ai->m_scale, scale);
    }
    // The eleventh step finds no life left and marks the after-image killed. It still takes its
    // random draw, hence one draw more than the loop predicted.
    ai->Step();
    EXPECT_TRUE(ai->m_flags & TSL_CHARA_KILLED);
    EXPECT_EQ(g_qrand.m_draws, expected.m_draws + 1);
    ai->release();
    EXPECT_EQ(image->refcount(), 1);
    image->release();
}

// A life as long as an int holds fades from the record's alpha by its share of it.
TEST(AfterImage, TheLongestLifeFadesFromTheRecordsAlpha)
{
    tslCChara source;
    QImg* image = new QPic(4, 4, 0);
    CAfterImage* ai = CAfterImage_CreateFromChara(&source, image, record(INT32_MAX, 0xC8112233));
    ai->Step();
    // 200 * INT32_MAX does not fit in 32 bits, so this holds only if the product is formed in a
    // wider type. The next step gives 200 * (INT32_MAX - 1) / INT32_MAX, just under 200, which
    // truncates to 199 or 0xC7.
    EXPECT_EQ(ai->m_color, 0xC8112233u);
    ai->Step();
    EXPECT_EQ(ai->m_color, 0xC7112233u);
    ai->release();
    image->release();
}

// What each creator copies: the source's position and facing (none for the title's creator), of
// its flags only the screen-space bit, the picture, and the groups and velocity of the record.
TEST(AfterImage, CreatorsCopyTheSourceAndTheRecord)
{
    tslCChara source;
    source.m_pos = {7.0f, 8.0f};
    source.m_facing = -1;
    source.m_flags = TSL_CHARA_SCREEN_SPACE | TSL_CHARA_TERRAIN | TSL_CHARA_HIDDEN;
    QAni* ani = new QAni;
    QAniPlay* play = QAniPlay::create(ani);
    // The animation has no pages at all; the number is only copied into the after-images here, and
    // nothing is drawn.
    play->m_page = 3;
    QImg* image = new QPic(4, 4, 0);

    // The parameters are global to the program, so they are saved here and restored below. The
    // checks in between are EXPECTs, which do not leave the test early, so the restore is reached.
    const tslParamsEffect saved = tslParams_Effect;
    tslParams_Effect.AFTERIMAGE_SPEED_Y = -0.75f;
    tslParams_Effect.AFTERIMAGE_SCALING_ADD = 0.02f;
    tslParams_Effect.AFTERIMAGE_TIME = 12;
    tslParams_Effect.AFTERIMAGE_COLOR = 0x8080C0FF;
    tslParams_Effect.AFTERIMAGE_SPECULAR = 0xFF202040;

    // The deleter calls release() because after-images are counted objects; a plain delete would
    // bypass the count.
    std::unique_ptr<CAfterImage, void (*)(CAfterImage*)> made[] = {
        {CAfterImage_CreateFromChara(&source, image, record(10, 0xFF000000)), [](CAfterImage* a) { a->release(); }},
        {CAfterImage_CreateWithParams(1.0f, 2.0f, TSL_CHARA_SCREEN_SPACE | TSL_CHARA_HIDDEN, play,
                                      record(10, 0xFF000000)),
         [](CAfterImage* a) { a->release(); }},
        {CAfterImage_CreateFromCharaAni(&source, play, 2, record(10, 0xFF000000)),
         [](CAfterImage* a) { a->release(); }},
        {CAfterImage_CreatePreset(&source, play, 1), [](CAfterImage* a) { a->release(); }},
    };
    for (const auto& ai : made) {
        EXPECT_EQ(ai->m_type, 36);
        EXPECT_EQ(ai->m_collGroup, 7);
        // Terrain and hidden were set on the sources but must not carry over: a hidden character's
        // after-image would otherwise inherit the hiding. The map-bound flag is the after-image's
        // own, since no source had it.
        EXPECT_EQ(ai->m_flags, TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE);
    }
    EXPECT_EQ(made[0]->m_image, image);
    EXPECT_EQ(made[0]->m_ani, nullptr);
    EXPECT_EQ(made[0]->m_facing, -1);
    EXPECT_FLOAT_EQ(made[0]->m_pos.x, 7.0f);
    EXPECT_EQ(made[0]->m_updateGroup, 5);
    EXPECT_EQ(made[0]->m_drawLayer, 9);
    EXPECT_FLOAT_EQ(made[0]->m_vel.x, 1.0f);
    EXPECT_EQ(made[0]->m_pivotX, 3);
    EXPECT_EQ(made[0]->m_specular, 0xFF102030u);

    EXPECT_EQ(made[1]->m_ani, ani);
    EXPECT_EQ(made[1]->m_aniPage, 3);
    EXPECT_EQ(made[1]->m_facing, 0);
    EXPECT_EQ(made[1]->m_extraLayer, 0);
    EXPECT_FLOAT_EQ(made[1]->m_pos.y, 2.0f);

    EXPECT_EQ(made[2]->m_ani, ani);
    EXPECT_EQ(made[2]->m_extraLayer, 2);
    EXPECT_EQ(made[2]->m_facing, -1);

    const CAfterImage& preset = *made[3];
    EXPECT_EQ(preset.m_updateGroup, 1);
    EXPECT_EQ(preset.m_drawLayer, 7);
    EXPECT_FLOAT_EQ(preset.m_vel.x, 0.0f);
    EXPECT_FLOAT_EQ(preset.m_vel.y, -0.75f);
    EXPECT_FLOAT_EQ(preset.m_scale, 2.0f);
    EXPECT_FLOAT_EQ(preset.m_scaleGrowth, 0.02f);
    EXPECT_EQ(preset.m_life, 12);
    EXPECT_EQ(preset.m_color, 0x8080C0FFu);
    // The start opacity is the top byte of the colour 0x8080C0FF.
    EXPECT_EQ(preset.m_maxAlpha, 0x80);
    EXPECT_EQ(preset.m_specular, 0xFF202040u);
    EXPECT_EQ(preset.m_pivotX, 0);
    EXPECT_EQ(preset.m_extraLayer, 1);
    EXPECT_EQ(ani->refcount(), 5); // ours, the player's and three after-images'
    tslParams_Effect = saved;

    // Each reset drops one after-image, and with it the reference to its picture, leaving the
    // animation to the test and the player.
    for (auto& ai : made)
        ai.reset();
    EXPECT_EQ(ani->refcount(), 2);
    EXPECT_EQ(image->refcount(), 1);
    play->release();
    ani->release();
    image->release();
}

// The image variant's pictures face left: mirrored unless the facing is negative. The ani
// variant mirrors when the facing is set and differs from the animation's own.
class AfterImageDraw : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        make_video(64, 32);
        dev()->begin_scene();
        qvideo_set_screen(64, 32);
    }
    // True when the picture came out right of x = 32 (not mirrored), false when left of it.
    bool drawn_right(CAfterImage* a_ai)
    {
        // Clears what the previous call drew, since a red pixel left over on the other side would
        // spoil the comparison.
        fill(0xFF000000);
        g_world_stack->push();
        qvideo_translate(32.0f, 16.0f, 0.0f);
        a_ai->Draw();
        qvideo_pop_world();
        // The origin is moved to (32, 16), so the 8 x 8 picture covers x 32 to 39 as it is and 24
        // to 31 when mirrored. The two sample points lie well inside those halves, and exactly one
        // of them must be red.
        const bool right = pixel(34, 17) == 0xFFFF0000u;
        const bool left = pixel(29, 17) == 0xFFFF0000u;
        EXPECT_NE(right, left);
        return right;
    }
};

TEST_F(AfterImageDraw, ImageAndAniVariantsMirrorAsTheirArtFaces)
{
    QTex* red = make_tex(8, 8, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    auto* ani = new QAni;
    ani->m_facing = 1;
    auto* page = new QAniPage;
    page->m_base = 1;
    page->m_blend = 1;
    auto* layer = new QAniLayer;
    layer->m_tex = red;
    // The layer's raw pointer takes no reference by itself, so one is added for it; the test keeps
    // its own and releases that at the end.
    red->addref();
    page->m_layers.push_back(layer);
    ani->m_pages.push_back(page);
    QAniPlay* play = QAniPlay::create(ani);
    tslCChara source;

    // The animation's own facing is 1. For facing -1 the image stays as drawn while the animation
    // is mirrored; for 1 it is the other way round; for 0 the image is mirrored but the animation,
    // having no facing to compare, is not.
    struct Case {
        int32_t facing;
        bool image_right, ani_right;
    };
    for (const Case& c : {Case{-1, true, false}, Case{0, false, true}, Case{1, false, true}}) {
        SCOPED_TRACE(c.facing);
        source.m_facing = c.facing;
        CAfterImage* by_image = CAfterImage_CreateFromChara(&source, red, record(10, 0xFFFFFFFF));
        by_image->m_pivotX = 0;
        by_image->m_pivotY = 0;
        // The record's specular could tint the picture, and the samples are compared with pure
        // red.
        by_image->m_specular = 0;
        CAfterImage* by_ani = CAfterImage_CreateFromCharaAni(&source, play, 0, record(10, 0xFFFFFFFF));
        by_ani->m_pivotX = 0;
        by_ani->m_pivotY = 0;
        by_ani->m_specular = 0;
        EXPECT_EQ(drawn_right(by_image), c.image_right);
        EXPECT_EQ(drawn_right(by_ani), c.ani_right);
        by_image->release();
        by_ani->release();
    }
    dev()->end_scene();
    play->release();
    ani->release();
    red->release();
}

// Pins the trail's time and growth to small values so that its fade can be followed by hand. The
// restore sits in TearDown because a failed ASSERT leaves the test body early.
class NanoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = tslParams_Effect;
        tslParams_Effect.NANO_AI_TIME = 4;
        tslParams_Effect.NANO_AI_SCALE_ADD = 0.1f;
    }
    void TearDown() override { tslParams_Effect = m_saved; }
    tslParamsEffect m_saved;
};

TEST_F(NanoTest, ParticleTurnsAroundItsTargetAndTheTrailOutlivesTheNanoByItsTime)
{
    TestWorld world;
    qrand_init(&g_qrand, 5);
    QRandom expected = g_qrand;
    auto* nano = world.Join(new tslCNano(10.0f, 20.0f, 1.0f));
    EXPECT_EQ(nano->m_type, 16);
    EXPECT_EQ(nano->m_collGroup, 7);
    EXPECT_EQ(nano->m_updateGroup, 1);
    EXPECT_EQ(nano->m_drawLayer, 21);
    ASSERT_EQ(nano->m_particles.size(), 1u);
    tslNanoParticle& p = nano->m_particles[0];
    // The predictions must stay in this order, speed, target heading, heading, life, because each
    // takes the next number of the same sequence. Headings run from -135 to -45 degrees, with -90
    // straight up.
    EXPECT_FLOAT_EQ(p.speed, static_cast<float>(qrand_int(&expected, 11) + 10) * 0.1f);
    EXPECT_EQ(p.targetHeading, qrand_int(&expected, 91) - 135);
    EXPECT_EQ(p.heading, qrand_int(&expected, 91) - 135);
    EXPECT_EQ(p.life, qrand_int(&expected, 61) + 20);
    EXPECT_EQ(p.lifeLeft, p.life);
    EXPECT_EQ(p.alpha, 255);

    // Replaces the random values by a particle already on its target with a short life, so that
    // turning and end can be foretold tick by tick.
    p.heading = -90;
    p.targetHeading = -90;
    p.life = 5;
    p.lifeLeft = 5;
    p.speed = 2.0f;
    std::set<int32_t> trails; // ids: a new copy can be given a freed one's address
    std::vector<int32_t> headings;
    tslCNanoAfterImage* first = nullptr;
    // Twelve ticks reach one past the last at which a copy is still active, so the disappearance
    // of the trail is seen too.
    for (int32_t tick = 1; tick <= 12; ++tick) {
        SCOPED_TRACE(tick);
        const bool nano_alive = world.IsActive(nano);
        if (nano_alive)
            headings.push_back(nano->m_particles[0].heading);
        world.Step();
        int32_t fresh = 0;
        int32_t active = 0;
        for (tslCChara* chara : world.m_manager.m_active) {
            auto* trail = dynamic_cast<tslCNanoAfterImage*>(chara);
            if (!trail)
                continue;
            ++active;
            if (trails.insert(trail->m_id).second) {
                ++fresh;
                EXPECT_EQ(trail->m_flags, nano->m_flags & ~TSL_CHARA_KILLED);
                // A new copy still has its full NANO_AI_TIME at the end of the step that made it;
                // its fade starts with the next step.
                EXPECT_EQ(trail->m_counter, 4);
                if (!first)
                    first = trail;
            }
        }
        // One copy a step as long as the nano steps (also the step that finds it spent).
        EXPECT_EQ(fresh, tick <= 7 ? 1 : 0);
        EXPECT_EQ(world.IsActive(nano), tick < 7);
        // The last copy, made at tick 7, fades for four more steps and goes at the fifth.
        EXPECT_EQ(active > 0, tick <= 11);
        if (tick == 3) {
            // The first copy: its particle fades by a quarter, a third, a half, then to 0.
            ASSERT_NE(first, nullptr);
            // Made at tick 1, the copy has faded twice: 255 - 255 / 4 = 192, then 192 - 192 / 3 =
            // 128, in whole numbers. Its scale grew by 0.1 each time.
            EXPECT_EQ(first->m_particles[0].alpha, 128);
            EXPECT_FLOAT_EQ(first->m_scale, 1.2f);
        }
    }
    // A particle on its target does not rest: it turns 3 degrees past it and back at the next
    // step, so the heading swings between -90 and -93.
    EXPECT_EQ(headings, (std::vector<int32_t>{-90, -93, -90, -93, -90, -93, -90}));
}

class GlowLightTest : public lua_test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // The results are, in order: x, y, life, scale, period, colour, x speed, y speed and
        // fade-in length. light_odd returns only eight, leaving the last one missing.
        open("function light_a() return 10, 20, 200, 1.5, 120, '0x80FF8040', 0.5, -0.25, 0 end\n"
             "function light_b() return 0, 0, 50, 1, 0, 0xC0FFFFFF, 0, 0, 10 end\n"
             "function light_bad() error('broken light') end\n"
             "function light_odd() return 'x', {}, '7', nil, '30.6', {}, '1e1', true end\n",
             "title.lua");
    }
};

TEST_F(GlowLightTest, ReadsItsNineValuesFromTheFunction)
{
    tslCTitleMoyaLight light(m_ls, "light_a");
    // The constructor must take its results off the Lua stack again, or they would pile up with
    // each light created.
    EXPECT_EQ(lua_gettop(m_ls), 0);
    EXPECT_EQ(light.m_type, 15);
    EXPECT_EQ(light.m_collGroup, 7);
    EXPECT_EQ(light.m_updateGroup, 1);
    EXPECT_EQ(light.m_drawLayer, 21);
    EXPECT_FLOAT_EQ(light.m_pos.x, 10.0f);
    EXPECT_FLOAT_EQ(light.m_pos.y, 20.0f);
    EXPECT_EQ(light.m_life, 200);
    EXPECT_EQ(light.m_lifeLeft, 200);
    EXPECT_FLOAT_EQ(light.m_scale, 1.5f);
    EXPECT_EQ(light.m_period, 120);
    EXPECT_EQ(light.m_color, 0x80FF8040u);
    EXPECT_FLOAT_EQ(light.m_vel.x, 0.5f);
    EXPECT_FLOAT_EQ(light.m_vel.y, -0.25f);
    EXPECT_EQ(light.m_fadeLength, 0);
    EXPECT_EQ(light.m_fade, 0);

    // Numeric texts count as numbers; anything else (and a missing result) reads 0.
    tslCTitleMoyaLight odd(m_ls, "light_odd");
    EXPECT_FLOAT_EQ(odd.m_pos.x, 0.0f);
    EXPECT_FLOAT_EQ(odd.m_pos.y, 0.0f);
    EXPECT_EQ(odd.m_life, 7);
    EXPECT_FLOAT_EQ(odd.m_scale, 0.0f);
    // The text '30.6' is rounded to the nearest whole number, not cut off to 30.
    EXPECT_EQ(odd.m_period, 31);
    EXPECT_EQ(odd.m_color, 0u);
    EXPECT_FLOAT_EQ(odd.m_vel.x, 10.0f);
    EXPECT_FLOAT_EQ(odd.m_vel.y, 0.0f);
    EXPECT_EQ(odd.m_fadeLength, 0);
    EXPECT_EQ(lua_gettop(m_ls), 0);
}

// Covers both ways the call can fail, a function that raises an error and a name that is not
// defined. Each gives one report and an empty stack, and the zero life ends the light at its first
// step.
TEST_F(GlowLightTest, ErrorsAreReportedWithTheirPlaceAndReadZero)
{
    for (const char* name : {"light_bad", "no_such_light"}) {
        SCOPED_TRACE(name);
        lua_test::ReportWatch reports;
        tslCTitleMoyaLight light(m_ls, name);
        EXPECT_EQ(reports.count(), 1);
        EXPECT_NE(reports.last().find("tslCTitleMoyaLight::tslCTitleMoyaLight"), std::string::npos);
        EXPECT_EQ(lua_gettop(m_ls), 0);
        EXPECT_EQ(light.m_life, 0);
        EXPECT_EQ(light.m_period, 0);
        EXPECT_EQ(light.m_color, 0u);
        light.Step();
        EXPECT_TRUE(light.m_flags & TSL_CHARA_KILLED);
    }
}

TEST_F(GlowLightTest, PulsesDarkLitDarkOverItsPeriod)
{
    tslCTitleMoyaLight light(m_ls, "light_a");
    // The leading 0 stands for the time before the first step, so that an index equals its frame
    // number.
    std::vector<int32_t> alphas{0};
    for (int32_t frame = 1; frame <= 120; ++frame) {
        light.Step();
        alphas.push_back(light.GetAlpha());
    }
    EXPECT_EQ(alphas[1], 0);
    // The peak at half the period is the colour's alpha, 0x80, at full fade: with a fade-in length
    // of 0 the light is not dimmed.
    EXPECT_EQ(alphas[60], 128);
    EXPECT_EQ(alphas[120], 0);
    // Rising to the middle of the period, falling after it.
    for (int32_t frame = 2; frame <= 120; ++frame) {
        if (frame <= 60)
            EXPECT_GE(alphas[frame], alphas[frame - 1]) << frame;
        else
            EXPECT_LE(alphas[frame], alphas[frame - 1]) << frame;
    }
}

// A light without a period shines steadily at its colour's alpha times the fade: in over its
// fade-in, out when its owner fades it, and dark from then on until its life ends.
TEST_F(GlowLightTest, FadesInAndOutFromOutsideWithoutAPeriod)
{
    tslCTitleMoyaLight light(m_ls, "light_b");
    EXPECT_EQ(light.m_color, 0xC0FFFFFFu);
    EXPECT_EQ(light.m_period, 0);
    light.Step();
    // The fade is the end value plus (start - end) * frames left / length, truncated: 255 - 255 *
    // 9 / 10 = 255 - 229 = 26.
    EXPECT_EQ(light.m_fade, 26);
    EXPECT_EQ(light.GetAlpha(), 192 * 26 / 255);
    // Two steps more than the fade-in of 10, to see that the fade stays at 255 once it has
    // arrived.
    for (int i = 2; i <= 12; ++i)
        light.Step();
    EXPECT_EQ(light.m_fade, 255);
    EXPECT_EQ(light.GetAlpha(), 192);

    light.FadeOut(4);
    std::vector<int32_t> fades;
    for (int i = 0; i < 6; ++i) {
        light.Step();
        fades.push_back(light.m_fade);
    }
    // The same reckoning from 255 down to 0: 255 * 3 / 4 = 191, then 127, 63 and 0, where it
    // stays.
    EXPECT_EQ(fades, (std::vector<int32_t>{191, 127, 63, 0, 0, 0}));
    EXPECT_EQ(light.GetAlpha(), 0);
    // Fading out does not end the light; its life of 50 frames runs on in the dark. The bound of
    // 100 keeps the loop finite should the light never be killed.
    for (int i = 0; i < 100 && !(light.m_flags & TSL_CHARA_KILLED); ++i) {
        light.Step();
        EXPECT_EQ(light.GetAlpha(), 0);
    }
    EXPECT_TRUE(light.m_flags & TSL_CHARA_KILLED);
}

} // namespace
