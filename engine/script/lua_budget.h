// The instruction budget of the calls into Lua. Every call and resume the engine and the game make
// into a script goes through qlua_pcall or qlua_resume, which run it under Lua's count hook: a
// script that runs past the budget without returning or yielding (a loop that never gives the
// frame back) is ended with an error "<script>:<line>: ran N instructions without giving the frame
// back", which its caller reports like any other error of the script. The count is of Lua
// instructions, so a replay ends a script at the same instruction every time.
//
// The budget covers the outermost call on a thread together with every call back into Lua that a
// C function makes from inside it, so a nested call cannot give an endless script a fresh budget.
// Once it is spent every Lua instruction of the calls under way raises the error again, and a
// nested call fails without running, so a script that catches the error with pcall cannot go on.
//
// The game's error reports are only counted, so the log names each place (script and line) where
// a call was ended so: "SCRIPT ENDED, it ran N instructions without giving the frame back:
// <script>:<line>", the first time that place is ended only, so that a script ended every frame
// does not fill the log.
//
// One hook function serves each Lua thread: besides counting it ends a thread marked with
// qlua_abort_at_next_line at the next source line that thread reaches.
#pragma once

#include <cstdint>

struct lua_State;

// The most Lua instructions one call may run. The largest single call of the sample scripts, over
// start-up, the title, the sample demos and the stages played, is the settings table's chunk at
// start with 719 instructions; a million is more than a thousand times that, and at the hundred
// million or so instructions a second Lua runs it ends a stuck frame within about a hundredth of
// a second.
constexpr int64_t QLUA_BUDGET = 1000000;

// lua_pcall (no message handler) and lua_resume under the budget; the same results and stacks.
int qlua_pcall(lua_State* a_ls, int a_nargs, int a_nresults);
int qlua_resume(lua_State* a_co, int a_nargs);

// Makes the thread end with an error at the next source line it reaches; qlua_aborted tells that
// error from any other.
void qlua_abort_at_next_line(lua_State* a_co);
bool qlua_aborted(lua_State* a_co, int a_index);

// The budget in force (QLUA_BUDGET until changed). A sandbox or a test may lower it; it is
// counted in steps of QLUA_BUDGET_STEP instructions.
int64_t qlua_budget();
void qlua_set_budget(int64_t a_instructions);
constexpr int QLUA_BUDGET_STEP = 1000;

// Forgets which places the log has named as ended, so that each is named again (for tests that
// check the log).
void qlua_forget_logged_ends();
