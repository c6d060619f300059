// The stage library's two command multiplexers: "l_stage" (op, a, b, c, d) for the stage as a
// whole and "l_objfunc" (chara, op, a, b) for one character. Ops are literal integers in the
// scripts; an op without a handler does nothing and returns no value.
#pragma once

struct lua_State;

int tslStage_LuaStage(lua_State* a_ls);
int tslStage_LuaObjFunc(lua_State* a_ls);
