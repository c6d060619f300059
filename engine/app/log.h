// The engine's log and error handler: a plain text log with per-thread indentation and thread
// tags, error reports that are counted per thread (and optionally logged and shown), fatal
// assertions and fatal messages.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct QLogThread {
    int32_t m_tag = 0;
    uint32_t m_thread = 0;
    bool m_linestart = false;
    int32_t m_indent = 0;
    std::FILE* m_file = nullptr;
};

struct QLog {
    std::mutex m_lock;
    std::map<uint32_t, std::unique_ptr<QLogThread>> m_threads;
    std::FILE* m_file = nullptr;
};

struct QErrorRecord {
    int32_t m_count = 1;
    int32_t m_count_since_clear = 1;
    int32_t m_carried = 0;
    std::string m_last;
};

extern QLog* g_qlog;
extern uint32_t qerr_flags;    // bit 0: log each report, bit 1: show it in a message box
extern std::string qapp_title; // caption of the log's message boxes

// Log.
void qlog_open(const char* a_path);
void qlog_close(QLog* a_log);
void qlog_puts(const char* a_text);
void qlog_printf(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));
void qlog_vprintf(const char* a_fmt, va_list a_args);
void qlog_indent();
void qlog_unindent();
void qlog_printf_win32(int32_t a_code, const char* a_fmt, ...) __attribute__((format(printf, 2, 3)));
// Logs the text and shows it in a box. Unlike the log's lines (cut at 1023 characters), the
// text of a box and of a fatal stop is never cut.
void qlog_message_box(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));
// While set, the log writes nothing anywhere (the file, the standard output, the debugger
// output). Off by default; fuzz targets, which feed broken data on purpose millions of times,
// turn it on.
void qlog_set_silent(bool a_silent);

// Errors.
void qerr_printf(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));
void qerr_printf_win32(int32_t a_code, const char* a_fmt, ...) __attribute__((format(printf, 2, 3)));
void qerr_handle(const char* a_message);
// The calling thread's record, created when absent; hold qerr_lock() while using it.
QErrorRecord* qerr_get_thread_record();
std::recursive_mutex& qerr_lock();
// Number of error reports in progress (raised before a report waits for the lock).
int32_t qerr_depth();
// "%d(0x%X) '%s' '%s'": the code, its symbolic name and the system text.
std::string qerr_code_text(int32_t a_code);

// The standard report for malformed data: a report (qerr_handle), not a stop.
inline constexpr char QERR_DATA_FORMAT[] = "データフォーマットが正しくありません。未対応のデータを読もうとしているか、"
                                           "データのバージョンが一致していない可能性があります\n";

// Fatal stops: show the text, then end the process with exit code 1.
[[noreturn]] void qassert_fail(const char* a_function, const char* a_expr, int a_line, const char* a_fmt, ...)
    __attribute__((format(printf, 4, 5)));
[[noreturn]] void qerr_fatal(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));
// Memory, or room for another thread, ran out while the program was doing a_doing ("loading the
// stage"): the fatal stop with "NOT ENOUGH MEMORY", what was being done and the platform's code
// for it, exit code 1. Also when there is too little memory left for the message itself.
[[noreturn]] void qerr_out_of_memory(const char* a_doing);
// A required system library failed to load: explain, then stop.
[[noreturn]] void qsys_library_missing(const char* a_library);

#define QASSERT(expr, ...)                                                                                             \
    do {                                                                                                               \
        if (!(expr))                                                                                                   \
            qassert_fail(__func__, #expr, __LINE__, __VA_ARGS__);                                                      \
    } while (0)
