// States, chunk loading, QLua and the error report.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/script/chunk_translate.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/lua_internal.h"

namespace {

// Every chunk is read through this one buffer; the lock keeps two threads from loading at once.
char g_reader_buffer[256];
std::mutex g_reader_lock;

std::string vformat(const char* a_fmt, va_list a_args)
{
    va_list copy;
    va_copy(copy, a_args);
    const int n = std::vsnprintf(nullptr, 0, a_fmt, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), a_fmt, a_args);
    text.resize(static_cast<size_t>(n));
    return text;
}

// The file-name part of a path: what follows the last '\', '/' or ':'.
const char* file_name_part(const char* a_path)
{
    const char* name = a_path;
    for (const char* p = a_path; *p; ++p) {
        if ((*p == '\\' || *p == '/' || *p == ':') && p[1] != '\0')
            name = p + 1;
    }
    return name;
}

int l_gettable(lua_State* a_ls)
{
    lua_gettable(a_ls, 1);
    return 1;
}

int l_settable(lua_State* a_ls)
{
    lua_settable(a_ls, 1);
    return 0;
}

// A table without a metatable can be indexed without any chance of an error.
bool plain_table(lua_State* a_ls, int a_index)
{
    if (!lua_istable(a_ls, a_index))
        return false;
    if (!lua_getmetatable(a_ls, a_index))
        return true;
    lua_pop(a_ls, 1);
    return false;
}

int absolute(lua_State* a_ls, int a_index)
{
    return (a_index < 0 && a_index > LUA_REGISTRYINDEX) ? lua_gettop(a_ls) + a_index + 1 : a_index;
}

// A whole chunk in memory, handed to Lua in one piece.
struct WholeChunk {
    const uint8_t* data;
    size_t size;
};

const char* whole_chunk_reader(lua_State*, void* a_chunk, size_t* a_size)
{
    WholeChunk* chunk = static_cast<WholeChunk*>(a_chunk);
    *a_size = chunk->size;
    chunk->size = 0;
    return *a_size ? reinterpret_cast<const char*>(chunk->data) : nullptr;
}

// The rest of the stream from its position: its own bytes when it holds them in memory (the
// stream is then moved to its end), else a copy read into a_copy.
WholeChunk rest_of_stream(QStream* a_stream, std::vector<uint8_t>* a_copy)
{
    const int32_t at = a_stream->tell();
    const int32_t size = a_stream->getsize();
    if (const uint8_t* data = a_stream->data(); data && at >= 0 && size >= at) {
        a_stream->seek(0, 2);
        return {data + at, static_cast<size_t>(size - at)};
    }
    if (size > at && at >= 0)
        a_copy->reserve(static_cast<size_t>(size - at));
    uint8_t block[4096];
    for (int32_t got; (got = a_stream->read(block, static_cast<int32_t>(sizeof block))) > 0;)
        a_copy->insert(a_copy->end(), block, block + got);
    return {a_copy->data(), a_copy->size()};
}

// Translates a precompiled chunk of another layout and loads the result; a chunk that cannot be
// translated leaves "<name>: <reason>" on the stack as a syntax error, as Lua does for its own
// chunk errors.
int load_foreign_chunk(lua_State* a_ls, QStream* a_stream, const char* a_name)
{
    std::vector<uint8_t> copy;
    const WholeChunk source = rest_of_stream(a_stream, &copy);
    std::vector<uint8_t> native;
    std::string error;
    if (!qlua_translate_chunk(source.data, source.size, &native, &error)) {
        lua_pushfstring(a_ls, "%s: %s", a_name, error.c_str());
        return LUA_ERRSYNTAX;
    }
    WholeChunk chunk{native.data(), native.size()};
    return lua_load(a_ls, whole_chunk_reader, &chunk, a_name);
}

// The registry key under which a state keeps the names of the files it ran.
constexpr char kChunkNames[] = "tsl.chunk_names";

