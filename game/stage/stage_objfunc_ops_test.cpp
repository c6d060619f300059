// "l_objfunc" with real operands on the live characters of a stage of the sample data in play:
// Nao, the player the stage made, and a walker of the map's usergroup 1. Each case sets the
// character up in C++, calls the op from Lua and reads back what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/enemy/types/walker.h"
#include "game/player/action_codes.h"
#include "game/player/motion_table.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_commands_test_support.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// Keeps every action code and counts its steps, for the ops whose effect is a call.
class CallRecorder : public tslCChara {
public:
    void SetAction(int32_t a_action) override { actions.push_back(a_action); }
    int32_t GetAction() override { return actions.empty() ? 0 : actions.back(); }
    void Step() override { ++steps; }

    std::vector<int32_t> actions;
    int32_t steps = 0;
};

class CharacterOps : public stage_test::CommandsFixture {
protected:
    void SetUp() override
    {
        stage_test::CommandsFixture::SetUp();
        ASSERT_NE(g_player, nullptr);
        m_nao = g_player;
        m_ground = m_nao->m_pos;
        m_walker = dynamic_cast<CWalker*>(tslMap_CreateUserGroup(g_stageMap, 1));
        ASSERT_NE(m_walker, nullptr);
        g_charaManager->FlushPending();
        SetChara("nao", m_nao);
        SetChara("walker", m_walker);
    }
    void TearDown() override
    {
        g_playerAreaMode = 0;
        stage_test::CommandsFixture::TearDown();
    }

    // Nao standing still on the ground where the stage put her.
    void Stand()
    {
        m_nao->m_pos = m_ground;
        m_nao->m_vel = {0.0f, 0.0f};
        m_nao->SetAction(ACT_STAND);
    }

    tslCPlayer* m_nao = nullptr;
    CWalker* m_walker = nullptr;
    QVec2 m_ground; // where the stage put her
};

// The position and speed setters write their own coordinate and leave the other three, on the
// player and on an enemy (whose own SetParam passes velocities on).
TEST_F(CharacterOps, PositionAndSpeedSettersWriteOneCoordinate)
{
    struct Case {
        const char* call;
        QVec2 pos;
        QVec2 vel;
    };
    const Case cases[] = {
        {"l_objfunc(c, 24, 123.5)", {123.5f, 200.0f}, {1.0f, 2.0f}},
        {"l_objfunc(c, 25, -44)", {100.0f, -44.0f}, {1.0f, 2.0f}},
        {"l_objfunc(c, 28, 4.5)", {100.0f, 200.0f}, {4.5f, 2.0f}},
        {"l_objfunc(c, 29, -6.25)", {100.0f, 200.0f}, {1.0f, -6.25f}},
    };
    for (tslCChara* chara : {static_cast<tslCChara*>(m_nao), static_cast<tslCChara*>(m_walker)}) {
        SetChara("c", chara);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.call) + (chara == m_nao ? " on nao" : " on the walker"));
            chara->m_pos = {100.0f, 200.0f};
            chara->m_vel = {1.0f, 2.0f};
            ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
            EXPECT_EQ(chara->m_pos.x, c.pos.x);
            EXPECT_EQ(chara->m_pos.y, c.pos.y);
            EXPECT_EQ(chara->m_vel.x, c.vel.x);
            EXPECT_EQ(chara->m_vel.y, c.vel.y);
        }
    }
}

