// Matsurika's attack objects over a floor at y 400: the two sphere forms (slants, effects and
// boxes that follow the live bolts), the mushroom's box on its first playable frame, the pillar's
// side boxes riding out with its ring, what each hit deals, and when each object ends itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/boss/common/water.h"
#include "game/boss/matsurika/matsurika_objects.h"
#include "game/boss/matsurika/matsurika_objects_test_support.h"
#include "game/core/sample_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"

namespace {

using matsurika_objects_test::kFloorY;
using matsurika_objects_test::ObjectScene;
using Ints = std::vector<int32_t>;

Ints Edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

class MatsurikaObjects : public ObjectScene {
protected:
    template <class T, class... A>
    static std::unique_ptr<T, void (*)(T*)> Make(A... a_args)
    {
        return {new T(a_args...), [](T* a_chara) { a_chara->release(); }};
    }
    static int32_t AttackBoxes(tslCChara* a_chara, std::vector<QRect>* a_boxes = nullptr)
    {
        int32_t n = 0;
        QRect box;
        while (a_chara->GetBox(&box, TSL_BOX_ATTACK, n)) {
            if (a_boxes)
                a_boxes->push_back(box);
            ++n;
        }
        return n;
    }
};

// Both sphere forms, each from many spheres so that both slant signs come up: the slants they
// strike at, what a strike leaves behind, and whether the live bolts are attack boxes.
TEST_F(MatsurikaObjects, SphereFormsStrikeTheirSlantsAndOnlyTheStrikingOneHurts)
{
    struct Case {
        const char* name;
        std::function<CLightningSphere*(float, float)> make;
        int32_t flags;
        float minDegrees; // of the absolute slant
        float maxDegrees;
        bool effects;
        bool boxes;
    };
    const Case kCases[] = {
        {"striking", [](float x, float y) { return new CLightningSphere(x, y); }, 7, 5.0f, 20.0f, true, true},
        {"warning", [](float x, float y) { return new CLightningSphere(x, y, 0.0f, 360.0f); }, 4, 0.0f, 360.0f, false,
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_world->m_manager.Clear();
        m_sound.m_queue.clear();
        std::vector<float> slants;
        int32_t strikes = 0;
        for (int32_t s = 0; s < 12; ++s) {
            std::unique_ptr<CLightningSphere, void (*)(CLightningSphere*)> sphere{
                c.make(200.0f + 20.0f * s, 100.0f), [](CLightningSphere* a) { a->release(); }};
            ASSERT_EQ(sphere->m_flags, c.flags);
            int32_t peak = 0;
            for (int32_t step = 0; step < 20; ++step) {
                sphere->Step();
                const std::vector<tslLightningBolt>& bolts = sphere->m_lightning.m_bolts;
                // A bolt struck in this step has faded by one frame of its ten.
                for (const tslLightningBolt& bolt : bolts)
                    if (bolt.m_alpha.m_frames_left == 9)
                        slants.push_back(bolt.m_angle * 180.0f / 3.14159f);
                std::vector<QRect> boxes;
                const int32_t n = AttackBoxes(sphere.get(), &boxes);
                if (!c.boxes) {
                    EXPECT_EQ(n, 0) << step;
                } else {
                    // One box per live bolt, 32 wide and 80 high on the bolt's end.
                    ASSERT_EQ(n, static_cast<int32_t>(bolts.size())) << step;
                    for (size_t i = 0; i < bolts.size(); ++i) {
                        const int32_t ex = static_cast<int32_t>(bolts[i].m_endX - sphere->m_pos.x);
                        const int32_t ey = static_cast<int32_t>(bolts[i].m_endY - sphere->m_pos.y);
                        EXPECT_EQ(Edges(boxes[i]), (Ints{ex - 16, ey - 80, ex + 16, ey})) << step << " " << i;
                    }
                }
                peak = std::max(peak, static_cast<int32_t>(bolts.size()));
                EXPECT_FALSE(tslChara_IsKilled(sphere.get())) << step;
            }
            strikes += peak > 0 ? 1 : 0;
            // The bolts have faded out before the sphere goes: the boxes went with them.
            EXPECT_TRUE(sphere->m_lightning.m_bolts.empty());
            EXPECT_EQ(AttackBoxes(sphere.get()), 0);
            sphere->Step();
            EXPECT_TRUE(tslChara_IsKilled(sphere.get()));
        }
        ASSERT_GT(strikes, 6);
        bool left = false;
        bool right = false;
        float widest = 0.0f;
        for (float slant : slants) {
            EXPECT_GE(std::fabs(slant), c.minDegrees - 0.01f);
            EXPECT_LE(std::fabs(slant), c.maxDegrees + 0.01f);
            left |= slant < 0.0f;
            right |= slant > 0.0f;
            widest = std::max(widest, std::fabs(slant));
        }
        EXPECT_TRUE(left && right);
        if (!c.effects) {
            EXPECT_GT(widest, 90.0f); // far past the striking form's range
        }
        const size_t clouds = Queued<tslCShotBackCloudEffect>().size();
        EXPECT_EQ(clouds, c.effects ? slants.size() : 0u);
        EXPECT_EQ(Queued<tslCEff2>().size(), clouds);
        EXPECT_EQ(m_sound.m_queue.count("@SeFolmyneLightning"), c.effects ? 1u : 0u);
    }
}

// The striking sphere's boxes drop as its bolts fade out and are removed.
TEST_F(MatsurikaObjects, StrikingSphereBoxesDropAsItsBoltsFade)
{
    auto sphere = Make<CLightningSphere>(320.0f, 100.0f);
    sphere->Step();
    // Two more bolts made three frames apart, at slants of either sign.
    tslLightning_StrikeAt(&sphere->m_lightning, -12.0f, 1);
    sphere->Step();
    sphere->Step();
    sphere->Step();
    tslLightning_StrikeAt(&sphere->m_lightning, 16.0f, 1);
    sphere->m_lightning.m_state = 0; // no further random strikes
    const size_t first = sphere->m_lightning.m_bolts.size();
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < 12; ++i) {
        counts.push_back(AttackBoxes(sphere.get()));
        sphere->Step();
    }
    // Once striking has stopped the count only falls, bolt by bolt as each fade ends, down to 0.
    ASSERT_GE(first, 2u);
    EXPECT_EQ(counts.front(), static_cast<int32_t>(first));
    EXPECT_EQ(counts.back(), 0);
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts[i], counts[i - 1]) << i;
    // A bolt slanted by +16 degrees leans left: its box stands left of the sphere, on the floor.
    auto lone = Make<CLightningSphere>(320.0f, 100.0f);
    lone->m_lightning.m_state = 0;
    lone->Step();
    tslLightning_StrikeAt(&lone->m_lightning, 16.0f, 1);
    QRect box;
    ASSERT_TRUE(lone->GetBox(&box, TSL_BOX_ATTACK, 0));
    EXPECT_EQ(box.bottom, 300);
    EXPECT_EQ(box.top, 220);
    EXPECT_LT(box.left, -16 - 60);
    EXPECT_FALSE(lone->GetBox(&box, TSL_BOX_ATTACK, 1));
    EXPECT_FALSE(lone->GetBox(&box, TSL_BOX_DAMAGE, 0));
}

