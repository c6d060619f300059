// The stage script host: one Lua state per stage scene holding the scene's script and the shared
// "stagelib.lua", with the stage library registered. The game talks to it by source text: a call
// of a script function written out as Lua source runs as a coroutine, which may yield and is then
// resumed once per frame until it ends. Beside those held threads there is one temporary thread
// that the conversation window runs and waits for, and one plain call per frame, "onFrameStep".
//
// Exactly one host exists while a stage runs (g_stageScript, owned by the stage scene); it is null
// otherwise, and everything that would start a thread then does nothing. A host whose scene script
// failed to run has no Lua state: it starts nothing (-1) and resumes and calls nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct lua_State;
class QStream;
struct tslStageSequence;

class tslCStageScript {
public:
    // The host of a stage scene: the scene's "script" attribute names its chunk in the data.
    tslCStageScript(int32_t a_sceneid, tslStageSequence* a_sequence);
    // A host over the scene script a_script alone (no "stagelib.lua"), for tests.
    explicit tslCStageScript(QStream* a_script);
    virtual ~tslCStageScript();

    tslCStageScript(const tslCStageScript&) = delete;
    tslCStageScript& operator=(const tslCStageScript&) = delete;

    // Runs the text as a new coroutine. One that yields is held, keyed by the integer it first
    // yields, and resumed every frame. -1 when the text does not compile or the run fails; 0 when
    // it yielded or ended without a value; else the integer of the topmost value it returned.
    virtual int32_t StartThread(const char* a_source);
    // StartThread of "a_function('arg', ...)"; -1 when a_function is not a callable name.
    int32_t StartCall(std::string_view a_function, std::initializer_list<std::string_view> a_args);
    // Runs the text as the temporary thread; nothing while one exists.
    virtual void StartThreadTemp(const char* a_source);
    virtual bool HasTempThread() const;
    // One resume of the temporary thread; it is dropped when it ends or fails (reported).
    virtual void ResumeTemp();
    // Resumes every held thread once, highest key first and among equal keys the newest first;
    // their pending yield returns a_abort as 0 or 1. In an abort pass each thread ends, silently,
    // at the next source line it reaches.
    void Resume_(bool a_abort);

    lua_State* state() const { return m_ls.get(); }

protected:
    // A host without a Lua state (test doubles that record what they are asked to start).
    tslCStageScript() = default;

private:
    // A thread of the main state, kept from the collector by a registry reference.
    struct Thread {
        lua_State* co = nullptr;
        int32_t ref = 0;
    };
    struct Closer {
        void operator()(lua_State* a_ls) const;
    };

    void Open(QStream* a_script, const char* a_library);
    // A new thread anchored in the registry; null co when there is no state.
    Thread NewThread();
    void Release(Thread* a_thread);
    void DropThreads();

    friend void tslStageScript_AbortThreads();
    friend void tslStageScript_OnFrameStep();
    friend void tslStageScript_GetStat(int32_t* a_out);

    std::unique_ptr<lua_State, Closer> m_ls;
    // Held threads by key; equal keys in the order they were started.
    std::multimap<int32_t, Thread> m_threads;
    Thread m_temp;
};

extern tslCStageScript* g_stageScript;

// Resumes the held threads in an abort pass, then drops every held thread.
void tslStageScript_AbortThreads();
// The per-frame call: resumes the held threads (their yield returns 0), then calls the global
// "onFrameStep" in protected mode.
void tslStageScript_OnFrameStep();
// 1 when the script's "getstat" returns a table whose first element is true, else 2 (also when
// the call fails or no host runs).
void tslStageScript_GetStat(int32_t* a_out);
// Switches the report of the first failing run of StartThread and StartThreadTemp back on; they
// are reported once per program run (tests).
void tslStageScript_ResetReportSwitches();

// Whether a_name can be called as a function by name: a Lua name, or names joined by dots.
bool tslStageScript_IsCallableName(std::string_view a_name);
// a_text as a Lua string literal in single quotes, every byte that could end or change it
// escaped (so a code page 932 character whose second byte is a backslash arrives unchanged).
std::string tslStageScript_Quote(std::string_view a_text);
// "a_function('arg', ...)" with every argument quoted; empty when a_function is not callable.
std::string tslStageScript_CallText(std::string_view a_function, std::initializer_list<std::string_view> a_args);
