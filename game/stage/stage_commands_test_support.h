// A stage of the sample data in play with a Lua state that holds the stage scripts' command
// multiplexers "l_stage" and "l_objfunc", for fixtures written in Lua that assert and return a
// verdict ("ok" or what failed).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/stage/stage_commands.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace stage_test {

// The id a light userdata carries (0 for anything else).
inline int lua_id_of(lua_State* a_ls)
{
    const bool light = lua_type(a_ls, 1) == LUA_TLIGHTUSERDATA;
    lua_pushinteger(a_ls, light ? static_cast<lua_Integer>(reinterpret_cast<intptr_t>(lua_touserdata(a_ls, 1))) : 0);
    return 1;
}

// Helpers every fixture gets: sig(...) writes results as text ("-" for none, ids as "c<id>").
inline constexpr const char* kCommandsPrelude = R"(
function sig(...)
  local n = select('#', ...)
  if n == 0 then return '-' end
  local out = {}
  for i = 1, n do
    local v = select(i, ...)
    if type(v) == 'userdata' then out[i] = 'c' .. idof(v) else out[i] = tostring(v) end
  end
  return table.concat(out, ',')
end
function expect(what, got, want)
  if got ~= want then error(what .. ': got ' .. got .. ', want ' .. want, 0) end
end
)";

// The sample's first stage, run up to the state in which it plays.
class CommandsFixture : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        StartStage(0);
        RecordScript();
        RunTo(24);
        ASSERT_EQ(m_stage->m_state, 24);
        m_ls = luaL_newstate();
        luaL_openlibs(m_ls);
        lua_register(m_ls, "l_stage", tslStage_LuaStage);
        lua_register(m_ls, "l_objfunc", tslStage_LuaObjFunc);
        lua_register(m_ls, "idof", lua_id_of);
        ASSERT_EQ(luaL_dostring(m_ls, kCommandsPrelude), 0);
    }
    void TearDown() override
    {
        lua_close(m_ls);
        StageFixture::TearDown();
    }

    // Steps the sequence until the state is a_until, letting the rest of the tick run while the
    // state stays.
    void RunTo(int32_t a_until)
    {
        for (int32_t i = 0; i < 300 && m_stage->m_state != a_until; ++i) {
            const int32_t before = m_stage->m_state;
            tslStage_Sequence(m_stage.get());
            if (m_stage->m_state == before)
                tslStage_Tick(nullptr);
        }
    }
    // Runs a fixture; its verdict, or the Lua error it raised.
    std::string Run(const std::string& a_source)
    {
        if (luaL_loadstring(m_ls, a_source.c_str()) != 0 || lua_pcall(m_ls, 0, 1, 0) != 0) {
            std::string error = lua_tostring(m_ls, -1);
            lua_pop(m_ls, 1);
            return error;
        }
        std::string verdict = lua_isstring(m_ls, -1) ? lua_tostring(m_ls, -1) : "no verdict";
        lua_pop(m_ls, 1);
        return verdict;
    }
    void SetGlobal(const char* a_name, const std::string& a_value)
    {
        lua_pushstring(m_ls, a_value.c_str());
        lua_setglobal(m_ls, a_name);
    }
    void SetChara(const char* a_name, tslCChara* a_chara)
    {
        lua_pushlightuserdata(m_ls, reinterpret_cast<void*>(static_cast<intptr_t>(a_chara ? a_chara->m_id : 0)));
        lua_setglobal(m_ls, a_name);
    }
    // A character of collision group 0 that joins at once.
    tslCChara* Join(tslCChara* a_chara = new tslCChara)
    {
        a_chara->m_pos = {10.0f, 20.0f};
        g_charaManager->Add(a_chara);
        g_charaManager->FlushPending();
        return a_chara;
    }
    // Kills the character and runs ticks until the manager has released it.
    void KillAndDelete(tslCChara* a_chara)
    {
        const int32_t id = a_chara->m_id;
        a_chara->Kill();
        for (int i = 0; i < 3; ++i)
            tslStage_Tick(nullptr);
        ASSERT_EQ(tslChara_FindById(id), nullptr);
    }

    lua_State* m_ls = nullptr;
};

} // namespace stage_test
