// Scripts that never give the frame back, in each kind of call the game makes into Lua: each call
// is ended under the instruction budget with a report naming the script and the line of its loop,
// the log names that place once however often it is ended, and the game goes on as after any
// other error of that script.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <functional>
#include <string>

#include "engine/gfx/gfx_test_support.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "game/core/data.h"
#include "game/enemy/enemy2.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/enemy_test_support.h"
#include "game/front/title/title_lights.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/items/item_factory.h"
#include "game/hud/items/item_table.h"
#include "game/stage/stage_script.h"

namespace {

using namespace enemy_test;

constexpr const char* kBudgetSpent = " instructions without giving the frame back";

QMemoryStream* budget_stream(const char* a_name, const std::string& a_text)
{
    return QMemoryStream::create_from_buffer(a_name, a_text.data(), static_cast<int32_t>(a_text.size()));
}

class ScriptBudget : public EnemyTest {
protected:
    // The script text as the data file a_name (".luabin"), read afresh.
    void Script(const char* a_name, const std::string& a_text)
    {
        tslData_ClearLuabinCache();
        write({text(a_name, a_text)});
    }
    // A state that has run the text as "loop.lua".
    QLua* State(const std::string& a_text)
    {
        Script("loop.luabin", a_text);
        return tslEnemy_RunScript("loop.lua");
    }
};

struct BudgetCase {
    const char* kind;
    // Runs the looping script in its kind of call, then checks that the game can go on from there.
    std::function<void()> run;
    const char* script; // the script and the line its report names
    int line;
};

TEST_F(ScriptBudget, AnEndlessScriptIsEndedNamedAndTheGameGoesOn)
{
    const BudgetCase cases[] = {
        {"enemy script, each frame's resume",
         [this] {
             Script("stagelib.luabin", "");
             Script("e2.luabin", "function main(me)\n  while true do end\nend\n");
             tslCEnemy2* enemy = m_world->Join(new tslCEnemy2(7));
             enemy->LoadScript("e2.lua");
             enemy->Execute("main");
             // A fresh coroutine for the next frame, as after any error.
             EXPECT_NE(enemy->m_thread, nullptr);
             EXPECT_FALSE(enemy->m_yielded);
         },
         "e2.luabin", 2},
        {"parameter table, its chunk at start",
         [this] {
             QLua* table = State("speed = 3\nwhile true do end\n");
             // A table that did not run: every key reads as missing.
             EXPECT_EQ(table->state(), nullptr);
             table->release();
         },
         "loop.luabin", 2},
        {"stage script, a thread's start",
         [] {
             QMemoryStream* code = budget_stream("t.lua", "function go() while true do end end\n");
             tslCStageScript host(code);
             code->release();
             tslStageScript_ResetReportSwitches();
             EXPECT_EQ(host.StartThread("go()"), -1);
         },
         "t.lua", 1},
        {"stage script, a held thread's resume",
         [] {
             QMemoryStream* code
                 = budget_stream("t.lua", "function go()\n  coroutine.yield(1)\n  while true do end\nend\n");
             tslCStageScript host(code);
             code->release();
             EXPECT_EQ(host.StartThread("go()"), 0);
             host.Resume_(false);
             // The thread was dropped: the next frame resumes nothing.
             host.Resume_(false);
         },
         "t.lua", 3},
        {"stage script, the temporary thread",
         [] {
             QMemoryStream* code
                 = budget_stream("t.lua", "function talk()\n  coroutine.yield()\n  while true do end\nend\n");
             tslCStageScript host(code);
             code->release();
             host.StartThreadTemp("talk()");
             ASSERT_TRUE(host.HasTempThread());
             host.ResumeTemp();
             EXPECT_FALSE(host.HasTempThread());
         },
         "t.lua", 3},
        {"stage script, the per-frame callback",
         [] {
             QMemoryStream* code = budget_stream("t.lua", "function onFrameStep()\n  while true do end\nend\n");
             tslCStageScript host(code);
             code->release();
             g_stageScript = &host;
             tslStageScript_OnFrameStep();
             g_stageScript = nullptr;
         },
         "t.lua", 2},
        {"item script, the drops of a defeat",
         [this] {
             tslItem_ReleaseTable();
             Script("item.luabin", "function GetEnemyItem()\n  while true do end\nend\n");
             tslItem_AcquireTable();
             tslItem_CreateByEnemy(100, 400);
             EXPECT_EQ(lua_gettop(tslItem_RawState()), 0);
         },
         "item.luabin", 2},
        {"effect script, a light's values",
         [this] {
             QLua* script = State("function make()\n  while true do end\nend\n");
             tslCTitleMoyaLight light(script->state(), "make");
             EXPECT_EQ(lua_gettop(script->state()), 0);
             script->release();
         },
         "loop.luabin", 2},
        {"title script, a flare's step",
         [this] {
             QLua* script = State("function __flare_step(kind, frame)\n  while true do end\nend\n");
             auto* flare = new tslCTitleFlare(script, 1);
             // A flare whose step fails ends.
             EXPECT_TRUE(flare->m_flags & TSL_CHARA_KILLED);
             flare->release();
             script->release();
         },
         "loop.luabin", 2},
        {"title script, the lights' check",
         [this] {
             QLua* script = State("function __moya_light_top_check(frame) return false end\n"
                                  "function __moya_light_behind_check(frame)\n  while true do end\nend\n");
             auto* generator = new tslCTitleBlurredPointLightGenerator(script);
             generator->Step();
             EXPECT_EQ(generator->m_frame, 1);
             generator->release();
             script->release();
         },
         "loop.luabin", 3},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.kind);
        qlua_forget_logged_ends();
        gfx_test::LogCapture log;
        const std::string place = std::string("[string \"") + c.script + "\"]:" + std::to_string(c.line);
        // Frame after frame: each call is ended and reported.
        for (int frame = 0; frame < 3; ++frame) {
            ReportWatch reports;
            c.run();
            ASSERT_GE(reports.count(), 1);
            const std::string report = reports.last();
            EXPECT_NE(report.find(place + ": ran 1000000" + kBudgetSpent), std::string::npos) << report;
        }
        const std::string text = log.text();
        const std::string line = "SCRIPT ENDED, it ran 1000000" + std::string(kBudgetSpent) + ": " + place + "\n";
        const size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    }
}

} // namespace
