#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/script/lua_test_support.h"
#include "game/core/collision_pass.h"
#include "game/core/params.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr uint32_t kVictimFlags = TSL_CHARA_DAMAGEABLE;
constexpr uint32_t kRehittable = TSL_CHARA_DAMAGEABLE | TSL_CHARA_REHITTABLE;

// An attacker of the player side that the world step does not move (update group 9).
BoxChara* shot(TestWorld& a_world, QVec2 a_pos, QVec2 a_vel, QRect a_box)
{
    BoxChara* c = a_world.Join(new BoxChara(1, 9, 0));
    c->m_pos = a_pos;
    c->m_vel = a_vel;
    c->boxes[TSL_BOX_ATTACK] = {a_box};
    return c;
}

BoxChara* target(TestWorld& a_world, QVec2 a_pos, std::vector<QRect> a_boxes, uint32_t a_flags)
{
    BoxChara* c = a_world.Join(new BoxChara(2, 9, 0));
    c->m_pos = a_pos;
    c->boxes[TSL_BOX_DAMAGE] = std::move(a_boxes);
    c->m_flags = a_flags;
    return c;
}

struct Swept {
    BoxChara* attacker;
    BoxChara* victim;
};

// An 8 x 8 shot moving at a_vel that is now at (130, 100), one victim, and one attack pass,
// which leaves the collision group unlocked.
Swept sweep(TestWorld& a_world, QVec2 a_vel, QRect a_victimBox, QVec2 a_victimPos, uint32_t a_victimFlags)
{
    BoxChara* attacker = shot(a_world, {130, 100}, a_vel, {-4, -4, 4, 4});
    BoxChara* victim = target(a_world, a_victimPos, {a_victimBox}, a_victimFlags);
    tslCollision_AttackPass(2, 1);
    EXPECT_EQ(a_world.m_manager.m_byCollGroup->m_lock, 0);
    return {attacker, victim};
}

std::vector<int32_t> attack_lefts(const BoxChara* a_attacker)
{
    std::vector<int32_t> out;
    for (const tslHitRecord& hit : a_attacker->hits)
        out.push_back(hit.attackerBox.left);
    return out;
}

} // namespace