// The value ops answer what the character holds at the moment of the call.
TEST_F(CharacterOps, ValueOpsAnswerWhatTheCharacterHolds)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* call;
        std::string want;
    };
    const Case cases[] = {
        {"facing left", [&] { m_nao->m_facing = -1; }, "l_objfunc(nao, 2)", "-1"},
        {"velocity x", [&] { m_nao->m_vel.x = 3.5f; }, "l_objfunc(nao, 26)", "3.5"},
        {"velocity y", [&] { m_nao->m_vel.y = -2.25f; }, "l_objfunc(nao, 27)", "-2.25"},
        {"action", [&] { m_nao->SetAction(ACT_CROUCH); }, "l_objfunc(nao, 11)", std::to_string(ACT_CROUCH)},
        {"standing is at rest", [&] { m_nao->SetAction(ACT_STAND); }, "l_objfunc(nao, 12)", "true"},
        {"jumping is not", [&] { m_nao->SetAction(ACT_VERTJUMP); }, "l_objfunc(nao, 12)", "false"},
        {"crouching is too", [&] { m_nao->SetAction(ACT_CROUCH); }, "l_objfunc(nao, 12)", "true"},
        {"sliding is not", [&] { m_nao->SetAction(ACT_SLIDING); }, "l_objfunc(nao, 12)", "false"},
        {"life", [&] { m_nao->m_life = 37; }, "l_objfunc(nao, 55, 4)", "37"},
        {"the player's own parameter", [&] { m_nao->SetAction(ACT_CROUCH); }, "l_objfunc(nao, 55, 19)", "1"},
        {"watcher result", [&] { m_nao->m_watchers.at(2)->m_result = 37; }, "l_objfunc(nao, 53, 2)", "37"},
        {"no watcher under the key", [] {}, "l_objfunc(nao, 53, 99)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand();
        c.prepare();
        EXPECT_EQ(Run(std::string("return sig(") + c.call + ")"), c.want);
    }
}

// Op 1 sets the facing through the character's own SetDirection: the player never faces 0, the
// character base takes the sign. Op 2 reads it back.
TEST_F(CharacterOps, FacingGoesThroughTheCharactersSetDirection)
{
    struct Case {
        int32_t n;
        int32_t nao;
        int32_t other;
    };
    const Case cases[] = {{-5, -1, -1}, {0, 1, 0}, {3, 1, 1}};
    tslCChara* other = Join();
    SetChara("other", other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        m_nao->m_facing = -c.nao;
        other->m_facing = 7;
        const std::string n = std::to_string(c.n);
        EXPECT_EQ(Run("l_objfunc(nao, 1, " + n + ") l_objfunc(other, 1, " + n
                      + ") return sig(l_objfunc(nao, 2), l_objfunc(other, 2))"),
                  std::to_string(c.nao) + "," + std::to_string(c.other));
        EXPECT_EQ(m_nao->m_facing, c.nao);
        EXPECT_EQ(other->m_facing, c.other);
    }
}

// Op 10 hands the code to the character's own SetAction: the player plays the action's motion,
// the walker starts walking the way it faces, and a code outside the action table arrives as it
// was given. Op 52 ends the action where there is an ending to go to.
TEST_F(CharacterOps, ActionsReachTheCharactersOwnHandlers)
{
    Stand();
    ASSERT_EQ(Run("l_objfunc(nao, 10, " + std::to_string(ACT_CROUCH) + ") return 'ok'"), "ok");
    EXPECT_EQ(m_nao->m_action, ACT_CROUCH);
    EXPECT_EQ(m_nao->m_motion, MOTION_CROUCH);

    m_walker->m_facing = -1;
    m_walker->m_vel = {0.0f, 0.0f};
    ASSERT_EQ(Run("l_objfunc(walker, 10, " + std::to_string(CWalker::kActRun) + ") return 'ok'"), "ok");
    EXPECT_EQ(m_walker->m_vel.x, -1.0f);

    auto* recorder = static_cast<CallRecorder*>(Join(new CallRecorder));
    SetChara("recorder", recorder);
    EXPECT_EQ(Run("l_objfunc(recorder, 10, 0x800031) return sig(l_objfunc(recorder, 11))"), "8388657");
    EXPECT_EQ(recorder->actions, std::vector<int32_t>{0x800031});

    struct Case {
        int32_t from;
        const char* answer;
        int32_t to;
    };
    const Case ends[] = {
        {ACT_CROUCH, "true", ACT_CROUCH_END},
        {ACT_GUARD, "true", ACT_GUARD_END},
        {ACT_INIT, "true", ACT_STAND},
        {ACT_STAND, "false", ACT_STAND},
    };
    for (const Case& c : ends) {
        SCOPED_TRACE(c.from);
        Stand();
        m_nao->SetAction(c.from);
        EXPECT_EQ(Run("return sig(l_objfunc(nao, 52))"), c.answer);
        EXPECT_EQ(m_nao->m_action, c.to);
    }
}

