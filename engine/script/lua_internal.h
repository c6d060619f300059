// Helpers shared by the script library's sources: number conversions with the engine's rounding
// and protected indexing, so that a value that cannot be indexed (or a metamethod that raises)
// gives a report instead of ending the process through Lua's panic handler.
#pragma once

#include <cstdint>
#include <string>

#include <lua.hpp>

namespace qlua_detail {

// Nearest integer, ties to even, kept to the low 32 bits; 0 for values that are not finite.
int32_t round_to_int(double a_value);
// Truncation toward zero; 0 for values that are not finite or outside 32 bits.
int32_t trunc_to_int(double a_value);
// The value as a 32-bit float; 0 and false when that is not finite (NaN, an infinity, a value
// beyond the float range), which no script means as a number.
bool to_finite_float(double a_value, float* a_out);
// The same for a double: 0 and false for NaN and the infinities.
bool to_finite_double(double a_value, double* a_out);

// Replaces the key on top of the stack with t[key], t being the value at a_table. On an error
// (not indexable, or a raising metamethod) reports it, leaves nil in place of the key and
// returns false.
bool gettable(lua_State* a_ls, int a_table);
// Pushes the global a_name (nil after a report when reading it raised an error).
bool getglobal(lua_State* a_ls, const char* a_name);
// Pops the value on top of the stack into the global a_name.
bool setglobal(lua_State* a_ls, const char* a_name);

// The text of the value at a_index without converting the slot: strings and numbers as Lua
// writes them, true in *a_has_text; empty for any other value.
std::string text_of(lua_State* a_ls, int a_index, bool* a_has_text = nullptr);

} // namespace qlua_detail
