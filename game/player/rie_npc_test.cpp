// The Rie partner: when she can be hit, how much a hit costs her in ordinary play, around the
// StellarClocks boss and in protect mode, and her two parameters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/player/action_codes.h"
#include "game/player/map_npcs.h"
#include "game/player/player_test_support.h"
#include "game/player/rie_npc.h"
#include "game/player/rie_npc_com.h"
#include "game/player/vibration.h"
#include "game/stage/world_test_support.h"

namespace {

// An attacker of a given type code whose parameter 53 the test sets.
class Attacker : public BoxChara {
public:
    Attacker(int32_t a_type, float a_param53 = 0.0f)
        : BoxChara(2),
          param53(a_param53)
    {
        m_type = a_type;
        m_pos = {200.0f, 400.0f};
    }
    // Only id 53 is answered from the test's field. Any other id still gets BoxChara's own answer.
    float GetParam(int32_t a_id) override { return a_id == 53 ? param53 : BoxChara::GetParam(a_id); }
    float param53;
};

// The partner standing on a floor at (100, 400), facing right; no boss.
class RieNpcTest : public player_test::PlayerFixture {
protected:
    // The kit and the floor must exist before the partner is created, since her ground contact and
    // her standing action are set right after and need both.
    void SetUp() override
    {
        player_test::PlayerFixture::SetUp();
        WriteKit();
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-500, 400, 3000, 400}});
        m_rie = static_cast<CRieNPC*>(CRieNPC_Create(100.0f, 400.0f, 1));
        m_rie->ResetGroundContact();
        m_rie->SetAction(ACT_STAND);
        g_partner = m_rie;
    }
    // The partner goes before the world she stands in. The boss, StellarClocks and protector ids
    // are globals, so they return to 0 here; an id left over would put the next test into a boss
    // fight or protect mode.
    void TearDown() override
    {
        m_rie->release();
        m_world.reset();
        g_stageBossId = 0;
        tslStellarClocksRef = 0;
        tslProtectorId = 0;
        tslVib_Release();
        player_test::PlayerFixture::TearDown();
    }

    // Only the return value of GetBox counts: nonzero means she has a damage box at index 0, so
    // attacks can reach her. The box's extent is dropped.
    bool HasDamageBox()
    {
        QRect box;
        return m_rie->GetBox(&box, TSL_BOX_DAMAGE, 0) != 0;
    }

    // A frontal hit of 30 by the attacker, from the right.
    bool Hit(tslCChara* a_attacker, int32_t a_attributes = 0)
    {
        // The negative x makes the hit travel left, against the way she faces. The record goes
        // straight to OnDamaged without asking for a damage box, so Hit can succeed even where
        // HasDamageBox is false.
        tslHitRecord h;
        h.vector = {-2.0f, 0.0f};
        h.direction = {-1.0f, 0.0f};
        h.damage = 30;
        h.attributes = a_attributes;
        h.attacker = a_attacker;
        h.hitPoint = {110.0f, 330.0f};
        return m_rie->OnDamaged(&h);
    }

    std::unique_ptr<TestWorld> m_world;
    CRieNPC* m_rie = nullptr;
};

TEST_F(RieNpcTest, CreatedAsTheMapAndScriptAskWithTheirFlags)
{
    EXPECT_EQ(m_rie->m_pos.x, 100.0f);
    EXPECT_EQ(m_rie->m_facing, 1);
    EXPECT_EQ(m_rie->m_type, 2);
    EXPECT_EQ(m_rie->m_collGroup, 1);
    EXPECT_EQ(m_rie->m_flags & TSL_PLAYER_MOVABLE, 0u);
    EXPECT_NE(m_rie->m_flags & TSL_CHARA_DAMAGEABLE, 0u);
    EXPECT_NE(m_rie->m_flags & TSL_CHARA_MAP_BOUND, 0u);
    // She reads the shared neutral record instead of a pad, so the player's input cannot move her.
    EXPECT_EQ(m_rie->GetInputRecord(), &g_neutralInput);
}

TEST_F(RieNpcTest, OrdinaryPlayHitsCostNoLife)
{
    auto* enemy = m_world->Join(new Attacker(5));
    EXPECT_FALSE(HasDamageBox()) << "outside boss fights attacks pass through her";
    auto* boss = m_world->Join(new Attacker(40));
    g_stageBossId = boss->m_id;
    EXPECT_TRUE(HasDamageBox()) << "with a living boss";
    // Life is read after the boss is set, so the comparison covers just the hit: OnDamaged returns
    // true and changes her action, yet the 30 damage is not taken off.
    const int32_t life = m_rie->m_life;
    EXPECT_TRUE(Hit(enemy));
    EXPECT_EQ(m_rie->m_life, life);
    EXPECT_NE(m_rie->m_action & ACTF_DAMAGE, 0) << "she still reacts";
    // g_stageBossId keeps the dead boss's id, so the box must vanish because the boss is dead, not
    // because the id is 0.
    boss->Kill();
    m_world->Step();
    EXPECT_FALSE(HasDamageBox()) << "a dead boss is no boss fight";

    // Cleared so that invincibility from the first hit cannot decide the second one.
    m_rie->m_invincibleTimer = 0;
    EXPECT_TRUE(Hit(enemy, 0x1));
    EXPECT_EQ(m_rie->m_action, ACT_DEAD) << "attribute 0x1 still ends her life";
}

