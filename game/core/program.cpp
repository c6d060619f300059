#include "game/core/program.h"

#include <cstdlib>
#include <string>

#include "engine/app/diag.h"
#include "engine/app/log.h"
#include "game/core/app.h"
#include "game/core/data_key.h"
#include "game/core/user_dir.h"
#include "platform/sys/clock.h"
#include "platform/sys/window.h"

namespace {

// Our own build's date and time stand in the banner; the revision is not tracked.
constexpr int kRevision = -1;

// The end of the program after the application is gone: closes the log and ends the timer
// period. Also run by the process's exit handlers, so that an exit for a missing data file,
// which ends the process after the application's shut-down, closes the log as well.
void close_program()
{
    static bool closed = false;
    if (closed)
        return;
    closed = true;
    if (g_qlog) {
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
    }
    plat::end_timer_period(1);
}

} // namespace

int tslProgram_Main()
{
    // Before the first line goes to standard output: a pipe or a terminal that goes away never
    // ends the program before its shut-down.
    plat::handle_process_signals();
    qtime_sleep_test();
    tslUserDir_Create();
    qlog_open(tslUserDir_GetPath("tsl_trial.log").c_str());
    qapp_title = "Tessaline";
    {
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        qerr_flags = 0;
    }
    qlog_printf("[アプリケーション情報]\n");
    qlog_indent();
    qlog_printf("Tessaline (Build %s-%s) r%d\n", __DATE__, __TIME__, kRevision);
    qlog_unindent();
    std::atexit(close_program);

    // Without its own key file the archive's scrambled names cannot be read: say how to recover it.
    tslDataKey_AddUserFolder();
    const std::string key_message = tslDataKey_KeyMessage(kTslDataArchive);
    if (!key_message.empty())
        qerr_fatal("%s", key_message.c_str());

    const int code = tslCApp_Run();

    close_program();
    return code;
}
