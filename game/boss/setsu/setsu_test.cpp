/*
 * Checks the boss character tslCSetsu by driving a live instance in a small test world and
 * comparing her fields, boxes and spawned objects with literal numbers. The fixture builds the
 * world from the motion document and a table of loop sections, and Spawn then puts a standing,
 * vulnerable Setsu into it. Tests call her handlers directly, advance her alone with Step, or run
 * the whole world with Frames when joining, removal or other characters matter. New effects, shots
 * and walls are found through Queued, usually as a difference from a count taken before the call.
 * Small doubles take the place of walls and player shots and record what she tells them.
 * Table-driven tests usually spawn a fresh Setsu per row and mark her killed at the end, so rows
 * don't inherit state.
 */
#include "game/boss/setsu/setsu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_test_support.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/cell_test_support.h"
#include "game/boss/common/cube_fx_holder.h"
#include "game/boss/common/human_frame_test_support.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/setsu/mini_wall.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/homing.h"
#include "platform/sys/debug.h"

using human_frame_test::Hit;
using human_frame_test::HumanBossTest;

namespace {

// Six frames a motion as the fixture animations have (ten for the thrust); keys only where a test
// needs them. The jump floats; the knock-down falls through loop section 0 until it touches the
// ground and lies in section 1; the cast's second frame may not be interrupted.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="setsu">
  <action name="BASE"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="START"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="TALK"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="RUN"><frame vec="6,0"/><frame/><frame/><frame vec="0,0"/><frame/><frame/></action>
  <action name="WAKE"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="JUMP"><frame floating="1"/><frame floating="1"/><frame floating="1"/>
    <frame floating="1"/><frame floating="1"/><frame vec="0,0" acc="0,0"/></action>
  <action name="ATTACK1"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/><frame/><frame/>
    <frame/><frame/></action>
  <action name="ATTACK2"><frame vec="0,0"/><frame interruptable="0"/><frame interruptable="1"/><frame/>
    <frame/><frame/></action>
  <action name="BACKSTEP"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE1"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE3"><frame vec="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE2"><frame floating="1"/><frame floating="1" call0="ExitLoopIfTouchGround"/>
    <frame floating="1" call0="ExitLoopIfTouchGround"/><frame vec="0,0" acc="0,0"/><frame/><frame/></action>
  <action name="CROUCH"><frame vec="0,0" acc="0,0"/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="JUMP_EXIT_EVENT"><frame floating="1"/><frame floating="1"/><frame floating="1"/>
    <frame floating="1"/><frame floating="1"/><frame floating="1"/></action>
</chara>
)";

// Flattens a rectangle into left, top, right, bottom, so that one vector comparison checks all
// four edges and a failure prints them together.
std::vector<int32_t> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

// A stand-in for a mini wall: answers the two questions Setsu asks and notes what it is told.
class WallDouble : public tslCChara {
public:
    // Both answers are fixed at construction but stay writable, so a test can change the wall's
    // state between two calls to her. Nothing here simulates a wall: the values change only when a
    // test writes them.
    WallDouble(int32_t a_sinceBreak, int32_t a_shielding)
        : sinceBreak(a_sinceBreak),
          shielding(a_shielding)
    {
    }
    // Only the two wall questions are answered from the fields; every other parameter goes to the
    // base class, so the double still behaves as an ordinary character for the rest of the world.
    float GetParam(int32_t a_id) override
    {
        if (a_id == tslMiniWall_ParamSinceBreak)
            return static_cast<float>(sinceBreak);
        if (a_id == tslMiniWall_ParamShielding)
            return static_cast<float>(shielding);
        return tslCChara::GetParam(a_id);
    }
    // Records the code without passing it to the base class, so the double never really changes
    // action. Tests read the list to see both which orders came and that none came.
    void SetAction(int32_t a_action) override { actions.push_back(a_action); }

    // The tests use -1 for a wall that has not been broken and a count such as 12 for one that
    // has; the get-up test relies on that difference to decide which walls are raised again.
    int32_t sinceBreak;
    int32_t shielding;
    std::vector<int32_t> actions;
};

class Setsu : public HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        // As in the sample, but for the start, which holds its pose here: the thrust plays ten
        // pages through; the stand, talk, back step and get-up have no sections; the start, cast,
        // crouch, damages and run hold pages 1-2; the knock-down and the jump also have page 4.
        std::map<int32_t, std::vector<size_t>> loops;
        for (int32_t id : {149, 150, 159, 160})
            loops[id] = {};
        for (int32_t id : {148, 151, 152, 154, 156, 157})
            loops[id] = {1, 2};
        // Ten pages instead of the usual six, because the thrust's strike is checked on frames 6
        // and 7 and its motion in the document has ten frames as well. The page count and the
        // frame count have to stay in step.
        datakit::EdgeRawDoc thrust = effects_test::square_pages(std::vector<uint32_t>(10, 1), 8, 0x80FF40);
        // The cube textures of the cell renderer, which her burst and orbital shots draw with.
        SetUpWorld(
            {core_test::loose("setsu.xmlbin", kDoc),
             {"setsu_a_attack01.edgex", datakit::edge2_file(thrust), false},
             {"cube.png",
              cell_test::cube_sheet({0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFFE040E0, 0xFF40E0E0}), false},
             {"cube2.png",
              cell_test::cube_sheet({0xFF803020, 0xFF208030, 0xFF203080, 0xFF808020, 0xFF802080, 0xFF208080}), false}},
            3, loops);
        // Starts every test with this flag set, so that the death test can see it fall to 0. That
        // test sets it again for each of its cases, because the first death has already cleared
        // it.
        tslGameFlags[25] = 1;
    }
    // Setsu standing at (x, 400) facing right, AI off and no longer invincible.
    tslCSetsu* Spawn(float a_x = 300.0f)
    {
        // The order matters: she joins the world first, then gets her position, and only then is
        // the ground contact reset, so that it belongs to the new place and not the old one. No
        // step has run yet, so her sword is still locked when this returns; tests about the sword
        // unlock it themselves.
        auto* setsu = static_cast<tslCSetsu*>(tslSetsu_Create());
        m_world->Join(setsu);
        setsu->m_pos = {a_x, 400.0f};
        setsu->ResetGroundContact();
        setsu->SetDirection(1);
        setsu->m_ai.m_invincible = false;
        setsu->SetAction(ACT_STAND);
        return setsu;
    }
    // Places a character after joining it and hands back the same pointer with its own type, so a
    // test can go on reading the double's extra fields.
    template <class T>
    T* JoinAt(T* a_chara, float a_x, float a_y)
    {
        m_world->Join(a_chara);
        a_chara->m_pos = {a_x, a_y};
        return a_chara;
    }
};