// The mushroom's animation starts on its first playable page (the first page is skipped) and
// holds it for 3 ticks: only then does the burst hurt. Facing and drift follow the direction.
TEST_F(MatsurikaObjects, MushroomHurtsOnlyOnItsFirstPlayableFrame)
{
    const struct {
        float direction;
        int32_t facing;
    } kCases[] = {{-2.5f, -1}, {0.0f, 0}, {3.0f, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.direction);
        m_sound.m_queue.clear();
        auto mushroom = Make<CMushroom>(300.0f, kFloorY, c.direction);
        EXPECT_EQ(mushroom->m_facing, c.facing);
        EXPECT_FLOAT_EQ(mushroom->m_vel.x, c.direction);
        EXPECT_EQ(m_sound.m_queue.count("@SeFolmyneLightning"), 1u);
        std::vector<bool> hurts;
        int32_t steps = 0;
        while (!tslChara_IsKilled(mushroom.get()) && steps < 50) {
            QRect box;
            const bool has = mushroom->GetBox(&box, TSL_BOX_ATTACK, 0) != 0;
            if (has) {
                EXPECT_EQ(Edges(box), (Ints{80, -64, 110, 0}));
            }
            EXPECT_FALSE(mushroom->GetBox(&box, TSL_BOX_ATTACK, 1));
            EXPECT_FALSE(mushroom->GetBox(&box, TSL_BOX_DAMAGE, 0));
            hurts.push_back(has);
            mushroom->Step();
            ++steps;
        }
        EXPECT_EQ(hurts, (std::vector<bool>{true, true, true, false, false, false, false}));
        EXPECT_EQ(AttackBoxes(mushroom.get()), 0);
    }
}