TEST(AttackPass, FastBoxesSweepTheirPathSlowBoxesAreTestedOnce)
{
    const QRect whole{0, 0, 640, 480};
    const QRect between{-2, -2, 2, 2};
    const struct {
        const char* name;
        QVec2 vel;
        QRect victim_box;
        QVec2 victim_pos;
        uint32_t victim_flags;
        std::vector<int32_t> lefts; // left edge of the attack box of each record
    } cases[] = {
        // 30 per frame, 8 x 8 box: tested at 0, 4, ... 28 from the previous position (100).
        {"re-hittable victim gets one record per step",
         {30, 0},
         whole,
         {0, 0},
         kVictimFlags | TSL_CHARA_REHITTABLE,
         {96, 100, 104, 108, 112, 116, 120, 124}},
        {"a box between the two positions is hit once", {30, 0}, between, {112, 100}, kVictimFlags, {104}},
        {"a box past the current position is not reached", {30, 0}, between, {138, 100}, kVictimFlags, {}},
        // 32 per frame, a whole number of steps: the last test is at 28, the current position
        // (130) is where the next frame's sweep starts.
        {"a path of whole steps stops a step short of the current position",
         {32, 0},
         whole,
         {0, 0},
         kVictimFlags | TSL_CHARA_REHITTABLE,
         {94, 98, 102, 106, 110, 114, 118, 122}},
        {"a box only the current position reaches waits for the next frame", {32, 0}, between, {133, 100},
         kVictimFlags, {}},
        // 16 > 9: one test where the shot is now.
        {"slow box tested once", {3, 0}, whole, {0, 0}, kVictimFlags | TSL_CHARA_REHITTABLE, {126}},
        {"still box tested once", {0, 0}, whole, {0, 0}, kVictimFlags | TSL_CHARA_REHITTABLE, {126}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        const Swept swept = sweep(world, c.vel, c.victim_box, c.victim_pos, c.victim_flags);
        EXPECT_EQ(attack_lefts(swept.attacker), c.lefts);
        EXPECT_EQ(swept.victim->damaged_by.size(), c.lefts.size());
    }
}

// A box moved farther in a frame than any valid speed takes (an absurd speed in a data file) is
// swept only over the stretch of its path that can reach a victim, in at most 4097 steps, and
// still hits what lies on that stretch.
TEST(AttackPass, APathOfAnAbsurdSpeedIsSweptInALimitedNumberOfSteps)
{
    const QRect wide{-20000000, -50, 20000000, 50};
    const QRect small{-5, -5, 5, 5};
    const struct {
        const char* name;
        QVec2 vel;
        QRect victim_box;
        QVec2 victim_pos;
        uint32_t victim_flags;
        size_t fewest, most; // records: one for each step that reaches the victim
    } cases[] = {
        {"ten million a frame across a victim twice as wide", {1.0e7f, 0}, wide, {0, 100}, kRehittable, 4096, 4097},
        {"the largest floats across it", {3.0e38f, 0}, wide, {0, 100}, kRehittable, 4096, 4097},
        {"backwards and up", {-3.0e38f, -3.0e38f}, wide, {0, 100}, kRehittable, 1, 4097},
        {"a small victim just behind", {3.0e38f, 0}, small, {100, 100}, kVictimFlags, 1, 1},
        {"a small victim off the path", {3.0e38f, 0}, small, {100, 200}, kVictimFlags, 0, 0},
        {"a small victim behind, diagonally", {3.0e38f, 3.0e38f}, small, {110, 80}, kVictimFlags, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        const Swept swept = sweep(world, c.vel, c.victim_box, c.victim_pos, c.victim_flags);
        EXPECT_GE(swept.attacker->hits.size(), c.fewest);
        EXPECT_LE(swept.attacker->hits.size(), c.most);
        EXPECT_EQ(swept.victim->damaged_by.size(), swept.attacker->hits.size());
    }
}

TEST(AttackPass, RecordsAreDispatchedToBothSidesInOrder)
{
    TestWorld world;
    BoxChara* attacker = shot(world, {100, 100}, {1, 1}, {0, -10, 20, 10});
    attacker->m_facing = -1; // the box is mirrored to {-20, -10, 0, 10}
    attacker->points[2] = {-4, 0};
    BoxChara* victim = target(world, {90, 100}, {{-5, -5, 5, 5}}, kVictimFlags);
    victim->points[0] = {0, -8};
    tslCollision_AttackPass(2, 1);
    ASSERT_EQ(attacker->hits.size(), 1u);
    const tslHitRecord& hit = attacker->hits[0];
    EXPECT_EQ(hit.attacker, attacker);
    EXPECT_EQ(hit.victim, victim);
    EXPECT_EQ(hit.attackerBox.left, 80);
    EXPECT_EQ(hit.attackerBox.right, 100);
    EXPECT_EQ(hit.victimBox.top, 95);
    EXPECT_EQ(hit.attackerBoxValue, 201); // GetBox's own value for attack box 0
    EXPECT_EQ(hit.victimBoxValue, 101);
    EXPECT_EQ(hit.hitPoint.x, 90.0f); // centre of {85..95} x {95..105}
    EXPECT_EQ(hit.hitPoint.y, 100.0f);
    EXPECT_FLOAT_EQ(hit.direction.x, -0.6f); // (96, 100) -> (90, 92)
    EXPECT_FLOAT_EQ(hit.direction.y, -0.8f);
    EXPECT_EQ(hit.vector.x, 1.0f);
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(attacker->log, "hit;result1;");
    ASSERT_EQ(victim->damaged_by.size(), 1u);
    EXPECT_EQ(victim->damaged_by[0].damage, 7); // what OnAttackHit wrote

    // Without flag 0x400000 the victim is not asked, and the result says not damaged.
    TestWorld other;
    BoxChara* a2 = shot(other, {100, 100}, {0, 0}, {-4, -4, 4, 4});
    BoxChara* v2 = target(other, {100, 100}, {{-4, -4, 4, 4}}, 0);
    tslCollision_AttackPass(2, 1);
    EXPECT_EQ(a2->log, "hit;result0;");
    EXPECT_TRUE(v2->damaged_by.empty());

    // A character that leaves damage to the base class (an effect, a shot) counts as damaged.
    class PlainVictim : public tslCChara {
    public:
        int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
        {
            if (a_kind != TSL_BOX_DAMAGE || a_index != 0)
                return 0;
            if (a_rect)
                *a_rect = {-4, -4, 4, 4};
            return 1;
        }
    };
    TestWorld plain;
    BoxChara* a3 = shot(plain, {100, 100}, {0, 0}, {-4, -4, 4, 4});
    auto* v3 = new PlainVictim;
    v3->m_collGroup = 2;
    v3->m_updateGroup = 9;
    v3->m_pos = {100, 100};
    v3->m_flags = kVictimFlags;
    plain.Join(v3);
    tslCollision_AttackPass(2, 1);
    EXPECT_EQ(a3->log, "hit;result1;");
}

TEST(AttackPass, TheAttackPercentTableScalesNothing)
{
    tslSettings
        = QLua::create(lua_test::open_text("AttackPercentTable = { 100, 50 }\n", "settings.lua"), "settings.lua");
    TestWorld world;
    shot(world, {130, 100}, {30, 0}, {-4, -4, 4, 4});
    BoxChara* victim = target(world, {0, 0}, {{0, 0, 640, 480}}, kVictimFlags | TSL_CHARA_REHITTABLE);
    tslCollision_AttackPass(2, 1);
    ASSERT_EQ(victim->damaged_by.size(), 8u); // past the table's end
    for (const tslHitRecord& hit : victim->damaged_by)
        EXPECT_EQ(hit.damage, 7);
    tslSettings_Release();
}

TEST(AttackPass, HitSetsAndMaxVictimsAcrossTicks)
{
    const struct {
        const char* name;
        bool keep_hit_set;
        int32_t max_victims;
        size_t hits_over_three_ticks;
    } cases[] = {
        {"default: once per tick", false, 0, 3},
        {"kept set: once per attack", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        BoxChara* attacker = world.Join(new BoxChara(1, 1, 0));
        attacker->m_pos = {200, 200};
        attacker->boxes[TSL_BOX_ATTACK] = {{-20, -20, 20, 20}};
        attacker->keep_hit_set = c.keep_hit_set;
        // Two damage boxes under one attack box: one hit per pass.
        BoxChara* victim = target(world, {200, 200}, {{-5, -5, 0, 0}, {0, 0, 5, 5}}, kVictimFlags);
        for (int i = 0; i < 3; ++i)
            world.Step();
        EXPECT_EQ(attacker->hits.size(), c.hits_over_three_ticks);
        EXPECT_EQ(victim->damaged_by.size(), c.hits_over_three_ticks);
    }

    // Max victims 1: of two overlapped victims only the first reported is hit.
    TestWorld world;
    BoxChara* attacker = shot(world, {300, 300}, {0, 0}, {-30, -30, 30, 30});
    attacker->m_maxVictims = 1;
    BoxChara* v1 = target(world, {290, 300}, {{-5, -5, 5, 5}}, kVictimFlags);
    BoxChara* v2 = target(world, {310, 300}, {{-5, -5, 5, 5}}, kVictimFlags);
    tslCollision_AttackPass(2, 1);
    EXPECT_EQ(attacker->hits.size(), 1u);
    EXPECT_EQ(v1->damaged_by.size() + v2->damaged_by.size(), 1u);
    EXPECT_EQ(attacker->m_hitVictims.size(), 1u);
}

TEST(AttackPass, OnlyBoxesNearTheViewTakePart)
{
    TestWorld world; // the view is {0, 0, 640, 480}
    // Far outside: neither side is used.
    BoxChara* far_attacker = shot(world, {2000, 100}, {0, 0}, {-5, -5, 5, 5});
    target(world, {2000, 100}, {{-5, -5, 5, 5}}, kVictimFlags);
    // Just outside the widened view now, inside it a frame ago: both are used.
    BoxChara* edge_attacker = shot(world, {660, 300}, {20, 0}, {-5, -5, 5, 5});
    BoxChara* edge_victim = target(world, {660, 300}, {{-5, -5, 5, 5}}, kVictimFlags);
    edge_victim->m_vel = {20, 0};
    tslCollision_AttackPass(2, 1);
    EXPECT_TRUE(far_attacker->hits.empty());
    ASSERT_EQ(edge_attacker->hits.size(), 1u);
    EXPECT_EQ(edge_attacker->hits[0].victim, edge_victim);
    EXPECT_EQ(edge_attacker->hits[0].attackerBox.left, 650); // the sweep step at 15 of 20
}

TEST(ContactPass, SensorsMeetBodyAttackAndDamageBoxes)
{
    TestWorld world; // camera at (320, 240): screen and world coincide
    BoxChara* sensor = world.Join(new BoxChara(2, 9, 0));
    sensor->m_pos = {100.7f, 100.2f};
    sensor->boxes[TSL_BOX_SENSOR] = {{-50, -50, 50, 50}, {-50, -50, 50, 50}};
    // The first sensor box retires at its first contact.
    sensor->on_contact
        = [](BoxChara*, tslContactRecord* a_contact, bool* a_retire, bool*) { *a_retire = a_contact->selfIndex == 0; };
    BoxChara* other = world.Join(new BoxChara(1, 9, 0));
    other->m_pos = {120, 110};
    for (int kind : {TSL_BOX_BODY, TSL_BOX_ATTACK, TSL_BOX_DAMAGE})
        other->boxes[kind] = {{-5, -5, 5, 5}, {-5, -5, 5, 5}}; // only box 0 of each kind is used
    tslCollision_ContactPass(2, 1);

    std::vector<std::pair<int32_t, int32_t>> seen; // (sensor index, other code)
    for (const tslContactRecord& c : sensor->contacts)
        seen.push_back({c.selfIndex, c.otherCode});
    std::sort(seen.begin(), seen.begin() + 2);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 2}, {1, 0}, {1, 1}}));
    const tslContactRecord& first = sensor->contacts[0];
    EXPECT_EQ(first.selfCode, 3);
    EXPECT_EQ(first.selfBox.left, 50);
    EXPECT_EQ(first.selfBox.bottom, 150);
    EXPECT_EQ(first.otherBox.left, 115);
    EXPECT_EQ(first.otherBox.top, 105);
    EXPECT_EQ(first.otherIndex, 0);
    EXPECT_EQ(sensor->contact_with[0], other);

    // Stopping the other box: each query of the other character meets one sensor only.
    TestWorld world2;
    BoxChara* s2 = world2.Join(new BoxChara(0, 9, 0));
    s2->m_pos = {100, 100};
    s2->boxes[TSL_BOX_SENSOR] = {{-50, -50, 50, 50}, {-50, -50, 50, 50}};
    s2->on_contact = [](BoxChara*, tslContactRecord*, bool*, bool* a_stop) { *a_stop = true; };
    BoxChara* o2 = world2.Join(new BoxChara(1, 9, 0));
    o2->m_pos = {100, 100};
    o2->boxes[TSL_BOX_BODY] = {{-5, -5, 5, 5}};
    o2->boxes[TSL_BOX_DAMAGE] = {{-5, -5, 5, 5}};
    tslCollision_ContactPass(0, 1);
    ASSERT_EQ(s2->contacts.size(), 2u);
    EXPECT_EQ(s2->contacts[0].otherCode, 2);
    EXPECT_EQ(s2->contacts[1].otherCode, 1);
    EXPECT_EQ(world2.m_manager.m_byCollGroup->m_lock, 0);
}

