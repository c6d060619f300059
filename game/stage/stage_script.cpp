/*
 * Runs the stage's Lua: one state holds the scene's script and, for a real scene, the library
 * script, and pieces of script text run in it as coroutines. A thread that yields is kept in a
 * keyed table and resumed once per frame step or by a final abort pass; a separate single slot
 * holds the temporary thread, which has its own resume. The free functions act on the global
 * script object and do nothing to Lua while it is null. The helpers at the end build call texts
 * from names and arguments, which then go down the same path as other text.
 */
#include "game/stage/stage_script.h"

#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/lua_internal.h"
#include "game/core/data.h"
#include "game/core/stage_sequence.h"
#include "game/stage/stage_lua.h"

tslCStageScript* g_stageScript = nullptr;

namespace {

// The first failing run of StartThread and of StartThreadTemp is reported; later ones are not.
bool g_report_start = true;
bool g_report_start_temp = true;

// The integer of the value on top of the thread's stack; 0 when there is none or it is no number.
int32_t top_integer(lua_State* a_co)
{
    // A string that reads as a number counts too, since lua_isnumber accepts it.
    if (lua_gettop(a_co) < 1 || !lua_isnumber(a_co, -1))
        return 0;
    return qlua_detail::round_to_int(lua_tonumber(a_co, -1));
}

// Compiles the text in the thread as a chunk named after the text; a failure is reported.
bool compile(lua_State* a_co, const char* a_source)
{
    // On success the compiled chunk stays on top of the thread's stack, where the first resume
    // with no arguments expects it.
    if (luaL_loadbuffer(a_co, a_source, std::strlen(a_source), a_source) == 0)
        return true;
    qlua_report_error(a_co, "%s", "");
    return false;
}

bool name_start(char a_ch)
{
    return (a_ch >= 'a' && a_ch <= 'z') || (a_ch >= 'A' && a_ch <= 'Z') || a_ch == '_';
}

bool name_char(char a_ch)
{
    return name_start(a_ch) || (a_ch >= '0' && a_ch <= '9');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

void tslCStageScript::Closer::operator()(lua_State* a_ls) const
{
    lua_close(a_ls);
}

// Open leaves the scene stream to its caller, so it is released here; the other constructor leaves
// that to whoever passed the stream, and loads no library.
tslCStageScript::tslCStageScript(int32_t a_sceneid, tslStageSequence* a_sequence)
{
    std::string file;
    tslStageSeq_GetScriptFile(a_sceneid, a_sequence, &file);
    QStream* script = tslData_OpenLuabin(file.c_str());
    Open(script, "stagelib.lua");
    script->release();
}

tslCStageScript::tslCStageScript(QStream* a_script)
{
    Open(a_script, nullptr);
}

tslCStageScript::~tslCStageScript() = default;

// The scene's script runs first, before the library exists, so its main chunk only defines
// functions; then the stage library is registered and the library script runs.
void tslCStageScript::Open(QStream* a_script, const char* a_library)
{
    // When no state comes back, m_ls stays empty and NewThread hands out empty threads, so later
    // starts fail quietly.
    m_ls.reset(qlua_open(a_script));
    if (!m_ls)
        return;
    tslStage_RegisterLua(m_ls.get());
    if (!a_library)
        return;
    QStream* library = tslData_OpenLuabin(a_library);
    // Whatever the library chunk leaves on the main stack is dropped by going back to this height.
    const int top = lua_gettop(m_ls.get());
    qlua_dostream(m_ls.get(), library);
    lua_settop(m_ls.get(), top);
    library->release();
}

// ---------------------------------------------------------------------------------------------
// Threads

tslCStageScript::Thread tslCStageScript::NewThread()
{
    Thread thread;
    if (!m_ls)
        return thread;
    // lua_newthread leaves the thread on the main stack; luaL_ref pops it into the registry, which
    // keeps the collector from freeing it while the C++ side holds the bare pointer.
    thread.co = lua_newthread(m_ls.get());
    thread.ref = luaL_ref(m_ls.get(), LUA_REGISTRYINDEX);
    return thread;
}

// Resetting the entry makes a second release harmless, and the null co marks a finished thread for
// Resume_.
void tslCStageScript::Release(Thread* a_thread)
{
    if (a_thread->co)
        luaL_unref(m_ls.get(), LUA_REGISTRYINDEX, a_thread->ref);
    *a_thread = Thread{};
}

void tslCStageScript::DropThreads()
{
    for (auto& entry : m_threads)
        Release(&entry.second);
    m_threads.clear();
}

// Answers -1 on failure, 0 when the text yields, else the integer it returned: "return 5" gives 5
// and leaves nothing in m_threads. A chunk that ends without a value gives 0 as well.
int32_t tslCStageScript::StartThread(const char* a_source)
{
    if (!a_source)
        return -1;
    Thread thread = NewThread();
    if (!thread.co)
        return -1;
    if (!compile(thread.co, a_source)) {
        Release(&thread);
        return -1;
    }
    const int status = qlua_resume(thread.co, 0);
    if (status == LUA_YIELD) {
        // The first yielded value becomes the thread's key, 0 if it yields none. Read it before
        // the stack is cleared.
        const int32_t key = top_integer(thread.co);
        lua_settop(thread.co, 0);
        // After the threads already held under the same key.
        m_threads.emplace(key, thread);
        return 0;
    }
    int32_t result = -1;
    if (status == 0) {
        result = top_integer(thread.co);
    } else if (g_report_start) {
        g_report_start = false;
        qlua_report_error(thread.co, "%s: %s\n", "tslCStageScript::StartThread", a_source);
    }
    Release(&thread);
    return result;
}

// The text is a bare call without "return", so the function's own result is lost: 0 means it ended
// or yielded, -1 that the name was refused or the run failed.
int32_t tslCStageScript::StartCall(std::string_view a_function, std::initializer_list<std::string_view> a_args)
{
    const std::string source = tslStageScript_CallText(a_function, a_args);
    if (source.empty()) {
        qerr_printf("tslCStageScript::StartCall: '%.*s'\n", static_cast<int>(a_function.size()), a_function.data());
        return -1;
    }
    return StartThread(source.c_str());
}

void tslCStageScript::StartThreadTemp(const char* a_source)
{
    if (m_temp.co || !a_source)
        return;
    // The thread is the temporary one before it runs, so a start from inside it does nothing.
    m_temp = NewThread();
    if (!m_temp.co)
        return;
    if (!compile(m_temp.co, a_source)) {
        Release(&m_temp);
        return;
    }
    const int status = qlua_resume(m_temp.co, 0);
    if (status == LUA_YIELD) {
        lua_settop(m_temp.co, 0);
        return;
    }
    if (status != 0 && g_report_start_temp) {
        g_report_start_temp = false;
        qlua_report_error(m_temp.co, "%s: %s\n", "tslCStageScript::StartThreadTemp", a_source);
    }
    Release(&m_temp);
}

bool tslCStageScript::HasTempThread() const
{
    return m_temp.co != nullptr;
}

// Unlike Resume_, this passes no argument in, and a failure is reported each time rather than
// once.
void tslCStageScript::ResumeTemp()
{
    if (!m_temp.co)
        return;
    const int status = qlua_resume(m_temp.co, 0);
    if (status == LUA_YIELD) {
        lua_settop(m_temp.co, 0);
        return;
    }
    if (status != 0)
        qlua_report_error(m_temp.co, "%s\n", "tslCStageScript::ResumeTemp");
    Release(&m_temp);
}

void tslCStageScript::Resume_(bool a_abort)
{
    // A plain iterator stays on its entry while a resumed thread starts others.
    for (auto it = m_threads.end(); it != m_threads.begin();) {
        // Goes from the last entry to the first. A thread inserted ahead of the current entry
        // during the walk is still reached in the same pass.
        Thread& thread = (--it)->second;
        if (!thread.co)
            continue;
        if (a_abort)
            qlua_abort_at_next_line(thread.co);
        // The pushed number is what the script's yield returns: 1 in the abort pass, 0 in a normal
        // step.
        lua_pushnumber(thread.co, a_abort ? 1 : 0);
        const int status = qlua_resume(thread.co, 1);
        if (status == LUA_YIELD) {
            // Values of later yields are discarded, so a thread keeps the key of its first yield.
            lua_settop(thread.co, 0);
            continue;
        }
        if (status != 0) {
            // A thread ended by the abort pass is not reported.
            if (!qlua_aborted(thread.co, -1))
                qlua_report_error(thread.co, "%s\n", "tslCStageScript::Resume_");
        }
        Release(&thread);
    }
    // Finished threads were only emptied during the walk; their entries go here in one sweep.
    std::erase_if(m_threads, [](const auto& a_entry) { return a_entry.second.co == nullptr; });
}

// ---------------------------------------------------------------------------------------------
// The stage's calls

void tslStageScript_AbortThreads()
{
    if (!g_stageScript)
        return;
    // A thread may yield again even in the abort pass, so DropThreads then releases what is left.
    // The temporary thread is not touched by either call.
    g_stageScript->Resume_(true);
    g_stageScript->DropThreads();
}

void tslStageScript_OnFrameStep()
{
    if (!g_stageScript)
        return;
    // Threads run before onFrameStep, so one that onFrameStep starts gets its first resume in the
    // next step.
    g_stageScript->Resume_(false);
    qlua_callf(g_stageScript->m_ls.get(), "onFrameStep", "");
}

void tslStageScript_GetStat(int32_t* a_out)
{
    *a_out = 2;
    if (!g_stageScript)
        return;
    QLuaref* result = new QLuaref(nullptr);
    qlua_callf(g_stageScript->m_ls.get(), "getstat", "|o", result);
    // An empty reference (no state, or the call failed) gives no element.
    if (QLuaref* first = result->getindex(1)) {
        if (first->tobool())
            *a_out = 1;
        first->release();
    }
    result->release();
}

void tslStageScript_ResetReportSwitches()
{
    g_report_start = true;
    g_report_start_temp = true;
}

// ---------------------------------------------------------------------------------------------
// Call texts

bool tslStageScript_IsCallableName(std::string_view a_name)
{
    static const char* const kReserved[]
        = {"and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
           "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};
    // Checks the name part by part between dots: "a.b" passes, while "", "a." and ".b" fail on an
    // empty part and "a.end" on a reserved word.
    size_t start = 0;
    while (true) {
        const size_t dot = a_name.find('.', start);
        const std::string_view part
            = a_name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || !name_start(part[0]))
            return false;
        for (char ch : part)
            if (!name_char(ch))
                return false;
        for (const char* word : kReserved)
            if (part == word)
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

std::string tslStageScript_Quote(std::string_view a_text)
{
    std::string out = "'";
    for (char ch : a_text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and print as a wrong,
        // oversized number.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\'' || byte == '\\' || byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            // Lua reads up to three decimal digits after the backslash, so the padding to three
            // matters: a newline followed by "5" becomes \0105, read as byte 10 and then "5",
            // where \105 would be the letter i.
            std::snprintf(escape, sizeof escape, "\\%03u", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += "'";
    return out;
}

// Arguments arrive in Lua as strings, even numeric ones: f with "a" and "12" gives f('a', '12'),
// and no arguments give f(). An empty result means the name was refused.
std::string tslStageScript_CallText(std::string_view a_function, std::initializer_list<std::string_view> a_args)
{
    if (!tslStageScript_IsCallableName(a_function))
        return std::string();
    std::string text(a_function);
    text += '(';
    const char* separator = "";
    for (std::string_view arg : a_args) {
        text += separator;
        text += tslStageScript_Quote(arg);
        separator = ", ";
    }
    text += ')';
    return text;
}
