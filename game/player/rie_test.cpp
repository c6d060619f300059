// Rie: her actions from replayed input, the frame-event reruns, her guard and damage, the knife
// throw and the reflection of shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/script/lua_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects_afterimage.h"
#include "game/player/action_codes.h"
#include "game/player/motion_table.h"
#include "game/player/player_test_support.h"
#include "game/player/rie.h"
#include "game/player/shot.h"
#include "game/player/shot_reflect.h"
#include "game/player/vibration.h"
#include "game/stage/demo.h"
#include "game/stage/world_test_support.h"

namespace {

// Her own motions with the frame commands that chain them: each check runs on the pages after the
// first, so the press that started the motion does not chain at once. Looking up ends by playing
// back to the first page from the loop; thrown (and dying) she is airborne until the landing.
const std::string kRieMotions = R"(
motion RIE_ATTACK1 pages 6 delay 2 attack 1 22 14 40 50 10
frame RIE_ATTACK1 1 call0=CheckFromAttack1
frame RIE_ATTACK1 2 call0=CheckFromAttack1
frame RIE_ATTACK1 3 call0=CheckFromAttack1
frame RIE_ATTACK1 4 call0=CheckFromAttack1
motion RIE_ATTACK2_A pages 6 delay 2
frame RIE_ATTACK2_A 1 call0=CheckFromAttack2
frame RIE_ATTACK2_A 2 call0=CheckFromAttack2
frame RIE_ATTACK2_A 3 call0=CheckFromAttack2
motion RIE_ATTACK2_B pages 3 delay 2
motion RIE_ATTACK_UP pages 3 delay 2
motion RIE_ATTACK_UPPER_A pages 3 delay 2
motion RIE_ATTACK_UPPER_B pages 3 delay 2
motion RIE_ATTACK_UPPER_C pages 4 delay 2
motion RIE_ATTACK_UPPER_D pages 4 delay 2
motion RIE_ATTACK_UPFRONT pages 3 delay 2
motion RIE_ATTACK_THROW1 pages 3 delay 2
motion RIE_ATTACK_THROW2 pages 3 delay 2
frame RIE_ATTACK_THROW1 1 callonce0=CreateKnife
motion RIE_ATTACK_JUMP pages 3 delay 2 floating
motion RIE_BACKSTEP pages 3 delay 2
motion LOOKUP pages 3 delay 3 loops 2:1
motion DAMAGE_THREW pages 5 delay 4 loops 1:1 3:1 floating 0-1
)";

const std::string kKit = std::string(player_test::kDefaultKit) + kRieMotions;

// Rolls on forward twice, back steps on back twice, throws on C.
constexpr const char* kCommands = R"(
NaoWake = {"CCCC", 4, 0}
NaoRollFront = {"66", 10, 1}
NaoRollBack = {"44", 10, 1}
NaoSlash = {"88C", 10, 0}
NaoThrow = {"C", 10, 1}
)";

constexpr const char* kSettings = R"(
PlayerDamageRect_Stand = {-20, -140, 20, 0}
PlayerDamageRect_Jump = {-20, -120, 20, -10}
PlayerDamageRect_Crouch = {-20, -80, 20, 0}
PlayerJumpAttackMinHeight = 40
RieLightingPowderStandPos = { 22, -38 }
RieLightingPowderLookingUpPos = { 6, -62 }
RieLightingPowderCrouchPos = { 22, -18 }
)";

// An enemy-side shot (type 5) whose attack box and point 0 stand at its position.
class EnemyShot : public BoxChara {
public:
    EnemyShot(float a_x, float a_y, float a_vx, float a_vy, int32_t a_type = 5)
        : BoxChara(2)
    {
        m_type = a_type;
        m_pos = {a_x, a_y};
        m_vel = {a_vx, a_vy};
        boxes[TSL_BOX_ATTACK] = {{-4, -4, 4, 4}};
    }
};