// Looks at her straight from the creator rather than through Spawn, which would already have
// cleared the invincibility and replaced the talk action.
TEST_F(Setsu, IsCreatedTalkingInvincibleWithTheAiOffAndHerSwordLocked)
{
    auto* setsu = static_cast<tslCSetsu*>(tslSetsu_Create());
    m_world->Join(setsu);
    EXPECT_EQ(setsu->m_type, 42);
    EXPECT_EQ(setsu->m_collGroup, 2);
    EXPECT_EQ(setsu->m_drawLayer, 14);
    // The mask on both sides demands that each of these bits is set while leaving the other flags
    // free, so an additional flag does not break the test.
    EXPECT_EQ(setsu->m_flags & 0x84C00216u, 0x84C00216u);
    EXPECT_EQ(setsu->m_life, 480);
    EXPECT_EQ(setsu->m_maxLife, 480);
    EXPECT_EQ(setsu->GetParam(14), 50000.0f);
    EXPECT_EQ(setsu->GetAction(), ACT_TALK);
    EXPECT_EQ(setsu->GetParam(11), 1.0f);
    // A null rectangle asks only whether there is a box: 0 means none, while a present damage box
    // answers -1 elsewhere in these tests. Here her invincibility is what hides it.
    EXPECT_EQ(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_TRUE(setsu->m_swordLocked);
    EXPECT_EQ(setsu->m_orbitalIds, std::vector<int32_t>(5, 0));
    // The first step unlocks the sword, hidden, at the point 80 above her.
    setsu->Step();
    EXPECT_FALSE(setsu->m_swordLocked);
    EXPECT_EQ(setsu->m_swordAlpha.m_current, 0);
    EXPECT_EQ(setsu->m_swordY, setsu->m_pos.y - 80.0f);
}

// Each row gives an action code, the motion and animation it must select, the frame it starts on,
// whether it wraps, whether it stops her sideways movement, and the sword mode it leaves. Several
// codes share one motion and differ only in the start frame: the run begins at 0, its loop at 1
// and its end at 3.
TEST_F(Setsu, EachActionPlaysItsMotionFromItsStartFrameWithItsSwordMode)
{
    const struct {
        int32_t code;
        const char* motion;
        int32_t edge, ordinal;
        bool wrap, stops;
        int32_t sword;
    } rows[] = {
        // Her own codes are given as the numbers a stage script sends.
        {ACT_STAND, "BASE", 150, 0, true, false, 0x42},
        {ACT_START, "START", 157, 0, false, false, 0x1},
        {0x1058, "START", 157, 3, false, false, 0x1},
        {ACT_TALK, "TALK", 159, 0, true, true, 0x1},
        {ACT_RUN, "RUN", 156, 0, false, false, 0x42},
        {ACT_RUN_LOOP, "RUN", 156, 1, false, false, 0x42},
        {ACT_RUN_END, "RUN", 156, 3, false, false, 0x42},
        {ACT_GETUP_BACK, "WAKE", 160, 0, false, false, 0x42},
        {ACT_JUMP_LANDING, "JUMP", 155, 5, false, false, 0x42},
        {ACT_FRONTJUMP, "JUMP", 155, 0, false, false, 0x42},
        {ACT_FALL, "JUMP", 155, 3, false, false, 0x42},
        {0x1046, "ATTACK1", 147, 0, false, false, 0xC},
        {0x1047, "ATTACK2", 148, 0, false, false, 0x24},
        {0x1048, "ATTACK2", 148, 0, false, false, 0x24},
        {0x104C, "BACKSTEP", 149, 0, false, false, 0x42},
        {ACT_STAND_DAMAGE, "DAMAGE1", 152, 0, false, true, 0x42},
        {ACT_STAND_DAMAGE_BEHIND, "DAMAGE3", 154, 0, false, true, 0x42},
        {ACT_DEAD, "DAMAGE2", 153, 0, false, true, 0x42},
        {ACT_CROUCH, "CROUCH", 151, 0, false, false, 0x42},
        {ACT_CROUCH_LOOP, "CROUCH", 151, 0, false, false, 0x42},
        {ACT_CROUCH_END, "CROUCH", 151, 3, false, false, 0x42},
        {0x800037, "JUMP_EXIT_EVENT", 155, 0, false, false, 0x1},
        {ACT_GUARD, "BASE", 150, 0, true, false, 0x2}, // no row: the idle motion, sword unchanged
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.code));
        tslCSetsu* setsu = Spawn();
        setsu->SetSwordMode(0x2);
        setsu->SetAction(ACT_FRONTJUMP); // another animation, so that every row attaches its own
        // A sideways speed other than zero makes the stop visible: rows that stop must bring it to
        // 0, and the others must leave some speed. Without this, a standing Setsu would satisfy
        // the stopping rows by accident.
        setsu->m_vel = {2.0f, 2.0f};
        setsu->SetAction(r.code);
        EXPECT_EQ(setsu->GetAction(), r.code);
        EXPECT_STREQ(setsu->m_action->getattr("name"), r.motion);
        EXPECT_EQ(setsu->m_motion->m_edge, tslEdgeRes_Get(r.edge));
        EXPECT_EQ(setsu->FrameOrdinal(), r.ordinal);
        EXPECT_EQ(setsu->m_motion->m_wrap, r.wrap);
        EXPECT_EQ(setsu->m_vel.x == 0.0f, r.stops);
        // The guard has no sword mode of its own, so what remains is the mode in force before it.
        // That is the 0x42 set by the front jump a few lines above, not the 0x2 set before the
        // jump, hence the special case for this row.
        EXPECT_EQ(setsu->m_swordMode, r.code == ACT_GUARD ? 0x42 : r.sword);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
    // Dead rather than knocked down, the sword fades; knocked down on her last point she keeps it.
    for (const auto& [life, sword] :
         {std::pair<int32_t, int32_t>{0, TSL_SETSU_SWORD_FADE}, std::pair<int32_t, int32_t>{1, 0x42}}) {
        SCOPED_TRACE(life);
        tslCSetsu* setsu = Spawn();
        setsu->m_life = life;
        setsu->SetAction(ACT_DEAD);
        EXPECT_EQ(setsu->m_swordMode, sword);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// The two start codes are sticky in different ways. A normal start turns the orbital shots on, and
// a later second start sets the phase flag without turning them off. Once the phase flag is set, a
// normal start no longer turns them on, so the outcome of using both codes depends on their order.
TEST_F(Setsu, TheStartSwitchesTheOrbitalShotsOnUnlessTheSecondPhaseStartedIt)
{
    const struct {
        const char* name;
        std::vector<int32_t> codes;
        bool orbital, phase2;
    } cases[] = {
        {"start", {ACT_START}, true, false},
        {"start past its pose", {tslSetsu_ActStartPast}, true, false},
        {"second start", {tslSetsu_ActSecondStart}, false, true},
        {"started, then second start", {ACT_START, tslSetsu_ActSecondStart}, true, true},
        {"second start, then start", {tslSetsu_ActSecondStart, ACT_START}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        for (int32_t code : c.codes)
            setsu->SetAction(code);
        // The second start does not survive as an action code: she reports the ordinary ACT_START
        // afterwards, and only the phase flag tells the two apart. The start past its pose does
        // keep its own code.
        EXPECT_EQ(setsu->GetAction(), c.codes.back() == tslSetsu_ActStartPast ? tslSetsu_ActStartPast : ACT_START);
        EXPECT_EQ(setsu->m_orbitalOn, c.orbital);
        EXPECT_EQ(setsu->m_ai.m_phase2, c.phase2);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// Wall codes are orders rather than actions: SetAction carries them out and she goes on standing.
// The test follows the three wall slots through creation, reuse, replacement, lowering and her own
// removal.
TEST_F(Setsu, TheWallCodesRaiseMissingWallsInFrontOfHerAndLowerThemButLeaveHerAction)
{
    tslCSetsu* setsu = Spawn();
    setsu->SetDirection(-1);
    setsu->SetAction(tslSetsu_ActRaiseWalls);
    EXPECT_EQ(setsu->GetAction(), ACT_STAND);
    std::vector<CMiniWall*> walls = Queued<CMiniWall>();
    ASSERT_EQ(walls.size(), 3u);
    // The walls stand 40 apart in the direction she faces and 80 above her feet. Facing left from
    // x 300, slots 0, 1 and 2 come to 260, 220 and 180, all at y 320.
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(setsu->m_walls[k], walls[k]->m_id);
        EXPECT_EQ(walls[k]->m_pos.x, 300.0f - 40.0f * static_cast<float>(k + 1));
        EXPECT_EQ(walls[k]->m_pos.y, 320.0f);
        EXPECT_EQ(walls[k]->m_facing, -1);
        EXPECT_EQ(walls[k]->m_wallKind, 0); // raised as often as she likes
        EXPECT_LT(walls[k]->m_raisesLeft, 0);
    }
    // Walls that exist are only raised and placed again; one that is gone is made anew.
    Frames(1);
    // Prepares one slot of each kind: slot 0 keeps the real wall from the first raise, slot 1
    // points to a double that records its orders, and slot 2 holds id 0, which stands for no wall.
    auto* replaced = new WallDouble(-1, 0);
    m_world->Join(replaced);
    setsu->m_walls[1] = replaced->m_id;
    setsu->m_walls[2] = 0;
    setsu->SetDirection(1);
    setsu->SetAction(tslSetsu_ActRaiseWalls2);
    EXPECT_EQ(setsu->m_walls[0], walls[0]->m_id);
    EXPECT_EQ(replaced->actions, std::vector<int32_t>{tslMiniWall_ActRaise});
    // She now faces right, so slot 1 belongs at 300 + 2 * 40 = 380. The double was never placed by
    // the test, which means the raise order has to move an existing wall as well as start it.
    EXPECT_EQ(replaced->m_pos.x, 380.0f);
    // The frame run after the first raise took the three earlier walls out of the queue, so a size
    // of one shows that just the empty slot was filled and the two occupied ones were left as they
    // were.
    std::vector<CMiniWall*> made = Queued<CMiniWall>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(setsu->m_walls[2], made[0]->m_id);
    EXPECT_EQ(made[0]->m_pos.x, 420.0f);
    EXPECT_EQ(made[0]->m_wallKind, 1); // the second phase's: raised once, just now
    EXPECT_EQ(made[0]->m_raisesLeft, 0);
    setsu->SetAction(tslSetsu_ActLowerWalls);
    EXPECT_EQ(replaced->actions.back(), tslMiniWall_ActLower);
    EXPECT_EQ(setsu->GetAction(), ACT_STAND);
    // Her end takes the walls with her.
    setsu->m_flags |= TSL_CHARA_KILLED;
    Frames(2); // taken away, then deleted
    EXPECT_EQ(replaced->actions.back(), ACT_DEAD);
}

// Each row switches from one sword mode to another, starting from marker values that no mode would
// produce: x 123, y 45, angle 7 and alpha 77. A NAN in the table means that the marker must still
// be there afterwards. After the thrust, for instance, the sword returns at x 300 + 100 = 400 and
// y 400 - 80 = 320.
TEST_F(Setsu, TheSwordComesBackFromWherePoseLastThrewIt)
{
    const struct {
        const char* name;
        int32_t from, to;
        bool firstShow;
        float x, y, angle; // y relative to her feet; NAN: unchanged
        int32_t alphaTarget, alphaFrames;
    } cases[] = {
        {"first show after a fade", 0x1, 0x42, true, NAN, NAN, 90.0f, 255, 10},
        {"after the thrust", 0xC, 0x42, false, 400.0f, -80.0f, 0.0f, 255, 0},
        {"after a throw upwards", 0x14, 0x42, false, 300.0f, -200.0f, 90.0f, 255, 0},
        {"after the cast", 0x24, 0x42, false, 300.0f, -100.0f, -20.0f, 255, 0},
        {"back from a fade, from where it is", 0x1, 0x2, false, NAN, NAN, NAN, 255, 10},
        {"fading out", 0x42, 0x1, false, NAN, NAN, NAN, 0, 10},
        {"hidden at once", 0x42, 0xC, false, NAN, NAN, NAN, 0, 0},
        {"shown again: nothing", 0x42, 0x42, false, NAN, NAN, NAN, 77, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        // Spawn leaves the sword locked, and a locked sword only remembers its mode. Without
        // unlocking it here no row would show any movement or fade.
        setsu->m_swordLocked = false;
        setsu->m_swordFirstShow = c.firstShow;
        setsu->m_swordX = 123.0f;
        setsu->m_swordY = 45.0f;
        setsu->m_swordAngle = 7.0f;
        setsu->m_swordAlpha = QTweenI{77, 77, 77, 77, -1, 0, 0};
        // The starting mode is written straight to the field, because going through SetSwordMode
        // would already move the sword or start a fade and so overwrite the markers.
        setsu->m_swordMode = c.from;
        setsu->SetSwordMode(c.to);
        EXPECT_EQ(setsu->m_swordMode, c.to);
        EXPECT_EQ(setsu->m_swordX, std::isnan(c.x) ? 123.0f : c.x);
        EXPECT_EQ(setsu->m_swordY, std::isnan(c.y) ? 45.0f : 400.0f + c.y);
        EXPECT_EQ(setsu->m_swordAngle, std::isnan(c.angle) ? 7.0f : c.angle);
        EXPECT_EQ(setsu->m_swordFirstShow, false);
        EXPECT_EQ(setsu->m_swordAlpha.m_target, c.alphaTarget);
        // A length of -1 in the table marks the row where no fade is started, so only the
        // unchanged target of 77 is checked there. A length of 0 is a real expectation: the alpha
        // changes at once instead of over 10 frames.
        if (c.alphaFrames >= 0) {
            EXPECT_EQ(setsu->m_swordAlpha.m_total, c.alphaFrames);
        }
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
    // Locked, a mode is only remembered.
    tslCSetsu* setsu = Spawn();
    setsu->m_swordLocked = true;
    setsu->m_swordMode = 0x1;
    setsu->SetSwordMode(0x42);
    EXPECT_EQ(setsu->m_swordMode, 0x42);
    // While locked, even the note that the sword has yet to make its first appearance is kept, and
    // no fade is begun. The first real show after unlocking can therefore still use the special
    // first position.
    EXPECT_TRUE(setsu->m_swordFirstShow);
    EXPECT_EQ(setsu->m_swordAlpha.m_target, 255);
    EXPECT_EQ(setsu->m_swordAlpha.m_frames_left, -1);
}

// The window is measured from the first to the third hit. With hits at 100, 120 and 160 the span
// is 60 and a fourth is refused; with the third at 161 the span is 61 and the fourth is taken. The
// third hit itself costs life in both rows, so 480 - 3 * 5 leaves 465.
TEST_F(Setsu, TheThirdHitWithinSixtyFramesIsTakenThenHitsAreRefusedForSixtyFrames)
{
    const struct {
        const char* name;
        std::vector<int32_t> frames; // the frame counter at each hit
        bool guarded;                // a fourth hit right after the last is refused
    } cases[] = {
        {"three within 60", {100, 120, 160}, true},
        {"the third one frame late", {100, 120, 161}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        for (int32_t frame : c.frames) {
            // Writing the counter sets the time of each hit exactly, without running the frames
            // between them, so the boundary does not depend on what she would do meanwhile.
            setsu->m_frameCounter = frame;
            tslHitRecord hit = Hit(5, -1.0f);
            EXPECT_TRUE(setsu->OnDamaged(&hit));
        }
        EXPECT_EQ(setsu->m_life, 465);
        // The refusal shows in two places that have to agree: the damage box disappears and
        // OnDamaged returns false. Checking both keeps an attacker that skips the box test from
        // getting through.
        EXPECT_EQ(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0) != 0, !c.guarded);
        tslHitRecord hit = Hit(5, -1.0f);
        EXPECT_EQ(setsu->OnDamaged(&hit), !c.guarded);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
    // The refusal lasts sixty steps.
    tslCSetsu* setsu = Spawn();
    for (int32_t i = 0; i < 3; ++i) {
        tslHitRecord hit = Hit(5, -1.0f);
        setsu->OnDamaged(&hit);
    }
    // Three hits in the same frame certainly lie inside the window. After 59 steps the box is
    // still gone and the sixtieth brings it back, so the refusal lasts exactly 60 steps and not 59
    // or 61.
    for (int32_t i = 0; i < 59; ++i)
        setsu->Step();
    EXPECT_EQ(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
    setsu->Step();
    EXPECT_NE(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
    tslHitRecord hit = Hit(5, -1.0f);
    EXPECT_TRUE(setsu->OnDamaged(&hit));
}

// The push covers a fifth of the distance left to the far edge of the strip. Facing right from
// 300, a player at 400 has 80 to go and moves 16 to 416, while one at 460 moves 4 to 464. Facing
// left, 300 is 180 from the edge at 120 and moves 36 to 264. Both edges lie outside the strip, so
// a player exactly at 280 or 480 stays put.
TEST_F(Setsu, AShieldingWallHidesHerDamageBoxAndPushesThePlayerOutOfTheStripInFront)
{
    const struct {
        int32_t facing;
        float playerX, after;
        bool flash;
    } cases[] = {
        // Facing right the strip is (280, 480), pushed toward 480; facing left (120, 320).
        {1, 400.0f, 416.0f, true},   {1, 460.0f, 464.0f, false}, {1, 480.0f, 480.0f, false},
        {1, 280.0f, 280.0f, false},  {-1, 300.0f, 264.0f, true}, {-1, 130.0f, 128.0f, false},
        {-1, 320.0f, 320.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.facing) + " " + std::to_string(c.playerX));
        tslCSetsu* setsu = Spawn();
        setsu->SetDirection(c.facing);
        // One shielding wall is enough, and it need not be in the first slot: the cold wall sits
        // in slot 0 and the hot one in slot 2.
        auto* cold = new WallDouble(-1, 0);
        auto* hot = new WallDouble(-1, 1);
        m_world->Join(cold);
        m_world->Join(hot);
        setsu->m_walls[0] = cold->m_id;
        setsu->m_walls[2] = hot->m_id;
        m_player->m_pos.x = c.playerX;
        const size_t flashes = Queued<tslCEff2>().size();
        setsu->Step();
        EXPECT_EQ(m_player->m_pos.x, c.after);
        EXPECT_EQ(Queued<tslCEff2>().size(), flashes + (c.flash ? 1u : 0u));
        EXPECT_EQ(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
        // The wall is asked anew on each box query, so her damage box returns as soon as the wall
        // stops shielding, without a step in between.
        hot->shielding = 0;
        EXPECT_EQ(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0), -1);
        setsu->m_flags |= TSL_CHARA_KILLED;
        hot->m_flags |= TSL_CHARA_KILLED;
        cold->m_flags |= TSL_CHARA_KILLED;
        Frames(1);
    }
}

// The direction of a hit picks the motion only when the damage timer has run out. While it runs,
// the motions alternate whatever the direction: the second hit comes from the front like the
// first, yet plays the motion for hits from behind.
TEST_F(Setsu, QuickGroundHitsAlternateBetweenTheTwoDamageMotions)
{
    const struct {
        float vx;
        bool quick; // within the damage timer of the hit before
        int32_t action;
    } hits[] = {
        {-1.0f, false, ACT_STAND_DAMAGE},       // from the front: her side 1 next
        {-1.0f, true, ACT_STAND_DAMAGE_BEHIND}, // quick: side 1, then side 0
        {-1.0f, true, ACT_STAND_DAMAGE},        {1.0f, false, ACT_STAND_DAMAGE_BEHIND}, // from behind: side 0 next
        {-1.0f, true, ACT_STAND_DAMAGE},
    };
    tslCSetsu* setsu = Spawn();
    for (const auto& h : hits) {
        // Far apart in the hit window, so that no refusal comes between.
        setsu->m_frameCounter += 100;
        // Clearing the timer makes the next hit count as a fresh one, whose motion is chosen by
        // its direction. For quick hits the timer keeps the 20 set by the hit before, since no
        // step runs between them.
        if (!h.quick)
            setsu->m_damageTimer = 0;
        tslHitRecord hit = Hit(1, h.vx);
        ASSERT_TRUE(setsu->OnDamaged(&hit));
        EXPECT_EQ(setsu->GetAction(), h.action);
        EXPECT_EQ(setsu->m_damageTimer, 20);
        EXPECT_EQ(setsu->m_flash, 4);
    }
    // The timer runs out over twenty steps.
    for (int32_t i = 0; i < 20; ++i)
        setsu->Step();
    EXPECT_EQ(setsu->m_damageTimer, 0);
    EXPECT_EQ(setsu->m_flash, 0);
}

// A ground hit plays the damage voice with its sparks unless it says not to; only a heavy hit
// (bit 0x08 or 0x20) pushes her, sideways only, 10 a frame for 15 frames.
TEST_F(Setsu, AGroundHitSparksUnlessToldAndOnlyAHeavyOnePushesHer)
{
    const struct {
        const char* name;
        int32_t attributes;
        const char* sounds;
        size_t flashes;
        bool pushed;
    } cases[] = {
        {"plain", 0, "voice", 1, false},
        {"without sparks", 0x10000, "", 0, false},
        {"heavy", 0x08, "voice", 1, true},
        {"heavy, the other bit", 0x20, "voice", 1, true},
    };
    sound_test::SoundRecorder sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        tslHitRecord hit = Hit(10, -1.0f, c.attributes);
        const size_t flashes = Queued<CHitEffect>().size();
        sounds.clear();
        ASSERT_TRUE(setsu->OnDamaged(&hit));
        EXPECT_EQ(setsu->m_life, 470);
        EXPECT_EQ(setsu->GetAction(), ACT_STAND_DAMAGE);
        EXPECT_EQ(human_frame_test::sounds_of(sounds), c.sounds);
        EXPECT_EQ(Queued<CHitEffect>().size() - flashes, c.flashes);
        EXPECT_EQ(setsu->m_knockXActive != 0, c.pushed);
        EXPECT_EQ(setsu->m_knockYActive, 0);
        if (c.pushed) {
            // Only the size of the push is compared here; its direction is covered below by the
            // signed change of her position.
            EXPECT_EQ(std::fabs(setsu->m_knockX.m_current), 10.0f);
            EXPECT_EQ(setsu->m_knockX.m_frames_left, 15);
        }
        // The push moves her away from the hit, fastest on its first frame, until her damage
        // motion ends.
        const float x0 = setsu->m_pos.x;
        Frames(1);
        // A push of 10 that fades evenly over 15 frames has dropped by one fifteenth when it is
        // first applied: 10 * 14 / 15 = 28 / 3, to the left because the hit travels that way.
        EXPECT_NEAR(setsu->m_pos.x - x0, c.pushed ? -28.0f / 3.0f : 0.0f, 1e-3f);
        Frames(16);
        // The total fits eleven frames of that fading push: (14 + 13 + ... + 4) * 2 / 3 = 66.
        // Running on to zero would give 70, so a change in how long she reels alters this number
        // even if the push itself stays the same.
        EXPECT_NEAR(setsu->m_pos.x - x0, c.pushed ? -66.0f : 0.0f, 1e-3f);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// Follows one air hit all the way: knock-down, fall, lying on the ground, getting up and
// crouching. Two walls are attached, one unbroken and one broken, and the outer loop switches the
// AI's note that the walls were raised. Only the unbroken wall may be raised again, and only when
// that note is set.
TEST_F(Setsu, AnAirHitKnocksHerDownAndGettingUpRaisesTheUnbrokenWallsAgain)
{
    for (bool raised : {true, false}) {
        SCOPED_TRACE(raised);
        tslCSetsu* setsu = Spawn();
        auto* unbroken = new WallDouble(-1, 0);
        auto* broken = new WallDouble(12, 0);
        m_world->Join(unbroken);
        m_world->Join(broken);
        setsu->m_walls[0] = unbroken->m_id;
        setsu->m_walls[1] = broken->m_id;
        setsu->m_ai.m_wallsRaised = raised;
        setsu->SetAction(ACT_FRONTJUMP);
        tslHitRecord hit = Hit(10, -1.0f);
        ASSERT_TRUE(setsu->OnDamaged(&hit));
        EXPECT_EQ(setsu->GetAction(), ACT_DEAD);
        EXPECT_EQ(setsu->m_life, 470);
        EXPECT_EQ(setsu->m_swordMode, 0x42);
        EXPECT_EQ(setsu->m_vel.x, -4.0f);
        EXPECT_EQ(setsu->m_vel.y, -8.0f);
        int32_t frames = 0;
        int32_t lying = 0;
        // Counts the unbroken stretch of frames spent in the lying section; any frame outside it
        // sets the count back to 0. The limit of 300 frames turns a Setsu who never gets up into a
        // failed check instead of an endless loop.
        while (frames < 300 && setsu->GetAction() == ACT_DEAD) {
            lying = setsu->LoopSection() == 1 ? lying + 1 : 0;
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(setsu->GetAction(), ACT_GETUP_BACK);
        EXPECT_EQ(setsu->m_pos.y, 400.0f);
        EXPECT_GT(lying, 20);
        while (frames < 400 && setsu->GetAction() == ACT_GETUP_BACK) {
            // The order to the walls has to wait for the end of the get-up motion, so the recorded
            // list must stay empty on every frame of it.
            EXPECT_TRUE(unbroken->actions.empty());
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(setsu->GetAction(), ACT_CROUCH);
        EXPECT_EQ(unbroken->actions, raised ? std::vector<int32_t>{tslMiniWall_ActRaise} : std::vector<int32_t>{});
        EXPECT_TRUE(broken->actions.empty());
        setsu->m_flags |= TSL_CHARA_KILLED;
        Frames(1);
    }
}

// Two kinds of lethal hit have to end alike: one whose damage equals her full 480, and one with
// damage 1 that carries attribute bit 0x1 and kills outright. In both cases life ends at exactly
// 0.
TEST_F(Setsu, DeathStopsTheRainAndLeavesHerDown)
{
    sound_test::SoundRecorder sounds;
    for (const tslHitRecord& lethal : {Hit(480, -1.0f), Hit(1, -1.0f, 0x1)}) {
        tslCSetsu* setsu = Spawn();
        tslGameFlags[25] = 1;
        // OnDamaged takes a pointer to a record it may write to, while the elements of the list in
        // the loop are const, so each case works on a copy.
        tslHitRecord hit = lethal;
        sounds.clear();
        ASSERT_TRUE(setsu->OnDamaged(&hit));
        EXPECT_EQ(human_frame_test::sounds_of(sounds), "@boss_dead");
        EXPECT_EQ(setsu->m_life, 0);
        EXPECT_EQ(setsu->GetAction(), ACT_DEAD);
        EXPECT_EQ(tslGameFlags[25], 0);
        EXPECT_EQ(setsu->m_vel.y, -8.0f);
        EXPECT_EQ(setsu->m_acc.y, 0.5f);
        EXPECT_EQ(setsu->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
        // Long enough to outlast the 80 frames after which a living Setsu gets up from the ground,
        // so that staying in ACT_DEAD shows the death and not merely an early look.
        Frames(200);
        EXPECT_EQ(setsu->GetAction(), ACT_DEAD);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Setsu, HitsAreRefusedWhileInvincibleOrUnblockable)
{
    const struct {
        const char* name;
        bool aiInvincible;
        int32_t attributes;
    } cases[] = {{"the AI's invincibility", true, 0}, {"an unblockable hit", false, 0x8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        setsu->m_ai.m_invincible = c.aiInvincible;
        // Both records also carry the instant-kill bit 0x1, the strongest hit these tests use. Her
        // life staying at 480 shows that the refusal is decided before the kill is applied.
        tslHitRecord hit = Hit(1, -1.0f, 0x1 | c.attributes);
        EXPECT_FALSE(setsu->OnDamaged(&hit));
        EXPECT_EQ(setsu->m_life, 480);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// Standing still with the player 100 away, she counts frames: 90 steps bring nothing and the 91st
// starts the burst and sets the count back to 0. While the burst runs, she strikes with a box 240
// wide and 160 high about her.
TEST_F(Setsu, LingeringCloseForNinetyOneFramesStartsACubeBurstThatStrikesWhileItRuns)
{
    tslCSetsu* setsu = Spawn();
    m_player->m_pos.x = 400.0f;
    for (int32_t i = 0; i < 90; ++i)
        setsu->Step();
    EXPECT_EQ(setsu->m_burst, nullptr);
    setsu->Step();
    ASSERT_NE(setsu->m_burst, nullptr);
    EXPECT_EQ(setsu->m_linger, 0);
    m_player->m_pos.x = 500.0f; // gone: no second burst
    QRect box;
    int32_t boxed = 0;
    // The box doubles as the sign that the burst is still running, so the loop counts its striking
    // frames. The limit of 200 only keeps a burst that never ends from hanging the test.
    while (boxed < 200 && setsu->GetBox(&box, TSL_BOX_ATTACK, 0) == 100) {
        EXPECT_EQ(edges(box), (std::vector<int32_t>{-120, -160, 120, 0}));
        ++boxed;
        setsu->Step();
    }
    // Sixty frames of spawning and a thirty-frame tail whose last step ends the burst.
    EXPECT_EQ(boxed, 89);
    EXPECT_EQ(setsu->m_burst, nullptr);
    // Moving, she never lingers.
    m_player->m_pos.x = 400.0f;
    // The speed is written again before each step because a step may change it. A hundred steps
    // are more than the 91 that were enough to start a burst while she stood still.
    for (int32_t i = 0; i < 100; ++i) {
        setsu->m_vel.x = 1.0f;
        setsu->Step();
    }
    EXPECT_EQ(setsu->m_burst, nullptr);
    setsu->m_flags |= TSL_CHARA_KILLED;
}

// A running cube burst is drawn over her, its cells spread about the point 80 above her feet.
TEST_F(Setsu, ARunningCubeBurstIsDrawnAboutThePoint80AboveHer)
{
    tslCSetsu* setsu = Spawn(320.0f);
    m_player->m_pos.x = 400.0f;
    // The first 91 steps start the burst and 20 more let cells spawn and spread, so that there is
    // something to see in the picture.
    for (int32_t i = 0; i < 91 + 20; ++i)
        setsu->Step();
    ASSERT_NE(setsu->m_burst, nullptr);
    qvideo_set_screen(640, 480);
    // Draws her alone on a plain background at her own world position and returns the whole screen
    // row by row, so pixel (x, y) is found at y * 640 + x. The pushed matrix is popped again to
    // leave the stack as it was for the second picture.
    const auto render = [&] {
        g_qvideo->clear(0xFF203040);
        g_world_stack->push();
        qvideo_translate(320.0f, 400.0f, 0.0f);
        setsu->Draw();
        qvideo_pop_world();
        std::vector<uint32_t> frame;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                frame.push_back(pixel(x, y));
        return frame;
    };
    const std::vector<uint32_t> with = render();
    tslCubeFxHolder* const burst = setsu->m_burst;
    // Taking the burst away for the second picture leaves everything else the same, so the pixels
    // that differ belong to the burst. The pointer is put back afterwards because she still has to
    // keep track of the running burst.
    setsu->m_burst = nullptr;
    const std::vector<uint32_t> without = render();
    setsu->m_burst = burst;
    double sumX = 0.0, sumY = 0.0;
    int32_t changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (with[static_cast<size_t>(y * 640 + x)] != without[static_cast<size_t>(y * 640 + x)]) {
                ++changed;
                sumX += x;
                sumY += y;
            }
    // This has to stop the test rather than just report: with no changed pixel, the averages below
    // would divide by zero. The expected centre is x 320 and y 400 - 80 = 320.
    ASSERT_GT(changed, 100);
    EXPECT_NEAR(sumX / changed, 320.0, 30.0);
    EXPECT_NEAR(sumY / changed, 320.0, 30.0);
    setsu->m_flags |= TSL_CHARA_KILLED;
}

// Her start action fills five slots with orbital shots, each with her as its parent. The test
// removes one and checks that only its slot gets a new id while the other four keep theirs.
TEST_F(Setsu, AKilledOrbitalShotIsReplacedTheNextFrame)
{
    tslCSetsu* setsu = Spawn();
    setsu->SetAction(ACT_START);
    Frames(1);
    const std::vector<int32_t> first = setsu->m_orbitalIds;
    for (size_t i = 0; i < first.size(); ++i) {
        auto* shot = dynamic_cast<CIzuminusOrbitalBlockShot*>(tslChara_FindById(first[i]));
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->m_parentId, setsu->m_id);
        // The five start a fifth of a turn apart around the ellipse.
        EXPECT_NEAR(shot->m_phase, static_cast<float>(i) * 6.28318f / 5.0f, 1e-4f) << i;
    }
    tslChara_FindById(first[3])->m_flags |= TSL_CHARA_KILLED;
    Frames(2); // taken away at the end of one tick, deleted at the end of the next
    ASSERT_EQ(tslChara_FindById(first[3]), nullptr);
    // After the shot has been deleted, the slot still holds the old id for a moment. She notices
    // on her next frame that no character answers to it, so an id in this list must be looked up
    // and never taken as proof that the shot exists.
    EXPECT_EQ(setsu->m_orbitalIds[3], first[3]);
    Frames(1);
    ASSERT_NE(setsu->m_orbitalIds[3], first[3]);
    EXPECT_NE(tslChara_FindById(setsu->m_orbitalIds[3]), nullptr);
    for (size_t i : {0u, 1u, 2u, 4u})
        EXPECT_EQ(setsu->m_orbitalIds[i], first[i]);
    // They circle the point 80 above her.
    EXPECT_EQ(setsu->GetParam(TSL_BLOCKSHOT_PARAM_CORE_X), setsu->m_pos.x);
    EXPECT_EQ(setsu->GetParam(TSL_BLOCKSHOT_PARAM_CORE_Y), setsu->m_pos.y - 80.0f);
    setsu->m_flags |= TSL_CHARA_KILLED;
}

// One Setsu serves all rows here, since each row sets both the action and the frame before it
// asks. The frame matters for the interruptable question: frame 1 of the cast forbids it, frame 2
// allows it, and frame 3, which has no key, counts as allowed.
TEST_F(Setsu, ParametersAnswerHerOwnQuestions)
{
    tslCSetsu* setsu = Spawn();
    const struct {
        const char* name;
        int32_t action, frame, id;
        float value;
    } cases[] = {
        {"guarding", ACT_GUARD, 0, 16, 1.0f},
        {"guard jump", 0x81214, 0, 16, 1.0f},
        {"guard end is no guard", ACT_GUARD_END, 0, 16, 0.0f},
        {"at rest", ACT_TALK_LOOP, 0, 15, 1.0f},
        {"floating", ACT_FRONTJUMP, 0, 17, 1.0f},
        {"not interruptable", tslSetsu_ActCast, 1, 52, 0.0f},
        {"interruptable", tslSetsu_ActCast, 2, 52, 1.0f},
        {"interruptable without the key", tslSetsu_ActCast, 3, 52, 1.0f},
        {"no guard count of her own", ACT_STAND, 0, 51, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setsu->SetAction(c.action);
        setsu->m_motion->setframe_ordinal(c.frame);
        EXPECT_EQ(setsu->GetParam(c.id), c.value);
    }
    setsu->SetParam(18, 42.7f);
    // The value is kept as a whole number, so 42.7 comes back as 42. It serves as a character id
    // for her homing shots, where a fraction would have no meaning.
    EXPECT_EQ(setsu->GetParam(18), 42.0f);
    setsu->SetParam(4, 12.0f);
    EXPECT_EQ(setsu->m_life, 12);
    setsu->m_ai.m_invincible = true;
    // Either source is enough to report invincibility: the AI's own switch or the character flag.
    // With both off the answer is 0, and the flag alone brings it back to 1.
    EXPECT_EQ(setsu->GetParam(11), 1.0f);
    setsu->m_ai.m_invincible = false;
    EXPECT_EQ(setsu->GetParam(11), 0.0f);
    setsu->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_EQ(setsu->GetParam(11), 1.0f);
}

// Calls UpdateAction directly with a chosen frame, frame count and end-of-motion mark, so each
// transition is tested without playing up to it. The limits are strict: a crouch held for 30
// frames goes on and 31 ends it, and the same holds for 10 and 11 when reeling and 80 and 81 when
// lying. A start held too long keeps its action and is only told to leave its loop.
TEST_F(Setsu, EndsOfMotionsLeadOnAsTheActionSays)
{
    const struct {
        const char* name;
        int32_t action;
        bool ended, floating;
        int32_t section, frames; // section: the loop section the frame is put in, -1 as set
        int32_t after;
        bool leaving;
    } cases[] = {
        {"crouch reaches its section", ACT_CROUCH, false, false, 0, 0, ACT_CROUCH_LOOP, false},
        {"crouching, 31 frames", ACT_CROUCH_LOOP, false, false, 0, 31, ACT_CROUCH_END, false},
        {"crouching, 30 frames", ACT_CROUCH_LOOP, false, false, 0, 30, ACT_CROUCH_LOOP, false},
        {"reeling, 11 frames", ACT_STAND_DAMAGE, false, false, 0, 11, ACT_STAND, false},
        {"reeling, 10 frames", ACT_STAND_DAMAGE_BEHIND, false, false, 0, 10, ACT_STAND_DAMAGE_BEHIND, false},
        {"reeling ended outside", ACT_STAND_DAMAGE, true, false, -1, 50, ACT_STAND_DAMAGE, false},
        {"start, 601 frames", ACT_START, false, false, 0, 601, ACT_START, true},
        {"start, 600 frames", ACT_START, false, false, 0, 600, ACT_START, false},
        {"start ends", ACT_START, true, false, -1, 0, ACT_STAND, false},
        {"start past its pose ends", tslSetsu_ActStartPast, true, false, -1, 0, ACT_STAND, false},
        {"thrust ends", tslSetsu_ActThrust, true, false, -1, 0, ACT_STAND, false},
        {"cast ends", tslSetsu_ActCast, true, false, -1, 0, ACT_STAND, false},
        {"held cast does not end", tslSetsu_ActCastHold, true, false, -1, 0, tslSetsu_ActCastHold, false},
        {"own landing ends", tslSetsu_ActJumpLanding, true, false, -1, 0, ACT_STAND, false},
        {"talk has no end", ACT_TALK, true, false, -1, 0, ACT_TALK, false},
        {"back step has no end", tslSetsu_ActBackstep, true, false, -1, 0, tslSetsu_ActBackstep, false},
        {"front jump falls", ACT_FRONTJUMP, false, true, -1, 0, ACT_FALL, false},
        {"own jump plays the idle motion, which does not float", tslSetsu_ActJump, false, true, -1, 0, tslSetsu_ActJump,
         false},
        {"fall lands", ACT_FALL, false, true, -1, 0, ACT_JUMP_LANDING, false},
        {"knocked down, 81 frames", ACT_DEAD, false, false, 1, 81, ACT_GETUP_BACK, false},
        {"knocked down, 80 frames", ACT_DEAD, false, false, 1, 80, ACT_DEAD, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        setsu->SetAction(c.action);
        // A section of -1 leaves the frame where SetAction put it; otherwise the motion jumps to
        // the first frame of that loop section, because the frame counts only matter while she is
        // held there.
        if (c.section >= 0)
            setsu->m_motion->setframe(setsu->m_motion->find_loop_start(1, c.section));
        if (c.floating) {
            // Moving down onto the floor with no fall of its own.
            setsu->m_vel.y = 1.0f;
            setsu->m_acc.y = 0.0f;
        }
        setsu->m_actionFrames = c.frames;
        setsu->UpdateAction(c.ended);
        EXPECT_EQ(setsu->GetAction(), c.after);
        EXPECT_EQ(setsu->m_motion->m_leave_loop, c.leaving);
        if (c.floating) { // a floating frame gets a fall
            // The motion decides about gravity, not the action's name: a floating frame gives her
            // an acceleration of 0.5. Her own jump code plays the idle motion, which does not
            // float, so she gets none and stays in that action.
            EXPECT_EQ(setsu->m_acc.y, c.action == tslSetsu_ActJump ? 0.0f : 0.5f);
        }
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// Knocked down with a single point of life left she still gets up after lying 80 frames; with
// none she stays down.
TEST_F(Setsu, KnockedDownOnHerLastPointOfLifeSheStillGetsUp)
{
    for (const int32_t life : {1, 0}) {
        SCOPED_TRACE(life);
        tslCSetsu* setsu = Spawn();
        setsu->SetAction(ACT_DEAD);
        setsu->m_motion->setframe(setsu->m_motion->find_loop_start(1, 1));
        setsu->m_actionFrames = 81;
        // The life is set after ACT_DEAD, so both cases enter the same action in the same way and
        // differ only in what UpdateAction finds when the lying time is over.
        setsu->m_life = life;
        setsu->UpdateAction(false);
        EXPECT_EQ(setsu->GetAction(), life > 0 ? ACT_GETUP_BACK : ACT_DEAD);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// The exit hands over to a final action on her first step, fades her out over 30 frames and stops
// her AI. The AI is switched on here with a countdown running, because a counter that keeps
// falling would give away a machine that is still at work.
TEST_F(Setsu, TheExitFadesHerOutAndThenLeavesTheAiAlone)
{
    tslCSetsu* setsu = Spawn();
    setsu->m_flags &= ~tslHumanBoss_AiOff;
    setsu->m_ai.m_state = 5; // counting down the opening's invincibility
    setsu->m_ai.m_counter = 100;
    setsu->SetAction(tslSetsu_ActExit);
    EXPECT_EQ(setsu->m_swordMode, TSL_SETSU_SWORD_FADE);
    setsu->Step();
    EXPECT_EQ(setsu->GetAction(), tslSetsu_ActExitDone);
    EXPECT_EQ(setsu->m_flags & 0x800000u, 0u);
    EXPECT_EQ(setsu->m_noise.m_target, 255);
    EXPECT_EQ(setsu->m_noise.m_total, 30);
    EXPECT_EQ(setsu->m_bodyAlpha.m_target, 0);
    // The exit's own step still ran the machine once; from then on it stays where it is.
    const int32_t counter = setsu->m_ai.m_counter;
    EXPECT_EQ(counter, 99);
    // Thirty steps are the full length of the fade, so the noise has to reach 255 and her body
    // alpha 0, while the AI counter stays at the 99 it had after the first step.
    for (int32_t i = 0; i < 30; ++i)
        setsu->Step();
    EXPECT_EQ(setsu->m_ai.m_counter, counter);
    EXPECT_EQ(setsu->GetAction(), tslSetsu_ActExitDone);
    EXPECT_EQ(setsu->m_noise.m_current, 255);
    EXPECT_EQ(setsu->m_bodyAlpha.m_current, 0);
}

// EndAction returns true only when it really ended something. In the held section a cast keeps its
// code and jumps to frame 3, the first one after the held pages 1 and 2, while a run changes to
// its end action. Outside the section it returns false and changes nothing.
TEST_F(Setsu, AnAttackEndsByLeavingItsHeldSectionAndStandsOutsideIt)
{
    const struct {
        const char* name;
        int32_t action, section;
        bool ended;
        int32_t after;
    } cases[] = {
        {"cast held", tslSetsu_ActCast, 0, true, tslSetsu_ActCast},
        {"held cast held", tslSetsu_ActCastHold, 0, true, tslSetsu_ActCastHold},
        {"cast past its hold", tslSetsu_ActCastHold, -1, false, tslSetsu_ActCastHold},
        {"standing", ACT_STAND, -1, false, ACT_STAND},
        {"running", ACT_RUN, 0, true, ACT_RUN_END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        setsu->SetAction(c.action);
        // Frame 4 lies behind the held pages, so it stands for a motion that has already left its
        // hold.
        setsu->m_motion->setframe(c.section == 0 ? setsu->m_motion->find_loop_start(1, 0) : 4);
        EXPECT_EQ(setsu->EndAction(), c.ended);
        EXPECT_EQ(setsu->GetAction(), c.after);
        if (c.action == tslSetsu_ActCast || c.action == tslSetsu_ActCastHold) {
            EXPECT_EQ(setsu->FrameOrdinal(), c.ended ? 3 : 4); // left at once
        }
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// Two sources share attack box 0: the thrust from its frame 7 on, and a running burst. When both
// are active the thrust's box is the one returned. A box value of 100 marks either of them, and
// OnAttackHit later uses that value to recognise the hit.
TEST_F(Setsu, TheThrustAndTheBurstStrikeWithBoxValueHundredForTenAndAPush)
{
    tslCSetsu* setsu = Spawn();
    setsu->m_shadowOffsetY = 6;
    const struct {
        const char* name;
        int32_t action, frame, burstMode;
        std::vector<int32_t> box; // empty: none
    } cases[] = {
        {"thrust, frame 6", tslSetsu_ActThrust, 6, -1, {}},
        {"thrust, frame 7", tslSetsu_ActThrust, 7, -1, {-20, -120, 180, 0}},
        {"thrust, frame 7, bursting", tslSetsu_ActThrust, 7, 1, {-20, -120, 180, 0}},
        {"bursting", ACT_STAND, 0, 1, {-120, -160, 120, 0}},
        {"burst tail", ACT_STAND, 0, 2, {-120, -160, 120, 0}},
        {"burst over", ACT_STAND, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setsu->SetAction(c.action);
        setsu->m_motion->setframe_ordinal(c.frame);
        // The burst is a local object that exists for one row only, so her pointer has to be
        // cleared before the row ends, or she would be left pointing at a dead object. A mode of 0
        // is a burst that is over and no longer strikes, while -1 attaches none at all.
        tslCubeFxHolder burst;
        burst.m_mode = c.burstMode;
        setsu->m_burst = c.burstMode >= 0 ? &burst : nullptr;
        QRect box;
        EXPECT_EQ(setsu->GetBox(&box, TSL_BOX_ATTACK, 0), c.box.empty() ? 0 : 100);
        if (!c.box.empty()) {
            EXPECT_EQ(edges(box), c.box);
        }
        EXPECT_EQ(setsu->GetBox(&box, TSL_BOX_ATTACK, 1), 0);
        setsu->m_burst = nullptr;
    }
    QRect box;
    setsu->SetAction(ACT_CROUCH_LOOP);
    EXPECT_EQ(setsu->GetBox(&box, TSL_BOX_DAMAGE, 0), -1);
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-16, -80, 16, 0}));
    EXPECT_EQ(setsu->GetBox(&box, TSL_BOX_BODY, 0), -1);
    // The lower edge of 6 is the shadow offset set at the top of the test, so the body box reaches
    // below her feet by that amount while the damage box stops at 0.
    EXPECT_EQ(edges(box), (std::vector<int32_t>{-24, -144, 24, 6}));

    // Every hit of hers deals 10; the sword's and the burst's push the victim her way and flash.
    const struct {
        int32_t facing, boxValue, attributes;
        size_t flashes;
    } hits[] = {{1, 100, 0x2000, 1}, {-1, 100, 0x1000, 1}, {1, 1, 0, 0}};
    for (const auto& h : hits) {
        SCOPED_TRACE(std::to_string(h.facing) + " " + std::to_string(h.boxValue));
        setsu->SetDirection(h.facing);
        // The starting damage of 3 has to be replaced by 10, while attribute 0x4 has to survive
        // next to the added push bit. Facing right adds 0x2000, facing left 0x1000, and a hit with
        // another box value adds nothing.
        tslHitRecord hit = Hit(3, 1.0f, 0x4);
        hit.attackerBoxValue = h.boxValue;
        const size_t before = Queued<tslCEff2>().size();
        setsu->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 10);
        EXPECT_EQ(hit.attributes, 0x4 | h.attributes);
        EXPECT_EQ(Queued<tslCEff2>().size(), before + h.flashes);
    }
    setsu->m_flags |= TSL_CHARA_KILLED;
    EXPECT_EQ(setsu->GetBox(&box, TSL_BOX_BODY, 0), 0);
}

// A player's shot that counts its terrain collisions.
class ShotDouble : public BoxChara {
public:
    // The box reaches 8 to each side of the shot's position, so whether it meets a given area can
    // be worked out from the position alone. The type is left to the test because the sweep goes
    // by it.
    explicit ShotDouble(int32_t a_type)
        : BoxChara(1, 0)
    {
        m_type = a_type;
        boxes[TSL_BOX_ATTACK].push_back({-8, -8, 8, 8});
    }
    void OnTerrainCollision(const QMapLine*, int32_t a_count) override { collisions.push_back(a_count); }
    std::vector<int32_t> collisions;
};

// Sends her the command names that animation frames carry and checks what each one does: shooting,
// sweeping away shots, landing, powder, and the commands shared with other characters. A single
// Setsu is used throughout, so each part sets up the position, direction or action it depends on.
TEST_F(Setsu, HerFrameCommandsShootSweepShotsAwayAndLand)
{
    tslCSetsu* setsu = Spawn();
    // Three homing shots from 100 above her at the character named by parameter 18, if any.
    auto* target = JoinAt(new BoxChara(1, 0), 100.0f, 400.0f);
    for (int32_t id : {target->m_id, 0}) {
        SCOPED_TRACE(id);
        setsu->SetParam(18, static_cast<float>(id));
        const size_t before = Queued<CHomingShot>().size();
        setsu->OnCommand("CreateShot");
        const std::vector<CHomingShot*> shots = Queued<CHomingShot>();
        ASSERT_EQ(shots.size(), before + 3);
        // New objects are added at the end of the queue, so the shots from index before onwards
        // are the three of this command. An id of 0 must reach them as it is, which leaves them
        // without a target.
        for (size_t i = before; i < shots.size(); ++i)
            EXPECT_EQ(shots[i]->m_targetId, id);
    }

    // The player's shots whose attack boxes meet (-42, -150, 42, 0) about her feet are put out.
    auto* near = JoinAt(new ShotDouble(3), 330.0f, 300.0f);
    // From her feet at (300, 400) the swept area spans x 258 to 342 and y 250 to 400. This shot is
    // centred at x 260 and reaches from 252 to 268, so touching the area is enough. The one at x
    // 400 begins at 392 and is missed, and the type 4 character is spared although it stands
    // inside.
    auto* other = JoinAt(new ShotDouble(5), 260.0f, 260.0f);
    auto* far = JoinAt(new ShotDouble(3), 400.0f, 300.0f);
    auto* notShot = JoinAt(new ShotDouble(4), 300.0f, 300.0f);
    Frames(1);
    const size_t pending = m_world->m_manager.m_pending.size();
    setsu->OnCommand("DeleteEnemyShot");
    EXPECT_EQ(near->collisions, std::vector<int32_t>{0});
    EXPECT_EQ(other->collisions, std::vector<int32_t>{0});
    EXPECT_TRUE(far->collisions.empty());
    EXPECT_TRUE(notShot->collisions.empty());
    EXPECT_GT(m_world->m_manager.m_pending.size(), pending); // the puffs
    for (tslCChara* c : {static_cast<tslCChara*>(near), static_cast<tslCChara*>(other)})
        c->m_flags |= TSL_CHARA_KILLED;
    Frames(2);
    const size_t quiet = m_world->m_manager.m_pending.size();
    setsu->OnCommand("DeleteEnemyShot");
    // With the two hit shots gone, the same command adds nothing. Puffs come only with a shot that
    // is put out, and the remaining characters, though still present, do not cause any.
    EXPECT_EQ(m_world->m_manager.m_pending.size(), quiet);

    // The landing check lands her only while she falls onto ground: not rising, not still on it,
    // not falling with the ground still 100 below.
    const struct {
        const char* name;
        float vy, y;
        bool lands;
    } landings[] = {
        {"rising from the ground", -2.0f, 400.0f, false},
        {"still on the ground", 0.0f, 400.0f, false},
        {"falling onto the ground", 2.0f, 400.0f, true},
        {"falling high above it", 2.0f, 300.0f, false},
    };
    for (const auto& c : landings) {
        SCOPED_TRACE(c.name);
        setsu->SetAction(ACT_FALL);
        setsu->m_pos.y = c.y;
        setsu->m_vel.y = c.vy;
        setsu->OnCommand("LandingCheck");
        EXPECT_EQ(setsu->GetAction(), c.lands ? ACT_JUMP_LANDING : ACT_FALL);
        EXPECT_EQ(setsu->m_pos.y, c.y);
    }

    // The powder puffs at her blade, 48 ahead of her and 120 up, 3 either way by a play draw
    // that follows the draw of its chance (certain here).
    lua_State* ls = lua_test::open_text("muzp_c = 100\nmuzp_s = 1\n", "effect.lua");
    // The effect script state is a global, so it is swapped for the test and put back before the
    // script is closed. Otherwise later code would find a pointer to a closed state.
    lua_State* const savedEffects = g_effectLuaState;
    g_effectLuaState = ls;
    for (const int32_t facing : {1, -1}) {
        SCOPED_TRACE(facing);
        setsu->SetDirection(facing);
        setsu->m_pos = {300.0f, 400.0f};
        // A copy of the stage's random generator foretells the draws without using them up. The
        // first draw, the chance, is thrown away; the second gives 0 to 6, and taking 3 off gives
        // an offset from -3 to 3. An additional draw in the command, or another order, would shift
        // the result and fail here.
        QRandom next = m_stageRand;
        qrand_int(&next, 1000);
        const float dx = static_cast<float>(qrand_int(&next, 7) - 3);
        const size_t before = Queued<tslCMuzzlePowderEffect>().size();
        setsu->OnCommand("CreatePowder");
        const std::vector<tslCMuzzlePowderEffect*> powder = Queued<tslCMuzzlePowderEffect>();
        ASSERT_EQ(powder.size(), before + 1);
        // Only the 48 turns with her direction; the random offset does not. Facing left with an
        // offset of 2, for example, the powder appears at 300 - 48 + 2 = 254.
        EXPECT_FLOAT_EQ(powder.back()->m_pos.x, 300.0f + 48.0f * static_cast<float>(facing) + dx);
        EXPECT_FLOAT_EQ(powder.back()->m_pos.y, 280.0f);
    }
    g_effectLuaState = savedEffects;
    lua_close(ls);
    setsu->SetDirection(1);

    // Two of the common frame's commands are not hers; the others are.
    const size_t effects = m_world->m_manager.m_pending.size();
    setsu->OnCommand("BackstepEffect");
    setsu->OnCommand("DamageLandingEffects");
    EXPECT_EQ(m_world->m_manager.m_pending.size(), effects);
    setsu->OnCommand("JumpEffect");
    EXPECT_EQ(m_world->m_manager.m_pending.size(), effects + 1);
}

// The dust depends on both the frame counter and her action: 120 is a multiple of 60 and 121 is
// not, while 180 would fit but she is running. At x 1500 there is no ground beneath her, and the
// dust still appears, at height 0.
TEST_F(Setsu, RingDustRisesUnderHerEverySixtiethFrameWhileSheStands)
{
    const struct {
        const char* name;
        int32_t action, frame;
        float x;
        bool dust;
        float dustY;
    } cases[] = {
        {"standing, frame 120", ACT_STAND, 120, 300.0f, true, 400.0f},
        {"standing, frame 121", ACT_STAND, 121, 300.0f, false, 0.0f},
        {"running, frame 180", ACT_RUN, 180, 300.0f, false, 0.0f},
        {"standing over nothing", ACT_STAND, 60, 1500.0f, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn(c.x);
        setsu->SetAction(c.action);
        setsu->m_frameCounter = c.frame;
        const size_t before = Queued<CRingDustEffect>().size();
        setsu->Step();
        const std::vector<CRingDustEffect*> dust = Queued<CRingDustEffect>();
        ASSERT_EQ(dust.size(), before + (c.dust ? 1u : 0u));
        if (c.dust) {
            EXPECT_EQ(dust.back()->m_pos.x, c.x);
            EXPECT_EQ(dust.back()->m_pos.y, c.dustY);
        }
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

TEST_F(Setsu, AMaskTargetWithoutASurfaceIsReportedAndNeitherPushedNorDrawn)
{
    // Static because the message hook below is a lambda without captures, which can only reach
    // variables that outlive the function's frame. It is cleared before use for the same reason,
    // as it would keep entries if the test were repeated in one run.
    static std::vector<std::string> reports;
    tslCSetsu* setsu = Spawn();
    // A noise value resting at 128, between clear and full, makes her draw through the mask
    // target, which does not exist until the first such draw.
    setsu->m_noise = QTweenI{128, 128, 128, 128, -1, 0, 0};
    qvideo_set_screen(640, 480);
    // Counts the pixels that differ from the background on every second row and column around her,
    // which is enough to tell something from nothing. Each call clears the screen first, so no
    // earlier picture is counted.
    const auto draw = [&] {
        g_qvideo->clear(0xFF203040);
        g_world_stack->push();
        qvideo_translate(320.0f, 400.0f, 0.0f);
        setsu->Draw();
        qvideo_pop_world();
        int32_t changed = 0;
        for (int y = 100; y < 480; y += 2)
            for (int x = 160; x < 480; x += 2)
                changed += pixel(x, y) != 0xFF203040u ? 1 : 0;
        return changed;
    };
    EXPECT_GT(draw(), 0); // the masked body
    ASSERT_NE(setsu->m_maskTarget, nullptr);

    reports.clear();
    qerr_flags = 2;
    plat::set_message_box_hook([](const std::string&, const std::string& a_text) { reports.push_back(a_text); });
    setsu->m_maskTarget->release_device();
    // Remembers how many render targets are stacked before the failing draw. A target pushed
    // without a surface, or popped without having been pushed, would change this depth and disturb
    // everything drawn later.
    const size_t depth = g_rendertarget_stack.size();
    EXPECT_EQ(draw(), 0);
    gfx_test::quiet_message_boxes();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("サーフェスを取得できません"), std::string::npos) << reports[0];
    EXPECT_EQ(g_rendertarget_stack.size(), depth);
    // With the surface back, the same target object has to work again, so a failed draw must not
    // leave her in a state that blocks later ones.
    setsu->m_maskTarget->restore_device();
    EXPECT_GT(draw(), 0);
}

// What a hit leaves behind: a taken hit the damage voice, a hit flash and a damage effect at the
// hit point, none of them when marked 0x10000, on the ground or in the air; the defeat
// "@boss_dead"; a refused hit nothing.
TEST_F(Setsu, HitsAndTheDefeatMakeTheirSoundsAndEffects)
{
    using human_frame_test::Aftermath;
    const struct {
        const char* name;
        int32_t action, life;
        tslHitRecord hit;
        int32_t invulnerable;
        Aftermath after;
    } cases[] = {
        {"hurt", ACT_STAND, 480, Hit(10, -1.0f), 0, {"voice", 1, 1, 0}},
        {"hurt quietly", ACT_STAND, 480, Hit(10, -1.0f, 0x10000), 0, {}},
        {"knocked down in the air", ACT_FRONTJUMP, 480, Hit(10, -1.0f), 0, {"voice", 1, 1, 0}},
        {"defeat", ACT_STAND, 10, Hit(10, -1.0f), 0, {"@boss_dead", 0, 0, 0}},
        {"instant kill, quiet", ACT_STAND, 480, Hit(1, -1.0f, 0x10001), 0, {"@boss_dead", 0, 0, 0}},
        {"invulnerable after three hits", ACT_STAND, 480, Hit(10, -1.0f), 30, {}},
        {"unblockable bit", ACT_STAND, 480, Hit(10, -1.0f, 0x8000), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn();
        setsu->SetAction(c.action);
        setsu->m_life = c.life;
        // Written directly to stand in for the refusal that follows three quick hits. It is set
        // after the action so that the hit meets exactly this value.
        setsu->m_invulnerable = c.invulnerable;
        tslHitRecord hit = c.hit;
        // Runs the hit inside the helper, which compares what exists before and after it near the
        // hit point. An empty expectation means that no sound and no effect may appear.
        EXPECT_EQ(AftermathOf(hit.hitPoint, [&] { setsu->OnDamaged(&hit); }), c.after);
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

// A heavy hit that knocks her against the edge of the view, so that she cannot give way, pushes
// whoever struck her back instead, the harder the closer they stand: the player or any other
// attacker, such as the companion. A plain hit and a hit with room behind her push no one.
TEST_F(Setsu, AHeavyHitWithNoRoomBehindHerPushesTheAttackerBack)
{
    // Keeps the push-back settings in force for the whole test, so it must stay a named object; a
    // temporary would be gone before the first row.
    const human_frame_test::PushBackSettings settings;
    const struct {
        const char* name;
        int32_t attackerType;
        float setsuX, attackerX, vx;
        int32_t attributes;
        float push; // the attacker's knock-back speed, 0 for none
    } cases[] = {
        {"companion, close, at the left edge", 19, 40.0f, 80.0f, -1.0f, 0x08, 20.0f},
        {"companion, near, at the right edge", 19, 600.0f, 540.0f, 1.0f, 0x20, -16.0f},
        {"player, far, at the left edge", 1, 40.0f, 150.0f, -1.0f, 0x08, 8.0f},
        {"plain hit", 19, 40.0f, 80.0f, -1.0f, 0, 0.0f},
        {"room to give way", 19, 300.0f, 340.0f, -1.0f, 0x08, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslCSetsu* setsu = Spawn(c.setsuX);
        Held<TestChara> attacker;
        attacker->m_type = c.attackerType;
        attacker->m_pos = {c.attackerX, 400.0f};
        tslHitRecord hit = Hit(10, c.vx, c.attributes);
        hit.attacker = attacker.p;
        ASSERT_TRUE(setsu->OnDamaged(&hit));
        // The sign of the push leads away from her: an attacker on her right gets a positive
        // speed, one on her left a negative one. At 40 apart it is 20, at 60 it is 16 and at 110
        // it is 8, each for 10 frames.
        EXPECT_EQ(attacker->m_knockXActive != 0, c.push != 0.0f);
        if (c.push != 0.0f) {
            EXPECT_EQ(attacker->m_knockX.m_current, c.push);
            EXPECT_EQ(attacker->m_knockX.m_frames_left, 10);
        }
        setsu->m_flags |= TSL_CHARA_KILLED;
    }
}

} // namespace