// The pillar: its side boxes ride out at 70 % of the ring's inner radius, the column stays, and
// in the step its water ends the pillar is killed and has no boxes (never at the reach of -1).
TEST_F(MatsurikaObjects, PillarSideBoxesRideOutWithTheRingUntilTheWaterEnds)
{
    auto pillar = Make<CBashaanChara>(320.0f, kFloorY);
    int32_t last = -1;
    int32_t steps = 0;
    while (!tslChara_IsKilled(pillar.get())) {
        pillar->Step();
        ++steps;
        ASSERT_LE(steps, 60);
        if (tslChara_IsKilled(pillar.get())) {
            EXPECT_EQ(pillar->m_water.m_framesLeft, 0);
            EXPECT_EQ(AttackBoxes(pillar.get()), 0);
            break;
        }
        const int32_t r = tslWater_GetReach(&pillar->m_water);
        EXPECT_NEAR(r, pillar->m_water.m_inner.m_current * 0.7f, 1.0f);
        std::vector<QRect> boxes;
        ASSERT_EQ(AttackBoxes(pillar.get(), &boxes), 3);
        EXPECT_EQ(Edges(boxes[0]), (Ints{-32, -64, 32, 0}));
        EXPECT_EQ(Edges(boxes[1]), (Ints{-32 - r, -64, -r, 0}));
        EXPECT_EQ(Edges(boxes[2]), (Ints{r, -64, r + 32, 0}));
        EXPECT_GE(r, last) << steps;
        last = r;
        QRect none;
        EXPECT_FALSE(pillar->GetBox(&none, TSL_BOX_DAMAGE, 0));
    }
    EXPECT_EQ(steps, 60);
    EXPECT_GT(last, 200);
}

// What a hit of each object's attack box deals.
TEST_F(MatsurikaObjects, HitsDealTheirDamageAndThrowOutwards)
{
    auto sphere = Make<CLightningSphere>(0.0f, 0.0f);
    auto mushroom = Make<CMushroom>(0.0f, 0.0f, 1.0f);
    auto pillar = Make<CBashaanChara>(0.0f, 0.0f);
    const struct {
        const char* name;
        tslCChara* attacker;
        int32_t box;
        int32_t damage;
        int32_t attributes;
        float vectorX;
    } kCases[] = {
        {"bolt", sphere.get(), 2, 10, 0, 3.0f},           {"mushroom", mushroom.get(), 0, 10, 0x400, 3.0f},
        {"column", pillar.get(), 0, 16, 0x400, 3.0f},     {"left side", pillar.get(), 1, 8, 0x200, -10.0f},
        {"right side", pillar.get(), 2, 8, 0x200, 10.0f},
    };
    for (const auto& c : kCases) {
        tslHitRecord hit;
        hit.vector = {3.0f, -1.0f};
        hit.attributes = 0x8;
        hit.attackerBoxIndex = c.box;
        c.attacker->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, c.damage) << c.name;
        EXPECT_EQ(hit.attributes, c.attributes) << c.name;
        EXPECT_FLOAT_EQ(hit.vector.x, c.vectorX) << c.name;
        EXPECT_FLOAT_EQ(hit.vector.y, -1.0f) << c.name;
    }
}

// Every object is map-bound in update group 1 and collision group 2 and ends itself: the flash
// once its width has run down, the sphere after 21 steps, the pillar with its water.
TEST_F(MatsurikaObjects, EachObjectEndsItself)
{
    const struct {
        const char* name;
        std::function<tslCChara*()> make;
        int32_t type;
        int32_t layer;
        int32_t steps; // the step that kills it
    } kCases[] = {
        {"flash", [] { return new CMyLightning(100.0f, 100.0f, -30.0f, 60.0f); }, 36, 21, 32},
        {"sphere", [] { return new CLightningSphere(100.0f, 100.0f); }, 0, 14, 21},
        {"mushroom", [] { return new CMushroom(100.0f, kFloorY, 1.0f); }, 36, 21, 7},
        {"pillar", [] { return new CBashaanChara(100.0f, kFloorY); }, 0, 14, 60},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<tslCChara, void (*)(tslCChara*)> chara{c.make(), [](tslCChara* a) { a->release(); }};
        EXPECT_EQ(chara->m_type, c.type);
        EXPECT_EQ(chara->m_drawLayer, c.layer);
        EXPECT_EQ(chara->m_collGroup, 2);
        EXPECT_EQ(chara->m_updateGroup, 1);
        EXPECT_TRUE(chara->m_flags & TSL_CHARA_MAP_BOUND);
        for (int32_t i = 1; i < c.steps; ++i) {
            chara->Step();
            ASSERT_FALSE(tslChara_IsKilled(chara.get())) << i;
        }
        chara->Step();
        EXPECT_TRUE(tslChara_IsKilled(chara.get()));
    }
}

