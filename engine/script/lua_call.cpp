// Calls into Lua with format strings: pushing arguments, converting results, the call itself.
#include <cmath>
#include <cstring>

#include "engine/app/log.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/lua_internal.h"

namespace {

// A format part is copied into a 32-byte buffer: at most 31 characters.
constexpr size_t kPartSize = 32;

// Splits a call format at the first '|' into the argument and the result part.
void split_format(const char* a_format, char (&a_args)[kPartSize], char (&a_results)[kPartSize])
{
    // Both parts start out empty, so a null format means a call without arguments whose results
    // are not expected.
    a_args[0] = '\0';
    a_results[0] = '\0';
    if (!a_format)
        return;
    const char* bar = std::strchr(a_format, '|');
    // For "si|i" the head is 2 long, giving "si" and "i"; without a bar the whole format is
    // arguments and the result part stays empty. Only the first bar splits.
    const size_t head = bar ? static_cast<size_t>(bar - a_format) : std::strlen(a_format);
    const size_t head_copy = head < kPartSize - 1 ? head : kPartSize - 1;
    std::memcpy(a_args, a_format, head_copy);
    a_args[head_copy] = '\0';
    if (bar) {
        const size_t tail = std::strlen(bar + 1);
        const size_t tail_copy = tail < kPartSize - 1 ? tail : kPartSize - 1;
        std::memcpy(a_results, bar + 1, tail_copy);
        a_results[tail_copy] = '\0';
    }
}

// Boolean as 0/1, anything else as a number (the unchecked result letters).
double loose_number(lua_State* a_ls, int a_index)
{
    // Lua converts no boolean to a number, so without this branch true would read as 0.
    if (lua_type(a_ls, a_index) == LUA_TBOOLEAN)
        return lua_toboolean(a_ls, a_index) ? 1.0 : 0.0;
    return lua_tonumber(a_ls, a_index);
}

// Cuts the text to a_size - 1 bytes and always terminates what it writes: size 4 and "hello" give
// "hel". A null buffer or a size below 1 is left untouched.
void copy_text(char* a_buffer, int a_size, const std::string& a_text)
{
    if (!a_buffer || a_size <= 0)
        return;
    const size_t n = a_text.size() < static_cast<size_t>(a_size - 1) ? a_text.size() : static_cast<size_t>(a_size - 1);
    std::memcpy(a_buffer, a_text.data(), n);
    a_buffer[n] = '\0';
}

} // namespace

// The list comes by pointer so that the caller's own list moves on past the arguments read here;
// qlua_call then reads its result pointers from the same list.
int32_t qlua_pushv(lua_State* a_ls, const char* a_format, va_list* a_args)
{
    int32_t pushed = 0;
    // Lua guarantees C code only 20 free slots, while a part of 31 letters can push 31 values.
    lua_checkstack(a_ls, static_cast<int>(kPartSize));
    for (const char* p = a_format; p && *p && *p != '|'; ++p) {
        switch (*p) {
        // Continues instead of breaking, so that the count below is skipped: nothing was pushed.
        case ' ': continue;
        case 'c': {
            const char ch = static_cast<char>(va_arg(*a_args, int) & 0xFF);
            // The length is given because ch has no terminator; a zero byte also arrives as a
            // one-character string.
            lua_pushlstring(a_ls, &ch, 1);
            break;
        }
        case 'd':
        case 'f': lua_pushnumber(a_ls, va_arg(*a_args, double)); break;
        case 'g': qlua_detail::getglobal(a_ls, va_arg(*a_args, const char*)); break;
        case 'i': lua_pushnumber(a_ls, va_arg(*a_args, int)); break;
        case 'o': {
            QLuaref* ref = va_arg(*a_args, QLuaref*);
            if (ref)
                ref->getref(a_ls);
            else
                lua_pushnil(a_ls);
            break;
        }
        case 's': {
            const char* s = va_arg(*a_args, const char*);
            if (s)
                lua_pushstring(a_ls, s);
            else
                lua_pushnil(a_ls);
            break;
        }
        case 'u': lua_pushlightuserdata(a_ls, va_arg(*a_args, void*)); break;
        // In "z#i" the '#' is passed over and 'i' takes the next C argument, so two values are
        // pushed. The test of p[1] keeps the skip from stepping over the end of the part.
        case 'z': {
            const char* s = va_arg(*a_args, const char*);
            const int sz = va_arg(*a_args, int);
            // Null or an empty length stops the program here, unlike 's', which turns null into
            // nil.
            if (!(s && sz > 0))
                qassert_fail("qlua_pushv", "s && sz > 0", 1582, "%s", "");
            lua_pushlstring(a_ls, s, static_cast<size_t>(sz));
            // The letter owns the format character after it.
            if (p[1] != '\0' && p[1] != '|')
                ++p;
            break;
        }
        // An unknown letter takes no C argument and is not counted, so the next letter reads the
        // argument that follows in the list.
        default: qlua_report_error(a_ls, "LuaPushArgError: %c\n", *p); continue;
        }
        // The count must match the values really on the stack, since qlua_call passes it to Lua as
        // the number of arguments.
        ++pushed;
    }
    return pushed;
}

