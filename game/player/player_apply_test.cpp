#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/input/input.h"
#include "engine/io/xml.h"
#include "game/core/sound.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/player_test_support.h"
#include "game/player/vibration.h"
#include "game/stage/world_test_support.h"

namespace {

// An animation of pages with the delays given, the loop sections (start, length) and the
// velocity pair in its header.
QAni* make_ani(const std::vector<int32_t>& a_delays, const std::vector<std::pair<int32_t, int32_t>>& a_loops,
               float a_vx = 0.0f, float a_vy = 0.0f)
{
    auto* ani = new QAni;
    for (int32_t delay : a_delays) {
        auto* page = new QAniPage;
        page->m_delay = delay;
        ani->m_pages.push_back(page);
    }
    ani->m_loop_count = static_cast<int32_t>(a_loops.size());
    for (size_t i = 0; i < a_loops.size(); ++i)
        ani->m_loops[i] = {a_loops[i].first, a_loops[i].second};
    ani->m_extra[0] = std::bit_cast<int32_t>(a_vx);
    ani->m_extra[1] = std::bit_cast<int32_t>(a_vy);
    return ani;
}

// The motion animation every test motion has unless a test gives another: seven pages whose
// delay is 10 + the page index, loop section 0 over pages 2 and 3, loop section 1 over page 5,
// and the velocity pair (3, -7). So entering loop 0 lands on page 2 (page 3 backward), leaving
// it on page 4 (page 1 backward), entering loop 1 on page 5 and leaving it on page 6.
QAni* standard_ani()
{
    return make_ani({10, 11, 12, 13, 14, 15, 16}, {{2, 2}, {5, 1}}, 3.0f, -7.0f);
}

// A player whose SetAction stores the code and hands it to the shared action entry, with an
// animation for each of the shared motions (tests may replace or remove them) and an action
// document naming each motion.
class ApplyPlayer : public tslCPlayer {
public:
    ApplyPlayer()
    {
        m_aniPlay = QAniPlay::create(nullptr);
        for (int32_t id = 0; id < TSL_MOTION_SHARED_COUNT; ++id)
            anis[id] = standard_ani();
        m_actionDoc = std::make_unique<QXmlNode>("actions");
        for (int32_t id = 0; id < TSL_MOTION_SHARED_COUNT; ++id) {
            auto action = std::make_unique<QXmlNode>("action");
            action->setattr("name", tslMotion_Name(id));
            m_actionDoc->m_children.push_back(std::move(action));
        }
        m_params.ACCEL_GRAV_Y = 0.5f;
        m_params.JUMP_SPEED_Y_UP = -12.0f;
        m_params.RollingFallSpeedX = 2.0f;
        m_params.RollingFallSpeedY = -3.0f;
        m_params.DAMAGE_RECOVERY_TIME = 40;
    }
    ~ApplyPlayer() override
    {
        qref_release(m_aniPlay);
        for (auto& entry : anis)
            qref_release(entry.second);
    }

    void SetAction(int32_t a_action) override
    {
        m_action = a_action;
        ApplyAction(a_action);
    }
    QAni* GetMotionAni(int32_t a_motion) override
    {
        auto found = anis.find(a_motion);
        return found == anis.end() ? nullptr : found->second;
    }
    // Puts a test's animation in place of a motion's.
    void Replace(int32_t a_motion, QAni* a_ani)
    {
        qref_release(anis[a_motion]);
        anis[a_motion] = a_ani;
    }

    void CreateAfterImage() override {}
    void DrawBody() override {}
    void UpdateAction(bool) override {}
    void StartSlash() override {}
    void Control() override {}
    void CancelShot() override {}
    bool IsRie() override { return false; }
    tslInputRecord* GetInputRecord() override { return nullptr; }
    QKeyState GetPad() override { return QKeyState{}; }

