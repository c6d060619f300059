// QLuaref: registry references that keep Lua values alive from C.
#include <cstring>

#include "engine/app/log.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_internal.h"

// The global's value is on the stack only while it is being referenced, so the caller's stack ends
// as it began. A missing global is not a failure: it is held as nil.
QLuaref::QLuaref(lua_State* a_ls, const char* a_name)
    : m_ls(a_ls)
{
    if (!m_ls)
        return;
    qlua_detail::getglobal(m_ls, a_name);
    take(-1);
    lua_pop(m_ls, 1);
}

// Consumes the value on top of the stack, so a caller pushes first and must not pop afterwards.
// getindex and getfield hand over their lookup results this way.
QLuaref::QLuaref(lua_State* a_ls)
    : m_ls(a_ls)
{
    if (!m_ls)
        return;
    take(-1);
    lua_pop(m_ls, 1);
}

QLuaref::~QLuaref()
{
    drop();
}

// Overwrites m_ref without releasing it, so rebind and bind call drop first. Callers also check
// m_ls. For nil, luaL_ref stores nothing and returns -1.
void QLuaref::take(int32_t a_index)
{
    m_type = lua_type(m_ls, a_index);
    lua_checkstack(m_ls, 1);
    lua_pushvalue(m_ls, a_index);
    m_ref = luaL_ref(m_ls, LUA_REGISTRYINDEX);
}

void QLuaref::drop()
{
    // Negative values mark nil (-1) or no state (-2) and own no registry slot. Resetting m_ref
    // below makes a second drop harmless.
    if (m_ls && m_ref >= 0)
        luaL_unref(m_ls, LUA_REGISTRYINDEX, m_ref);
    m_ref = m_ls ? -1 : -2;
}

void QLuaref::rebind(int32_t a_index)
{
    if (!m_ls)
        return;
    // Release the value held so far: a reference rebound on every call would otherwise fill the
    // registry.
    drop();
    take(a_index);
}

void QLuaref::bind(lua_State* a_ls, int32_t a_index)
{
    // The old slot lives in the old state's registry, so it must be released before m_ls changes.
    drop();
    m_ls = a_ls;
    if (!m_ls) {
        m_type = 0;
        m_ref = -2;
        return;
    }
    take(a_index);
}

void QLuaref::getref(lua_State* a_ls)
{
    if (m_ls != a_ls)
        qassert_fail("QLuaref::getref", "m_ls == a_ls", 1989, "%s", "");
    if (!m_ls)
        return;
    lua_checkstack(m_ls, 1);
    // Exactly one value is pushed on either branch, which lets the readers below always pop one.
    if (m_ref < 0)
        lua_pushnil(m_ls);
    else
        lua_rawgeti(m_ls, LUA_REGISTRYINDEX, m_ref);
}

int32_t QLuaref::getlen()
{
    if (m_type != LUA_TTABLE && m_type != LUA_TSTRING) {
        qlua_report_error(m_ls, "LuaCannotGetLen\n");
        qlua_stop(m_ls, "QLuaref::getlen", "0", 2032, "%s", "");
    }
    getref(m_ls);
    // The raw length: bytes for a string, and for a table the border Lua finds, with no __len
    // call.
    const int32_t len = static_cast<int32_t>(lua_objlen(m_ls, -1));
    lua_pop(m_ls, 1);
    return len;
}

int32_t QLuaref::toint()
{
    if (!m_ls)
        return 0;
    getref(m_ls);
    // Numeric strings count as numbers, so '12' gives 12. Halves go to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4.
    const int32_t value = lua_isnumber(m_ls, -1) ? qlua_detail::round_to_int(lua_tonumber(m_ls, -1)) : 0;
    lua_pop(m_ls, 1);
    return value;
}

float QLuaref::tofloat()
{
    if (!m_ls)
        return 0.0f;
    getref(m_ls);
    float value = 0.0f;
    qlua_detail::to_finite_float(lua_tonumber(m_ls, -1), &value);
    lua_pop(m_ls, 1);
    return value;
}

bool QLuaref::tobool()
{
    if (!m_ls)
        return false;
    getref(m_ls);
    const bool value = lua_toboolean(m_ls, -1) != 0;
    lua_pop(m_ls, 1);
    return value;
}

void QLuaref::tostr(char* a_buffer, int32_t a_size)
{
    if (!a_buffer || a_size <= 0)
        return;
    a_buffer[0] = '\0';
    if (!m_ls)
        return;
    getref(m_ls);
    bool has_text = false;
    const std::string text = qlua_detail::text_of(m_ls, -1, &has_text);
    lua_pop(m_ls, 1);
    if (!has_text)
        return;
    const size_t len = text.size();
    // The text and its terminator must fit.
    if (!((int64_t)len < a_size))
        qlua_stop(m_ls, "QLuaref::tostr", "(int)len < a_size", 2097, "%s", "");
    // The size comes from the string object, so embedded zeros are copied too. For "hello", six
    // bytes are written.
    std::memcpy(a_buffer, text.c_str(), len + 1);
}

QLuaref* QLuaref::getindex(int32_t a_index)
{
    if (!m_ls)
        return nullptr;
    getref(m_ls);
    if (!lua_istable(m_ls, -1)) {
        qlua_report_error(m_ls, "LuaValueIsNotTable");
        lua_pop(m_ls, 1);
        return nullptr;
    }
    lua_pushinteger(m_ls, a_index);
    const bool ok = qlua_detail::gettable(m_ls, -2);
    QLuaref* ref = ok ? new QLuaref(m_ls) : nullptr;
    // On success the constructor has already popped the result and only the table remains. On
    // failure two slots have to go.
    lua_settop(m_ls, lua_gettop(m_ls) - (ok ? 1 : 2));
    return ref;
}

QLuaref* QLuaref::getfield(const char* a_name)
{
    if (!m_ls)
        return nullptr;
    getref(m_ls);
    // Tables, and values whose metatable can index them (strings, userdata), are indexed; for
    // anything else, or an index that raises an error, a report stands in for Lua's panic.
    const int type = lua_type(m_ls, -1);
    bool indexable = type == LUA_TTABLE;
    if (!indexable && lua_getmetatable(m_ls, -1)) {
        lua_getfield(m_ls, -1, "__index");
        indexable = !lua_isnil(m_ls, -1);
        lua_pop(m_ls, 2);
    }
    if (!indexable) {
        qlua_report_error(m_ls, "LuaValueIsNotTable");
        lua_pop(m_ls, 1);
        return nullptr;
    }
    lua_pushstring(m_ls, a_name ? a_name : "");
    const bool ok = qlua_detail::gettable(m_ls, -2);
    // An absent field is still a successful lookup: it yields a reference of type nil, not a null
    // pointer. The caller releases what it gets.
    QLuaref* ref = ok ? new QLuaref(m_ls) : nullptr;
    lua_settop(m_ls, lua_gettop(m_ls) - (ok ? 1 : 2));
    return ref;
}