// a_base is the stack height below the first result: with a base of 3 the first letter reads slot
// 4. A letter beyond the last result sees no value, which the checked letters report.
int32_t qlua_scan_results(lua_State* a_ls, const char* a_format, va_list* a_args, int32_t a_base)
{
    int32_t slots = 0;
    lua_checkstack(a_ls, 4);
    for (const char* p = a_format; p && *p; ++p) {
        if (*p == '*')
            break;
        // Counted before the switch, so that spaces and unknown letters use up a slot too, while
        // "*" does not.
        ++slots;
        const int idx = a_base + slots;
        const int type = lua_type(a_ls, idx);
        switch (*p) {
        case ' ': break;
        case 'b': {
            int* out = va_arg(*a_args, int*);
            if (type != LUA_TBOOLEAN)
                qlua_type_error(a_ls, idx, "bool");
            *out = lua_toboolean(a_ls, idx) ? 1 : 0;
            break;
        }
        case 'B':
        case 'I': {
            int* out = va_arg(*a_args, int*);
            *out = type == LUA_TBOOLEAN ? (lua_toboolean(a_ls, idx) ? 1 : 0)
                                        : qlua_detail::round_to_int(lua_tonumber(a_ls, idx));
            break;
        }
        // A number that is not finite in the result's type reads as 0; the checked letters
        // report it as they report a value that is no number.
        case 'i': {
            int* out = va_arg(*a_args, int*);
            // lua_isnumber also accepts text that reads as a number, so the string "12" passes and
            // gives 12.
            if (!lua_isnumber(a_ls, idx) || !std::isfinite(lua_tonumber(a_ls, idx)))
                qlua_type_error(a_ls, idx, "int");
            *out = qlua_detail::round_to_int(lua_tonumber(a_ls, idx));
            break;
        }
        case 'f': {
            float* out = va_arg(*a_args, float*);
            // The conversion stands first because it also stores the result; testing lua_isnumber
            // first would skip it for a value that is no number and leave the caller's float
            // unset.
            if (!qlua_detail::to_finite_float(lua_tonumber(a_ls, idx), out) || !lua_isnumber(a_ls, idx))
                qlua_type_error(a_ls, idx, "float");
            break;
        }
        case 'F': qlua_detail::to_finite_float(loose_number(a_ls, idx), va_arg(*a_args, float*)); break;
        case 'd': {
            double* out = va_arg(*a_args, double*);
            if (!qlua_detail::to_finite_double(lua_tonumber(a_ls, idx), out) || !lua_isnumber(a_ls, idx))
                qlua_type_error(a_ls, idx, "double");
            break;
        }
        case 'D': qlua_detail::to_finite_double(loose_number(a_ls, idx), va_arg(*a_args, double*)); break;
        case 's':
        case 'S': {
            std::string* out = va_arg(*a_args, std::string*);
            bool has_text = false;
            std::string text = qlua_detail::text_of(a_ls, idx, &has_text);
            if (*p == 's' && !has_text)
                qlua_type_error(a_ls, idx, "string");
            // A null pointer drops the text, but its place in the list has been consumed and the
            // check above still applies.
            if (out)
                *out = std::move(text);
            break;
        }
        case 'z':
        case 'Z': {
            char* buffer = va_arg(*a_args, char*);
            const int size = va_arg(*a_args, int);
            bool has_text = false;
            const std::string text = qlua_detail::text_of(a_ls, idx, &has_text);
            if (*p == 'z' && !has_text)
                qlua_type_error(a_ls, idx, "string");
            copy_text(buffer, size, text);
            break;
        }
        case 'o':
        case 'O': {
            QLuaref* ref = va_arg(*a_args, QLuaref*);
            if (ref)
                ref->bind(a_ls, idx);
            break;
        }
        case 'g':
        case 'G': {
            // The result at this letter's slot goes to the global; the slot itself stays and is
            // removed with the other results.
            const char* name = va_arg(*a_args, const char*);
            lua_pushvalue(a_ls, idx);
            qlua_detail::setglobal(a_ls, name);
            break;
        }
        // The slot is passed over without taking a pointer, so later letters still match their
        // results.
        default: qlua_report_error(a_ls, "LuaReturnFormatErrorDef: %c\n", *p); break;
        }
    }
    return slots;
}