// Rie on a floor at y 400, standing at (100, 400) as g_player, facing right.
class RieTest : public player_test::PlayerFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerFixture::SetUp();
        WriteKit(kKit);
        write({core_test::loose("settings.luabin", kSettings), core_test::loose("command.luabin", kCommands),
               core_test::loose("shot.luabin", "StdShotMana = 10\n")});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
        tslShot_LoadTable();
        m_flags = tslGameFlags;
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-500, 400, 3000, 400}});
        NewRie();
    }

    // A new Rie standing at (100, 400) facing right, with a fresh pad history.
    void NewRie()
    {
        if (m_rie)
            m_rie->release();
        m_keys = QKeyState{};
        g_inputRecords[0] = tslInputRecord{};
        tslInputCommands_Load(&g_inputRecords[0]);
        m_rie = static_cast<tslCRie*>(CRiePlayer_Create());
        g_player = m_rie;
        m_rie->m_pos = {100.0f, 400.0f};
        m_rie->ResetGroundContact();
        m_rie->SetAction(ACT_STAND);
    }
    void TearDown() override
    {
        if (m_rie)
            m_rie->release();
        m_world.reset();
        g_demo = nullptr;
        tslGameFlags = m_flags;
        tslShot_ReleaseTable();
        tslVib_Release();
        player_test::PlayerFixture::TearDown();
    }

    // Plays one frame per word: digits are numpad directions ('.' none), letters the buttons held.
    void Play(const std::string& a_frames)
    {
        size_t at = 0;
        while (at < a_frames.size()) {
            size_t end = a_frames.find(' ', at);
            if (end == std::string::npos)
                end = a_frames.size();
            int x = 0;
            int y = 0;
            bool a = false;
            bool b = false;
            bool c = false;
            for (size_t i = at; i < end; ++i) {
                switch (a_frames[i]) {
                case '4': x = -1; break;
                case '6': x = 1; break;
                case '8': y = -1; break;
                case '2': y = 1; break;
                case '9': x = 1, y = -1; break;
                case '7': x = -1, y = -1; break;
                case '3': x = 1, y = 1; break;
                case '1': x = -1, y = 1; break;
                case 'A': a = true; break;
                case 'B': b = true; break;
                case 'C': c = true; break;
                default: break;
                }
            }
            SetKeys(x, y, a, b, c, m_rie->m_facing);
            Frame(m_rie);
            at = end + 1;
        }
    }

    // The shots of the manager's queue.
    std::vector<tslCShot*> QueuedShots()
    {
        std::vector<tslCShot*> shots;
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (auto* shot = dynamic_cast<tslCShot*>(c))
                shots.push_back(shot);
        return shots;
    }

    std::unique_ptr<TestWorld> m_world;
    tslCRie* m_rie = nullptr;
    std::vector<int32_t> m_flags;
};