// A contact handler may run a contact pass of its own (a script it starts can): the inner pass
// works on a tree of its own, and the outer pass still meets every character it should.
TEST(ContactPass, AHandlerMayRunAPassOfItsOwn)
{
    TestWorld world;
    BoxChara* sensor = world.Join(new BoxChara(2, 9, 0));
    sensor->m_pos = {100, 100};
    sensor->boxes[TSL_BOX_SENSOR] = {{-50, -50, 50, 50}};
    std::vector<BoxChara*> bodies;
    for (float x : {70.0f, 100.0f, 130.0f}) {
        BoxChara* body = world.Join(new BoxChara(1, 9, 0));
        body->m_pos = {x, 100};
        body->boxes[TSL_BOX_BODY] = {{-5, -5, 5, 5}};
        bodies.push_back(body);
    }
    BoxChara* inner_sensor = world.Join(new BoxChara(0, 9, 0));
    inner_sensor->m_pos = {400, 300};
    inner_sensor->boxes[TSL_BOX_SENSOR] = {{-20, -20, 20, 20}};
    BoxChara* inner_body = world.Join(new BoxChara(3, 9, 0));
    inner_body->m_pos = {405, 300};
    inner_body->boxes[TSL_BOX_BODY] = {{-5, -5, 5, 5}};
    int32_t inner_passes = 0;
    sensor->on_contact = [&](BoxChara*, tslContactRecord*, bool*, bool*) {
        if (inner_passes++ == 0)
            tslCollision_ContactPass(0, 3);
    };
    tslCollision_ContactPass(2, 1);
    std::vector<const tslCChara*> met;
    for (const BoxChara* body : bodies)
        met.push_back(body);
    ASSERT_EQ(sensor->contact_with.size(), 3u);
    std::vector<const tslCChara*> seen(sensor->contact_with.begin(), sensor->contact_with.end());
    std::sort(seen.begin(), seen.end());
    std::sort(met.begin(), met.end());
    EXPECT_EQ(seen, met);
    ASSERT_EQ(inner_sensor->contact_with.size(), 1u);
    EXPECT_EQ(inner_sensor->contact_with[0], inner_body);
    EXPECT_EQ(world.m_manager.m_byCollGroup->m_lock, 0);

    // The kept tree serves the next pass again.
    sensor->contact_with.clear();
    sensor->on_contact = nullptr;
    tslCollision_ContactPass(2, 1);
    EXPECT_EQ(sensor->contact_with.size(), 3u);
}