    std::map<int32_t, QAni*> anis;
};

// The fixture tree, open to the test's own files.
class Tree : public effects_test::FixtureTree {
public:
    using effects_test::FixtureTree::write;
};

// A stage with a character manager, the shared animations the landing effects play, and an
// enabled sound manager whose effect queue shows the sounds asked for, and a pad whose vibration
// strength tells the vibration's kind: 10 damage, 11 down, 12 landing.
class PlayerApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree = std::make_unique<Tree>();
        for (int32_t id : {5, 7})
            m_tree->add_shared(id, effects_test::square_pages({1}, 4, 0x808080));
        m_tree->write({core_test::loose("vib.luabin", "damage = {10, 1}\ndown = {11, 1}\nlanding = {12, 1}\n")});
        // The vibrations must come from this table, not one an earlier test left loaded.
        tslVib_Release();
        tslData_ClearLuabinCache();
        m_sound.m_disabled = false;
        g_sound = &m_sound;
        g_pads = &m_pads;
    }
    void TearDown() override
    {
        tslVib_Release();
        g_pads = nullptr;
        g_sound = nullptr;
        m_world.reset();
        m_tree.reset();
    }

    // A player at (100, 200) facing left, moving, accelerating and looking down, so that every
    // change an action makes shows.
    static void Prepare(ApplyPlayer* a_player)
    {
        a_player->m_pos = {100.0f, 200.0f};
        a_player->m_facing = -1;
        a_player->m_facingY = 1;
        a_player->m_vel = {4.0f, 6.0f};
        a_player->m_acc = {1.0f, 1.0f};
    }

    std::unique_ptr<Tree> m_tree;
    std::unique_ptr<TestWorld> m_world = std::make_unique<TestWorld>();
    tslSoundManager m_sound;
    player_test::RecordingPads m_pads;
};

constexpr int32_t kSame = -1; // the action stays the code that was set
constexpr int32_t kNone = -1; // no pad vibration

struct ApplyRow {
    int32_t code;
    const char* name;
    int32_t motion;
    int32_t page;
    bool wrap;
    bool backward;
    QVec2 vel;
    QVec2 acc;
    int32_t facing_y;
    int32_t vibration; // the pad vibration's kind, or kNone
    const char* sound;
    int32_t action = kSame;
};

