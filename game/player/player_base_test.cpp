/*
 * Tests the base player class tslCPlayer: how it reads its parameter file, its hit boxes, attack
 * and knockback handling, the per-frame Step, drawing and pad vibration. BasePlayer supplies a
 * minimal concrete player, and PlayerFixture writes small data files into a temporary tree and
 * loads the settings. Most tests then call MakeNao, give the player an animation through
 * PlayAnimation where attack data matters, set public fields by hand and check what a single call
 * changes. Game flags, g_player, g_demo and the parameter cache are global, so the fixture resets
 * them around a test. Players are released by hand at the end of a test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/input/input.h"
#include "game/core/chara_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/input_record.h"
#include "game/player/player.h"
#include "game/player/player_test_support.h"
#include "game/player/vibration.h"
#include "game/stage/demo.h"
#include "game/stage/stage.h"
#include "tools/datakit/anim_writer.h"

namespace {

using core_test::DataTreeTest;
using core_test::loose;
using core_test::ReportWatch;

// A concrete player whose control is whatever the test sets.
class BasePlayer : public tslCPlayer {
public:
    explicit BasePlayer(int32_t a_kind)
        : tslCPlayer(a_kind)
    {
    }
    void CreateAfterImage() override {}
    void DrawBody() override {}
    void UpdateAction(bool) override {}
    // Stores the code as it is, with no motion change, so a test can read from m_action which
    // action the base class asked for.
    void SetAction(int32_t a_action) override { m_action = a_action; }
    void StartSlash() override {}
    // Offers no animation for any motion; what a test plays comes from PlayAnimation instead.
    QAni* GetMotionAni(int32_t) override { return nullptr; }
    // Runs inside Step. The check matters because calling an empty std::function throws, and most
    // tests leave it unset.
    void Control() override
    {
        if (control)
            control(this);
    }
    void CancelShot() override {}
    bool IsRie() override { return false; }
    tslInputRecord* GetInputRecord() override { return &g_neutralInput; }
    QKeyState GetPad() override { return QKeyState{}; }

    // Whatever the function captures by reference must outlive the next Step, since it is called
    // from there and not where it is set.
    std::function<void(BasePlayer*)> control;
};

// Every key of the parameter file in reading order, one a line, with the value the fixture
// gives it.
constexpr const char* kParamText = R"(DOWN_MUTEKI_TIME = 90
ARM_TIMER = 40
ARM_DELAY = 8
SLIDING_MINSPEED = 2.0
ACCEL_GRAV_Y = 0.6
ACCEL_GRAV2_Y = 0.35
MAX_FALL_SPEED_Y = 14.0
JUMP_SPEED_Y_UP = -18.0
jx0 = 0.8
jx1 = 0.5
START_CHARGE_TIME = 20
DAMAGE_VX = 4.0
DAMAGE_VY = -6.0
DEAD_VX = 3.0
DEAD_VY = -8.0
MIN_SLIDING_TIME = 12
DAMAGE_WAVE_X = 3
PLAYER_HP = 100
PLAYER_MANA = 1000
PLAYER_MAX_CHARGE = 100
PLAYER_MANA_DELAY = 30
PLAYER_MANA_GAIN = 4
PLAYER_MANA_GAIN_QUICK = 10
PLAYER_CHARGE_SPEED = 2
PLAYER_NO_RECOVERY_TIME = 60
MUZZLE_EFF_MINSCALING = 0.5
MUZZLE_EFF_MAXSCALING = 1.5
SCREEN_BLACK_MAXALPHA = 160
KNOCKBACK_MAX_TIME = 20
HIT_WAIT = 4
SHOT_RECOIL_SPEED_MIN = 1.0
SHOT_RECOIL_SPEED_MAX = 3.0
SHOT_RECOIL_FRICTION = 0.2
ENEMY_KNOCKBACK_SPEED = 4.0
DAMAGE_KNOCKBACK_SPEED_MIN = 2
DAMAGE_KNOCKBACK_SPEED_MAX = 6
DAMAGE_KNOCKBACK_FRICTION = 0.3
DAMAGE_KNOCKBACK_TIME_MAX = 20
DAMAGE_CHANGE_ANI_TIME = 12
DAMAGE_RECOVERY_TIME = 40
DAMAGE_MUTEKI_TIME = 120
DAMAGE_TIME = 60
DAMAGE_DOWN_VAL = 30
FallQuakeX = 0
FallQuakeY = 6
FallQuakeTime = 12
HitHeadQuakeX = 2
HitHeadQuakeY = 4
HitHeadQuakeTime = 10
HitHeadEffectY = -150
RollingFallSpeedX = 4.0
RollingFallSpeedY = -2.0
HitHeadSpeedY = 2.0
MAX_ATTACKABLE_TARGETS = 4)";

// The parameter file's text without the lines of the keys named.
std::string param_text(const std::set<std::string>& a_missing = {})
{
    // Works line by line on kParamText, so the order of the remaining keys stays the same, which
    // the row order test relies on.
    std::string text;
    std::istringstream lines(kParamText);
    // The key is the text before the first space and is compared whole: leaving out PLAYER_MANA
    // keeps PLAYER_MANA_GAIN. The lines of kParamText must therefore keep a space after the key.
    for (std::string line; std::getline(lines, line);)
        if (!a_missing.count(line.substr(0, line.find(' '))))
            text += line + "\n";
    return text;
}

// Nao's files and the settings table, over a data tree with or without a video object.
template <class Base>
class PlayerFixture : public Base {
protected:
    // The calls go through this-> because Base is a template parameter, and names from such a base
    // are not found otherwise.
    void SetUp() override
    {
        Base::SetUp();
        tslGameFlags_Reset();
        // The files must exist before tslSettings_Load below reads the damage rectangles. The XML
        // holds a single STAND action, which the construction test looks up.
        this->write(
            {loose("settings.luabin", "PlayerDamageRect_Jump = {-20, -120, 20, -16}\n"
                                      "PlayerDamageRect_Stand = {-20, -140, 20, 0}\n"
                                      "PlayerDamageRect_Crouch = {-24, -84, 24, 0}\n"),
             loose("nao.xmlbin", "<?xml version=\"1.0\"?>\n<chara><action name=\"STAND\"><frame/></action></chara>")});
        tslSettings_Load();
    }
    // Clears the global pointers first: the objects they point to may be locals of the test body,
    // such as the demo settings, and are gone by now.
    void TearDown() override
    {
        g_player = nullptr;
        g_demo = nullptr;
        tslGameFlags_Reset();
        // Released before the base fixture takes the data tree down, in the reverse order of
        // SetUp.
        tslSettings_Release();
        Base::TearDown();
    }

    // Nao's player built from the fixture's parameter file.
    BasePlayer* MakeNao(const std::set<std::string>& a_missing = {})
    {
        // Rewrites the file on each call, so one test can build players from different parameter
        // sets.
        this->write({loose("nao.luabin", param_text(a_missing))});
        // Without this, a second call in a test could get the cached text of the first and the
        // missing keys would have no effect.
        tslData_ClearLuabinCache();
        // The caller owns the player and ends it with release().
        return new BasePlayer(0);
    }

    // An animation of the pages given, each with its attack data or none, played by the player.
    void PlayAnimation(tslCPlayer* a_player, const std::vector<std::vector<int32_t>>& a_attacks, int32_t a_facing,
                       int32_t a_ox = 0, int32_t a_oy = 0)
    {
        // Builds the animation in memory, writes it as a file and loads it through the game's own
        // loader, so the tests see pages as the game would.
        datakit::AniDoc doc;
        doc.origin_x = a_ox;
        doc.origin_y = a_oy;
        doc.facing = a_facing;
        for (const std::vector<int32_t>& attack : a_attacks) {
            datakit::AniPage page;
            // Two ticks a page leave room for a tick that is not the first, which the hit set test
            // needs.
            page.delay = 2;
            // An empty list makes a page without any info entry, which is how the tests express a
            // page with no attack.
            if (!attack.empty()) {
                datakit::AniInfo info;
                info.key = 0;
                // The order is left, top, right, bottom, damage: {5, -40, 30, -10, 7} is a
                // rectangle followed by 7 points of damage.
                for (size_t i = 0; i < attack.size(); ++i)
                    info.values[i] = attack[i];
                page.info.push_back(info);
            }
            doc.pages.push_back(page);
        }
        // The counter gives each call of a test a new name (attack0.ani, attack1.ani), so the
        // loader is not asked again for a name it has already loaded.
        const std::string name = "attack" + std::to_string(m_anis++) + ".ani";
        this->write({{name, datakit::ani_file(doc), false}});
        QAni* ani = tslData_LoadAni(name.c_str());
        // A failed ASSERT leaves this helper but not the test that called it; the player then
        // keeps its earlier animation.
        ASSERT_NE(ani, nullptr);
        // The player already holds a play object from its construction, so that one is given up
        // before the field is overwritten.
        a_player->m_aniPlay->release();
        a_player->m_aniPlay = QAniPlay::create(ani);
        // Gives back the reference obtained from the load; from here on the animation is reached
        // through m_aniPlay.
        ani->release();
    }

    int32_t m_anis = 0;
};

using PlayerBaseTest = PlayerFixture<DataTreeTest>;
using PlayerDrawTest = PlayerFixture<core_test::DataTreeVideoTest>;

TEST_F(PlayerBaseTest, ParametersAreReadInTheTablesRowOrderAndAMissingKeyIsReportedAsZero)
{
    // Two keys are left out at a time and the last report is compared, which shows which of the
    // two is read later. With PLAYER_HP and DAMAGE_WAVE_X missing, the last report names
    // PLAYER_HP, so DAMAGE_WAVE_X came first.
    struct Case {
        std::set<std::string> missing;
        int32_t reports;
        const char* last;
    };
    // The row order differs from the block's field order: DOWN_MUTEKI_TIME is read first,
    // DAMAGE_WAVE_X before PLAYER_HP, MAX_ATTACKABLE_TARGETS last.
    const Case cases[] = {
        {{}, 0, ""},
        {{"ARM_TIMER", "DOWN_MUTEKI_TIME"}, 2, "qis10: [nao.lua] 'ARM_TIMER'\n"},
        {{"PLAYER_HP", "DAMAGE_WAVE_X"}, 2, "qis10: [nao.lua] 'PLAYER_HP'\n"},
        {{"jx1", "MAX_FALL_SPEED_Y"}, 2, "qis13: [nao.lua] 'jx1'\n"},
        {{"MAX_ATTACKABLE_TARGETS", "HitHeadSpeedY"}, 2, "qis10: [nao.lua] 'MAX_ATTACKABLE_TARGETS'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // Created anew for each case, ahead of the player, so that it counts the reports of this
        // construction alone.
        ReportWatch reports;
        BasePlayer* nao = MakeNao(c.missing);
        EXPECT_EQ(reports.count(), c.reports);
        if (c.reports > 0) {
            EXPECT_EQ(reports.last(), c.last);
        }
        const tslPlayerParams& p = nao->m_params;
        // A missing key must give zero without shifting its neighbours: the keys still present
        // keep the values of kParamText.
        EXPECT_EQ(p.DOWN_MUTEKI_TIME, c.missing.count("DOWN_MUTEKI_TIME") ? 0 : 90);
        EXPECT_EQ(p.ARM_TIMER, c.missing.count("ARM_TIMER") ? 0 : 40);
        EXPECT_EQ(p.DAMAGE_WAVE_X, c.missing.count("DAMAGE_WAVE_X") ? 0 : 3);
        EXPECT_FLOAT_EQ(p.jx1, c.missing.count("jx1") ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(p.MAX_FALL_SPEED_Y, c.missing.count("MAX_FALL_SPEED_Y") ? 0.0f : 14.0f);
        EXPECT_FLOAT_EQ(p.HitHeadSpeedY, c.missing.count("HitHeadSpeedY") ? 0.0f : 2.0f);
        EXPECT_FLOAT_EQ(p.JUMP_SPEED_Y_UP, -18.0f);
        EXPECT_EQ(p.DAMAGE_DOWN_VAL, 30);
        EXPECT_EQ(nao->m_maxVictims, c.missing.count("MAX_ATTACKABLE_TARGETS") ? 0 : 4);
        // PLAYER_HP fills both the current and the maximum life, so without the key the player
        // starts with 0 of 0.
        const int32_t hp = c.missing.count("PLAYER_HP") ? 0 : 100;
        EXPECT_EQ(nao->m_life, hp);
        EXPECT_EQ(nao->m_maxLife, hp);
        nao->release();
    }
}

TEST_F(PlayerBaseTest, ConstructionSetsUpTheStoreTheRectanglesAndTheFlags)
{
    // Set before construction, because the constructor takes the air jump allowance from this
    // flag; the 3 comes back in m_airJumpAllowance and m_airJumpsLeft.
    tslGameFlags[5] = 3;
    BasePlayer* nao = MakeNao();
    ASSERT_NE(nao->m_actionDoc, nullptr);
    EXPECT_NE(nao->m_actionDoc->find_child("action", "name", "STAND"), nullptr);
    // The meter starts full, and its waits and gains come from the PLAYER_MANA keys and
    // PLAYER_NO_RECOVERY_TIME: 30 after use, 60 after running empty.
    EXPECT_EQ(nao->m_mana->amount, 1000);
    EXPECT_EQ(nao->m_mana->maximum, 1000);
    EXPECT_EQ(nao->m_mana->waitAfterUse, 30);
    EXPECT_EQ(nao->m_mana->waitAfterEmpty, 60);
    EXPECT_EQ(nao->m_mana->gain, 4);
    EXPECT_EQ(nao->m_mana->quickGain, 10);
    EXPECT_FALSE(nao->m_mana->emptied);
    EXPECT_EQ(nao->m_damageRectStand.top, -140);
    EXPECT_EQ(nao->m_damageRectCrouch.left, -24);
    EXPECT_EQ(nao->m_damageRectJump.bottom, -16);
    // Masking and comparing with the same value demands that all six bits are set, while other
    // flags may have any state.
    EXPECT_EQ(nao->m_flags & 0xc00314u, 0xc00314u);
    EXPECT_EQ(nao->GetParam(10), 1.0f);
    EXPECT_EQ(nao->m_airJumpAllowance, 3);
    EXPECT_EQ(nao->m_airJumpsLeft, 3);
    // Checked before the lookup by index, which would itself insert an empty entry if the key were
    // absent.
    ASSERT_EQ(nao->m_watchers.count(2), 1u);
    auto* watcher = dynamic_cast<CAltitudeWatcher*>(nao->m_watchers[2].get());
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->m_requery, 8);
    EXPECT_EQ(watcher->m_cachedX, -100000);
    ASSERT_NE(nao->m_aniPlay, nullptr);
    // The play object exists from the start but has no animation yet. PlayAnimation depends on
    // this when it releases the old object without a null check.
    EXPECT_EQ(nao->m_aniPlay->m_ani, nullptr);
    EXPECT_TRUE(nao->m_aniPlay->m_wrap);
    nao->release();

    // A demo allows exactly one air jump, whatever the flag says.
    tslDemoSettings demo;
    // Set before MakeNao, since the allowance is settled during construction. Flag 5 still holds 3
    // here, so the 1 can only come from the demo.
    g_demo = &demo;
    nao = MakeNao();
    EXPECT_EQ(nao->m_airJumpAllowance, 1);
    nao->release();
}

TEST_F(PlayerBaseTest, AnotherKindReadsNoFile)
{
    // The tree holds no parameter file and no "rie" files: reading one would end the process.
    ReportWatch reports;
    // Kind 2 still gets a mana meter and the same starting flags, but its parameters stay zero.
    auto* boss = new BasePlayer(2);
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(boss->m_actionDoc, nullptr);
    EXPECT_EQ(boss->m_params.PLAYER_HP, 0);
    EXPECT_EQ(boss->m_params.MAX_FALL_SPEED_Y, 0.0f);
    EXPECT_EQ(boss->m_maxLife, 0);
    EXPECT_EQ(boss->m_mana->maximum, 0);
    EXPECT_EQ(boss->m_flags & 0xc00314u, 0xc00314u);
    boss->release();
}

TEST_F(PlayerBaseTest, TheDamageBoxFollowsTheStance)
{
    BasePlayer* nao = MakeNao();
    // The values serve as indices into rects below, so the order must match: Jump 1, Stand 2,
    // Crouch 3, with a null pointer at None.
    enum Kind { None, Jump, Stand, Crouch };
    const struct {
        int32_t action;
        Kind kind;
    } cases[] = {
        {ACT_STAND, Stand},
        {ACT_GUARD, Stand},
        {ACT_CROUCH, Crouch},
        {ACT_GUARD_CROUCH_KEEP, Crouch},
        {ACT_HIGHJUMP_UP, Jump},
        {ACT_FALL_SUDDENLY_BACK, Jump},
        {ACT_FALL_SUDDENLY_FRONT, Jump},
        {ACT_INIT, None},
        {ACT_ROLLING, None},
        {ACT_GETUP_BACK, None},
        {ACT_GETUPJUMP_BACK_LOOP, None},
        {ACT_FALL_SUDDENLY_BACK2, None},
        {ACT_SLIDING, None},
        {ACT_SLIDING_LOOP, None},
        {ACT_JUMP_HITHEAD_DAMAGE, None}, // a damage action, though airborne
        {0x080801, None},                // a death action, though airborne
        {0x000005, None},                // no stance bit at all
    };
    // Points into the player, so the pointers hold only until its release at the end of the test.
    const QRect* rects[] = {nullptr, &nao->m_damageRectJump, &nao->m_damageRectStand, &nao->m_damageRectCrouch};
    for (const auto& c : cases) {
        SCOPED_TRACE(tslActionCode_ToName(c.action));
        nao->m_action = c.action;
        // The starting values match none of the three rectangles, so a box reported as found but
        // never filled would fail.
        QRect box{1, 2, 3, 4};
        const int32_t found = nao->GetBox(&box, TSL_BOX_DAMAGE, 0);
        if (c.kind == None) {
            EXPECT_EQ(found, 0);
            continue;
        }
        ASSERT_NE(found, 0);
        const QRect& want = *rects[c.kind];
        EXPECT_EQ(box.left, want.left);
        EXPECT_EQ(box.top, want.top);
        EXPECT_EQ(box.right, want.right);
        EXPECT_EQ(box.bottom, want.bottom);
        // There is one damage box; asking for index 1 ends a caller's loop with 0.
        EXPECT_EQ(nao->GetBox(&box, TSL_BOX_DAMAGE, 1), 0);
    }
    nao->release();
}

TEST_F(PlayerBaseTest, NoDamageBoxUnderABarrierWhileInvincibleOrWithoutLife)
{
    BasePlayer* nao = MakeNao();
    nao->m_action = ACT_STAND;
    QRect box;
    // Shows that a plain standing player has a box, so the zeros below come from the change made
    // and not from the setup.
    ASSERT_NE(nao->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);

    const std::vector<std::function<void(BasePlayer*)>> hide = {
        [](BasePlayer* p) { p->m_protectionBarrier = new CProtectionBarrier; },
        [](BasePlayer* p) { p->m_invincibleTimer = 30; },
        [](BasePlayer* p) { p->m_invincibleTimer = -1; }, // never runs out
        [](BasePlayer* p) { p->m_flags |= TSL_CHARA_INVINCIBLE; },
        [](BasePlayer* p) { p->m_life = 0; },
        [](BasePlayer* p) { p->m_flags |= TSL_CHARA_KILLED; },
    };
    for (size_t i = 0; i < hide.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh player for each entry, so that one condition cannot hide the failure of the
        // next.
        BasePlayer* p = MakeNao();
        p->m_action = ACT_STAND;
        hide[i](p);
        EXPECT_EQ(p->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
        p->release();
    }
    nao->release();
}

TEST_F(PlayerBaseTest, TheBodyBoxIsLowWhileCrouchingOrSliding)
{
    BasePlayer* nao = MakeNao();
    // The last row shows the shift: m_shadowOffsetY of 6 moves the standing box down as a whole,
    // from top -150 and bottom 0 to -144 and 6, so the height stays 150.
    const struct {
        int32_t action;
        int32_t motion;
        int32_t shift;
        QRect want;
    } cases[] = {
        {ACT_STAND, 0, 0, kPlayerBodyStand},
        {ACT_HIGHJUMP_UP, 20, 0, kPlayerBodyStand},
        {ACT_CROUCH, 0, 0, kPlayerBodyLow},
        {ACT_SLIDING, 17, 0, kPlayerBodyLow}, // by the motion: sliding has no crouch bit
        {ACT_STAND, 17, 0, kPlayerBodyLow},
        {ACT_STAND, 0, 6, {-24, -144, 24, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tslActionCode_ToName(c.action));
        nao->m_action = c.action;
        nao->m_motion = c.motion;
        nao->m_shadowOffsetY = c.shift;
        QRect box;
        ASSERT_NE(nao->GetBox(&box, TSL_BOX_BODY, 0), 0);
        EXPECT_EQ(box.left, c.want.left);
        EXPECT_EQ(box.top, c.want.top);
        EXPECT_EQ(box.right, c.want.right);
        EXPECT_EQ(box.bottom, c.want.bottom);
    }
    QRect box;
    EXPECT_EQ(nao->GetBox(&box, TSL_BOX_BODY, 1), 0);
    // The player has no sensor box, even at index 0.
    EXPECT_EQ(nao->GetBox(&box, TSL_BOX_SENSOR, 0), 0);
    nao->release();
}

TEST_F(PlayerBaseTest, TheAttackBoxIsThePagesRectangleFromTheOriginDoubledAndMirrored)
{
    BasePlayer* nao = MakeNao();
    // Worked out for facing 1: left (5 - 10) x 2 = -10, top (-40 - 20) x 2 = -120, right (30 - 10)
    // x 2 = 40, bottom (-10 - 20) x 2 = -60. Facing -1 negates the two x values and swaps them, so
    // left stays the smaller: -40 to 10.
    const struct {
        int32_t facing;
        QRect want;
    } cases[] = {
        // {5, -40, 30, -10} less the origin (10, 20), doubled.
        {1, {-10, -120, 40, -60}},
        {-1, {-40, -120, 10, -60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        PlayAnimation(nao, {{}, {5, -40, 30, -10, 7}}, c.facing, 10, 20);
        QRect box;
        EXPECT_EQ(nao->GetBox(&box, TSL_BOX_ATTACK, 0), 0); // page 0 carries none
        nao->m_aniPlay->setpage(1);
        ASSERT_NE(nao->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
        EXPECT_EQ(box.left, c.want.left);
        EXPECT_EQ(box.top, c.want.top);
        EXPECT_EQ(box.right, c.want.right);
        EXPECT_EQ(box.bottom, c.want.bottom);
        EXPECT_EQ(nao->GetBox(&box, TSL_BOX_ATTACK, 1), 0);
        // None in a hit stop, its last frame too.
        for (int32_t hit_stop : {2, 1}) {
            // Both values must hide the box: the check is for any hit stop left, not for more than
            // one frame of it.
            nao->m_hitStop = hit_stop;
            EXPECT_EQ(nao->GetBox(&box, TSL_BOX_ATTACK, 0), 0) << "hit stop " << hit_stop;
        }
        nao->m_hitStop = 0;
        // Any life but none keeps the box, the last point of it too.
        const int32_t full = nao->m_life;
        for (int32_t life : {0, 1, 2}) {
            nao->m_life = life;
            EXPECT_EQ(nao->GetBox(&box, TSL_BOX_ATTACK, 0) != 0, life != 0) << "life " << life;
        }
        // Restored because the loop above ends with a life of 2 and the next facing uses the same
        // player.
        nao->m_life = full;
    }
    // A motion without pages (a damaged file) has no attack, and no page is read for one.
    PlayAnimation(nao, {}, 1);
    QRect box;
    EXPECT_EQ(nao->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    // Asks about the current page and the one before it, so it too must cope with an animation
    // that has none.
    EXPECT_FALSE(nao->ShouldClearHitSet());
    nao->release();
}

TEST_F(PlayerBaseTest, TheHitSetClearsWhereAnAttackStartsAfterAPageWithoutOne)
{
    BasePlayer* nao = MakeNao();
    // Pages 0, 2 and 3 attack and page 1 does not, which gives two separate attacks: one on page 0
    // and one that runs over pages 2 and 3.
    PlayAnimation(nao, {{1, 1, 2, 2, 1}, {}, {1, 1, 2, 2, 1}, {1, 1, 2, 2, 1}}, 1);
    const struct {
        int32_t page;
        bool start;
        bool clear;
    } cases[] = {
        {0, true, true},   // the first page has no page before it
        {1, true, false},  // no attack data
        {2, true, true},   // after a page without an attack
        {2, false, false}, // not the page's first tick
        {3, true, false},  // the attack goes on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Puts the page at its first tick; taking one from m_wait below turns that into a later
        // tick of the same page, where the set must be kept so that a victim is not hit again.
        nao->m_aniPlay->setpage(c.page);
        if (!c.start)
            --nao->m_aniPlay->m_wait;
        EXPECT_EQ(nao->ShouldClearHitSet(), c.clear);
    }
    nao->release();
}

TEST_F(PlayerBaseTest, AnAttackHitTakesThePagesDamageAndTheBoost)
{
    BasePlayer* nao = MakeNao();
    PlayAnimation(nao, {{0, 0, 4, 4, 7}, {}}, 1);
    for (bool boost : {false, true}) {
        nao->m_attackBoost = boost;
        tslHitRecord hit;
        // A value unlike the page's 7 shows that the damage is replaced, not added to.
        hit.damage = 99;
        nao->OnAttackHit(&hit);
        // The boost multiplies by five: 7 x 5 = 35. It also adds the attribute bit 0x40000 to the
        // 0x8 that the attack page brings.
        EXPECT_EQ(hit.damage, boost ? 35 : 7);
        EXPECT_EQ(hit.attributes, boost ? 0x40008 : 0x8);
    }
    // A page without attack data leaves the record's damage as it is.
    nao->m_aniPlay->setpage(1);
    tslHitRecord hit;
    hit.damage = 12;
    nao->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 12);
    // Neither attribute bit is set without attack data, although the boost is still on from the
    // loop.
    EXPECT_EQ(hit.attributes, 0);
    nao->release();
}

TEST_F(PlayerBaseTest, HitStopIsSetOnceForTheFirstHitOfAFrame)
{
    // The stop depends on damage against the victim's maximum life of 50: 10 gives 5 frames, 50 or
    // 80 gives 3. The player takes that number, while the victim takes the larger of it and what
    // it already had: 8 stays 8, 2 becomes 3.
    BasePlayer* nao = MakeNao();
    const struct {
        int32_t damage;
        int32_t victimBefore;
        int32_t victimAfter;
        int32_t player;
    } cases[] = {
        {10, 0, 5, 5},                // below the victim's maximum life
        {50, 0, 3, 3},                // as much as its whole life
        {80, 0, 3, 3}, {10, 8, 8, 5}, // the victim keeps a longer stop
        {80, 2, 3, 3},
    };
    PlayAnimation(nao, {{}}, 1); // no attack data: the record's damage stands
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Starts a new frame. Without it the hit of the previous case would still count as this
        // frame's first and the next one would stop nobody.
        nao->Step();
        nao->m_hitStop = 0;
        Held<tslCStillPlayer> first;
        Held<tslCStillPlayer> second;
        first->m_maxLife = second->m_maxLife = 50;
        first->m_hitStop = c.victimBefore;
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.victim = first.p;
        nao->OnAttackHit(&hit);
        EXPECT_EQ(first->m_hitStop, c.victimAfter);
        EXPECT_EQ(nao->m_hitStop, c.player);

        // A second hit in the same frame stops nobody.
        nao->m_hitStop = 0;
        tslHitRecord again;
        again.damage = 10;
        again.victim = second.p;
        // Would give 5 frames to both if it were the first hit, so the zeros show that the frame's
        // first hit blocks it, even with a different victim.
        nao->OnAttackHit(&again);
        EXPECT_EQ(second->m_hitStop, 0);
        EXPECT_EQ(nao->m_hitStop, 0);
    }
    nao->release();
}

TEST_F(PlayerBaseTest, GameFlag24MultipliesTheDamageOfPlayerOneOnly)
{
    BasePlayer* nao = MakeNao();
    BasePlayer* other = MakeNao();
    PlayAnimation(nao, {{0, 0, 4, 4, 7}}, 1);
    PlayAnimation(other, {{0, 0, 4, 4, 7}}, 1);
    // The attacker is compared with this pointer; both players are of the same kind and play the
    // same attack, so nothing else sets them apart.
    g_player = nao;
    const struct {
        int32_t flag;
        BasePlayer* attacker;
        int32_t damage;
    } cases[] = {
        {1, nao, 70},
        {0, nao, 7},
        {1, other, 7},
    };
    for (const auto& c : cases) {
        // With the flag on, player one's 7 becomes 70; the other player's stays 7.
        tslGameFlags[24] = c.flag;
        tslHitRecord hit;
        c.attacker->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, c.damage) << c.flag << (c.attacker == nao ? " player one" : " another");
    }
    // Cleared before the release, so the global never points to a player that is gone.
    g_player = nullptr;
    other->release();
    nao->release();
}

TEST_F(PlayerBaseTest, TheBlinkStaysWithin80And255AndEndsOpaque)
{
    BasePlayer* nao = MakeNao();
    EXPECT_EQ(nao->GetAlpha(), 255);
    nao->m_blink = 1;
    // Step takes one off each frame: the 11 frames of the loop leave 1, and the Step after it
    // reaches 0.
    nao->m_invincibleTimer = 12;
    std::set<int32_t> seen;
    for (int32_t frame = 0; frame < 11; ++frame) {
        nao->Step();
        const int32_t alpha = nao->GetAlpha();
        EXPECT_GE(alpha, 80);
        EXPECT_LE(alpha, 255);
        seen.insert(alpha);
    }
    // More than two different values means a gradual fade, not a switch between two levels.
    EXPECT_GT(seen.size(), 2u);
    EXPECT_LT(*seen.begin(), 255);
    nao->Step(); // the timer runs out
    EXPECT_EQ(nao->m_invincibleTimer, 0);
    EXPECT_EQ(nao->GetAlpha(), 255);

    // Invincible without the blink flag, or for ever: opaque throughout.
    for (int32_t timer : {12, -1}) {
        // Timer 12 runs with the blink off and -1 with it on, so each pass lacks one of the two
        // things blinking needs. Six frames are too few for the 12 to run out.
        nao->m_blink = timer < 0 ? 1 : 0;
        nao->m_invincibleTimer = timer;
        for (int32_t frame = 0; frame < 6; ++frame) {
            nao->Step();
            EXPECT_EQ(nao->GetAlpha(), 255) << timer;
        }
    }
    nao->release();
}

TEST_F(PlayerBaseTest, ManaRefillsQuicklyAfterRunningEmptyOnceTheWaitIsOver)
{
    BasePlayer* nao = MakeNao(); // 1000, gain 4, quick gain 10
    // A reference into the player, valid until its release; Step changes the same meter.
    tslManaMeter& mana = *nao->m_mana;
    mana.amount = 0;
    mana.emptied = true;
    mana.recoveryWait = 2;
    // These two Steps use up the wait of 2 and add nothing. The gain starts with the third, which
    // gives the quick 10.
    nao->Step();
    nao->Step();
    EXPECT_EQ(mana.amount, 0);
    EXPECT_EQ(mana.recoveryWait, 0);
    nao->Step();
    EXPECT_EQ(mana.amount, 10);
    // 995 + 10 would be 1005, so the amount is held at the maximum; reaching it also ends the
    // emptied state and with it the quick gain.
    mana.amount = 995;
    nao->Step();
    EXPECT_EQ(mana.amount, 1000);
    EXPECT_FALSE(mana.emptied);

    // Not emptied: the normal gain, never beyond the maximum.
    mana.amount = 500;
    nao->Step();
    EXPECT_EQ(mana.amount, 504);
    mana.amount = 998;
    nao->Step();
    EXPECT_EQ(mana.amount, 1000);
    nao->release();
}

TEST_F(PlayerBaseTest, TheFallSpeedIsCutAfterControlInTheSameStep)
{
    BasePlayer* nao = MakeNao(); // MAX_FALL_SPEED_Y 14
    nao->m_flags &= ~TSL_CHARA_TERRAIN;
    const struct {
        float set;
        float want;
    } cases[] = {{30.0f, 14.0f}, {14.0f, 14.0f}, {9.5f, 9.5f}, {-20.0f, -20.0f}};
    for (const auto& c : cases) {
        // Sets the speed from within Control, so a cut made earlier in Step would miss it. The
        // limit works downwards only: 30 becomes 14, while a rise of -20 is left alone.
        nao->control = [&c](BasePlayer* p) { p->m_vel.y = c.set; };
        nao->Step();
        EXPECT_EQ(nao->m_vel.y, c.want) << c.set;
    }
    nao->release();
}

TEST_F(PlayerBaseTest, StepCountsFramesAndClearsThePerFrameState)
{
    TestStage stage({{-500, 200, 500, 200}}); // a floor under the feet: no fall, air jumps refilled
    BasePlayer* nao = MakeNao();
    nao->m_pos = {100.0f, 200.0f};
    // Both bits must be gone after one Step; they are state of a single frame.
    nao->m_flags |= 0xc00;
    nao->m_attackHitThisFrame = 1;
    nao->m_airJumpsLeft = 0;
    tslGameFlags[5] = 0;
    // Differs from flag 5, which is 0, so the 2 air jumps found after the Step match this field
    // and not the flag.
    nao->m_airJumpAllowance = 2;
    int32_t seenFrame = -1;
    // The counter goes up before Control runs, which is why the first call sees 1; the -1 above
    // would remain if Control were never called.
    nao->control = [&seenFrame](BasePlayer* p) { seenFrame = p->m_frameCounter; };
    nao->Step();
    EXPECT_EQ(seenFrame, 1);
    EXPECT_EQ(nao->m_framesInMotion, 1);
    EXPECT_EQ(nao->GetParam(50), 1.0f);
    EXPECT_EQ(nao->m_attackHitThisFrame, 0);
    EXPECT_EQ(nao->m_airJumpsLeft, 2); // on the ground
    EXPECT_EQ(nao->m_flags & 0xc00u, 0u);
    EXPECT_EQ(nao->m_prevFeet.x, 100.0f);
    EXPECT_EQ(nao->m_prevFeet.y, 200.0f);
    nao->release();
}

TEST_F(PlayerBaseTest, LocalPointsByIdAndNoneBeyondId4)
{
    BasePlayer* nao = MakeNao();
    // Points 0 and 2 follow the stance, -80 upright and -30 when crouching or sliding. Point 3
    // stays at -80 even in a crouch.
    const struct {
        int32_t action;
        int32_t id;
        bool found;
        QVec2 want;
    } cases[] = {
        {ACT_STAND, 0, true, {0.0f, -80.0f}},  {ACT_STAND, 2, true, {0.0f, -80.0f}},
        {ACT_CROUCH, 0, true, {0.0f, -30.0f}}, {ACT_SLIDING, 2, true, {0.0f, -30.0f}},
        {ACT_STAND, 1, true, {0.0f, 0.0f}},    {ACT_CROUCH, 3, true, {0.0f, -80.0f}},
        {ACT_STAND, 4, true, {0.0f, -120.0f}}, {ACT_STAND, 5, false, {7.0f, 7.0f}},
        {ACT_STAND, 40, false, {7.0f, 7.0f}},  {ACT_STAND, -1, false, {7.0f, 7.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        nao->m_action = c.action;
        // The 7s must survive when the point is not found: the output is written only on success.
        QVec2 point{7.0f, 7.0f};
        EXPECT_EQ(nao->GetLocalPoint(&point, c.id), c.found);
        EXPECT_EQ(point.x, c.want.x);
        EXPECT_EQ(point.y, c.want.y);
    }
    // A point the character does not have has no world position either.
    nao->m_pos = {50.0f, 60.0f};
    // As with the local point, the output keeps its old value on failure.
    QVec2 world{1.0f, 2.0f};
    EXPECT_FALSE(nao->GetPoint(&world, 5, TSL_SPACE_WORLD));
    EXPECT_EQ(world.x, 1.0f);
    nao->release();
}

TEST_F(PlayerBaseTest, ParametersOfItsOwn)
{
    BasePlayer* nao = MakeNao();
    // Several ids answer yes or no as 1 or 0 according to the action: 16 holds in each of the
    // three guard actions listed, including the one that returns to standing.
    const struct {
        int32_t action;
        int32_t id;
        float want;
    } cases[] = {
        {ACT_STAND, 15, 1.0f},      {ACT_ROLLING, 15, 0.0f},       {ACT_GUARD, 16, 1.0f},
        {ACT_JUMP_GUARD, 16, 1.0f}, {ACT_GUARD_TOSTAND, 16, 1.0f}, {ACT_STAND, 16, 0.0f},
        {ACT_CROUCH, 19, 1.0f},     {ACT_STAND, 19, 0.0f},         {ACT_JUMP_HITHEAD_DAMAGE, 54, 1.0f},
        {ACT_STAND, 54, 0.0f},      {ACT_STAND, 3, 100.0f},        {ACT_STAND, 11, 0.0f},
    };
    for (const auto& c : cases) {
        nao->m_action = c.action;
        EXPECT_EQ(nao->GetParam(c.id), c.want) << tslActionCode_ToName(c.action) << " " << c.id;
    }
    // The action is still ACT_STAND from the last row, where id 11 gave 0, so the timer alone
    // turns the answer to 1.
    nao->m_invincibleTimer = -1;
    EXPECT_EQ(nao->GetParam(11), 1.0f);
    nao->release();
}

TEST_F(PlayerBaseTest, OnlyTheHighJumpsRiseTurnsIntoAHeadHit)
{
    BasePlayer* nao = MakeNao();
    // The test relies on BasePlayer::SetAction storing the code directly; the standing player
    // below shows that a bump in another action changes nothing.
    nao->m_action = ACT_HIGHJUMP_UP;
    nao->OnHitHead();
    EXPECT_EQ(nao->m_action, ACT_JUMP_HITHEAD_DAMAGE);
    nao->m_action = ACT_STAND;
    nao->OnHitHead();
    EXPECT_EQ(nao->m_action, ACT_STAND);
    nao->release();
}

// What the body draw sees of the render state.
struct BodyDraw {
    // DrawBody below fills the struct by position, so the order of the fields must stay colour,
    // specular, blend, matrix. The matrix is a copy, because the stack changes again once the draw
    // ends.
    uint32_t color = 0;
    uint32_t specular = 0;
    int32_t blend = 0;
    plat::Matrix world;
};

TEST_F(PlayerDrawTest, TheBodyIsDrawnAtTwiceTheSizeWithItsAlphaAndTheGunAtItsMuzzle)
{
    // Draws the body and the gun record the state they are drawn in.
    static std::vector<BodyDraw> bodies;
    // Static because a class defined inside a function cannot use that function's ordinary locals.
    // Statics also keep their contents between runs, hence the clear() calls below.
    static std::vector<plat::Matrix> guns;
    class DrawnPlayer : public BasePlayer {
    public:
        DrawnPlayer()
            : BasePlayer(0)
        {
        }
        void DrawBody() override
        {
            bodies.push_back({g_color, g_specular, g_qvideo->m_blend, *g_world_stack->get_top()});
        }
    };
    class DrawnGun : public CStandardGun {
    public:
        using CStandardGun::CStandardGun;
        void Draw() override { guns.push_back(*g_world_stack->get_top()); }
    };
    bodies.clear();
    guns.clear();
    // Does by hand what MakeNao does, since that helper can build only a plain BasePlayer.
    this->write({loose("nao.luabin", param_text())}); // DAMAGE_WAVE_X 3
    tslData_ClearLuabinCache();
    auto* nao = new DrawnPlayer;
    // With an identity at the bottom, the recorded matrices hold nothing but what Draw itself put
    // in.
    g_world_stack->load_identity();
    // Compared after the draw to show that each push on the matrix stack was matched by a pop.
    const size_t depth = g_world_stack->depth();

    // Without an animation there is no body to draw.
    nao->Draw();
    EXPECT_TRUE(bodies.empty());

    PlayAnimation(nao, {{}}, 1);
    nao->m_alpha = 200;
    nao->m_gun = std::make_unique<DrawnGun>(nao);
    nao->m_gun->m_muzzleX = 30.0f;
    nao->m_gun->m_muzzleY = -70.0f;
    // A mode other than the expected 1, so the test proves that Draw sets the blend itself.
    g_qvideo->setblend(3);
    nao->Draw();
    ASSERT_EQ(bodies.size(), 1u);
    // The alpha goes into the top byte over plain white: 200 is 0xC8, giving 0xC8FFFFFF.
    EXPECT_EQ(bodies[0].color, 0xC8FFFFFFu);
    EXPECT_EQ(bodies[0].specular, 0u);
    EXPECT_EQ(bodies[0].blend, 1);
    EXPECT_EQ(bodies[0].world.m[0][0], 2.0f);
    EXPECT_EQ(bodies[0].world.m[1][1], 2.0f);
    EXPECT_EQ(bodies[0].world.m[3][0], 0.0f);
    ASSERT_EQ(guns.size(), 1u);
    // The gun is not enlarged with the body: its scale is 1 and the muzzle offset is used
    // undoubled, at (30, -70).
    EXPECT_EQ(guns[0].m[0][0], 1.0f);
    EXPECT_EQ(guns[0].m[3][0], 30.0f);
    EXPECT_EQ(guns[0].m[3][1], -70.0f);
    EXPECT_EQ(g_world_stack->depth(), depth);
    EXPECT_EQ(g_world_stack->get_top()->m[0][0], 1.0f);

    // The stand glow pulses in grey; the damage motions shake within 0 to 2 x DAMAGE_WAVE_X.
    bodies.clear();
    // Both effects are switched on together and no Step is taken, so the changes between the 40
    // frames come from Draw alone.
    nao->m_standRecovery = 1;
    nao->m_motion = 23;
    std::set<float> shifts;
    for (int32_t frame = 0; frame < 40; ++frame)
        nao->Draw();
    ASSERT_EQ(bodies.size(), 40u);
    std::set<uint32_t> greys;
    for (const BodyDraw& body : bodies) {
        const uint32_t grey = body.specular & 0xFF;
        // Builds the colour from one channel to check that red, green and blue agree and the top
        // byte is full: a grey of 0x40 must read 0xFF404040.
        EXPECT_EQ(body.specular, 0xFF000000u | grey << 16 | grey << 8 | grey);
        EXPECT_LE(grey, 127u);
        greys.insert(grey);
        EXPECT_GE(body.world.m[3][0], 0.0f);
        // The upper bound is 2 x 3, from DAMAGE_WAVE_X = 3 in the parameter text; the shake goes
        // to one side and is never negative.
        EXPECT_LE(body.world.m[3][0], 6.0f);
        shifts.insert(body.world.m[3][0]);
    }
    EXPECT_GT(greys.size(), 5u);
    EXPECT_GT(shifts.size(), 1u);
    nao->m_standRecovery = 0;
    nao->Draw();
    // The specular colour is global state, so it has to return to 0 once the glow ends or later
    // draws would inherit it.
    EXPECT_EQ(g_specular, 0u);
    nao->release();
}

TEST_F(PlayerBaseTest, ADamagingHitOnAPushingVictimKnocksThePlayerBack)
{
    BasePlayer* nao = MakeNao();
    // The first row meets three conditions: the hit did damage, there is a victim, and its
    // m_flags2 has bit 0x2. Each other row breaks one of them.
    const struct {
        bool damaged;
        bool withVictim;
        uint32_t flags2;
        bool knocked;
    } cases[] = {
        {true, true, 0x2, true},
        {false, true, 0x2, false},
        {true, false, 0x2, false},
        {true, true, 0x1, false},
    };
    for (const auto& c : cases) {
        // Without this the knockback of the first case would still be active and the later rows
        // would seem to be knocked.
        nao->ResetKnockback();
        Held<tslCStillPlayer> victim;
        victim->m_flags2 = c.flags2;
        tslHitRecord hit;
        nao->OnAttackResult(&hit, c.withVictim ? victim.p : nullptr, c.damaged);
        EXPECT_EQ(nao->m_knockXActive != 0, c.knocked) << c.damaged << c.withVictim << c.flags2;
        if (c.knocked) {
            EXPECT_EQ(nao->m_knockX.m_start, -3.0f);
            EXPECT_EQ(nao->m_knockX.m_total, 10);
        }
    }
    nao->release();
}

// The standing body box is 48 x 150 around the position.
TEST(PlayerSpace, BodySpaceAndTheGroundBelowComeFromTheMap)
{
    // A floor at y 0 from x -500 to 500 and a low ceiling at y -100 over x 200 to 400.
    TestStage stage({{-500, 0, 500, 0}, {400, -100, 200, -100}});
    Held<tslCStillPlayer> p;
    // The distance is floor minus feet: 0 - (-300) = 300. In the third row the body spans x 276 to
    // 324 and y -151 to -1, so the ceiling at y -100 cuts through it, yet the floor is still found
    // 1 below. A result of -1 means no ground was found.
    const struct {
        QVec2 pos;
        bool space;
        float ground;
    } cases[] = {
        {{0.0f, -1.0f}, true, 1.0f},     {{0.0f, -300.0f}, true, 300.0f},
        {{300.0f, -1.0f}, false, 1.0f},  // the ceiling crosses the body
        {{0.0f, -1200.0f}, true, -1.0f}, // out of the sweep's reach
        {{900.0f, -10.0f}, true, -1.0f}, // no floor below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos.x + c.pos.y);
        p->m_pos = c.pos;
        EXPECT_EQ(p->HasBodySpace(), c.space);
        EXPECT_NEAR(p->ProbeGroundBelow(), c.ground, 0.01f);
    }
    p->m_flags |= TSL_CHARA_KILLED; // no body box
    EXPECT_EQ(p->ProbeGroundBelow(), -1.0f);
}

TEST_F(DataTreeTest, TheFirstPadVibratesWithTheTablesEntryForTheKind)
{
    // The table is read once and kept: another test of this program may have read its own.
    tslVib_Release();
    write({loose("vib.luabin", "damage = {0.5, 0.25}\nlanding = {0.25, 0.125}\n")});
    player_test::RecordingPads pads;
    auto& pad = pads.pad;
    // Points to a local object, so it must be set back to null before the test returns; this test
    // runs on DataTreeTest and not on PlayerFixture.
    g_pads = &pads;
    ReportWatch reports;
    // Kind 0 takes the "damage" entry, 1 "down" and 2 "landing". A missing entry still reaches the
    // pad, with zeros, while a kind outside 0 to 2 makes no call. The fractions are exact in
    // binary, so they can be compared with EXPECT_EQ.
    const struct {
        int32_t kind;
        bool vibrates;
        float strength;
        float seconds;
    } cases[] = {
        {0, true, 0.5f, 0.25f}, {2, true, 0.25f, 0.125f}, {1, true, 0.0f, 0.0f}, // no "down" entry
        {3, false, 0.0f, 0.0f}, {-1, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Emptied per case, as the count below must be that of a single call.
        pad.calls.clear();
        tslPlayer_Vibrate(c.kind);
        ASSERT_EQ(pad.calls.size(), c.vibrates ? 1u : 0u) << c.kind;
        if (c.vibrates) {
            EXPECT_EQ(pad.calls[0].first, c.strength) << c.kind;
            EXPECT_EQ(pad.calls[0].second, c.seconds) << c.kind;
        }
    }
    EXPECT_TRUE(tslVib_Loaded);
    EXPECT_EQ(tslVib_Lua->name(), "vib.lua");
    EXPECT_GT(reports.count(), 0); // the missing entry
    // Without a first pad nothing vibrates, and the table stays loaded.
    pads.connected = false;
    pad.calls.clear();
    tslPlayer_Vibrate(0);
    EXPECT_TRUE(pad.calls.empty());
    g_pads = nullptr;
    // Drops this test's table, so that a later test reads its own file and not these values.
    tslVib_Release();
}

} // namespace