// Op 30 gives the height above the ground below; op 50 measures how far the body box falls and
// keeps it as the drop distance, measured from the position itself whatever distance was kept
// before (the player's body box hangs from it).
TEST_F(CharacterOps, HeightAboveGroundAndDropDistance)
{
    struct Case {
        float raised;
        int32_t kept;
        std::string height;
        int32_t drop;
    };
    const Case cases[] = {{0.0f, 0, "0", 0}, {40.0f, 0, "40", 40}, {40.0f, 500, "40", 40}, {0.0f, -30, "0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.raised) + " kept " + std::to_string(c.kept));
        Stand();
        m_nao->m_pos.y -= c.raised;
        m_nao->m_shadowOffsetY = c.kept;
        EXPECT_EQ(Run("l_objfunc(nao, 50) return sig(l_objfunc(nao, 30))"), c.height);
        EXPECT_EQ(m_nao->m_shadowOffsetY, c.drop);
        EXPECT_EQ(m_nao->m_pos.y, m_ground.y - c.raised) << "only measured";
    }
    // A character without a body box falls nowhere.
    tslCChara* boxless = Join();
    boxless->m_pos = {m_ground.x, m_ground.y - 40.0f};
    boxless->m_shadowOffsetY = 7;
    SetChara("boxless", boxless);
    EXPECT_EQ(Run("l_objfunc(boxless, 50) return 'ok'"), "ok");
    EXPECT_EQ(boxless->m_shadowOffsetY, 0);
}

// Ops 51 and 54 set parameters through the character's own SetParam: the shadow, the life, and
// an id only the walker knows (its z entry).
TEST_F(CharacterOps, ParametersGoThroughTheCharactersSetParam)
{
    struct Case {
        const char* call;
        std::function<int32_t()> read;
        int32_t want;
    };
    const Case cases[] = {
        {"l_objfunc(nao, 51, 3)", [&] { return m_nao->m_shadow; }, 3},
        {"l_objfunc(nao, 51, 2.6)", [&] { return m_nao->m_shadow; }, 3},
        {"l_objfunc(nao, 54, 4, 25)", [&] { return m_nao->m_life; }, 25},
        {"l_objfunc(nao, 54, 3, 80.9)", [&] { return m_nao->m_maxLife; }, 80},
        {"l_objfunc(walker, 54, 1300, 1)", [&] { return m_walker->m_state; }, CWalker::ZEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        m_nao->m_shadow = 0;
        m_nao->m_life = m_nao->m_maxLife = 100;
        m_walker->m_state = CWalker::Wait;
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        EXPECT_EQ(c.read(), c.want);
    }
    EXPECT_EQ(Run("l_objfunc(nao, 51, 2) return sig(l_objfunc(nao, 55, 10))"), "2");
}

// Op 57: 1 while the position lies in the view widened by the margins, else 0.
TEST_F(CharacterOps, OnScreenWithMargins)
{
    const QRect view = tslCamera_GetViewRectOf(tslCamera_Current());
    const float right = static_cast<float>(view.right);
    const float bottom = static_cast<float>(view.bottom);
    const float mid_x = static_cast<float>(view.left + view.right) / 2.0f;
    const float mid_y = static_cast<float>(view.top + view.bottom) / 2.0f;
    struct Case {
        QVec2 pos;
        const char* margins;
        const char* want;
    };
    const Case cases[] = {
        {{mid_x, mid_y}, "0, 0", "1"},           {{right + 30.0f, mid_y}, "20, 0", "0"},
        {{right + 30.0f, mid_y}, "40, 0", "1"},  {{right + 30.0f, mid_y}, "0, 40", "0"},
        {{mid_x, bottom + 30.0f}, "40, 0", "0"}, {{mid_x, bottom + 30.0f}, "0, 40", "1"},
        {{right - 10.0f, mid_y}, "-20, 0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos.x) + "," + std::to_string(c.pos.y) + " margins " + c.margins);
        m_nao->m_pos = c.pos;
        EXPECT_EQ(Run(std::string("return sig(l_objfunc(nao, 57, ") + c.margins + "))"), c.want);
    }
}

// Op 58 kills the character (the manager lets it go), op 59 steps it once, op 61 files it under
// another draw layer.
TEST_F(CharacterOps, KillStepAndDrawLayer)
{
    const int32_t frames = m_nao->m_frameCounter;
    EXPECT_EQ(Run("l_objfunc(nao, 59) return 'ok'"), "ok");
    EXPECT_EQ(m_nao->m_frameCounter, frames + 1);

    auto* recorder = static_cast<CallRecorder*>(Join(new CallRecorder));
    SetChara("recorder", recorder);
    EXPECT_EQ(Run("l_objfunc(recorder, 59) return 'ok'"), "ok");
    EXPECT_EQ(recorder->steps, 1);

    // A waiting walker that a step finds in view starts to walk.
    m_walker->m_pos = m_nao->m_pos;
    m_walker->m_state = CWalker::Wait;
    EXPECT_EQ(Run("l_objfunc(walker, 59) return 'ok'"), "ok");
    EXPECT_EQ(m_walker->m_state, CWalker::WalkStart);

    ASSERT_NE(m_walker->m_drawLayer, 13);
    EXPECT_EQ(Run("l_objfunc(walker, 61, 13) return 'ok'"), "ok");
    EXPECT_EQ(m_walker->m_drawLayer, 13);
    int32_t count = 0;
    tslCChara** run = g_charaManager->m_byDrawLayer->GetGroupRange(13, &count);
    ASSERT_NE(run, nullptr);
    EXPECT_NE(std::find(run, run + count, m_walker), run + count) << "filed under layer 13";
    g_charaManager->m_byDrawLayer->Unlock();

    const int32_t id = m_walker->m_id;
    EXPECT_EQ(Run("l_objfunc(walker, 58) return 'ok'"), "ok");
    EXPECT_TRUE(tslChara_IsKilled(m_walker));
    for (int i = 0; i < 3; ++i)
        tslStage_Tick(nullptr);
    EXPECT_EQ(tslChara_FindById(id), nullptr);
    EXPECT_EQ(Run("return sig(l_objfunc(walker, 21))"), "0") << "gone for the script too";
}

// Op 62 keeps the character within 288 of the camera and between the map's top + 80 and its
// bottom, in player-area mode 3 only.
TEST_F(CharacterOps, KeptInViewInAreaModeThree)
{
    const QVec2 cam = tslCamera_Current()->position;
    const QRectF bounds = tslStageMap_World()->bounds();
    const float left = static_cast<float>(tslTrunc(cam.x - 288.0f));
    const float right = static_cast<float>(tslTrunc(cam.x + 288.0f));
    struct Case {
        int32_t mode;
        QVec2 from;
        QVec2 to;
    };
    const Case cases[] = {
        {3, {cam.x + 500.0f, bounds.bottom - 10.0f}, {right, bounds.bottom - 10.0f}},
        {3, {cam.x - 500.0f, bounds.bottom - 10.0f}, {left, bounds.bottom - 10.0f}},
        {3, {cam.x, bounds.top}, {cam.x, bounds.top + 80.0f}},
        {3, {cam.x, bounds.bottom + 50.0f}, {cam.x, bounds.bottom}},
        {0, {cam.x + 500.0f, bounds.top}, {cam.x + 500.0f, bounds.top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        g_playerAreaMode = c.mode;
        m_nao->m_pos = c.from;
        EXPECT_EQ(Run("l_objfunc(nao, 62) return 'ok'"), "ok");
        EXPECT_EQ(m_nao->m_pos.x, c.to.x);
        EXPECT_EQ(m_nao->m_pos.y, c.to.y);
    }
}

} // namespace
