// The instruction budget of the calls into Lua and the one hook that counts it.
#include "engine/script/lua_budget.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "engine/app/log.h"

namespace {

constexpr const char* kAbortError = "abort_thread_hook";
// Ends the budget's error, after "ran N".
constexpr std::string_view kSpentText = " instructions without giving the frame back";

std::atomic<int64_t> g_limit{QLUA_BUDGET};

// The budget of the calls under way on this thread. Scripts run on the game thread and, while a
// scene loads, on the loading worker; each counts its own.
struct Budget {
    int64_t limit = QLUA_BUDGET;
    int64_t used = 0;
    bool spent = false;
    // The states of the calls under way, outermost first.
    std::vector<lua_State*> calls;
    // Where the budget's error was last raised.
    std::string place;
};

thread_local Budget t_budget;

void hook(lua_State* a_ls, lua_Debug* a_ar);

// Our hook, counting every a_step instructions, with the thread's abort mark kept.
void set_step(lua_State* a_ls, int a_step)
{
    lua_sethook(a_ls, hook, lua_gethookmask(a_ls) | LUA_MASKCOUNT, a_step);
}

// Pushes "<script>:<line>: ran N instructions without giving the frame back"; the place is the
// function running at a_level, left out when there is none. The place is kept for the log.
void push_spent_error(lua_State* a_ls, int a_level)
{
    luaL_where(a_ls, a_level);
    size_t len = 0;
    const char* where = lua_tolstring(a_ls, -1, &len);
    t_budget.place.assign(where, len >= 2 ? len - 2 : 0); // without the ": " after the line
    lua_pushfstring(a_ls, "ran %d%s", static_cast<int>(t_budget.limit), kSpentText.data());
    lua_concat(a_ls, 2);
}

// The places whose end the log has named, for both threads that run scripts.
std::mutex g_logged_lock;
std::set<std::string> g_logged;

// After a call that failed: when its error is the budget's, names the place where the budget's
// error last ended a function ("<script>:<line>", as the report names it) in the log, the first
// time that place is ended only, so that a script ended every frame (an enemy's loop) is named
// once. The error itself is left to the caller.
void log_ended(lua_State* a_ls, int a_status)
{
    if (a_status == 0 || a_status == LUA_YIELD || !t_budget.spent || lua_type(a_ls, -1) != LUA_TSTRING)
        return;
    size_t len = 0;
    const char* text = lua_tolstring(a_ls, -1, &len);
    const std::string_view error(text, len);
    if (error.size() < kSpentText.size() || error.substr(error.size() - kSpentText.size()) != kSpentText)
        return;
    const std::string place = t_budget.place.empty() ? "(no script line)" : t_budget.place;
    {
        std::lock_guard guard(g_logged_lock);
        if (!g_logged.insert(place).second)
            return;
    }
    qlog_printf("SCRIPT ENDED, it ran %lld%s: %s\n", static_cast<long long>(t_budget.limit), kSpentText.data(),
                place.c_str());
}

// Spends the budget: from now on every instruction of the calls under way raises the error.
void spend()
{
    t_budget.spent = true;
    for (lua_State* ls : t_budget.calls)
        if (lua_gethook(ls) == hook)
            set_step(ls, 1);
}

void hook(lua_State* a_ls, lua_Debug* a_ar)
{
    if (a_ar->event == LUA_HOOKLINE) {
        lua_pushstring(a_ls, kAbortError);
        lua_error(a_ls);
    }
    if (a_ar->event != LUA_HOOKCOUNT)
        return;
    Budget& budget = t_budget;
    if (!budget.spent) {
        const int step = lua_gethookcount(a_ls);
        if (step != QLUA_BUDGET_STEP)
            set_step(a_ls, QLUA_BUDGET_STEP);
        // Counted only inside a call: a script run some other way (a test's own chunk) is free.
        if (budget.calls.empty())
            return;
        budget.used += step;
        if (budget.used < budget.limit)
            return;
        spend();
    }
    // A coroutine the script made and resumed itself learns of it at its own next count.
    if (lua_gethookcount(a_ls) != 1)
        set_step(a_ls, 1);
    push_spent_error(a_ls, 0);
    lua_error(a_ls);
}

// Enters a call into a_ls: the outermost call starts a fresh budget; every state of a call
// carries the hook. False when the budget is already spent: the call must not run.
bool enter(lua_State* a_ls)
{
    Budget& budget = t_budget;
    if (budget.calls.empty()) {
        budget.limit = g_limit.load(std::memory_order_relaxed);
        budget.used = 0;
        budget.spent = false;
    } else if (budget.spent) {
        return false;
    }
    // A hook the script set itself (debug.sethook) gives way, and none of its events are kept.
    if (lua_gethook(a_ls) != hook)
        lua_sethook(a_ls, hook, LUA_MASKCOUNT, QLUA_BUDGET_STEP);
    else if (!(lua_gethookmask(a_ls) & LUA_MASKCOUNT))
        set_step(a_ls, QLUA_BUDGET_STEP);
    budget.calls.push_back(a_ls);
    return true;
}

// Leaves the call: a state no outer call runs in counts in steps again.
void leave(lua_State* a_ls)
{
    Budget& budget = t_budget;
    budget.calls.pop_back();
    const bool outer = std::find(budget.calls.begin(), budget.calls.end(), a_ls) != budget.calls.end();
    if (!outer && lua_gethook(a_ls) == hook && lua_gethookcount(a_ls) != QLUA_BUDGET_STEP)
        set_step(a_ls, QLUA_BUDGET_STEP);
}

} // namespace

int qlua_pcall(lua_State* a_ls, int a_nargs, int a_nresults)
{
    if (!enter(a_ls)) {
        lua_pop(a_ls, a_nargs + 1);
        push_spent_error(a_ls, 1);
        log_ended(a_ls, LUA_ERRRUN);
        return LUA_ERRRUN;
    }
    const int status = lua_pcall(a_ls, a_nargs, a_nresults, 0);
    leave(a_ls);
    log_ended(a_ls, status);
    return status;
}

int qlua_resume(lua_State* a_co, int a_nargs)
{
    if (!enter(a_co)) {
        push_spent_error(a_co, 1);
        log_ended(a_co, LUA_ERRRUN);
        return LUA_ERRRUN;
    }
    const int status = lua_resume(a_co, a_nargs);
    leave(a_co);
    log_ended(a_co, status);
    return status;
}

void qlua_abort_at_next_line(lua_State* a_co)
{
    const int step = lua_gethook(a_co) == hook ? lua_gethookcount(a_co) : QLUA_BUDGET_STEP;
    lua_sethook(a_co, hook, LUA_MASKLINE | LUA_MASKCOUNT, step);
}

bool qlua_aborted(lua_State* a_co, int a_index)
{
    if (lua_type(a_co, a_index) != LUA_TSTRING)
        return false;
    size_t len = 0;
    const char* text = lua_tolstring(a_co, a_index, &len);
    return std::string_view(text, len) == kAbortError;
}

int64_t qlua_budget()
{
    return g_limit.load(std::memory_order_relaxed);
}

void qlua_set_budget(int64_t a_instructions)
{
    g_limit.store(a_instructions, std::memory_order_relaxed);
}

void qlua_forget_logged_ends()
{
    std::lock_guard guard(g_logged_lock);
    g_logged.clear();
}
