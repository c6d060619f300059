#include <gtest/gtest.h>

#include <vector>

#include "game/core/game_flags.h"
#include "game/core/rand_test_support.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/chalazi_test_support.h"
#include "game/enemy/types/minijara.h"
#include "game/hud/items/coin_gem.h"
#include "game/stage/mana.h"

namespace {

using namespace chalazi_test;

class Minijara : public ChalaziWorld {
protected:
    void SetUp() override
    {
        ChalaziWorld::SetUp();
        Shared(59, arrow_doc(1, 4, 16, 0x80FF80, Points::Left));
    }
    CMinijara* Make(float a_x, float a_y, int32_t a_flags)
    {
        return Hold(m_world->Join(new CMinijara(a_x, a_y, a_flags)));
    }
};

// In its first stop it throws slot 2, 1 and 0, 30, 20 and 10 frames before the stop ends, each
// from its offset at the Minijara's position of that frame, flying up and active at once; it
// glides on at 0.8 px a frame meanwhile. The next stop throws nothing.
TEST_F(Minijara, ThrowsItsChalazisInTurnFromTheirOffsets)
{
    m_player->m_pos = {100.0f, 400.0f};
    CMinijara* minijara = Make(500.0f, 250.0f, 0);
    struct Throw {
        int32_t frame;
        QVec2 from; // the Minijara's position in that frame's step
        QVec2 pos;  // the Chalazi's, as it joined
        float heading;
        int32_t flags;
        int32_t state;
        int32_t frames;
    };
    std::vector<Throw> throws;
    std::set<int32_t> seen;
    std::vector<int32_t> stopEnds;
    int32_t glideDraws = 0;
    for (int32_t frame = 0; frame < 700 && stopEnds.size() < 2; ++frame) {
        const QVec2 at = minijara->m_pos;
        const int32_t state = minijara->m_state;
        const int32_t draws = StageDraws();
        m_world->Step();
        glideDraws += StageDraws() - draws;
        for (CChalazi* chalazi : Fresh<CChalazi>(&seen))
            throws.push_back({frame, at, chalazi->m_pos, chalazi->m_heading, chalazi->m_createFlags, chalazi->m_state,
                              chalazi->m_frame});
        if (state == CMinijara::THROWING && minijara->m_state == CMinijara::GLIDE_START)
            stopEnds.push_back(frame);
        if (minijara->m_state == CMinijara::THROWING) {
            EXPECT_EQ(minijara->m_vel.x, -0.8f);
        }
    }
    ASSERT_EQ(stopEnds.size(), 2u);
    ASSERT_EQ(throws.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int32_t slot = 2 - static_cast<int32_t>(i);
        const QVec2 offset = CMinijara::CarriedOffset(slot);
        EXPECT_EQ(stopEnds[0] - throws[i].frame, 30 - 10 * static_cast<int32_t>(i));
        // Queued at the offset from where the Minijara stood in its step, not yet stepped.
        EXPECT_EQ(throws[i].flags, 0x44);
        EXPECT_EQ(throws[i].state, CChalazi::ACTIVE);
        EXPECT_FLOAT_EQ(throws[i].heading, -1.570795f);
        EXPECT_EQ(throws[i].frames, 0);
        EXPECT_EQ(throws[i].pos.x, throws[i].from.x + offset.x);
        EXPECT_EQ(throws[i].pos.y, throws[i].from.y + offset.y);
        EXPECT_EQ(minijara->m_carried[static_cast<size_t>(slot)], nullptr);
    }
    EXPECT_EQ(CMinijara::CarriedOffset(0).x, -10.0f);
    EXPECT_EQ(CMinijara::CarriedOffset(2).y, -16.0f);
    // A glide of 120 to 240 frames, one draw each from the play generator.
    EXPECT_EQ(glideDraws, 2);
    // From the end of one stop to the next: the glide's start, its timer run down to 0, the stop,
    // and the 61 frames of the throwing stop.
    EXPECT_GE(stopEnds[1] - stopEnds[0], 120 + 64);
    EXPECT_LE(stopEnds[1] - stopEnds[0], 240 + 64);
}

// Entries from the sides start 80 px outside the view and are held before the leftmost wall;
// one triggered in place is not moved, and starts only with the player within 160 px.
TEST_F(Minijara, TheTriggerPlacesAndTurnsIt)
{
    struct Case {
        const char* name;
        int32_t flags;
        float x;
        bool started;
        float placedX;
        int32_t facing;
    };
    const Case cases[] = {
        {"from the left", 0x1010, 50, true, -180, 1},
        {"from the left, player behind", 0x1010, 150, false, 150, -1},
        {"from the right", 0x1020, 50, true, -180, -1},
        {"in place, player 159 away", 0x1000, 259, true, 259, -1},
        {"in place, player 159 away on the other side", 0x1000, -59, true, -59, 1},
        {"in place, player 160 away", 0x1000, 260, false, 260, -1},
        {"on screen", 0x2000, 620, true, 620, -1},
        {"not yet 20 inside", 0x2000, 621, false, 621, -1},
        {"at once", 0x0010, 300, true, -180, 1},
    };
    Wall(-100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMinijara* minijara = Make(c.x, 250.0f, c.flags);
        minijara->Step();
        EXPECT_EQ(minijara->m_state != CMinijara::WAITING, c.started);
        EXPECT_EQ(minijara->m_pos.x, c.placedX);
        EXPECT_EQ(minijara->m_facing, c.facing);
        EXPECT_EQ(minijara->m_shadow, c.started ? 1 : 0);
        EXPECT_EQ((minijara->m_flags & TSL_CHARA_RADAR_DOT) != 0, c.started);
        QRect box;
        EXPECT_EQ(minijara->GetBox(&box, TSL_BOX_DAMAGE, 0) != 0, c.started);
        minijara->Kill();
        m_world->Step();
    }
}

// Out of the view while it stops and throws, it stays; back in its glide it goes at once.
TEST_F(Minijara, OnlyItsGlideRemovesItOutsideTheView)
{
    CMinijara* minijara = Make(300.0f, 250.0f, 0);
    while (minijara->m_state != CMinijara::STOP)
        m_world->Step();
    minijara->m_pos.x = -200.0f;
    while (minijara->m_state != CMinijara::GLIDE_START) {
        EXPECT_FALSE(Killed(minijara));
        m_world->Step();
    }
    EXPECT_TRUE(Killed(minijara));
}

// The edges of its numbers: a glide of 120 + a draw of 121 frames lasts 121 frames in all at the
// least and 241 at the most (its timer runs down to 0, then one more frame ends it); gliding, it
// goes once more than 80 pixels left of the view or 720 right of its left edge, not at 80 or 720.
TEST_F(Minijara, GlidesAndLeavesAtTheEdgesOfItsNumbers)
{
    struct Glide {
        int32_t draw; // of 121
        int frames;
    };
    for (const Glide c : {Glide{0, 121}, Glide{120, 241}}) {
        SCOPED_TRACE(c.draw);
        CMinijara* minijara = Make(300.0f, 250.0f, 0); // starts, and starts its glide, in its first frame
        rand_test::queue_ints(&m_stageRand, {{c.draw, 121}});
        int frames = 0;
        for (int i = 0; i < 400; ++i) {
            m_world->Step();
            if (minijara->m_state != CMinijara::GLIDING)
                break;
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(minijara->m_state, CMinijara::STOP);
        minijara->Kill();
        m_world->Step();
    }
    struct Leave {
        int32_t facing;
        float x;
        bool removed;
    };
    const Leave leaves[] = {{-1, -80.0f, false}, {-1, -81.0f, true}, {1, 720.0f, false}, {1, 721.0f, true}};
    for (const Leave& c : leaves) {
        SCOPED_TRACE(c.x);
        CMinijara* minijara = Make(300.0f, 250.0f, 0);
        for (int i = 0; i < 10 && minijara->m_state != CMinijara::GLIDING; ++i)
            m_world->Step();
        ASSERT_EQ(minijara->m_state, CMinijara::GLIDING);
        minijara->SetDirection(c.facing);
        minijara->m_timer = 100;
        minijara->m_pos.x = c.x;
        minijara->Step();
        EXPECT_EQ(Killed(minijara), c.removed);
        minijara->Kill();
        m_world->Step();
    }
}

// The damage handling the small enemies share: a hit below the life takes its damage; a lethal
// one, or one at least the life, defeats it once: a gem on a roll below 80, the counter, the
// score and the mana gain (none for a 0x40 hit). Its Chalazis never fly.
TEST_F(Minijara, HitsDefeatItAndItsChalazisGoWithIt)
{
    struct Case {
        const char* name;
        int32_t life;
        int32_t damage;
        int32_t attributes;
        bool defeated;
        float gain;
    };
    const Case cases[] = {
        {"below the life", 3, 2, 0, false, 0.0f},
        {"the whole life", 3, 3, 0, true, 0.25f},
        {"lethal", 30, 0, 0x1, true, 0.25f},
        {"lethal, no gain", 30, 1, 0x41, true, 0.0f},
        {"the whole life, no gain", 2, 2, 0x40, true, 0.0f},
        {"no gain alone is not lethal", 3, 1, 0x40, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMinijara* minijara = Make(300.0f, 250.0f, 0);
        m_world->Step();
        ASSERT_EQ(minijara->m_state, CMinijara::GLIDING);
        minijara->m_life = c.life;
        minijara->SetParam(13, 0.25f);
        minijara->SetParam(14, 300.0f);
        g_manaDensity = 0.0f;
        const int32_t score = tslGameFlags[35];
        const int32_t defeated = tslEnemyCounts.defeated;
        QRandom next = m_stageRand;
        const bool gem = qrand_int(&next, 100) < 80;
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.attributes = c.attributes;
        hit.hitPoint = {300.0f, 250.0f};
        EXPECT_TRUE(minijara->OnDamaged(&hit));
        EXPECT_EQ(Killed(minijara), c.defeated);
        EXPECT_EQ(minijara->m_life, c.defeated ? 0 : c.life - c.damage);
        EXPECT_EQ(tslEnemyCounts.defeated - defeated, c.defeated ? 1 : 0);
        EXPECT_EQ(tslGameFlags[35] - score, c.defeated ? 300 : 0);
        EXPECT_FLOAT_EQ(g_manaDensity, c.gain);
        EXPECT_EQ(Queued<tslCGemItem>().size(), c.defeated && gem ? 1u : 0u);
        if (c.defeated) {
            // A second lethal hit finds it at life 0: nothing more.
            hit.attributes = 0x1;
            minijara->OnDamaged(&hit);
            EXPECT_EQ(tslEnemyCounts.defeated - defeated, 1);
        }
        minijara->Kill();
        m_world->Step();
        EXPECT_TRUE(Queued<CChalazi>().empty());
    }
}

TEST_F(Minijara, ItsBodyHurtsByTwoAndItKeepsNoGravity)
{
    CMinijara* minijara = Make(300.0f, 250.0f, 0);
    EXPECT_EQ(minijara->m_type, 34);
    EXPECT_EQ(minijara->m_flags & (TSL_CHARA_LANDS | TSL_CHARA_TERRAIN), 0u);
    EXPECT_EQ(minijara->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0); // waiting
    m_world->Step();
    QRect box;
    ASSERT_NE(minijara->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    EXPECT_EQ(box.right, 12);
    EXPECT_EQ(minijara->GetBox(&box, TSL_BOX_BODY, 0), 0);
    minijara->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_EQ(minijara->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    tslHitRecord hit;
    hit.damage = 9;
    hit.attributes = 0x8;
    minijara->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 2);
    EXPECT_EQ(hit.attributes, 0);
    for (int i = 0; i < 30; ++i)
        m_world->Step();
    EXPECT_EQ(minijara->m_pos.y, 250.0f);
}

#ifdef TSL_GOLDEN_DIR

// A Minijara facing left with its three Chalazis riding above it, and one facing right (mirrored;
// its Chalazis are not) after it threw slot 2.
TEST_F(Minijara, DrawsItsChalazisAboveIt)
{
    CMinijara* left = Make(220.0f, 240.0f, 0);
    CMinijara* right = Make(420.0f, 240.0f, 0);
    left->m_state = CMinijara::GLIDING;
    right->m_state = CMinijara::GLIDING;
    right->SetDirection(1);
    right->m_carried[2]->release();
    right->m_carried[2] = nullptr;
    DrawEnemies();
    gfx_test::expect_golden(target(), "minijara.png");
}

#endif

} // namespace
