// "l_objfunc": the commands of the stage scripts on one character, one handler per op number in
// a dense table. The character is Lua argument 1, the op argument 2 and the operands a, b
// arguments 3 and 4. Without a live character an op that answers gives its table default and
// any other op does nothing.
#include <array>
#include <cstdint>

#include <lua.hpp>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/stage/camera.h"
#include "game/stage/stage_commands.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// Lets a script read or change one character through numbered ops. tslStage_LuaObjFunc checks the
// op against kCharaOps, then turns the script's value into a character; a live one goes to the
// entry's run function, anything else to push_fallback with the entry's fallback. Both paths must
// return the same number of results, so an op's run and fallback have to be changed together. The
// ops keep no state here and work on the character's own fields, flag bits and parameters, with
// the camera, the ground and the character manager consulted where needed.
constexpr int kA = 3;
constexpr int kB = 4;

// Op 41 moves both bits together: from flags 0x20 it gives 0x34, and switching off clears both
// even if only one was set before.
constexpr uint32_t kTerrainSwitch = TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
constexpr uint32_t kMapClamp = 0x800000;
constexpr uint32_t kViewClamp = 0x2000000;
constexpr uint32_t kAiOff = 0x4000000;

// What an answering op gives without a character.
enum class Fallback : uint8_t { none, zero, no, zeros };

using CharaOp = int (*)(lua_State*, tslCChara*);

// A null run marks an op number without a handler. An entry written with only a function keeps
// Fallback::none, which fits an op that returns nothing.
struct CharaOpEntry {
    CharaOp run = nullptr;
    Fallback fallback = Fallback::none;
};

int push_number(lua_State* a_ls, lua_Number a_value)
{
    lua_pushnumber(a_ls, a_value);
    return 1;
}

int push_int(lua_State* a_ls, lua_Integer a_value)
{
    lua_pushinteger(a_ls, a_value);
    return 1;
}

int push_bool(lua_State* a_ls, bool a_value)
{
    lua_pushboolean(a_ls, a_value);
    return 1;
}

int push_fallback(lua_State* a_ls, Fallback a_fallback)
{
    switch (a_fallback) {
    case Fallback::none:
        return 0;
    case Fallback::zero:
        return push_int(a_ls, 0);
    case Fallback::no:
        return push_bool(a_ls, false);
    // For op 20, whose point is two values: a script that assigns x and y gets numbers for both.
    case Fallback::zeros:
        push_int(a_ls, 0);
        push_int(a_ls, 0);
        return 2;
    }
    return 0;
}

int switch_flags(lua_State* a_ls, tslCChara* a_chara, uint32_t a_bits)
{
    // Only the given bits change. A missing operand reads as 0 and therefore clears them.
    if (tslLuaArg_Int(a_ls, kA) != 0)
        a_chara->m_flags |= a_bits;
    else
        a_chara->m_flags &= ~a_bits;
    return 0;
}

int set_param(tslCChara* a_chara, int32_t a_id, float a_value)
{
    a_chara->SetParam(a_id, a_value);
    return 0;
}

int op_world_point(lua_State* a_ls, tslCChara* a_chara)
{
    QVec2 point;
    a_chara->GetPoint(&point, 1, TSL_SPACE_WORLD);
    push_number(a_ls, point.x);
    push_number(a_ls, point.y);
    return 2;
}

// The drop-distance word is cleared first: a body box that hangs from it must be measured
// without the old distance.
int op_drop_distance(lua_State*, tslCChara* a_chara)
{
    a_chara->m_shadowOffsetY = 0;
    a_chara->m_shadowOffsetY = tslTrunc(tslStageMap_DropDistance(a_chara, a_chara->m_pos.x, a_chara->m_pos.y));
    return 0;
}

int op_on_screen(lua_State* a_ls, tslCChara* a_chara)
{
    const bool on = tslCamera_IsOnScreen(tslCamera_Current(), a_chara->m_pos.x, a_chara->m_pos.y,
                                         tslLuaArg_Float(a_ls, kA), tslLuaArg_Float(a_ls, kB));
    // Pushed as a number, and in Lua 0 counts as true, so scripts must compare the answer with 0
    // instead of testing it directly.
    return push_int(a_ls, on ? 1 : 0);
}

// One more than the highest op, 62; unlisted entries keep a null run.
constexpr int32_t kCharaOpCount = 63;

