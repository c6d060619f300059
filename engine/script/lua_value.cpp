// Reading globals and tables of parameter scripts: the lenient QLua getters and the strict
// qlua:: getters.
#include <cmath>
#include <cstring>

#include "engine/app/log.h"
#include "engine/app/strutil.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_internal.h"
#include "engine/script/lua_value.h"

namespace {

using qlua_detail::round_to_int;

// Pushes the global on construction and restores the stack height when it goes.
class GlobalScope {
public:
    GlobalScope(lua_State* a_ls, const char* a_name)
        : m_ls(a_ls),
          m_height(lua_gettop(a_ls))
    {
        qlua_detail::getglobal(m_ls, a_name);
    }
    ~GlobalScope() { lua_settop(m_ls, m_height); }
    GlobalScope(const GlobalScope&) = delete;
    GlobalScope& operator=(const GlobalScope&) = delete;

private:
    lua_State* m_ls;
    int m_height;
};

// Rounded to the nearest integer; NaN and the infinities are no number (0 and false).
bool to_int(double a_value, int32_t* a_out)
{
    *a_out = round_to_int(a_value);
    return std::isfinite(a_value);
}

// Reads the number at a_index: numbers and numeric texts converted through a_convert, other
// texts parsed through a_parse when a_parse_text is set (false, untouched, when not); anything
// else gives 0 and false. A number that is not finite where it is used is a bad value: 0 and
// false.
template <class T>
bool read_number(lua_State* a_ls, int a_index, T* a_out, bool a_parse_text, bool (*a_convert)(double, T*),
                 bool (*a_parse)(const char*, T*))
{
    if (lua_isnumber(a_ls, a_index))
        return a_convert(lua_tonumber(a_ls, a_index), a_out);
    if (lua_type(a_ls, a_index) == LUA_TSTRING) {
        if (!a_parse_text)
            return false;
        return a_parse(lua_tostring(a_ls, a_index), a_out);
    }
    *a_out = T{};
    return false;
}

// Numbers and numeric texts rounded to the nearest integer, other texts parsed.
bool read_int(lua_State* a_ls, int a_index, int32_t* a_out, bool a_parse_text)
{
    return read_number(a_ls, a_index, a_out, a_parse_text, to_int, qstr_to_int);
}

bool read_float(lua_State* a_ls, int a_index, float* a_out, bool a_parse_text)
{
    return read_number(a_ls, a_index, a_out, a_parse_text, qlua_detail::to_finite_float, qstr_to_float);
}

// The lenient single getters: a boolean gives 1 or 0, a number or text is read through
// a_read (texts parsed); anything else leaves a_out alone and gives false.
template <class T, class Read>
bool read_global(lua_State* a_ls, const char* a_name, T* a_out, Read a_read)
{
    if (!a_ls || !a_out)
        return false;
    GlobalScope scope(a_ls, a_name);
    if (lua_type(a_ls, -1) == LUA_TBOOLEAN) {
        *a_out = lua_toboolean(a_ls, -1) ? T{1} : T{0};
        return true;
    }
    if (!lua_isnumber(a_ls, -1) && lua_type(a_ls, -1) != LUA_TSTRING)
        return false;
    T value{};
    const bool ok = a_read(a_ls, -1, &value, true);
    *a_out = value;
    return ok;
}

// Reads t[1] .. t[a_count] of the global table through a_read; false when the global is not a
// table or any element failed. Texts are parsed only while every earlier element succeeded.
template <class T, class Read>
bool read_array(lua_State* a_ls, const char* a_name, T* a_out, int32_t a_count, Read a_read)
{
    if (!a_out || a_count < 1)
        return false;
    GlobalScope scope(a_ls, a_name);
    if (!lua_istable(a_ls, -1))
        return false;
    const int table = lua_gettop(a_ls);
    bool all = true;
    for (int32_t i = 1; i <= a_count; ++i) {
        lua_pushinteger(a_ls, i);
        qlua_detail::gettable(a_ls, table);
        if (!a_read(a_ls, -1, &a_out[i - 1], all))
            all = false;
        lua_pop(a_ls, 1);
    }
    return all;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lenient getters

bool QLua::getglobal_int(const char* a_name, int32_t* a_out)
{
    return read_global(m_ls.get(), a_name, a_out, read_int);
}

int32_t QLua::getint(const char* a_name)
{
    int32_t value = 0;
    if (getglobal_int(a_name, &value))
        return value;
    qerr_printf("qis10: [%s] '%s'\n", m_name.c_str(), a_name);
    return 0;
}

bool QLua::getglobal_float(const char* a_name, float* a_out)
{
    return read_global(m_ls.get(), a_name, a_out, read_float);
}

bool QLua::getglobal_bool(const char* a_name, bool* a_out)
{
    lua_State* const ls = m_ls.get();
    if (!ls || !a_out)
        return false;
    GlobalScope scope(ls, a_name);
    if (lua_type(ls, -1) == LUA_TBOOLEAN) {
        *a_out = lua_toboolean(ls, -1) != 0;
        return true;
    }
    if (lua_isnumber(ls, -1)) {
        *a_out = lua_tonumber(ls, -1) != 0.0;
        return true;
    }
    return false;
}

bool QLua::getglobal_flag(const char* a_name, int32_t* a_out)
{
    lua_State* const ls = m_ls.get();
    if (!ls || !a_out)
        return false;
    GlobalScope scope(ls, a_name);
    const int type = lua_type(ls, -1);
    if (type == LUA_TBOOLEAN) {
        *a_out = lua_toboolean(ls, -1) ? 1 : 0;
        return true;
    }
    if (type != LUA_TNUMBER && type != LUA_TSTRING)
        return false;
    uint32_t value = 0;
    const bool ok = qstr_to_uint(qlua_detail::text_of(ls, -1).c_str(), &value);
    *a_out = static_cast<int32_t>(value);
    return ok;
}

bool QLua::getglobal_strbuf(const char* a_name, char* a_buffer)
{
    lua_State* const ls = m_ls.get();
    constexpr int32_t kSize = 260;
    if (!a_buffer)
        return false;
    if (!ls) {
        a_buffer[0] = '\0';
        return false;
    }
    GlobalScope scope(ls, a_name);
    const int type = lua_type(ls, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN)
        return false;
    qstr_copy(a_buffer, kSize, qlua_detail::text_of(ls, -1).c_str());
    return true;
}

bool QLua::getglobal_ints(const char* a_name, int32_t* a_out, int32_t a_count)
{
    lua_State* const ls = m_ls.get();
    if (!ls)
        return false;
    return read_array(ls, a_name, a_out, a_count, read_int);
}

bool QLua::getglobal_floats(const char* a_name, float* a_out, int32_t a_count)
{
    lua_State* const ls = m_ls.get();
    if (!ls)
        return false;
    return read_array(ls, a_name, a_out, a_count, read_float);
}

QLuaPoint QLua::getvec2(const char* a_name)
{
    int32_t v[2] = {0, 0};
    if (getglobal_ints(a_name, v, 2))
        return QLuaPoint{v[0], v[1]};
    qerr_printf("qis14: [%s] '%s'\n", m_name.c_str(), a_name);
    qerr_printf("qis16: [%s] '%s'\n", m_name.c_str(), a_name);
    return QLuaPoint{};
}

bool QLua::getrect(const char* a_name, int32_t a_rect[4])
{
    int32_t v[4] = {0, 0, 0, 0};
    const bool ok = getglobal_ints(a_name, v, 4);
    if (!ok) {
        qerr_printf("qis14: [%s] '%s'\n", m_name.c_str(), a_name);
        v[0] = v[1] = v[2] = v[3] = 0;
    }
    for (int i = 0; i < 4; ++i)
        a_rect[i] = v[i];
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Strict getters

namespace qlua {

int32_t getglobal_int(lua_State* a_ls, const char* a_name)
{
    GlobalScope scope(a_ls, a_name);
    if (!lua_isnumber(a_ls, -1))
        qlua_stop(a_ls, "qlua::getglobal_int", "lua_isnumber(ls, -1)", 281, "LuaValueIsNotNumber: %s\n", a_name);
    int32_t value = 0;
    if (!to_int(lua_tonumber(a_ls, -1), &value))
        qlua_report_error(a_ls, "LuaValueIsNotNumber: %s\n", a_name);
    return value;
}

float getglobal_float(lua_State* a_ls, const char* a_name)
{
    GlobalScope scope(a_ls, a_name);
    if (!lua_isnumber(a_ls, -1))
        qlua_stop(a_ls, "qlua::getglobal_float", "lua_isnumber(ls, -1)", 297, "LuaValueIsNotNumber: %s\n", a_name);
    // A number that is not finite as a float is reported and read as 0, without stopping.
    float value = 0.0f;
    if (!qlua_detail::to_finite_float(lua_tonumber(a_ls, -1), &value))
        qlua_report_error(a_ls, "LuaValueIsNotNumber: %s\n", a_name);
    return value;
}

void getglobal_str(lua_State* a_ls, const char* a_name, char* a_buffer)
{
    constexpr int size = 64;
    GlobalScope scope(a_ls, a_name);
    bool has_text = false;
    const std::string text = qlua_detail::text_of(a_ls, -1, &has_text);
    if (!has_text)
        qlua_stop(a_ls, "qlua::getglobal_str", "lua_isstring(ls, -1)", 329, "LuaValueIsNotString: %s\n", a_name);
    if (!(static_cast<int64_t>(text.size()) <= size))
        qlua_stop(a_ls, "qlua::getglobal_str", "(int)l <= size", 332, "%s", "");
    std::memcpy(a_buffer, text.c_str(), text.size() + 1);
}

float getglobal_table_number(lua_State* a_ls, const char* a_name, int32_t a_index)
{
    GlobalScope scope(a_ls, a_name);
    if (!lua_istable(a_ls, -1)) {
        qlua_report_error(a_ls, "LuaValueIsNotTable: %s\n", a_name);
        return 0.0f;
    }
    lua_pushinteger(a_ls, a_index + 1);
    qlua_detail::gettable(a_ls, -2);
    // Elements that are not numbers read as 0; numbers that are not finite as floats too, after
    // a report.
    float value = 0.0f;
    if (!qlua_detail::to_finite_float(lua_tonumber(a_ls, -1), &value))
        qlua_report_error(a_ls, "LuaValueIsNotNumber: %s[%d]\n", a_name, a_index + 1);
    return value;
}

QLuaPoint getglobal_point(lua_State* a_ls, const char* a_name)
{
    QLuaPoint p;
    p.x = qlua_detail::trunc_to_int(getglobal_table_number(a_ls, a_name, 0));
    p.y = qlua_detail::trunc_to_int(getglobal_table_number(a_ls, a_name, 1));
    return p;
}

void getglobal_rect(lua_State* a_ls, const char* a_name, int32_t a_rect[4])
{
    for (int32_t i = 0; i < 4; ++i)
        a_rect[i] = qlua_detail::trunc_to_int(getglobal_table_number(a_ls, a_name, i));
}

} // namespace qlua