TEST_F(RieTest, ReplayedInputStartsHerActions)
{
    struct Case {
        const char* name;
        std::string frames; // one word a frame, from standing
        int32_t action;     // after the last frame
    };
    std::string held_a;
    for (int i = 0; i < 22; ++i)
        held_a += "A ";
    // A held 19 and 20 frames: the slash is over by then; the guard starts on the 20th.
    std::string held_a19;
    for (int i = 0; i < 19; ++i)
        held_a19 += "A ";
    const std::string looking_up = "8 8 8 8 8 8 8 8 8 8 8 ";
    const Case cases[] = {
        {"A starts the first slash at once", "A", ACT_RIE_ATTACK1},
        {"A held through the slash guards once back standing", held_a, ACT_GUARD},
        {"A held 19 frames does not guard yet", held_a19, ACT_STAND},
        {"A held 20 frames guards", held_a19 + "A", ACT_GUARD},
        {"A as she stops looking up slashes", looking_up + "A", ACT_RIE_ATTACK1},
        {"A again during the slash: neutral", "A . . A", ACT_RIE_ATTACK2_A},
        {"A again during the slash: forward", "A . . 6A", ACT_RIE_ATTACK2_B},
        {"A again during the slash: up", "A . . 8A", ACT_RIE_ATTACK_UP},
        {"the second slash chains into upper A", "A . . A . . A", 0x041007},
        {"the second slash chains into upper B", "A . . A . . 6A", 0x041008},
        {"forward twice during the slash rolls", "A 6 . 6", ACT_ROLLING},
        {"back twice during the slash steps back", "A 4 . 4", ACT_RIE_BACKSTEP},
        {"C throws", "C", ACT_RIE_ATTACK_THROW1},
        {"A in a rising jump slashes", "B . . . A", ACT_RIE_JUMP_SLASH},
        {"down and A slashes crouching", "2 2A", ACT_CROUCH_SLASH},
        {"down-back and A as she turns crouching slashes crouching", "2 2 1 1A", ACT_CROUCH_SLASH},
        {"up-forward and A while running slashes up and forward", "6 6 9A", 0x04100B},
        {"up-back and A looking up slashes up and forward", "8 8 8 8 8 8 8 8 8 8 8 7A", 0x04100B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRie();
        Play(c.frames);
        EXPECT_EQ(m_rie->m_action, c.action) << std::hex << m_rie->m_action;
    }
}

// Crouching, jump slides her the way the pad points, or on the way she faces when it points
// neither way.
TEST_F(RieTest, FromACrouchJumpSlidesTheWayThePadPoints)
{
    const struct {
        const char* name;
        int32_t facing; // before
        std::string frames;
        int32_t after;
    } cases[] = {
        {"facing left, down alone", -1, "2 2 2 2B", -1},
        {"facing right, down alone", 1, "2 2 2 2B", 1},
        {"facing left, down and right", -1, "2 2 2 3B", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewRie();
        m_rie->m_facing = c.facing;
        Play(c.frames);
        EXPECT_EQ(m_rie->m_action, ACT_SLIDING) << std::hex << m_rie->m_action;
        EXPECT_EQ(m_rie->m_facing, c.after);
    }
}

// Setting the current action again restarts its motion and makes Control decide once more in the
// same frame; a handler that restarts every time stops at the frame events' rerun bound.
TEST_F(RieTest, RestartedActionRerunsWithinTheBound)
{
    class Restarting : public CRiePlayer {
    public:
        void UpdateAction(bool) override
        {
            if (++calls <= restarts)
                SetAction(m_action);
        }
        int32_t calls = 0;
        int32_t restarts = 0;
    };
    for (const int32_t restarts : {1, 1000}) {
        SCOPED_TRACE(restarts);
        auto* rie = new Restarting;
        rie->m_pos = {100.0f, 400.0f};
        rie->ResetGroundContact();
        rie->SetAction(ACT_RIE_ATTACK1);
        for (int i = 0; i < 4; ++i)
            rie->Control();
        ASSERT_NE(rie->m_aniPlay, nullptr);
        ASSERT_GT(rie->m_aniPlay->m_page, 0) << "the motion ran";
        rie->restarts = rie->calls + restarts;
        lua_test::ReportWatch reports;
        const int32_t before = rie->calls;
        rie->Control();
        if (restarts == 1) {
            EXPECT_EQ(rie->calls - before, 2);
            EXPECT_EQ(reports.count(), 0);
            EXPECT_EQ(rie->m_aniPlay->m_page, 0) << "the restart replays the motion from its start";
        } else {
            EXPECT_EQ(rie->calls - before, 1 + tslChara_MaxFrameEventRuns);
            EXPECT_EQ(reports.count(), 1);
        }
        rie->release();
    }
}

// The checks her motions' frames call, with the pad as it is on that frame: each starts the
// action its pad calls for, or leaves the current one running.
TEST_F(RieTest, HerFrameCommandsStartTheActionsThePadCallsFor)
{
    struct Case {
        const char* command;
        int32_t action; // before
        int x, y;
        bool a;
        int32_t after;
    };
    const Case cases[] = {
        {"CheckKnife2nd", ACT_RIE_ATTACK_THROW1, 0, 0, true, ACT_RIE_ATTACK_THROW2},
        {"CheckKnife2nd", ACT_RIE_ATTACK_THROW1, 0, 0, false, ACT_RIE_ATTACK_THROW1},
        {"CheckCrouchingAttack", ACT_CROUCH, 0, 1, true, ACT_CROUCH_SLASH},
        {"CheckCrouchingAttack", ACT_CROUCH, 0, 0, true, ACT_CROUCH},
        {"CheckCrouchingAttack", ACT_CROUCH, 0, 1, false, ACT_CROUCH},
        {"CheckFromAttackUpFront", 0x04100B, 0, 0, true, ACT_RIE_ATTACK2_A},
        {"CheckFromAttackUpFront", 0x04100B, 1, 0, true, ACT_RIE_ATTACK2_B},
        {"CheckFromAttackUpFront", 0x04100B, 0, -1, true, ACT_RIE_ATTACK_UP},
        {"CheckFromAttackUpFront", 0x04100B, 1, 1, true, ACT_CROUCH_SLASH},
        {"CheckFromAttackUpFront", 0x04100B, 1, -1, true, 0x04100B},
        {"CheckFromAttackUpFront", 0x04100B, 0, 0, false, 0x04100B},
        {"CheckJumpingAttackUp", ACT_STAND, 0, 0, true, ACT_STAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.x << "," << c.y << (c.a ? " A" : ""));
        NewRie();
        m_rie->SetAction(c.action);
        SetKeys(c.x, c.y, c.a, false, false, m_rie->m_facing);
        m_rie->OnCommand(c.command);
        EXPECT_EQ(m_rie->m_action, c.after) << std::hex << m_rie->m_action;
    }
    // Rising in a jump, A slashes in the air.
    NewRie();
    Play("B . . .");
    ASSERT_LT(m_rie->m_vel.y, 0.0f);
    SetKeys(0, 0, true, false, false, m_rie->m_facing);
    m_rie->OnCommand("CheckJumpingAttackUp");
    EXPECT_EQ(m_rie->m_action, ACT_RIE_JUMP_SLASH) << std::hex << m_rie->m_action;
    // Falling, only from more than PlayerJumpAttackMinHeight (40) above the ground, however slowly.
    struct Fall {
        float height, vy;
        bool slashes;
    };
    for (const Fall& fall : {Fall{41, 3, true}, Fall{40, 3, false}, Fall{30, 0.5f, false}, Fall{0.5f, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "falling at " << fall.vy << ", " << fall.height << " above the ground");
        NewRie();
        Play("B . . .");
        m_rie->m_pos.y = 400.0f - fall.height;
        m_rie->m_vel.y = fall.vy;
        const int32_t falling = m_rie->m_action;
        SetKeys(0, 0, true, false, false, m_rie->m_facing);
        m_rie->OnCommand("CheckJumpingAttackUp");
        EXPECT_EQ(m_rie->m_action, fall.slashes ? ACT_RIE_JUMP_SLASH : falling) << std::hex << m_rie->m_action;
    }
}

// With the air slash's pages 1 and 2 a loop, as in the game's data, the slash goes on until she
// touches down falling, however slowly, and then plays its last page on the ground.
TEST_F(RieTest, TheAirSlashLoopsUntilSheTouchesDown)
{
    std::string kit = kKit;
    const std::string shortSlash = "motion RIE_ATTACK_JUMP pages 3 delay 2 floating\n";
    ASSERT_NE(kit.find(shortSlash), std::string::npos);
    kit.replace(kit.find(shortSlash), shortSlash.size(),
                "motion RIE_ATTACK_JUMP pages 4 delay 2 loops 1:2 floating\n"
                "frame RIE_ATTACK_JUMP 1 call0=ExitLoopkByTouchDown\n"
                "frame RIE_ATTACK_JUMP 2 call0=ExitLoopkByTouchDown\n");
    WriteKit(kit);
    struct Touch {
        float height, vy;
        bool leaves;
    };
    for (const Touch& touch : {Touch{0, 0.5f, true}, Touch{0, 4, true}, Touch{0, 0, false}, Touch{0, -2, false},
                               Touch{30, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "moving down at " << touch.vy << ", " << touch.height << " above the ground");
        NewRie();
        Play("B . . .");
        m_rie->SetAction(ACT_RIE_JUMP_SLASH);
        ASSERT_NE(m_rie->m_aniPlay, nullptr);
        m_rie->m_aniPlay->setpage(1);
        ASSERT_GE(m_rie->m_aniPlay->get_loop_index(), 0);
        m_rie->m_pos.y = 400.0f - touch.height;
        m_rie->m_vel.y = touch.vy;
        m_rie->OnCommand("ExitLoopkByTouchDown");
        EXPECT_EQ(m_rie->m_aniPlay->m_page, touch.leaves ? 3 : 1);
    }
    // Played: the slash started on the way up lasts the whole fall and ends in the landing.
    NewRie();
    Play("B . . . A");
    ASSERT_EQ(m_rie->m_action, ACT_RIE_JUMP_SLASH) << std::hex << m_rie->m_action;
    std::vector<int32_t> seen{m_rie->m_action};
    for (int frame = 0; frame < 120 && m_rie->m_action != ACT_STAND; ++frame) {
        Play(".");
        if (m_rie->m_action != seen.back())
            seen.push_back(m_rie->m_action);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{ACT_RIE_JUMP_SLASH, ACT_JUMP_LANDING, ACT_STAND}));
}

// The high jump's rise leaves after-images of her animation as it is.
TEST_F(RieTest, TheHighJumpLeavesAfterImagesOfHerAnimation)
{
    Play("8B");
    ASSERT_EQ(m_rie->m_action, ACT_HIGHJUMP) << std::hex << m_rie->m_action;
    std::vector<CAfterImage*> images;
    for (int frame = 0; frame < 8 && images.empty(); ++frame) {
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (auto* image = dynamic_cast<CAfterImage*>(c))
                images.push_back(image);
        if (images.empty())
            Play(".");
    }
    ASSERT_EQ(images.size(), 1u);
    ASSERT_NE(m_rie->m_aniPlay, nullptr);
    EXPECT_EQ(images[0]->m_ani, m_rie->m_aniPlay->m_ani);
}

// In an event stance she stays as the script put her, with the lighting powder's chance drawn
// every frame as when she stands.
TEST_F(RieTest, AnEventStanceHoldsWithItsPowder)
{
    m_rie->SetAction(ACT_EVENT_STANCE);
    for (int frame = 0; frame < 3; ++frame) {
        const uint64_t draws = g_stageRand->m_draws;
        Play(".");
        EXPECT_EQ(m_rie->m_action, ACT_EVENT_STANCE) << std::hex << m_rie->m_action;
        EXPECT_EQ(g_stageRand->m_draws, draws + 1) << frame;
    }
}

// A hit of 10 against a Rie facing right; the vector's x says where it comes from.
tslHitRecord hit(float a_vx, int32_t a_attributes = 0, int32_t a_damage = 10)
{
    tslHitRecord h;
    h.vector = {a_vx, 0.0f};
    h.direction = {a_vx < 0.0f ? -1.0f : 1.0f, 0.0f};
    h.damage = a_damage;
    h.attributes = a_attributes;
    h.hitPoint = {120.0f, 330.0f};
    return h;
}

TEST_F(RieTest, GuardAndDamage)
{
    struct Case {
        const char* name;
        int32_t action;
        int32_t cooldown;
        tslHitRecord hit;
        bool damaged;
        bool blocked; // knocked back with the block effects
        int32_t life_lost;
    };
    const Case cases[] = {
        {"frontal hit on the guard is blocked", ACT_GUARD, 0, hit(-3.0f), false, true, 0},
        {"a second one within 20 frames is silent", ACT_GUARD, 5, hit(-3.0f), false, false, 0},
        {"a hit from behind hurts", ACT_GUARD, 0, hit(3.0f), true, false, 10},
        {"no horizontal vector is not frontal", ACT_GUARD, 0, hit(0.0f), true, false, 10},
        {"0x20000 ignores the guard", ACT_GUARD, 0, hit(-3.0f, 0x20000), true, false, 10},
        {"0x4000 misses her crouching", ACT_CROUCH, 0, hit(-3.0f, 0x4000), false, false, 0},
        {"0x4000 hits her standing", ACT_STAND, 0, hit(-3.0f, 0x4000), true, false, 10},
        {"unguarded frontal hit hurts", ACT_STAND, 0, hit(-3.0f), true, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRie();
        m_world->m_manager.Clear();
        m_rie->SetAction(c.action);
        m_rie->m_guardCooldown = c.cooldown;
        m_rie->m_comboStartTick = -1000; // the first hit of a combo takes its full damage
        const int32_t life = m_rie->m_life;
        tslHitRecord h = c.hit;
        EXPECT_EQ(m_rie->OnDamaged(&h), c.damaged);
        EXPECT_EQ(life - m_rie->m_life, c.life_lost);
        if (c.blocked) {
            EXPECT_EQ(m_rie->m_guardCooldown, 20);
            EXPECT_TRUE(m_rie->m_knockXActive);
            EXPECT_FLOAT_EQ(m_rie->m_knockX.m_current, -4.0f);
            EXPECT_FALSE(m_world->m_manager.m_pending.empty()) << "the block effects";
        } else if (!c.damaged) {
            EXPECT_EQ(m_rie->m_guardCooldown, c.cooldown);
            EXPECT_FALSE(m_rie->m_knockXActive);
            EXPECT_TRUE(m_world->m_manager.m_pending.empty());
        }
    }
}

// Turned to the player: to the right when the player stands level with her or to her right, to the
// left when left of her or when there is no player.
TEST_F(RieTest, TurnToPlayerFacesThePlayersSide)
{
    struct Case {
        bool player;
        float x;
        int32_t facing;
    };
    const Case cases[] = {{true, 101.0f, 1}, {true, 100.0f, 1}, {true, 99.0f, -1}, {false, 300.0f, -1}};
    tslCPlayer* other = CRiePlayer_Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player << " " << c.x);
        other->m_pos = {c.x, 400.0f};
        g_player = c.player ? other : nullptr;
        m_rie->m_facing = c.facing > 0 ? -1 : 1;
        m_rie->TurnToPlayer();
        EXPECT_EQ(m_rie->m_facing, c.facing);
    }
    g_player = m_rie;
    other->release();
}

// After a block the next frontal hit is taken silently for 20 frames of hers; on the 20th she
// blocks it again.
TEST_F(RieTest, TheGuardBlocksAgainTwentyFramesAfterABlock)
{
    for (const auto& [frames, blocks] : {std::pair{19, false}, std::pair{20, true}}) {
        SCOPED_TRACE(frames);
        NewRie();
        m_rie->SetAction(ACT_GUARD);
        tslHitRecord first = hit(-3.0f);
        ASSERT_FALSE(m_rie->OnDamaged(&first));
        for (int frame = 0; frame < frames; ++frame)
            Frame(m_rie);
        m_world->m_manager.Clear();
        m_rie->SetAction(ACT_GUARD);
        m_rie->m_knockXActive = false;
        const int32_t life = m_rie->m_life;
        tslHitRecord second = hit(-3.0f);
        EXPECT_FALSE(m_rie->OnDamaged(&second));
        EXPECT_EQ(m_rie->m_life, life);
        EXPECT_EQ(m_rie->m_knockXActive != 0, blocks);
        EXPECT_EQ(m_world->m_manager.m_pending.empty(), !blocks) << "the block effects";
    }
}

TEST_F(RieTest, AttributeOneOrFullDamageKills)
{
    for (const tslHitRecord& h0 : {hit(3.0f, 0x1, 1), hit(3.0f, 0, 1000), hit(3.0f, 0, 100)}) {
        NewRie();
        sound_test::SoundRecorder sounds;
        tslHitRecord h = h0;
        EXPECT_TRUE(m_rie->OnDamaged(&h));
        EXPECT_EQ(m_rie->m_action, ACT_DEAD);
        EXPECT_EQ(m_rie->m_life, 0);
        EXPECT_EQ(sounds.take_names(), "@nao_dead") << "no damage voice";
    }
}

TEST_F(RieTest, KnifeThrow)
{
    struct Case {
        const char* name;
        int32_t flag18;
        bool demo;
        uint8_t single;
        std::vector<float> degrees;
    };
    const Case cases[] = {
        {"flag 18 throws three", 1, false, 0, {0.0f, -5.0f, 5.0f}},
        {"one without flag 18", 0, false, 0, {0.0f}},
        {"one during a demo", 1, true, 0, {0.0f}},
        {"one for a single thrower", 1, false, 1, {0.0f}},
    };
    tslDemoSettings demo{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRie();
        m_world->m_manager.Clear();
        tslGameFlags.resize(std::max<size_t>(tslGameFlags.size(), 19));
        tslGameFlags[18] = c.flag18;
        g_demo = c.demo ? &demo : nullptr;
        m_rie->m_singleKnife = c.single;
        m_rie->SetDirection(-1);
        m_rie->OnCommand("createknife");
        const std::vector<tslCShot*> shots = QueuedShots();
        ASSERT_EQ(shots.size(), c.degrees.size());
        QVec2 feet;
        m_rie->GetPoint(&feet, 1, TSL_SPACE_WORLD);
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i]->m_collGroup, 1) << "her side";
            EXPECT_EQ(shots[i]->m_ownerId, m_rie->m_id);
            EXPECT_EQ(shots[i]->m_facing, -1) << "thrown the way she faces";
            EXPECT_NEAR(shots[i]->m_angle, c.degrees[i] * 3.14159f / 180.0f, 1e-4f);
        }
        EXPECT_GT(m_world->m_manager.m_pending.size(), shots.size()) << "the flashes";
    }
    g_demo = nullptr;
}

