#include "game/core/rect_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/stage/world_test_support.h"

namespace {

// A character whose point 1 (its feet) lies at its position.
class FeetChara : public BoxChara {
public:
    explicit FeetChara(int32_t a_group = 0)
        : BoxChara(a_group)
    {
        points[1] = {0.0f, 0.0f};
    }
};

BoxChara* at(BoxChara* a_chara, float a_x, float a_y, int32_t a_kind, QRect a_box)
{
    a_chara->m_pos = {a_x, a_y};
    a_chara->boxes[a_kind] = {a_box};
    return a_chara;
}

} // namespace

TEST(RectQuery, DamageAndAttackBoxesInRect)
{
    Held<BoxChara> inside, touching, attack_only, far, mirrored;
    at(inside.p, 100, 100, TSL_BOX_DAMAGE, {-5, -5, 5, 5});
    at(touching.p, 115, 100, TSL_BOX_DAMAGE, {-5, -5, 5, 5}); // its left edge on the rectangle's right
    at(attack_only.p, 100, 100, TSL_BOX_ATTACK, {-5, -5, 5, 5});
    at(far.p, 500, 100, TSL_BOX_DAMAGE, {-5, -5, 5, 5});
    far->boxes[TSL_BOX_ATTACK] = {{0, 0, 1, 1}, {-410, -5, -395, 5}}; // the second attack box reaches in
    // Mirrored by facing: the box at +20..+30 lies at 70..80 facing left.
    at(mirrored.p, 100, 100, TSL_BOX_DAMAGE, {20, -5, 30, 5});
    mirrored->m_facing = -1;

    const QRect rect{90, 90, 110, 110};
    tslCChara* charas[] = {inside.p, touching.p, attack_only.p, far.p, mirrored.p};
    tslCChara* out[TSL_RECT_QUERY_MAX] = {};

    EXPECT_EQ(tslCollision_FindDamageBoxesInRect(&rect, charas, 5, out), 1);
    EXPECT_EQ(out[0], inside.p);

    EXPECT_EQ(tslCollision_FindAttackBoxesInRect(&rect, charas, 5, out), 2);
    EXPECT_EQ(out[0], attack_only.p);
    EXPECT_EQ(out[1], far.p);

    const QRect left{60, 90, 85, 110};
    EXPECT_EQ(tslCollision_FindDamageBoxesInRect(&left, charas, 5, out), 1);
    EXPECT_EQ(out[0], mirrored.p);
    EXPECT_EQ(tslCollision_FindDamageBoxesInRect(&left, charas, 0, out), 0);
}

TEST(RectQuery, ListsAtMostThirtyTwo)
{
    std::vector<BoxChara*> many;
    for (int32_t i = 0; i < TSL_RECT_QUERY_MAX + 8; ++i)
        many.push_back(at(new BoxChara, 0, 0, TSL_BOX_DAMAGE, {-1, -1, 1, 1}));
    std::vector<tslCChara*> charas(many.begin(), many.end());
    // One slot past the limit shows any write beyond it.
    tslCChara* out[TSL_RECT_QUERY_MAX + 1] = {};
    const QRect rect{-10, -10, 10, 10};
    EXPECT_EQ(tslCollision_FindDamageBoxesInRect(&rect, charas.data(), static_cast<int32_t>(charas.size()), out),
              TSL_RECT_QUERY_MAX);
    EXPECT_EQ(out[TSL_RECT_QUERY_MAX - 1], many[TSL_RECT_QUERY_MAX - 1]);
    EXPECT_EQ(out[TSL_RECT_QUERY_MAX], nullptr);
    for (BoxChara* c : many)
        c->release();
}

TEST(RectQuery, EnemyInTemplateAtFeet)
{
    // The lower front template, laid at feet (1000, 500): x 1000..1120 facing right, 880..1000
    // facing left (or behind when facing right); y 440..500.
    const QRect lower{0, -60, 120, 0};
    struct Case {
        const char* name;
        int32_t facing;
        int32_t side;
        float enemy_x;
        float enemy_y;
        int32_t enemy_group;
        bool expected;
    };
    const Case cases[] = {
        {"in front", 1, 1, 1060, 470, 2, true},
        {"in front but the player's side", 1, 1, 1060, 470, 1, false},
        {"behind, looking in front", 1, 1, 940, 470, 2, false},
        {"behind", 1, -1, 940, 470, 2, true},
        {"in front facing left", -1, 1, 940, 470, 2, true},
        {"behind facing left", -1, -1, 1060, 470, 2, true},
        {"above the template", 1, 1, 1060, 420, 2, false},
        {"beyond its reach", 1, 1, 1130, 470, 2, false},
        {"just inside its reach", 1, 1, 1124, 470, 2, true}, // box 1119..1129
        // Box 1120..1130: it would reach into 1000.9..1120.9 but the feet are taken as 1000.
        {"touching the end of its reach", 1, 1, 1125, 470, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        FeetChara* enemy = world.Join(new FeetChara(c.enemy_group));
        at(enemy, c.enemy_x, c.enemy_y, TSL_BOX_DAMAGE, {-5, -5, 5, 5});
        world.Join(new FeetChara(3)); // a later group that takes no part
        Held<FeetChara> self;
        self->m_pos = {1000.9f, 500.0f}; // the feet are truncated to 1000
        self->m_facing = c.facing;
        EXPECT_EQ(tslChara_AnyGroup2InRect(self.p, &lower, c.side), c.expected);
        EXPECT_EQ(world.m_manager.m_byCollGroup->m_lock, 0);
    }
}

TEST(RectQuery, NoEnemySide)
{
    const QRect upper{0, -120, 120, -60};
    Held<FeetChara> self;
    self->m_pos = {0, 0};
    EXPECT_FALSE(tslChara_AnyGroup2InRect(self.p, &upper, 1)); // no character manager
    TestWorld world;
    at(world.Join(new FeetChara(1)), 60, -90, TSL_BOX_DAMAGE, {-5, -5, 5, 5});
    EXPECT_FALSE(tslChara_AnyGroup2InRect(self.p, &upper, 1));
    FeetChara* enemy = world.Join(new FeetChara(2));
    EXPECT_FALSE(tslChara_AnyGroup2InRect(self.p, &upper, 1)); // an enemy without a damage box
    at(enemy, 60, -90, TSL_BOX_DAMAGE, {-5, -5, 5, 5});
    EXPECT_TRUE(tslChara_AnyGroup2InRect(self.p, &upper, 1));
}