TEST_F(PlayerApplyTest, EachSharedActionPlaysItsMotionFromItsPageWithItsMovement)
{
    const QVec2 kept{4.0f, 6.0f};     // the velocity before the action
    const QVec2 stopped{0.0f, 0.0f};  // StopMotion
    const QVec2 motion{-3.0f, -7.0f}; // the motion's velocity pair, facing left
    const QVec2 acc{1.0f, 1.0f};      // the acceleration before the action
    const QVec2 fall{0.0f, 0.5f};     // gravity alone
    const ApplyRow rows[] = {
        {ACT_INIT, "INIT", 0, 0, true, false, stopped, stopped, 0, kNone, nullptr},
        {ACT_STAND, "STAND", 0, 0, true, false, stopped, stopped, 0, kNone, nullptr},
        {ACT_START, "START", 38, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_START2, "START2", 38, 4, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_STAND_LOOKUP, "STAND_LOOKUP", 1, 0, true, false, motion, stopped, -1, kNone, nullptr},
        {ACT_STAND_LOOKUP_LOOP, "STAND_LOOKUP_LOOP", 1, 2, true, false, stopped, stopped, -1, kNone, nullptr},
        {ACT_STAND_LOOKUP_TURN, "STAND_LOOKUP_TURN", 2, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_STAND_LOOKUP_END, "STAND_LOOKUP_END", 1, 1, true, true, stopped, stopped, 1, kNone, nullptr},
        {ACT_RUN, "RUN", 3, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_EVENT_RUN, "EVENT_RUN", 3, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_RUN_LOOP, "RUN_LOOP", 3, 2, true, false, motion, acc, 1, kNone, nullptr},
        {ACT_EVENT_RUN_LOOP, "EVENT_RUN_LOOP", 3, 2, true, false, motion, acc, 1, kNone, nullptr},
        {ACT_RUN_END, "RUN_END", 3, 4, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_EVENT_RUN_END, "EVENT_RUN_END", 3, 4, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_GETUP_BACK, "GETUP_BACK", 28, 0, true, false, stopped, stopped, 0, kNone, "@nao_standup"},
        {ACT_GETUPJUMP_BACK, "GETUPJUMP_BACK", 29, 0, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_GETUPJUMP_BACK_LOOP, "GETUPJUMP_BACK_LOOP", 29, 2, true, false, kept, {1.0f, 0.5f}, 1, kNone, nullptr},
        {ACT_GETUP_FRONT, "GETUP_FRONT", 31, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_GETUPJUMP_FRONT, "GETUPJUMP_FRONT", 30, 0, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_JUMP_LANDING, "JUMP_LANDING", 20, 6, true, false, stopped, stopped, 1, 2, "@nao_footstep"},
        {ACT_ROLLING, "ROLLING", 4, 0, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_GUARD, "GUARD", 32, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_GUARD_END, "GUARD_END", 32, 4, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_ROLLING_FALL, "ROLLING_FALL", 29, 2, true, false, {-2.0f, -3.0f}, fall, 1, kNone, nullptr},
        {ACT_SLIDING_FALL, "SLIDING_FALL", 29, 2, true, false, {-2.0f, -3.0f}, fall, 1, kNone, nullptr},
        {ACT_STAND_DAMAGE, "STAND_DAMAGE", 23, 0, true, false, kept, acc, 1, 0, nullptr},
        {ACT_STAND_DAMAGE_END, "STAND_DAMAGE_END", 23, 4, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_STAND_DAMAGE_BEHIND, "STAND_DAMAGE_BEHIND", 25, 0, true, false, kept, acc, 1, 0, nullptr},
        {ACT_STAND_DAMAGE_BEHIND_END, "STAND_DAMAGE_BEHIND_END", 25, 4, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_DOWN_FRONT, "DOWN_FRONT", 26, 0, true, false, kept, acc, 1, 0, nullptr},
        {ACT_DOWN_FRONT_LANDING, "DOWN_FRONT_LANDING", 26, 4, true, false, kept, acc, 1, 1, nullptr},
        {ACT_CROUCH, "CROUCH", 8, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_CROUCH_LOOP, "CROUCH_LOOP", 8, 2, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_CROUCH_END, "CROUCH_END", 8, 1, true, true, stopped, stopped, 1, kNone, nullptr},
        {ACT_CROUCH_TURN, "CROUCH_TURN", 9, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_CROUCH_LOWER_END, "CROUCH_LOWER_END", 16, 1, true, true, stopped, stopped, 1, kNone, nullptr},
        {ACT_CROUCH_DAMAGE, "CROUCH_DAMAGE", 15, 0, true, false, kept, acc, 1, 0, nullptr},
        {ACT_CROUCH_DAMAGE_END, "CROUCH_DAMAGE_END", 15, 4, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_SLIDING, "SLIDING", 17, 0, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_SLIDING_LOOP, "SLIDING_LOOP", 17, 2, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_SLIDING_END, "SLIDING_END", 17, 4, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_VERTJUMP, "VERTJUMP", 20, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_VERTJUMP_UP, "VERTJUMP_UP", 20, 2, true, false, motion, acc, 1, kNone, "@nao_jump"},
        {ACT_VERTJUMP_AGAIN, "VERTJUMP_AGAIN", 20, 2, true, false, motion, acc, 1, kNone, "@nao_jump", ACT_VERTJUMP_UP},
        {ACT_VERTJUMP_FALL, "VERTJUMP_FALL", 20, 4, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_HIGHJUMP, "HIGHJUMP", 21, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_HIGHJUMP_UP, "HIGHJUMP_UP", 21, 2, true, false, {4.0f, -12.0f}, acc, 1, kNone, "@nao_highjump"},
        {ACT_FRONTJUMP, "FRONTJUMP", 19, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_FRONTJUMP_UP, "FRONTJUMP_UP", 19, 2, true, false, motion, acc, 1, kNone, "@nao_jump"},
        {ACT_FRONTJUMP_END, "FRONTJUMP_END", 19, 4, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_FRONTJUMP_AGAIN, "FRONTJUMP_AGAIN", 19, 2, true, false, motion, acc, 1, kNone, "@nao_jump", ACT_FRONTJUMP_UP},
        {ACT_FRONTJUMP_FALL, "FRONTJUMP_FALL", 20, 5, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_JUMP_HITHEAD, "JUMP_HITHEAD", 37, 0, true, false, stopped, stopped, 1, kNone, nullptr},
        {ACT_JUMP_HITHEAD_DAMAGE, "JUMP_HITHEAD_DAMAGE", 37, 0, true, false, stopped, stopped, 1, 0, nullptr},
        {ACT_JUMP_DAMAGE, "JUMP_DAMAGE", 23, 0, true, false, kept, fall, 1, 0, nullptr},
        {ACT_JUMP_DAMAGE_LANDING, "JUMP_DAMAGE_LANDING", 24, 4, true, false, stopped, stopped, 1, 1, nullptr},
        {ACT_DAMAGE_THREW, "DAMAGE_THREW", 24, 0, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_FALL, "FALL", 20, 4, true, false, kept, acc, 1, kNone, nullptr, ACT_VERTJUMP_FALL},
        {ACT_FALL_SUDDENLY_BACK, "FALL_SUDDENLY_BACK", 27, 0, true, false, {2.0f, 0.0f}, fall, 1, kNone, nullptr},
        {ACT_FALL_SUDDENLY_BACK2, "FALL_SUDDENLY_BACK2", 27, 0, true, false, {2.0f, 0.0f}, fall, 1, kNone, nullptr},
        {ACT_FALL_SUDDENLY_FRONT, "FALL_SUDDENLY_FRONT", 26, 0, true, false, {2.0f, 0.0f}, fall, 1, kNone, nullptr},
        {ACT_FALL_SUDDENLY_FRONT2, "FALL_SUDDENLY_FRONT2", 26, 0, true, false, {2.0f, 0.0f}, fall, 1, kNone, nullptr},
        {ACT_DEAD, "DEAD", 24, 0, true, false, kept, acc, 1, 0, nullptr},
        {ACT_DEAD_LANDING, "DEAD_LANDING", 24, 4, true, false, kept, acc, 1, 1, nullptr},
        {ACT_DEAD_END, "DEAD_END", 24, 5, true, false, kept, acc, 1, kNone, nullptr},
        {ACT_GUARD_CROUCH_KEEP, "GUARD_CROUCH_KEEP", 41, 0, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_GUARD_CROUCH_END, "GUARD_CROUCH_END", 41, 4, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_GUARD_TOCROUCH, "GUARD_TOCROUCH", 42, 0, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_GUARD_TOSTAND, "GUARD_TOSTAND", 42, 0, false, true, kept, acc, 1, kNone, nullptr},
        {ACT_TALK, "TALK", 43, 0, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_TALK_LOOP, "TALK_LOOP", 43, 2, false, false, kept, acc, 1, kNone, nullptr},
        // Backward is set after entering the loop, so the entry is forward and the leave backward.
        {ACT_TALK_END, "TALK_END", 43, 1, false, true, kept, acc, 1, kNone, nullptr},
        {ACT_TALK_TURN, "TALK_TURN", 43, 4, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_JUMP_GUARD, "JUMP_GUARD", 33, 0, false, false, kept, acc, 1, kNone, nullptr},
        {ACT_EVENT_STANCE, "EVENT_STANCE", 43, 0, true, false, stopped, stopped, 0, kNone, nullptr},
    };
    const char* const own_sounds[] = {"@nao_standup", "@nao_footstep", "@nao_highjump", "@nao_jump"};
    for (const ApplyRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_sound.m_queue.clear();
        m_pads.pad.calls.clear();
        Held<ApplyPlayer> p;
        Prepare(p.p);
        p->SetAction(row.code);

        EXPECT_EQ(p->m_action, row.action == kSame ? row.code : row.action);
        EXPECT_EQ(p->m_motion, row.motion);
        QAniPlay* play = p->m_aniPlay;
        EXPECT_EQ(play->m_ani, p->anis[row.motion]);
        EXPECT_EQ(play->m_page, row.page);
        EXPECT_EQ(play->m_wait, 9 + row.page); // a page entered afresh: its delay less one
        EXPECT_EQ(play->m_wrap, row.wrap);
        EXPECT_EQ(play->m_backward, row.backward);
        EXPECT_FLOAT_EQ(p->m_vel.x, row.vel.x);
        EXPECT_FLOAT_EQ(p->m_vel.y, row.vel.y);
        EXPECT_FLOAT_EQ(p->m_acc.x, row.acc.x);
        EXPECT_FLOAT_EQ(p->m_acc.y, row.acc.y);
        EXPECT_EQ(p->m_facingY, row.facing_y);
        // The frame data of the motion's name (the player's action code hides the field's name).
        const std::unique_ptr<QXmlNode>& frames = p->tslCChara::m_action;
        ASSERT_NE(frames, nullptr);
        EXPECT_STREQ(frames->getattr("name"), tslMotion_Name(row.motion));
        if (row.vibration == kNone) {
            EXPECT_TRUE(m_pads.pad.calls.empty());
        } else {
            ASSERT_EQ(m_pads.pad.calls.size(), 1u);
            EXPECT_EQ(m_pads.pad.calls[0].first, 10.0f + static_cast<float>(row.vibration));
        }
        // The jump helpers may add their own sounds; the entry's own sounds come only where due.
        for (const char* sound : own_sounds)
            EXPECT_EQ(m_sound.m_queue.count(sound), row.sound && std::string(row.sound) == sound ? 1u : 0u)
                << sound;
    }
}