TEST_F(RieNpcTest, StellarClocksHandsOnlyAndHealed)
{
    auto* clocks = m_world->Join(new Attacker(30));
    tslStellarClocksRef = clocks->m_id;
    struct Case {
        const char* name;
        int32_t type;
        float param53;
        bool counts;
    };
    // The phase is the second hex digit from the right: 0x153 gives 5, 0x60 gives 6, 0x40 gives 4.
    // The 1 in 0x153 shows that higher digits are ignored. The last row has phase 5 but type 37,
    // so it fails on the type alone.
    const Case cases[] = {
        {"a hand in phase 5", 32, static_cast<float>(0x153), true},
        {"a hand in phase 6", 32, static_cast<float>(0x60), true},
        {"a hand in phase 4", 32, static_cast<float>(0x40), false},
        {"another attacker", 37, static_cast<float>(0x50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rie->SetAction(ACT_GUARD); // the copy cannot be guarded
        m_rie->m_invincibleTimer = 0;
        auto* attacker = m_world->Join(new Attacker(c.type, c.param53));
        EXPECT_EQ(Hit(attacker), c.counts);
        EXPECT_EQ(m_rie->m_life, m_rie->m_maxLife) << "healed at once";
        // Even a counted hit leaves no invincibility behind in this fight.
        EXPECT_EQ(m_rie->m_invincibleTimer, 0);
        if (c.counts) {
            EXPECT_NE(m_rie->m_action & ACTF_DAMAGE, 0);
        }
    }
    EXPECT_FALSE(Hit(nullptr)) << "a hit without an attacker never counts";

    // A boss deleted while the commander is off reads as gone: ordinary play again.
    clocks->Kill();
    // The reference still holds the old id after these steps. The ASSERT below proves that the
    // lookup now fails, which is what brings ordinary play back.
    m_world->Step();
    m_world->Step();
    auto* enemy = m_world->Join(new Attacker(5));
    m_rie->SetAction(ACT_STAND);
    m_rie->m_invincibleTimer = 0;
    ASSERT_EQ(tslChara_FindById(tslStellarClocksRef), nullptr);
    EXPECT_TRUE(Hit(enemy));
}

TEST_F(RieNpcTest, ProtectModeCountsHitsOfType37)
{
    // Parameter 1200 switches protect mode on and also publishes her id as the protector.
    m_rie->SetParam(1200, 1.0f);
    EXPECT_EQ(tslProtectorId, m_rie->m_id);
    auto* wave = m_world->Join(new Attacker(37));
    auto* other = m_world->Join(new Attacker(5));
    EXPECT_FALSE(Hit(other));
    EXPECT_EQ(m_rie->m_protectHits, 0);
    std::vector<int32_t> actions;
    // The box is checked before each hit, so the 41st pass sees a count of 40 and still finds it.
    // After that hit the count is 41 and the box is gone.
    for (int32_t i = 1; i <= 41; ++i) {
        // Starting each pass from ACT_STAND keeps the recorded reactions comparable; otherwise the
        // previous reaction would still be running.
        m_rie->SetAction(ACT_STAND);
        m_rie->m_comboStartTick = -1000; // each hit the first of its combo
        EXPECT_TRUE(HasDamageBox()) << i;
        EXPECT_TRUE(Hit(wave)) << i;
        EXPECT_EQ(m_rie->m_life, m_rie->m_maxLife);
        EXPECT_NE(m_rie->m_flags & TSL_RIE_NPC_HELD, 0u) << "the commander lets go of her";
        actions.push_back(m_rie->m_action);
    }
    EXPECT_EQ(m_rie->m_protectHits, 41);
    EXPECT_FALSE(HasDamageBox()) << "after 40 hits";
    EXPECT_EQ(actions[39], ACT_STAND_DAMAGE) << "the 40th only flinches her";
    EXPECT_NE(actions[40], ACT_STAND_DAMAGE) << "the 41st carries 0x2 and knocks her down";
}

TEST_F(RieNpcTest, ProtectAndChaseParameters)
{
    struct Case {
        int32_t id;
        float value;
        uint8_t protect;
        uint8_t chase;
    };
    // The rows share one partner, so an "off" row also proves that it undoes the "on" row before
    // it. Any nonzero whole part is stored as 1, as 2.0 shows, and -0.9 truncates to 0 like 0.5.
    const Case cases[] = {
        {1200, 2.0f, 1, 0},
        {1200, 0.5f, 0, 0}, // truncates to 0: off
        {1201, 1.0f, 0, 1},
        {1201, -0.9f, 0, 0},
    };
    for (const Case& c : cases) {
        m_rie->SetParam(c.id, c.value);
        EXPECT_EQ(m_rie->m_protectMode, c.protect) << c.id << " " << c.value;
        EXPECT_EQ(m_rie->m_chaseMode, c.chase) << c.id << " " << c.value;
    }
    EXPECT_EQ(tslProtectorId, 0);
    // Switching off leaves another partner's protect mode standing.
    m_rie->SetParam(1200, 1.0f);
    // An id that is not hers stands for another protector. Switching off may clear the global only
    // while it holds her own id.
    tslProtectorId = m_rie->m_id + 1000;
    m_rie->SetParam(1200, 0.0f);
    EXPECT_EQ(tslProtectorId, m_rie->m_id + 1000);
    m_rie->SetParam(4, 7.0f);
    EXPECT_EQ(m_rie->m_life, 7) << "other ids are the character's";
}

TEST_F(RieNpcTest, HeldPartnerIsNotSteered)
{
    auto* clocks = m_world->Join(new Attacker(30));
    // The reference starts at 0, and a single Control finds the type 30 character and stores its
    // id. That gives the test a visible trace of the commander running.
    m_rie->Control();
    EXPECT_EQ(tslStellarClocksRef, clocks->m_id) << "the commander ran";
    tslStellarClocksRef = 0;
    // With the held flag set, the same call must leave the cleared reference at 0, although the
    // boss is still there to be found.
    m_rie->m_flags |= TSL_RIE_NPC_HELD;
    m_rie->Control();
    EXPECT_EQ(tslStellarClocksRef, 0);
}

} // namespace
