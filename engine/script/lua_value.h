// Strict getters on a bare Lua state: a global of the wrong type stops the program. The lenient
// getters are members of QLua (lua_binding.h).
#pragma once

#include <cstdint>

#include "engine/script/lua_binding.h"

namespace qlua {

// A number or numeric text, rounded to the nearest integer. A number that is not finite (as a
// float for the float getter) is reported and reads as 0.
int32_t getglobal_int(lua_State* a_ls, const char* a_name);
float getglobal_float(lua_State* a_ls, const char* a_name);
// Copies a text of at most 64 characters and its terminator into a_buffer (65 bytes).
void getglobal_str(lua_State* a_ls, const char* a_name, char* a_buffer);
// Element a_index + 1 of the global table as a number (0 for other values); 0 after a report
// when the global is not a table or the element is not finite as a float.
float getglobal_table_number(lua_State* a_ls, const char* a_name, int32_t a_index);
// Elements 1 and 2, truncated toward zero.
QLuaPoint getglobal_point(lua_State* a_ls, const char* a_name);
// Elements 1 to 4 into left, top, right, bottom, truncated toward zero.
void getglobal_rect(lua_State* a_ls, const char* a_name, int32_t a_rect[4]);

} // namespace qlua
