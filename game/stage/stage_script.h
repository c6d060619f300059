// The stage script host as the rest of the game sees it: threads started from source text, and
// the one temporary thread that the conversation window runs and waits for. Null while no stage
// runs; everything that would start a thread then does nothing.
#pragma once

#include <string>
#include <string_view>

class tslCStageScript {
public:
    virtual ~tslCStageScript() = default;
    // Runs the text as a coroutine of the stage script, resumed once per frame until it ends.
    virtual void StartThread(const char* a_source) = 0;
    // Runs the text as the one temporary thread; nothing while one is running.
    virtual void StartThreadTemp(const char* a_source) = 0;
    virtual bool HasTempThread() const = 0;
    // One resume of the temporary thread; it is dropped when it ends or fails (reported).
    virtual void ResumeTemp() = 0;
};

extern tslCStageScript* g_stageScript;

// Whether a_name can be called as a function by name: a Lua name, or names joined by dots.
bool tslStageScript_IsCallableName(std::string_view a_name);
// a_text as a Lua string literal in single quotes, every byte that could end or change it
// escaped (so a code page 932 character whose second byte is a backslash arrives unchanged).
std::string tslStageScript_Quote(std::string_view a_text);