TEST(ContactPass, EventBoxesMeetTheSidesInTheWorldStep)
{
    TestWorld world;
    BoxChara* event_box = world.Join(new BoxChara(6, 9, 0));
    event_box->m_pos = {300, 300};
    event_box->boxes[TSL_BOX_SENSOR] = {{-100, -100, 100, 100}};
    BoxChara* player = world.Join(new BoxChara(1, 9, 0));
    BoxChara* enemy = world.Join(new BoxChara(2, 9, 0));
    for (BoxChara* c : {player, enemy}) {
        c->m_pos = {300, 300};
        c->boxes[TSL_BOX_BODY] = {{-5, -5, 5, 5}};
    }
    world.Step();
    EXPECT_EQ(event_box->contact_with, (std::vector<tslCChara*>{player, enemy}));
}

TEST(CollisionRects, OverlapOfRectangleLists)
{
    Held<BoxChara> a, b, c;
    tslBarrierRectList one = {
        {0, 0, 0, 10, 10, a.p},
        {0, 10, 0, 20, 10, b.p}, // touches the first: no overlap
        {0, 5, 5, 15, 15, c.p},  // overlaps both
    };
    tslCChara* ids[4] = {};
    tslCharaIdList out{ids, 0, 4};
    EXPECT_FALSE(qcoll_overlap_rectlists(&one, &out, &one));
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(ids[0], c.p); // pair (0, 2) appends record 2's character
    EXPECT_EQ(ids[1], c.p); // pair (1, 2)

    out = {ids, 0, 1};
    EXPECT_TRUE(qcoll_overlap_rectlists(&one, &out, &one));
    EXPECT_EQ(out.count, 1);

    one[2].flag = 1; // retired records take no part
    out = {ids, 0, 4};
    EXPECT_FALSE(qcoll_overlap_rectlists(&one, &out, &one));
    EXPECT_EQ(out.count, 0);

    // Two lists: every live record of B against every live record of A.
    tslBarrierRectList probe = {{0, 9, 0, 11, 5, nullptr}};
    out = {ids, 0, 4};
    EXPECT_FALSE(qcoll_overlap_rectlists(&probe, &out, &one));
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(ids[0], a.p);
    EXPECT_EQ(ids[1], b.p);

    // No room at all: full at once, nothing written.
    ids[0] = nullptr;
    out = {ids, 0, 0};
    EXPECT_TRUE(qcoll_overlap_rectlists(&probe, &out, &one));
    EXPECT_EQ(ids[0], nullptr);
}

