// The whole program: prepares the process-wide services (timer period, user folder, log, title,
// error switches), runs the game's application object and tears everything down in reverse.
// The program's entry point is this function alone; end-to-end tests run it in a process of
// their own.
#pragma once

// Returns the program's exit code.
int tslProgram_Main();