// The flash sweeps from its first angle to its second in 15 frames, easing out, while it is still
// wide; it deals nothing.
TEST_F(MatsurikaObjects, FlashSweepsEasingOutAndHasNoBoxes)
{
    auto flash = Make<CMyLightning>(100.0f, 100.0f, -30.0f, 60.0f);
    std::vector<float> angles;
    for (int32_t i = 0; i < 16; ++i) {
        flash->Step();
        angles.push_back(flash->m_angle.m_current);
        QRect box;
        for (int32_t kind = 0; kind < 4; ++kind)
            EXPECT_FALSE(flash->GetBox(&box, kind, 0)) << kind;
    }
    EXPECT_GT(angles[6], 15.0f); // past the linear half-way point
    EXPECT_FLOAT_EQ(angles[14], 60.0f);
    EXPECT_FLOAT_EQ(angles[15], 60.0f);
    // The width runs down slowly at first: the sweep is drawn at most of its width.
    EXPECT_GT(flash->m_width.m_current, 1.5f);
}

// Drawn where the characters' pass has moved the world, the flash and the spheres leave the
// world as they found it for whatever is drawn after them.
TEST_F(MatsurikaObjects, DrawsHandTheWorldBackAsTheyFoundIt)
{
    auto flash = Make<CMyLightning>(100.0f, 100.0f, -30.0f, 60.0f);
    auto sphere = Make<CLightningSphere>(100.0f, 100.0f);
    const struct {
        const char* name;
        tslCChara* chara;
    } cases[] = {{"flash", flash.get()}, {"sphere", sphere.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.chara->Step();
        const size_t depth = g_world_stack->depth();
        g_world_stack->push();
        qvideo_translate(300.0f, 200.0f, 0.0f);
        const plat::Matrix before = *g_world_stack->get_top();
        c.chara->Draw();
        ASSERT_EQ(g_world_stack->depth(), depth + 1);
        const plat::Matrix& after = *g_world_stack->get_top();
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(after(row, col), before(row, col)) << row << ", " << col;
        qvideo_pop_world();
    }
}

// On the sample data the mushroom's animation (shared 32) plays once and stops on its last frame,
// so the burst ends by itself; it hurts only at the start.
using MatsurikaObjectsSample = core_test::SampleVideoTest;

TEST_F(MatsurikaObjectsSample, TheMushroomEndsOnTheSampleAnimation)
{
    std::unique_ptr<CMushroom, void (*)(CMushroom*)> mushroom{new CMushroom(320.0f, 400.0f, 1.0f),
                                                              [](CMushroom* a) { a->release(); }};
    QRect box;
    EXPECT_TRUE(mushroom->GetBox(&box, TSL_BOX_ATTACK, 0));
    int32_t steps = 0;
    while (!tslChara_IsKilled(mushroom.get()) && steps < 600) {
        mushroom->Step();
        ++steps;
    }
    EXPECT_TRUE(tslChara_IsKilled(mushroom.get()));
    EXPECT_GT(steps, 1);
    EXPECT_FALSE(mushroom->GetBox(&box, TSL_BOX_ATTACK, 0));
}

// Either sphere's glow starts at twice the glow picture's size and shrinks linearly to nothing over
// its 20 steps: the size after each step, and the glow drawn at that size (its lit radius above
// the sphere, about 22 pixels per unit of size). The warning sphere's bolts, which fly every way,
// are held back while it is drawn; the striking sphere's all fall below it.
TEST_F(MatsurikaObjects, SphereGlowShrinksToNothingOverItsTwentySteps)
{
    const struct {
        const char* name;
        std::function<CLightningSphere*()> make;
        bool bolts;
    } kCases[] = {
        {"striking", [] { return new CLightningSphere(320.0f, 200.0f); }, true},
        {"warning", [] { return new CLightningSphere(320.0f, 200.0f, 0.0f, 360.0f); }, false},
    };
    // Lit pixels in the column through the sphere, from just above it upwards.
    const auto litAbove = [this](const tslCChara& a_sphere) {
        const int x = static_cast<int>(a_sphere.m_pos.x);
        int lit = 0;
        for (int y = static_cast<int>(a_sphere.m_pos.y) - 1; y >= 0 && (pixel(x, y) & 0xFFFFFF) != 0; --y)
            ++lit;
        return lit;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CLightningSphere, void (*)(CLightningSphere*)> sphere{c.make(),
                                                                           [](CLightningSphere* a) { a->release(); }};
        if (!c.bolts)
            sphere->m_lightning.m_state = 0;
        EXPECT_FLOAT_EQ(sphere->m_size.m_current, 2.0f);
        for (int32_t step = 1; step <= 20; ++step) {
            sphere->Step();
            const float size = 2.0f - 0.1f * static_cast<float>(step);
            EXPECT_NEAR(sphere->m_size.m_current, size, 1e-4f) << step;
            if (step % 5 == 0) {
                fill(0xFF000000);
                DrawAt(sphere.get());
                EXPECT_NEAR(litAbove(*sphere), 22.5f * size, 2.0f) << step;
            }
        }
    }
}

} // namespace