// The knife thrown by the throw motion's frame command, in the frame the command's page is reached.
TEST_F(RieTest, ThrowMotionCreatesTheKnife)
{
    Play("C . .");
    EXPECT_EQ(QueuedShots().size(), 1u);
}

TEST_F(RieTest, ReflectionAnglesFromTheStageGenerator)
{
    // Shots right of, left of and exactly above her point 0.
    QVec2 centre;
    m_rie->GetPoint(&centre, 0, TSL_SPACE_WORLD);
    auto* right = m_world->Join(new EnemyShot(centre.x + 20.0f, centre.y, -3.0f, 4.0f));
    auto* left = m_world->Join(new EnemyShot(centre.x - 20.0f, centre.y, 5.0f, 0.0f, 3));
    auto* above = m_world->Join(new EnemyShot(centre.x, centre.y, 0.0f, 6.0f));
    auto* far = m_world->Join(new EnemyShot(centre.x + 500.0f, centre.y, -3.0f, 0.0f));
    auto* own = new EnemyShot(centre.x, centre.y, 1.0f, 0.0f);
    own->m_collGroup = 1;
    m_world->Join(own);
    QRandom expected = *g_stageRand;
    const QRect box{tslTrunc(centre.x) - 30, tslTrunc(centre.y) - 30, tslTrunc(centre.x) + 30,
                    tslTrunc(centre.y) + 30};
    tslCChara* first = nullptr;
    ASSERT_TRUE(tslShot_ReflectInAttackBox(m_rie, &box, &first));
    EXPECT_EQ(first, right);
    struct Expect {
        EnemyShot* shot;
        float speed;
        float side;
    };
    for (const Expect e : {Expect{right, 5.0f, 1.0f}, Expect{left, 5.0f, -1.0f}, Expect{above, 6.0f, 0.0f}}) {
        const uint64_t d = qrand_next_u32(&expected);
        const int32_t degrees = static_cast<int32_t>((d * 31u) >> 32) - 60;
        ASSERT_GE(degrees, -60);
        ASSERT_LE(degrees, -30);
        const float a = static_cast<float>(degrees) * 3.14159f / 180.0f;
        EXPECT_NEAR(e.shot->m_vel.x, std::cos(a) * e.speed * e.side, 1e-4f);
        EXPECT_NEAR(e.shot->m_vel.y, std::sin(a) * e.speed, 1e-4f);
    }
    EXPECT_EQ(above->m_vel.x, 0.0f) << "straight up";
    EXPECT_EQ(left->m_facing, -1) << "a type-3 shot faces away";
    EXPECT_EQ(far->m_vel.x, -3.0f) << "outside the rectangle";
    EXPECT_EQ(own->m_vel.x, 1.0f) << "her own side";
    EXPECT_EQ(g_stageRand->m_draws, expected.m_draws) << "one draw a shot";
    EXPECT_TRUE(m_rie->m_knockXActive) << "she recoils";

    // Without a rectangle her own attack box is used: none while standing.
    EXPECT_FALSE(tslShot_ReflectInAttackBox(m_rie, nullptr, nullptr));
    std::vector<tslCChara*> list;
    EXPECT_FALSE(tslShot_CollectInAttackBox(&list, m_rie, nullptr));
}

