// The sample data set's HUD files: gauge.lua holds every key the HUD reads with its type (the
// colours as text, no zero periods), and "window.edg" loads.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/hud/gauge_layout.h"

namespace {

// Adds nothing to the base fixture; it only gives these tests their own suite name.
class GaugeSample : public core_test::SampleDataTest {};

// The length of a global table of numbers, or -1 when it is not one.
int numbers_in(lua_State* a_ls, const char* a_key)
{
    // The global is pushed even when it is missing (as nil), so the single pop at the end balances
    // the stack on every path.
    lua_getglobal(a_ls, a_key);
    int n = -1;
    if (lua_istable(a_ls, -1)) {
        // An empty table gives 0, which still differs from the 2 or 4 entries the callers expect.
        n = static_cast<int>(lua_objlen(a_ls, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(a_ls, -1, i);
            // Setting n to -1 also ends the loop, because i <= n no longer holds; the pop below
            // still runs for the current element. A string that converts to a number counts as a
            // number in Lua's test.
            if (!lua_isnumber(a_ls, -1))
                n = -1;
            lua_pop(a_ls, 1);
        }
    }
    lua_pop(a_ls, 1);
    return n;
}

// Works in two stages: the keys are first checked one by one on the raw Lua state, so a failure
// names its key, and then the game's own loaders run on the same data and must report nothing.
TEST_F(GaugeSample, EveryKeyIsThereWithItsType)
{
    QLua* lua = tslGauge_OpenLua();
    lua_State* ls = lua->state();
    // An assertion that stops the test, as every check below works on this state.
    ASSERT_NE(ls, nullptr);
    const std::vector<std::string> numbers = {"LLayer",
                                              "SLayer",
                                              "SHIELD_X",
                                              "SHIELD_Y",
                                              "MULTI_X",
                                              "MULTI_Y",
                                              "MANA_X",
                                              "MANA_Y",
                                              "MANA_PAGE",
                                              "CHAR_PAGE",
                                              "MOVE_TIME",
                                              "mana_density_x",
                                              "mana_density_y",
                                              "ItemLight_RotRad",
                                              "ItemLight_FadeOutTime",
                                              "ItemLight_MoveTime",
                                              "ItemLight_MoveX",
                                              "ItemLight_DestX",
                                              "ItemLight_DestY",
                                              "dlr_s0",
                                              "dlr_s1",
                                              "dlr_t",
                                              "SHIELD_SUB_DELAY",
                                              "SHIELD_SUB_RATE",
                                              "SHIELD_BLINK_FREQ",
                                              "SHIELD_BLINK_TIME",
                                              "MULTI_CX",
                                              "MULTI_CY",
                                              "MULTI_SMALL_DEG_LO",
                                              "MULTI_SMALL_DEG_HI",
                                              "MULTI_LARGE_DEG_LO",
                                              "MULTI_LARGE_DEG_HI",
                                              "MULTI_BLINK_LESS_DEG",
                                              "MULTI_BLINK_FREQ",
                                              "MULTI_BLINK_BRIGHT_MIN",
                                              "MULTI_BLINK_BRIGHT_MAX",
                                              "r_sc",
                                              "r_py",
                                              "r_es",
                                              "cl_scl",
                                              "cl_ix",
                                              "cl_iint",
                                              "cl_icnt",
                                              "cl_ixstp",
                                              "cl_escl_s",
                                              "cl_escl_e",
                                              "cl_etim",
                                              "cl_ecyc",
                                              "cl_nx_s",
                                              "cl_nx_r"};
    // Each value is popped within its own turn, so the stack does not grow over the long list. A
    // missing key is nil and fails under its own name while the rest are still checked.
    for (const std::string& key : numbers) {
        lua_getglobal(ls, key.c_str());
        EXPECT_TRUE(lua_isnumber(ls, -1)) << key;
        lua_pop(ls, 1);
    }
    // These hold pairs. The radar's "r_pp", for example, is read as two floats, the x and y pivot.
    for (const char* key :
         {"LPos", "SPos", "score_pos", "scorenum_pos", "coin_pos", "coinnum_pos", "dl_p0", "dl_p1", "mul_p0", "mul_p1",
          "bl_p", "bl_s", "t_p", "t_p0", "t_p1", "t_p2", "r_pp", "cl_pos", "cl_epos"})
        EXPECT_EQ(numbers_in(ls, key), 2) << key;
    // These hold four numbers each; a table of another length fails, as does one with an entry
    // that is not a number.
    for (const char* key : {"LRect", "LRect2", "SRect", "SRect2", "cl_img", "cl_iimg"})
        EXPECT_EQ(numbers_in(ls, key), 4) << key;
    for (const char* key : {"r_ec", "r_c0", "r_c1"}) {
        lua_getglobal(ls, key);
        // The exact type is compared because lua_isstring would also accept a plain number,
        // whereas the colours have to be text for the radar's strict string getter.
        EXPECT_EQ(lua_type(ls, -1), LUA_TSTRING) << key;
        lua_pop(ls, 1);
    }
    // Periods and the radar scale are never 0.
    for (const char* key : {"SHIELD_BLINK_FREQ", "MULTI_BLINK_FREQ", "cl_iint", "cl_icnt", "cl_ecyc", "r_sc"}) {
        // Starting from 0 means that a read which leaves the value untouched fails the second
        // check as well.
        float value = 0.0f;
        EXPECT_TRUE(lua->getglobal_float(key, &value));
        EXPECT_GT(value, 0.0f) << key;
    }
    lua->release();

    // The watch starts only after the raw checks, and its count is read before the stage
    // parameters load, so it covers just the settings and the layout.
    lua_test::ReportWatch reports;
    tslSettings_Load();
    tslGauge_LoadLayout();
    EXPECT_EQ(reports.count(), 0);
    // A ring period below 1 would pass the loaders without a report and simply switch the radar's
    // rings off, so it is checked here by value.
    EXPECT_GT(tslSettings_GetInt("RaderOutsideRingCycle"), 0);
    EXPECT_GT(tslSettings_GetInt("DownloadingRingEffectTime"), 0);
    tslParams_LoadStage();
    // Checked by value because the report count was already read before this load.
    EXPECT_GT(tslParams_Stage.timelimit_sec, 0);
}

TEST_F(GaugeSample, WindowAnimationLoads)
{
    QEdge* window = tslData_OpenEdgex("window.edg");
    // This has to stop the test on failure, since the next lines use the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_pages.size(), 1u);
    // The test holds the opened animation itself and gives it back once the page count has been
    // checked.
    window->release();
}

} // namespace