constexpr std::array<CharaOpEntry, kCharaOpCount> make_chara_ops()
{
    using F = Fallback;
    std::array<CharaOpEntry, kCharaOpCount> t{};
    t[1] = {[](lua_State* ls, tslCChara* c) {
        c->SetDirection(tslLuaArg_Int(ls, kA));
        return 0;
    }};
    t[2] = {[](lua_State* ls, tslCChara* c) { return push_int(ls, c->m_facing); }, F::zero};
    t[10] = {[](lua_State* ls, tslCChara* c) {
        c->SetAction(tslLuaArg_Int(ls, kA));
        return 0;
    }};
    t[11] = {[](lua_State* ls, tslCChara* c) { return push_int(ls, c->GetAction()); }, F::zero};
    t[12] = {[](lua_State* ls, tslCChara* c) { return push_bool(ls, tslTrunc(c->GetParam(15)) != 0); }, F::no};
    t[20] = {op_world_point, F::zeros};
    t[21] = {[](lua_State* ls, tslCChara* c) { return push_number(ls, c->m_pos.x); }, F::zero};
    t[22] = {[](lua_State* ls, tslCChara* c) { return push_number(ls, c->m_pos.y); }, F::zero};
    // Replaces the position outright; the velocity is left alone and no ground or wall test is
    // made here. Ops 24 and 25 do the same for one axis.
    t[23] = {[](lua_State* ls, tslCChara* c) {
        c->m_pos = {tslLuaArg_Float(ls, kA), tslLuaArg_Float(ls, kB)};
        return 0;
    }};
    t[24] = {[](lua_State* ls, tslCChara* c) {
        c->m_pos.x = tslLuaArg_Float(ls, kA);
        return 0;
    }};
    t[25] = {[](lua_State* ls, tslCChara* c) {
        c->m_pos.y = tslLuaArg_Float(ls, kA);
        return 0;
    }};
    t[26] = {[](lua_State* ls, tslCChara* c) { return push_number(ls, c->m_vel.x); }, F::zero};
    t[27] = {[](lua_State* ls, tslCChara* c) { return push_number(ls, c->m_vel.y); }, F::zero};
    t[28] = {[](lua_State* ls, tslCChara* c) { return set_param(c, 8, tslLuaArg_Float(ls, kA)); }};
    t[29] = {[](lua_State* ls, tslCChara* c) { return set_param(c, 9, tslLuaArg_Float(ls, kA)); }};
    // Distance down to the ground from the character's position, positive while the ground is
    // below: at y 500 over ground at 560 it is 60.
    t[30] = {[](lua_State* ls, tslCChara* c) {
                 return push_number(ls, tslGround_GetHeightBelow(c->m_pos.x, c->m_pos.y) - c->m_pos.y);
             },
             F::zero};
    // An operand other than 0 sets the off bit, so 1 stops the AI and 0 lets it run again.
    t[40] = {[](lua_State* ls, tslCChara* c) { return switch_flags(ls, c, kAiOff); }};
    t[41] = {[](lua_State* ls, tslCChara* c) { return switch_flags(ls, c, kTerrainSwitch); }};
    t[42] = {[](lua_State* ls, tslCChara* c) { return switch_flags(ls, c, kMapClamp); }};
    t[43] = {[](lua_State* ls, tslCChara* c) { return switch_flags(ls, c, kViewClamp); }};
    t[50] = {op_drop_distance};
    t[51] = {[](lua_State* ls, tslCChara* c) { return set_param(c, 10, static_cast<float>(tslLuaArg_Int(ls, kA))); }};
    t[52] = {[](lua_State* ls, tslCChara* c) { return push_bool(ls, c->EndAction()); }, F::no};
    t[53] = {[](lua_State* ls, tslCChara* c) { return push_int(ls, c->GetWatcherResult(tslLuaArg_Int(ls, kA))); },
             F::zero};
    // Ops 28 and 29 are this op with the id fixed at 8 and 9.
    t[54] = {[](lua_State* ls, tslCChara* c) { return set_param(c, tslLuaArg_Int(ls, kA), tslLuaArg_Float(ls, kB)); }};
    t[55] = {[](lua_State* ls, tslCChara* c) { return push_number(ls, c->GetParam(tslLuaArg_Int(ls, kA))); }, F::zero};
    t[56] = {[](lua_State* ls, tslCChara* c) { return switch_flags(ls, c, TSL_CHARA_INVINCIBLE); }};
    t[57] = {op_on_screen, F::zero};
    // Once the killed character has been deleted, the script's value no longer leads to it and
    // later ops answer with their fallback.
    t[58] = {[](lua_State*, tslCChara* c) {
        c->Kill();
        return 0;
    }};
    t[59] = {[](lua_State*, tslCChara* c) {
        c->Step();
        return 0;
    }};
    t[60] = {[](lua_State* ls, tslCChara* c) { return push_int(ls, c->m_id); }, F::zero};
    t[61] = {[](lua_State* ls, tslCChara* c) {
        g_charaManager->SetDrawLayer(c, tslLuaArg_Int(ls, kA));
        return 0;
    }};
    t[62] = {[](lua_State*, tslCChara* c) {
        tslStage_ClampPlayerToView(c);
        return 0;
    }};
    return t;
}

constexpr std::array<CharaOpEntry, kCharaOpCount> kCharaOps = make_chara_ops();

} // namespace

int tslStage_LuaObjFunc(lua_State* a_ls)
{
    const int32_t op = tslLuaArg_Int(a_ls, 2);
    // Checked before the character, so an unknown op returns nothing, with a live character or
    // without one.
    if (op < 0 || op >= kCharaOpCount)
        return 0;
    const CharaOpEntry& entry = kCharaOps[static_cast<size_t>(op)];
    if (!entry.run)
        return 0;
    tslCChara* chara = tslLua_ToChara(a_ls, 1);
    return chara ? entry.run(a_ls, chara) : push_fallback(a_ls, entry.fallback);
}