TEST_F(PlayerApplyTest, MotionSwitchResetsTheAnimationPlayerOntoTheMotionOrMotionZero)
{
    Held<ApplyPlayer> p;
    p->Replace(40, nullptr);          // a motion the character has no animation for
    p->Replace(43, make_ani({}, {})); // an animation without pages
    QAni* stand = p->anis[0];
    QAni* run = p->anis[3];
    struct Case {
        int32_t motion;
        bool loop;
        QAni* ani;
        int32_t wait;
    };
    const Case cases[] = {
        {3, false, run, 9},
        {40, true, stand, 9}, // falls back to motion 0's animation, keeps its own id and name
        {43, false, p->anis[43], 0},
        {0, true, stand, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        QAniPlay* play = p->m_aniPlay;
        // A player in the middle of something else: every part of it must be reset.
        play->m_page = 5;
        play->m_wait = 77;
        play->m_leave_loop = true;
        play->m_backward = true;
        play->m_delay_offset = 3;
        play->m_wrap = !c.loop;
        p->m_framesInMotion = 12;
        QAni* before = play->m_ani;
        const int32_t before_refs = before ? before->refcount() : 0;
        const int32_t new_refs = c.ani->refcount();

        p->SetMotion(c.motion, c.loop);

        EXPECT_EQ(p->m_motion, c.motion);
        EXPECT_EQ(p->m_framesInMotion, 0);
        EXPECT_EQ(play->m_ani, c.ani);
        EXPECT_EQ(play->m_page, 0);
        EXPECT_EQ(play->m_wait, c.wait);
        EXPECT_FALSE(play->m_leave_loop);
        EXPECT_FALSE(play->m_backward);
        EXPECT_EQ(play->m_delay_offset, 0);
        EXPECT_EQ(play->m_wrap, c.loop);
        // The player holds one reference of the animation it plays and none of the one before.
        if (before != c.ani) {
            EXPECT_EQ(c.ani->refcount(), new_refs + 1);
            if (before) {
                EXPECT_EQ(before->refcount(), before_refs - 1);
            }
        } else {
            EXPECT_EQ(c.ani->refcount(), new_refs);
        }
        EXPECT_STREQ(p->tslCChara::m_action->getattr("name"), tslMotion_Name(c.motion));
    }
}

TEST_F(PlayerApplyTest, LoopSectionsTheAnimationLacksLeaveThePlayAtTheStart)
{
    struct Case {
        const char* name;
        int32_t code;
        int32_t motion;
        QAni* ani;
        int32_t page;
    };
    const Case cases[] = {
        // Loop 1 asked of an animation with one section.
        {"front-jump fall", ACT_FRONTJUMP_FALL, 20, make_ani({4, 4, 4, 4}, {{1, 2}}), 0},
        // No section at all: the leave finds no section either.
        {"guard end", ACT_GUARD_END, 32, make_ani({4, 4, 4}, {}), 0},
        // The rolling fall skips to page 2 only when there are more than two pages.
        {"rolling fall, two pages", ACT_ROLLING_FALL, 29, make_ani({4, 4}, {{0, 1}}), 0},
        {"rolling fall, three pages", ACT_ROLLING_FALL, 29, make_ani({4, 4, 6}, {}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<ApplyPlayer> p;
        p->Replace(c.motion, c.ani);
        p->m_aniPlay->m_delay_offset = 2;
        p->SetAction(c.code);
        EXPECT_EQ(p->m_motion, c.motion);
        EXPECT_EQ(p->m_aniPlay->m_page, c.page);
        EXPECT_EQ(p->m_aniPlay->m_wait, c.ani->page_delay(c.page) - 1);
    }
}

TEST_F(PlayerApplyTest, RunEndStandsAtOnceOnlyWhenLeavingTheLoopWrapsAround)
{
    struct Case {
        const char* name;
        QAni* run;
        int32_t action;
        int32_t motion;
    };
    const Case cases[] = {
        // The loop section holds the last page: leaving it wraps to page 0.
        {"loop at the end", make_ani({10, 11, 12, 13}, {{2, 2}}, 3.0f, 0.0f), ACT_STAND, 0},
        // No loop section: nothing is left, nothing wraps.
        {"no loop", make_ani({10, 11, 12, 13}, {}, 3.0f, 0.0f), ACT_RUN_END, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<ApplyPlayer> p;
        Prepare(p.p);
        p->Replace(3, c.run);
        p->SetAction(ACT_RUN_END);
        EXPECT_EQ(p->m_action, c.action);
        EXPECT_EQ(p->m_motion, c.motion);
        EXPECT_EQ(p->m_aniPlay->m_ani, p->anis[c.motion]);
        EXPECT_EQ(p->m_aniPlay->m_page, 0);
        EXPECT_FLOAT_EQ(p->m_vel.x, 0.0f);
        EXPECT_FLOAT_EQ(p->m_vel.y, 0.0f);
    }
}

TEST_F(PlayerApplyTest, EnteringALoopLandsOnItsFirstPageOrBackwardItsLast)
{
    struct Case {
        int32_t loop;
        bool backward;
        int32_t page;
    };
    const Case cases[] = {
        {0, false, 2}, {0, true, 3}, {1, false, 5}, {1, true, 5},
        {2, false, 6}, // a section the animation lacks: the page stays
        {-1, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loop << (c.backward ? " backward" : ""));
        Held<ApplyPlayer> p;
        p->SetMotion(0, true);
        p->m_aniPlay->setpage(6);
        p->m_aniPlay->m_backward = c.backward;
        p->EnterLoop(c.loop);
        EXPECT_EQ(p->m_aniPlay->m_page, c.page);
        EXPECT_EQ(p->m_aniPlay->m_wait, 9 + c.page);
    }
}

TEST_F(PlayerApplyTest, CodesOfTheSubclassesOnlyStoreTheCode)
{
    for (int32_t code : {ACT_STAND_SLASH, ACT_CROUCH_SLASH, ACT_NAO_STAND_SHOT, ACT_NAO_CROUCH_KNOCKBACK_END,
                         ACT_RIE_ATTACK1, ACT_RIE_ATTACK_UPPER, ACT_RIE_JUMP_SLASH, 0x000034, ACT_AMAVI_DASH}) {
        SCOPED_TRACE(code);
        Held<ApplyPlayer> p;
        Prepare(p.p);
        p->SetMotion(5, false);
        p->m_aniPlay->setpage(3);
        p->SetAction(code);
        EXPECT_EQ(p->m_action, code);
        EXPECT_EQ(p->m_motion, 5);
        EXPECT_EQ(p->m_aniPlay->m_ani, p->anis[5]);
        EXPECT_EQ(p->m_aniPlay->m_page, 3);
        EXPECT_FALSE(p->m_aniPlay->m_wrap);
        EXPECT_FLOAT_EQ(p->m_vel.x, 4.0f);
        EXPECT_FLOAT_EQ(p->m_acc.y, 1.0f);
        EXPECT_EQ(p->m_facingY, 1);
    }
}

// Every jump start spends one of the air jumps left, where the allowance limits them.
TEST_F(PlayerApplyTest, EveryJumpStartUsesAnAirJumpOnlyUnderALimit)
{
    struct Start {
        int32_t action;
        int32_t action_after;
    };
    const Start starts[] = {
        {ACT_VERTJUMP, ACT_VERTJUMP},   {ACT_VERTJUMP_AGAIN, ACT_VERTJUMP_UP},   {ACT_HIGHJUMP, ACT_HIGHJUMP},
        {ACT_FRONTJUMP, ACT_FRONTJUMP}, {ACT_FRONTJUMP_AGAIN, ACT_FRONTJUMP_UP},
    };
    struct Case {
        int32_t allowance;
        int32_t left;
        int32_t left_after;
    };
    const Case cases[] = {
        {0, 3, 3},  // no limit
        {-1, 2, 2}, // no limit
        {1, 0, 0},  // none allowed
        {2, 2, 1},
        {3, 1, 0},
        {3, 0, 0},
    };
    for (const Start& start : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << start.action << ": " << c.allowance << " " << c.left);
            Held<ApplyPlayer> p;
            Prepare(p.p);
            p->m_airJumpAllowance = c.allowance;
            p->m_airJumpsLeft = c.left;
            p->SetAction(start.action);
            EXPECT_EQ(p->m_airJumpsLeft, c.left_after);
            EXPECT_EQ(p->m_airJumpAllowance, c.allowance);
            EXPECT_EQ(p->m_action, start.action_after);
        }
    }
}

TEST_F(PlayerApplyTest, LandingsAndTheHighJumpQueueTheirEffectsAndTheDamageLandingItsCountdown)
{
    tslCharaManager& manager = m_world->m_manager;
    {
        // The landing dust lands within 24 either side of the feet.
        for (int32_t i = 0; i < 20; ++i) {
            Held<ApplyPlayer> p;
            Prepare(p.p);
            manager.Clear();
            p->SetAction(ACT_JUMP_LANDING);
            ASSERT_EQ(manager.m_pending.size(), 1u);
            const tslCChara* dust = manager.m_pending[0];
            EXPECT_NE(dynamic_cast<const CTouchDownDustEffect*>(dust), nullptr);
            EXPECT_GE(dust->m_pos.x, 76.0f);
            EXPECT_LE(dust->m_pos.x, 124.0f);
            EXPECT_FLOAT_EQ(dust->m_pos.y, 200.0f);
        }
    }
    {
        Held<ApplyPlayer> p;
        Prepare(p.p);
        manager.Clear();
        p->SetAction(ACT_HIGHJUMP_UP);
        ASSERT_GE(manager.m_pending.size(), 1u);
        EXPECT_FLOAT_EQ(manager.m_pending[0]->m_pos.x, 100.0f);
        EXPECT_FLOAT_EQ(manager.m_pending[0]->m_pos.y, 200.0f);
    }
    {
        Held<ApplyPlayer> p;
        p->SetAction(ACT_JUMP_DAMAGE_LANDING);
        EXPECT_EQ(p->m_damageCountdown, 40);
    }
}

TEST_F(PlayerApplyTest, RollingEndsAKnockbackAndACrouchKeepsItsSlide)
{
    Held<ApplyPlayer> p;
    Prepare(p.p);
    p->StartKnockbackX(5.0f, 10);
    ASSERT_TRUE(p->IsKnockedBack());
    p->SetAction(ACT_CROUCH_LOOP);
    EXPECT_FLOAT_EQ(p->m_vel.x, 4.0f); // still sliding under the knockback
    EXPECT_EQ(p->m_aniPlay->m_page, 2);
    p->SetAction(ACT_ROLLING);
    EXPECT_FALSE(p->IsKnockedBack());
    p->SetAction(ACT_CROUCH_LOOP);
    EXPECT_FLOAT_EQ(p->m_vel.x, 0.0f);
}

TEST_F(PlayerApplyTest, StandingUnderALowCeilingCrouchesInstead)
{
    // The standing body at (100, 200) reaches up to y 50, a crouching one to y 110.
    struct Case {
        const char* name;
        int32_t ceiling_y;
        bool through_set_action; // false: the entry is called with the crouch still the action
        int32_t before;
        int32_t action;
        int32_t motion;
        int32_t page;
    };
    const Case cases[] = {
        {"room to stand", 30, true, ACT_CROUCH_LOOP, ACT_STAND, 0, 0},
        {"ceiling, from a run", 80, true, ACT_RUN, ACT_CROUCH, 8, 0},
        // SetAction has already stored ACT_STAND when the entry looks at the action.
        {"ceiling, set from a crouch", 80, true, ACT_CROUCH_LOOP, ACT_CROUCH, 8, 0},
        {"ceiling, entered from a crouch", 80, false, ACT_CROUCH_LOOP, ACT_CROUCH_LOOP, 8, 2},
        {"ceiling, entered from a run", 80, false, ACT_RUN, ACT_CROUCH, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_world.reset();
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{0, c.ceiling_y, 200, c.ceiling_y}});
        Held<ApplyPlayer> p;
        Prepare(p.p);
        p->m_action = c.before;
        if (c.through_set_action)
            p->SetAction(ACT_STAND);
        else
            p->ApplyAction(ACT_STAND);
        EXPECT_EQ(p->m_action, c.action);
        EXPECT_EQ(p->m_motion, c.motion);
        EXPECT_EQ(p->m_aniPlay->m_page, c.page);
        EXPECT_FLOAT_EQ(p->m_vel.x, 0.0f);
    }
}

} // namespace