// Adds a_name to the names of the files the state ran, unless it is there already.
void note_chunk(lua_State* a_ls, const char* a_name)
{
    const std::string name = a_name ? a_name : "";
    std::string names = qlua_chunk_names(a_ls);
    if (!names.empty() && (", " + names + ", ").find(", " + name + ", ") != std::string::npos)
        return;
    if (!names.empty())
        names += ", ";
    names += name;
    lua_checkstack(a_ls, 2);
    lua_pushstring(a_ls, kChunkNames);
    lua_pushlstring(a_ls, names.data(), names.size());
    lua_rawset(a_ls, LUA_REGISTRYINDEX);
}

} // namespace

namespace qlua_detail {

int32_t round_to_int(double a_value)
{
    if (!std::isfinite(a_value) || std::fabs(a_value) >= 9.0e18)
        return 0;
    const int64_t wide = static_cast<int64_t>(std::nearbyint(a_value));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

int32_t trunc_to_int(double a_value)
{
    if (!std::isfinite(a_value) || a_value <= -2147483649.0 || a_value >= 2147483648.0)
        return 0;
    return static_cast<int32_t>(a_value);
}

bool to_finite_float(double a_value, float* a_out)
{
    const float value = static_cast<float>(a_value);
    const bool finite = std::isfinite(value);
    *a_out = finite ? value : 0.0f;
    return finite;
}

bool to_finite_double(double a_value, double* a_out)
{
    const bool finite = std::isfinite(a_value);
    *a_out = finite ? a_value : 0.0;
    return finite;
}

bool gettable(lua_State* a_ls, int a_table)
{
    a_table = absolute(a_ls, a_table);
    if (plain_table(a_ls, a_table)) {
        lua_rawget(a_ls, a_table);
        return true;
    }
    lua_checkstack(a_ls, 3);
    lua_pushcfunction(a_ls, l_gettable);
    lua_pushvalue(a_ls, a_table);
    lua_pushvalue(a_ls, -3);
    if (qlua_pcall(a_ls, 2, 1) == 0) {
        lua_replace(a_ls, -2);
        return true;
    }
    qlua_report_error(a_ls, "%s\n", text_of(a_ls, -1).c_str());
    lua_pop(a_ls, 2);
    lua_pushnil(a_ls);
    return false;
}

bool getglobal(lua_State* a_ls, const char* a_name)
{
    lua_checkstack(a_ls, 2);
    lua_pushstring(a_ls, a_name);
    return gettable(a_ls, LUA_GLOBALSINDEX);
}

bool setglobal(lua_State* a_ls, const char* a_name)
{
    if (!a_name) {
        lua_pop(a_ls, 1);
        return false;
    }
    lua_checkstack(a_ls, 4);
    if (plain_table(a_ls, LUA_GLOBALSINDEX)) {
        lua_setfield(a_ls, LUA_GLOBALSINDEX, a_name);
        return true;
    }
    lua_pushcfunction(a_ls, l_settable);
    lua_pushvalue(a_ls, LUA_GLOBALSINDEX);
    lua_pushstring(a_ls, a_name);
    lua_pushvalue(a_ls, -4);
    if (qlua_pcall(a_ls, 3, 0) == 0) {
        lua_pop(a_ls, 1);
        return true;
    }
    qlua_report_error(a_ls, "%s\n", text_of(a_ls, -1).c_str());
    lua_pop(a_ls, 2);
    return false;
}

std::string text_of(lua_State* a_ls, int a_index, bool* a_has_text)
{
    const int type = lua_type(a_ls, a_index);
    const bool has_text = type == LUA_TSTRING || type == LUA_TNUMBER;
    if (a_has_text)
        *a_has_text = has_text;
    if (!has_text)
        return std::string();
    // Convert a copy, so a number slot stays a number.
    lua_checkstack(a_ls, 1);
    lua_pushvalue(a_ls, a_index);
    size_t len = 0;
    const char* text = lua_tolstring(a_ls, -1, &len);
    std::string result(text, len);
    lua_pop(a_ls, 1);
    return result;
}

} // namespace qlua_detail

// ---------------------------------------------------------------------------------------------
// States and chunks

const char* qlua_stream_reader(lua_State* a_ls, void* a_stream, size_t* a_size)
{
    QStream* stream = static_cast<QStream*>(a_stream);
    const int32_t got = stream->read(g_reader_buffer, static_cast<int32_t>(sizeof g_reader_buffer));
    if (got < 1) {
        *a_size = 0;
        return nullptr;
    }
    *a_size = static_cast<size_t>(got);
    return g_reader_buffer;
}

int qlua_loadstream(lua_State* a_ls, QStream* a_stream)
{
    const char* name = a_stream->getname();
    uint8_t head[QLUA_CHUNK_HEADER_SIZE];
    const int32_t got = a_stream->peek(head, static_cast<int32_t>(sizeof head));
    if (qlua_chunk_kind(head, got > 0 ? static_cast<size_t>(got) : 0) == QLuaChunkKind::Foreign)
        return load_foreign_chunk(a_ls, a_stream, name);
    std::lock_guard<std::mutex> guard(g_reader_lock);
    return lua_load(a_ls, qlua_stream_reader, a_stream, name);
}

bool qlua_dostream(lua_State* a_ls, QStream* a_stream)
{
    if (!a_ls || !a_stream)
        return false;
    const char* name = a_stream->getname();
    const int status = qlua_loadstream(a_ls, a_stream);
    if (status != 0) {
        qlua_report_error(a_ls, "qis00: '%s'\n", name);
        return false;
    }
    note_chunk(a_ls, name);
    if (qlua_pcall(a_ls, 0, 0) != 0) {
        qerr_printf("LuaScanError: %s [%s]\n", name, qlua_detail::text_of(a_ls, -1).c_str());
        return false;
    }
    return true;
}

namespace {

std::mutex g_alloc_fault_lock;
std::function<bool()> g_alloc_fault;

// The allocator of a state made while the test hook was set: the state's own, after the hook.
struct FaultyAlloc {
    lua_Alloc alloc;
    void* ud;
    std::function<bool()> fails;
};

void* faulty_alloc(void* a_ud, void* a_block, size_t a_old, size_t a_new)
{
    auto* faulty = static_cast<FaultyAlloc*>(a_ud);
    if (a_new > a_old && faulty->fails())
        return nullptr;
    return faulty->alloc(faulty->ud, a_block, a_old, a_new);
}

int open_libs(lua_State* a_ls)
{
    luaL_openlibs(a_ls);
    return 0;
}

// An error raised outside every protected call (an allocation of a push, an index of a value that
// has none) ends the program from where it was raised, as Lua's own handler does, but with the
// engine's stops: memory that ran out says so, anything else is a fault of the script, stopped
// naming the files the state ran.
int panic(lua_State* a_ls)
{
    if (lua_status(a_ls) == LUA_ERRMEM)
        qerr_out_of_memory("running a script");
    // A string is read as it is; converting any other value could raise again.
    const char* message = lua_type(a_ls, -1) == LUA_TSTRING ? lua_tostring(a_ls, -1) : luaL_typename(a_ls, -1);
    qlua_stop(a_ls, "qlua_panic", "0", __LINE__, "PANIC: unprotected error in call to Lua API (%s)\n", message);
}

} // namespace

void qlua_set_alloc_fault_hook(std::function<bool()> a_hook)
{
    std::lock_guard hold(g_alloc_fault_lock);
    g_alloc_fault = std::move(a_hook);
}

lua_State* qlua_newstate()
{
    std::function<bool()> fails;
    {
        std::lock_guard hold(g_alloc_fault_lock);
        fails = g_alloc_fault;
    }
    lua_State* ls = luaL_newstate();
    if (!ls)
        throw std::bad_alloc();
    lua_atpanic(ls, panic);
    if (fails) {
        // Kept for the rest of the process: the state may outlive the test that made it.
        static auto* kept = new std::vector<std::unique_ptr<FaultyAlloc>>;
        void* ud = nullptr;
        const lua_Alloc alloc = lua_getallocf(ls, &ud);
        std::lock_guard hold(g_alloc_fault_lock);
        kept->push_back(std::make_unique<FaultyAlloc>(FaultyAlloc{alloc, ud, std::move(fails)}));
        lua_setallocf(ls, faulty_alloc, kept->back().get());
    }
    return ls;
}

lua_State* qlua_newstate_with_libs()
{
    lua_State* ls = qlua_newstate();
    // A library that finds no memory raises a Lua error: caught here, so that the thread's own
    // stop names what it was doing.
    if (lua_cpcall(ls, open_libs, nullptr) != 0) {
        lua_close(ls);
        throw std::bad_alloc();
    }
    return ls;
}

lua_State* qlua_open(QStream* a_stream)
{
    if (!a_stream)
        return nullptr;
    lua_State* ls = qlua_newstate_with_libs();
    if (!qlua_dostream(ls, a_stream)) {
        qlua_report_error(ls, "qis00: '%s'\n", a_stream->getname());
        lua_close(ls);
        return nullptr;
    }
    return ls;
}

lua_State* qlua_open_or_empty(QStream* a_stream)
{
    lua_State* ls = qlua_open(a_stream);
    if (ls)
        return ls;
    ls = qlua_newstate_with_libs();
    if (a_stream)
        note_chunk(ls, a_stream->getname());
    return ls;
}

// ---------------------------------------------------------------------------------------------
// QLua

void QLua::Closer::operator()(lua_State* a_ls) const
{
    lua_close(a_ls);
}

QLua::~QLua()
{
    // A state the QLua does not own is left open.
    if (!m_owns_state)
        (void)m_ls.release();
}

QLua* QLua::create(lua_State* a_ls, const char* a_name)
{
    QLua* lua = new QLua();
    lua->m_ls.reset(a_ls);
    lua->m_name = a_name ? a_name : "";
    return lua;
}

QLua* QLua::create_empty()
{
    QLua* lua = new QLua();
    lua->m_name = "<empty>";
    return lua;
}

QLuaref* QLua::getglobal_ref(const char* a_name)
{
    if (!m_ls)
        return nullptr;
    return new QLuaref(m_ls.get(), a_name);
}

// ---------------------------------------------------------------------------------------------
// Reports

void qlua_report_error(lua_State* a_ls, const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    std::string text = "qis03\n" + vformat(a_fmt, args) + "\n\n[call]\n";
    va_end(args);

    char line[1024];
    lua_Debug ar;
    int level = 0;
    if (a_ls) {
        for (; lua_getstack(a_ls, level, &ar); ++level) {
            lua_getinfo(a_ls, "lnS", &ar);
            std::snprintf(line, sizeof line, ">> %s[%d]: %s(%s)\n", file_name_part(ar.source), ar.currentline,
                          ar.name ? ar.name : "(null)", ar.namewhat ? ar.namewhat : "");
            text += line;
        }
    }
    if (level == 0)
        text += ">> (none)\n";

    text += "\n[stack]\n";
    const int top = a_ls ? lua_gettop(a_ls) : 0;
    for (int i = 1; i <= top; ++i) {
        std::snprintf(line, sizeof line, "%d: '", i);
        text += line;
        text += qlua_detail::text_of(a_ls, i);
        text += "' (";
        text += lua_typename(a_ls, lua_type(a_ls, i));
        text += ")\n";
    }
    qerr_handle(text.c_str());
}

std::string qlua_chunk_names(lua_State* a_ls)
{
    if (!a_ls)
        return std::string();
    lua_checkstack(a_ls, 1);
    lua_pushstring(a_ls, kChunkNames);
    lua_rawget(a_ls, LUA_REGISTRYINDEX);
    std::string names = qlua_detail::text_of(a_ls, -1);
    lua_pop(a_ls, 1);
    return names;
}

void qlua_stop(lua_State* a_ls, const char* a_function, const char* a_expr, int a_line, const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    std::string info = vformat(a_fmt, args);
    va_end(args);
    const std::string names = qlua_chunk_names(a_ls);
    if (!names.empty() && !info.empty() && info.back() != '\n')
        info += '\n';
    info += names;
    qassert_fail(a_function, a_expr, a_line, "%s", info.c_str());
}

void qlua_type_error(lua_State* a_ls, int32_t a_index, const char* a_expected)
{
    qlua_report_error(a_ls, "qis02: '%s': '%s'\n", a_expected, qlua_detail::text_of(a_ls, a_index).c_str());
}
