// The thin layer through which the engine and the game use Lua 5.1: states that run a chunk
// from a stream, QLua objects owning a state, calls with printf-like format strings, QLuaref
// registry references that keep Lua values alive from C, and one error report that carries
// the Lua call stack and a dump of the Lua stack.
//
// Call format strings: argument letters, then "|", then result letters. Each part holds at most
// 31 characters (longer parts are cut).
//
// Argument letters (each takes C arguments from the variadic list):
//   ' ' nothing          c int (low 8 bits, pushed as a one-character string)
//   d   double           f double (a float is promoted)       i int
//   g   const char* (pushes the global of that name)         s const char* (nil when null)
//   o   QLuaref* (its value; nil when null)                  u void* (light userdata)
//   z   const char*, int length (exactly that many bytes; the format character after z is
//       skipped)
// Result letters read the results in order, one stack slot per letter (spaces included); each
// takes one pointer, z and Z two; a number that is not finite in the result's type reads as 0,
// reported where a value that is not a number is:
//   ' ' skips a slot     *   ends the scan and leaves the remaining results on the stack
//   b int* (bool, reported when not a boolean)    B, I int* (a boolean as 0/1, else an integer)
//   i int* (reported when not a number)           f float* (reported when not a number)
//   F float* (a boolean as 0/1, else a number)    d double* (reported when not a number)
//   D double* (a boolean as 0/1, else a number)
//   s std::string* (text of a string or number; reported otherwise, and empty)
//   S std::string* (text, empty when there is none)
//   z char*, int size (reported when not a string or number; at most size - 1 characters)
//   Z char*, int size (no check)
//   o, O QLuaref* (rebound to the result)         g, G const char* (the global that receives it)
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/ref.h"

struct lua_State;
class QStream;
class QLuaref;

// A new state without libraries whose panic handler (an error raised outside every protected
// call) stops the program: memory that ran out with the not-enough-memory stop ("running a
// script"), anything else with the script stop (qlua_stop) naming Lua's message. Every state the
// engine and the game make comes from here. Throws std::bad_alloc when no state can be made.
lua_State* qlua_newstate();
// A new state of qlua_newstate with all standard libraries, opened under protection: a library
// that finds no memory throws std::bad_alloc (after closing the state) instead of a panic, for the
// thread's own stop to name.
lua_State* qlua_newstate_with_libs();
// Test hook: while set, a state made by qlua_newstate asks it before each allocation that grows a
// block, and a true answer refuses it as a full heap does. States made while it is not set never
// ask. Null restores.
void qlua_set_alloc_fault_hook(std::function<bool()> a_hook);

// Creates a state with qlua_newstate_with_libs and runs the stream as a chunk. Null for a null
// stream, or when the chunk fails to load or run (reported).
lua_State* qlua_open(QStream* a_stream);
// For a caller that goes on without its script: the state qlua_open gives, or, when the chunk
// fails to load or run, a new state with the standard libraries and nothing of the script, which
// still remembers the stream's name, so that a stop on a key the script never set names the file
// that did not run. Never null: a state that cannot be made throws as qlua_newstate_with_libs
// does.
lua_State* qlua_open_or_empty(QStream* a_stream);
// Loads the stream's bytes as one chunk named after the stream and runs it without arguments or
// results; the state remembers the stream's name for its stops (qlua_stop). On failure the
// error message stays on the stack and the result is false.
bool qlua_dostream(lua_State* a_ls, QStream* a_stream);
// Loads the rest of the stream as one chunk named after the stream without running it: source
// text, a precompiled chunk in the running layout, or one of another machine's layout, which is
// translated first. Lua's status; the function or the error message is left on the stack.
int qlua_loadstream(lua_State* a_ls, QStream* a_stream);
// Lua reader over a QStream (a_stream): up to 256 bytes per call through one process-wide buffer.
const char* qlua_stream_reader(lua_State* a_ls, void* a_stream, size_t* a_size);

// Calls the global a_func (or, for an empty name, the value on top of the stack) with the
// arguments and results a_format describes. False after a report when the callee is not a
// function or raises an error; the stack is then as it was before the call.
bool qlua_call(lua_State* a_ls, const char* a_func, const char* a_format, va_list a_args);
bool qlua_callf(lua_State* a_ls, const char* a_func, const char* a_format, ...);
// Pushes the values of an argument part; returns how many were pushed.
int32_t qlua_pushv(lua_State* a_ls, const char* a_format, va_list* a_args);
// Converts the results of a result part found at stack slots a_base + 1 onward; returns the
// number of slots the scan walked over (the letters before "*" or the end).
int32_t qlua_scan_results(lua_State* a_ls, const char* a_format, va_list* a_args, int32_t a_base = 0);