// Her actions from standing, as the pad leads her into them and as each one ends: the distinct
// actions she passes through, in order. The jumping attack starts only while she is more than
// PlayerJumpAttackMinHeight (40) above the ground; one that reaches the ground lands at once.
TEST_F(RieTest, HerActionsEndWhereTheyBelong)
{
    struct Case {
        const char* name;
        std::string frames;
        std::vector<int32_t> actions;
    };
    auto rest = [](const char* a_word, int a_count) {
        std::string out;
        for (int i = 0; i < a_count; ++i)
            out += std::string(" ") + a_word;
        return out;
    };
    // A jump from standing lands 36 frames after B; an A that follows 32 empty frames finds her
    // falling 48 above the ground, one that follows 33 only 37 above it.
    const std::vector<int32_t> jump{ACT_STAND, ACT_VERTJUMP, ACT_VERTJUMP_UP};
    auto then = [](std::vector<int32_t> a_first, std::initializer_list<int32_t> a_more) {
        a_first.insert(a_first.end(), a_more);
        return a_first;
    };
    const Case cases[] = {
        {"the first slash ends standing", "A" + rest(".", 20), {ACT_STAND, ACT_RIE_ATTACK1, ACT_STAND}},
        {"the crouching slash ends crouching; without down she gets up", "2 2A" + rest(".", 20),
         {ACT_STAND, ACT_CROUCH_LOOP, ACT_CROUCH_SLASH, ACT_CROUCH_END}},
        {"the crouching slash ends crouching; down held keeps her there", "2 2A" + rest("2", 20),
         {ACT_STAND, ACT_CROUCH_LOOP, ACT_CROUCH_SLASH, ACT_CROUCH_LOOP}},
        {"the upward slash ends looking up",
         "A . . 8A" + rest("8", 20),
         {ACT_STAND, ACT_RIE_ATTACK1, ACT_RIE_ATTACK_UP, ACT_STAND_LOOKUP_LOOP}},
        {"a jumping attack that ends in the air falls", "B . . . A" + rest(".", 60),
         then(jump, {ACT_RIE_JUMP_SLASH, ACT_VERTJUMP_FALL, ACT_JUMP_LANDING, ACT_STAND})},
        {"a jumping attack that reaches the ground lands", "B" + rest(".", 32) + " A" + rest(".", 30),
         then(jump, {ACT_VERTJUMP_FALL, ACT_RIE_JUMP_SLASH, ACT_JUMP_LANDING, ACT_STAND})},
        {"too low for a jumping attack", "B" + rest(".", 33) + " A" + rest(".", 30),
         then(jump, {ACT_VERTJUMP_FALL, ACT_JUMP_LANDING, ACT_STAND})},
        {"the throw ends standing", "C" + rest(".", 20), {ACT_STAND, ACT_RIE_ATTACK_THROW1, ACT_STAND}},
        {"the back step ends standing",
         "A 4 . 4" + rest(".", 30),
         {ACT_STAND, ACT_RIE_ATTACK1, ACT_RIE_BACKSTEP, ACT_STAND}},
        {"A while running slashes", "6 6 6A" + rest(".", 20), {ACT_STAND, ACT_RUN, ACT_RIE_ATTACK1, ACT_STAND}},
        {"A as she turns back out of a run slashes",
         "6" + rest("6", 11) + " 4A" + rest(".", 20),
         {ACT_STAND, ACT_RUN, ACT_RUN_LOOP, ACT_RIE_ATTACK1, ACT_STAND}},
        {"A while running left slashes", "4 4 4A" + rest(".", 20), {ACT_STAND, ACT_RUN, ACT_RIE_ATTACK1, ACT_STAND}},
        {"up looks up until released",
         "8" + rest("8", 10) + rest(".", 20),
         {ACT_STAND, ACT_STAND_LOOKUP, ACT_STAND_LOOKUP_LOOP, ACT_STAND_LOOKUP_END, ACT_STAND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRie();
        std::vector<int32_t> seen{m_rie->m_action};
        size_t at = 0;
        while (at < c.frames.size()) {
            size_t end = c.frames.find(' ', at);
            if (end == std::string::npos)
                end = c.frames.size();
            Play(c.frames.substr(at, end - at));
            if (m_rie->m_action != seen.back())
                seen.push_back(m_rie->m_action);
            if (m_rie->m_action == ACT_RIE_JUMP_SLASH) {
                EXPECT_LT(m_rie->m_pos.y, 400.0f) << "the jumping attack ends where she lands";
            }
            at = end + 1;
        }
        EXPECT_EQ(seen, c.actions);
    }
}

// The slash command (up pressed twice, then C) starts the upper cut's third part, with its own
// motion, from a stand or out of a run either way, and ends standing.
TEST_F(RieTest, TheSlashCommandCutsUpwardFromAStandOrARunAndEndsStanding)
{
    struct Case {
        const char* name;
        std::string frames;
        int32_t facing;
    };
    const Case cases[] = {
        {"standing", "8 . 8C", 1},
        {"running right", "6 9 6 9C", 1},
        {"running left", "4 7 4 7C", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRie();
        Play(c.frames);
        EXPECT_EQ(m_rie->m_action, 0x041009) << std::hex << m_rie->m_action;
        EXPECT_EQ(m_rie->m_motion, MOTION_RIE_ATTACK_UPPER_C);
        EXPECT_EQ(m_rie->m_facing, c.facing);
        EXPECT_TRUE(QueuedShots().empty()) << "the command's C throws nothing";
        for (int i = 0; i < 20 && m_rie->m_action == 0x041009; ++i)
            Play(".");
        EXPECT_EQ(m_rie->m_action, ACT_STAND) << std::hex << m_rie->m_action;
    }
}

// Each of her own actions (the ones her fight's AI sets among them) plays the animation of its
// own motion, looping or not as the action wants.
TEST_F(RieTest, EachOfHerActionsPlaysItsOwnMotion)
{
    struct Case {
        int32_t action;
        const char* motion;
        bool loop;
    };
    const Case cases[] = {
        {ACT_RIE_ATTACK_THROW1, "RIE_ATTACK_THROW1", false},
        {ACT_RIE_ATTACK1, "RIE_ATTACK1", true},
        {ACT_RIE_ATTACK2_A, "RIE_ATTACK2_A", true},
        {ACT_RIE_ATTACK2_B, "RIE_ATTACK2_B", true},
        {ACT_RIE_ATTACK_UP, "RIE_ATTACK_UP", true},
        {0x041007, "RIE_ATTACK_UPPER_A", false},
        {0x041008, "RIE_ATTACK_UPPER_B", false},
        {0x041009, "RIE_ATTACK_UPPER_C", false},
        {0x04100A, "RIE_ATTACK_UPPER_D", false},
        {0x04100B, "RIE_ATTACK_UPFRONT", true},
        {ACT_RIE_BACKSTEP, "RIE_BACKSTEP", true},
        {ACT_RIE_JUMP_SLASH, "RIE_ATTACK_JUMP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        NewRie();
        m_rie->SetAction(c.action);
        EXPECT_STREQ(tslMotion_Name(m_rie->m_motion), c.motion);
        ASSERT_NE(m_rie->m_aniPlay->m_ani, nullptr);
        const std::string& file = m_rie->m_aniPlay->m_ani->m_name;
        EXPECT_NE(file.find(std::string(".") + c.motion + ".ani"), std::string::npos) << file;
        EXPECT_EQ(m_rie->m_aniPlay->m_wrap, c.loop);
    }
}

// Of the actions with motions of her own, only the jumping attack is heard as it starts: the
// slash sound, once, every time it starts.
TEST_F(RieTest, OnlyTheJumpingAttackPlaysTheSlashSoundAsItStarts)
{
    // Those the kit has motions for.
    const int32_t actions[] = {ACT_RIE_ATTACK_THROW1, ACT_RIE_ATTACK1,   ACT_RIE_ATTACK2_A, ACT_RIE_ATTACK2_B,
                               ACT_RIE_ATTACK_UP,     0x041007,          0x041008,          ACT_RIE_BACKSTEP,
                               ACT_CROUCH_SLASH,      ACT_RIE_JUMP_SLASH};
    for (const int32_t action : actions) {
        SCOPED_TRACE(testing::Message() << std::hex << action);
        NewRie();
        sound_test::SoundRecorder sounds;
        const std::vector<sound_test::PlayedSound> slash{{1, "@nao_slash"}};
        const std::vector<sound_test::PlayedSound> none;
        m_rie->SetAction(action);
        EXPECT_EQ(sounds.take(), action == ACT_RIE_JUMP_SLASH ? slash : none);
        m_rie->SetAction(action); // started again
        EXPECT_EQ(sounds.take(), action == ACT_RIE_JUMP_SLASH ? slash : none);
    }
}

// What a stage script reads of her animation (its chara parameter command): parameter 0 is 1 on
// the first tick of each page and 0 on the others, parameter 1 the page she is on.
TEST_F(RieTest, ParametersZeroAndOneFollowThePagesOfHerMotion)
{
    m_rie->SetAction(ACT_RIE_ATTACK1); // 6 pages of 2 ticks
    std::vector<std::pair<float, float>> seen;
    for (int32_t tick = 0; tick < 6; ++tick) {
        seen.push_back({m_rie->GetParam(0), m_rie->GetParam(1)});
        Play(".");
    }
    const std::vector<std::pair<float, float>> want{{1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                                                    {0.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 2.0f}};
    EXPECT_EQ(seen, want);
}

// Dead she is thrown up, falls, lands and stays down; the death sound is heard once.
TEST_F(RieTest, DeadSheIsThrownUpLandsAndStaysDown)
{
    sound_test::SoundRecorder sounds;
    tslHitRecord h = hit(3.0f, 0, 1000);
    ASSERT_TRUE(m_rie->OnDamaged(&h));
    std::vector<int32_t> actions{m_rie->m_action};
    float highest = m_rie->m_pos.y;
    for (int frame = 0; frame < 120; ++frame) {
        Frame(m_rie);
        highest = std::min(highest, m_rie->m_pos.y);
        if (m_rie->m_action != actions.back())
            actions.push_back(m_rie->m_action);
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{ACT_DEAD, ACT_DEAD_END})) << "the landing passes within its frame";
    EXPECT_LT(highest, 400.0f - 10.0f) << "thrown up first";
    EXPECT_EQ(m_rie->m_pos.y, 400.0f) << "down on the floor";
    EXPECT_EQ(m_rie->m_life, 0);
    EXPECT_EQ(sounds.count("@nao_dead"), 1);
}

} // namespace
