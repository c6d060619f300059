// Reading the arguments of the stage library's Lua functions and handing characters to Lua.
// Nothing here raises a Lua error: a missing or unreadable argument reads as 0, false or an
// empty text. Characters cross as light userdata holding their character id (0 for none), and
// every use looks the id up again, so a character that has gone is simply "no character".
#pragma once

#include <cstdint>
#include <string>

struct lua_State;
class tslCChara;

// The argument as Lua converts it to a number (numbers, and strings that read as numbers; else
// 0), to the nearest integer. NaN and the infinities read as 0, as anything unreadable does.
int32_t tslLuaArg_Int(lua_State* a_ls, int a_index);
// The same as a 32-bit float; a number that is not finite as a float (0/0, math.huge, 1e39)
// reads as 0.
float tslLuaArg_Float(lua_State* a_ls, int a_index);
// Lua truth: anything but nil, false and a missing argument.
bool tslLuaArg_Flag(lua_State* a_ls, int a_index);
// Whether the argument is a number or a string that reads as one.
bool tslLuaArg_IsNumber(lua_State* a_ls, int a_index);
// The text of a string or number argument; empty for anything else.
std::string tslLuaArg_Text(lua_State* a_ls, int a_index);
// The index of the last argument given (1 when there is none), for the functions that read
// their operand from the end.
int tslLuaArg_Last(lua_State* a_ls);

// Pushes the character as a light userdata holding its id; null pushes the id 0.
void tslLua_PushChara(lua_State* a_ls, const tslCChara* a_chara);
// The character a light userdata argument names, when the id map still holds it; null for any
// other value, the id 0 and ids that belong to nothing now.
tslCChara* tslLua_ToChara(lua_State* a_ls, int a_index);