// One report through the error handler: "qis03", the message, the active Lua call levels and a
// dump of the Lua stack.
void qlua_report_error(lua_State* a_ls, const char* a_fmt, ...) __attribute__((format(printf, 2, 3)));
// Reports that the value at a_index is not of the expected type (qis02).
void qlua_type_error(lua_State* a_ls, int32_t a_index, const char* a_expected);

// The names of the files run in the state (qlua_dostream, qlua_open), each once, in the order
// they first ran, joined by ", "; empty when none ran.
std::string qlua_chunk_names(lua_State* a_ls);
// Stops the program (qassert_fail) on a value of a script that cannot be used. The assertion's
// information is the formatted text with the names of the files the state ran on a line below
// it, so that the stop says which script held the value.
[[noreturn]] void qlua_stop(lua_State* a_ls, const char* a_function, const char* a_expr, int a_line, const char* a_fmt,
                            ...) __attribute__((format(printf, 5, 6)));

// Two integers read from a script (a position or a size).
struct QLuaPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// A Lua state owned together with the name of its script. A QLua without a state ("<empty>")
// fails every operation as for a missing value.
class QLua : public QRef {
public:
    ~QLua() override;

    static QLua* create(lua_State* a_ls, const char* a_name);
    static QLua* create_empty();

    lua_State* state() const { return m_ls.get(); }
    const std::string& name() const { return m_name; }

    bool callf(const char* a_func, const char* a_format, ...);
    QLuaref* getglobal_ref(const char* a_name);

    // Lenient getters: false (or 0) for a missing or unreadable value, without a report unless
    // said. Numbers are rounded to the nearest integer; texts go through the number parsers.
    // NaN, the infinities and (for floats) numbers beyond the float range are unreadable: 0.
    bool getglobal_int(const char* a_name, int32_t* a_out);
    // The integer, or 0 after reporting "qis10".
    int32_t getint(const char* a_name);
    bool getglobal_float(const char* a_name, float* a_out);
    bool getglobal_bool(const char* a_name, bool* a_out);
    // A boolean as 0/1, or a number or text parsed as an unsigned integer (base 0).
    bool getglobal_flag(const char* a_name, int32_t* a_out);
    // Copies the text (at most 259 characters) into a buffer of 260 bytes.
    bool getglobal_strbuf(const char* a_name, char* a_buffer);
    bool getglobal_ints(const char* a_name, int32_t* a_out, int32_t a_count);
    bool getglobal_floats(const char* a_name, float* a_out, int32_t a_count);
    // {x, y}; (0, 0) after reporting "qis14" and "qis16".
    QLuaPoint getvec2(const char* a_name);
    // {left, top, right, bottom}; all zeros and false after reporting "qis14".
    bool getrect(const char* a_name, int32_t a_rect[4]);

private:
    struct Closer {
        void operator()(lua_State* a_ls) const;
    };

    QLua() = default;

    std::string m_name;
    bool m_owns_state = true;
    std::unique_ptr<lua_State, Closer> m_ls;
};

// A registry reference to a Lua value. Release every QLuaref before its state is closed.
class QLuaref : public QRef {
public:
    // The global a_name of a_ls.
    QLuaref(lua_State* a_ls, const char* a_name);
    // The value on top of the stack, which is popped. A null state gives an empty reference.
    explicit QLuaref(lua_State* a_ls);
    ~QLuaref() override;

    lua_State* state() const { return m_ls; }
    // Lua's type number of the value when the reference was taken (0 without a state).
    int32_t type() const { return m_type; }
    // The registry reference: -1 for nil, -2 without a state.
    int32_t ref() const { return m_ref; }

    // Refers to the value at a_index of the reference's state instead.
    void rebind(int32_t a_index);
    // Refers to the value at a_index of a_ls (a null state empties the reference).
    void bind(lua_State* a_ls, int32_t a_index);
    // Pushes the value; a_ls must be the reference's own state (fatal otherwise).
    void getref(lua_State* a_ls);

    // Length of a table or string; fatal for any other type.
    int32_t getlen();
    // The value as a number; 0 for anything else and for numbers that are not finite (as a
    // float for tofloat).
    int32_t toint();
    float tofloat();
    bool tobool();
    // Empties the buffer, then copies the text of a string or number; a text that does not fit
    // with its terminator into a_size bytes is fatal.
    void tostr(char* a_buffer, int32_t a_size);
    // New references to t[a_index] and t[a_name]; null after a report when the value cannot be
    // indexed.
    QLuaref* getindex(int32_t a_index);
    QLuaref* getfield(const char* a_name);
    // Calls the value; the stack is left as it was.
    bool callf(const char* a_format, ...);

private:
    void take(int32_t a_index);
    void drop();

    lua_State* m_ls = nullptr;
    int32_t m_type = 0;
    int32_t m_ref = -2;
};