TEST(CollisionRects, CollectorsAndHandBuiltHits)
{
    Held<BoxChara> a, b;
    a->m_pos = {100.5f, 50.5f};
    a->m_facing = -1;
    a->boxes[TSL_BOX_DAMAGE] = {{2, -4, 6, 4}, {0, 0, 1, 1}};
    a->boxes[TSL_BOX_ATTACK] = {{10, 0, 20, 5}, {-1, -1, 1, 1}};
    tslCChara* charas[] = {a.p, b.p};
    tslBarrierRectList damage;
    tslCollision_CollectDamageRects(&damage, charas, 2);
    ASSERT_EQ(damage.size(), 1u); // box 0 only, and b has none
    EXPECT_EQ(damage[0].left, 94.0f);
    EXPECT_EQ(damage[0].right, 98.0f);
    EXPECT_EQ(damage[0].top, 46.0f);
    EXPECT_EQ(damage[0].chara, a.p);
    tslBarrierRectList attack;
    tslCollision_CollectAttackRects(&attack, charas, 2);
    ASSERT_EQ(attack.size(), 2u);
    EXPECT_EQ(attack[0].left, 80.0f);
    EXPECT_EQ(attack[1].right, 101.0f);

    tslHitRecord hit;
    hit.vector = {1, 2};
    hit.damage = 5;
    hit.attacker = a.p;
    hit.victimBox = {1, 2, 3, 4};
    hit.attackerBoxValue = 77;
    hit.victimBoxIndex = 3;
    tslHitRecord_Init(&hit);
    EXPECT_EQ(hit.vector.y, 0.0f);
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.attacker, nullptr);
    EXPECT_EQ(hit.victimBox.right, 0);
    EXPECT_EQ(hit.attackerBoxValue, 77);
    EXPECT_EQ(hit.victimBoxIndex, 3);
}