bool qlua_call(lua_State* a_ls, const char* a_func, const char* a_format, va_list a_args)
{
    if (!a_ls)
        return false;
    char arg_part[kPartSize];
    char result_part[kPartSize];
    split_format(a_format, arg_part, result_part);
    const char* name = a_func ? a_func : "";

    // Every failure path returns to this height, and it is also the base of the results. With
    // height 2 the function sits at 3 and its arguments from 4; Lua replaces them all with results
    // starting at 3.
    const int height = lua_gettop(a_ls);
    lua_checkstack(a_ls, 2);
    if (name[0] != '\0')
        qlua_detail::getglobal(a_ls, name);
    else if (height > 0)
        lua_pushvalue(a_ls, -1);
    else
        lua_pushnil(a_ls);
    // Only real functions pass; a table with a __call metamethod is refused.
    if (!lua_isfunction(a_ls, -1)) {
        qlua_report_error(a_ls, "qis04: %s\n", name);
        lua_settop(a_ls, height);
        return false;
    }

    va_list args;
    // One copy serves both parts: for "s|i" with "a", &n the push takes "a" and the scan goes on
    // at &n. A va_list parameter may have decayed to a pointer, so its own address could not be
    // passed as a va_list*.
    va_copy(args, a_args);
    const int32_t pushed = qlua_pushv(a_ls, arg_part, &args);
    // LUA_MULTRET keeps every result, so that a count differing from the format can be noticed
    // below.
    if (qlua_pcall(a_ls, pushed, LUA_MULTRET) != 0) {
        // Reported before the stack is cut, while Lua's error message is still on it for the dump.
        // No result pointer has been written at this point.
        qlua_report_error(a_ls, "qis05\n");
        lua_settop(a_ls, height);
        va_end(args);
        return false;
    }
    const int32_t scanned = qlua_scan_results(a_ls, result_part, &args, height);
    va_end(args);

    // Remove the scanned results, so that what a "*" left unread stays; never reach below the
    // caller's part of the stack.
    const int results = lua_gettop(a_ls) - height;
    // Each removal moves the rest down, so the index stays the same. With height 2, three results
    // and "i*", one is removed and two remain at slots 3 and 4.
    for (int i = 0; i < scanned && i < results; ++i)
        lua_remove(a_ls, height + 1);

    const size_t len = std::strlen(result_part);
    const bool open_end = len > 0 && result_part[len - 1] == '*';
    // With "i" and two results one is left over and reported, yet the call still returns true. Too
    // few results do not show here, as nothing remains above the height.
    if (!open_end && lua_gettop(a_ls) != height)
        qlua_report_error(a_ls, "qis06: %d->%d\n", height, lua_gettop(a_ls));
    return true;
}

bool qlua_callf(lua_State* a_ls, const char* a_func, const char* a_format, ...)
{
    va_list args;
    va_start(args, a_format);
    const bool ok = qlua_call(a_ls, a_func, a_format, args);
    va_end(args);
    return ok;
}

bool QLua::callf(const char* a_func, const char* a_format, ...)
{
    // Without a state the call fails silently, and no argument is read.
    if (!m_ls)
        return false;
    va_list args;
    va_start(args, a_format);
    const bool ok = qlua_call(m_ls.get(), a_func, a_format, args);
    va_end(args);
    return ok;
}

bool QLuaref::callf(const char* a_format, ...)
{
    if (!m_ls)
        return false;
    // Taken before the value is pushed, so that the final settop removes the value as well.
    const int height = lua_gettop(m_ls);
    getref(m_ls);
    va_list args;
    va_start(args, a_format);
    // The empty name makes qlua_call use the value just pushed.
    const bool ok = qlua_call(m_ls, "", a_format, args);
    va_end(args);
    // Also drops whatever a "*" left unread, so results of this call reach the caller only through
    // the format's pointers and globals.
    lua_settop(m_ls, height);
    return ok;
}
