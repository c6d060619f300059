#include "engine/app/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/app/strutil.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"

// Written by the diagnostics module; every newly opened log starts with it.
void qsys_report();

QLog* g_qlog = nullptr;
uint32_t qerr_flags = 7;
std::string qapp_title;

namespace {

std::atomic<bool> g_log_silent{false};

constexpr const char* kUninitialisedPrefix = "**未初期化ログに対するメッセージ : ";

// Formats into a buffer of a fixed size, cutting the text to size - 1 characters like the
// original fixed buffers do.
std::string format_cut(size_t a_size, const char* a_fmt, va_list a_args)
{
    std::vector<char> buffer(a_size);
    va_list copy;
    va_copy(copy, a_args);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), a_fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    return std::string(buffer.data());
}

std::string cut(const std::string& a_text, size_t a_max)
{
    return a_text.size() > a_max ? a_text.substr(0, a_max) : a_text;
}

struct ErrorState {
    std::recursive_mutex lock;
    std::map<uint32_t, std::unique_ptr<QErrorRecord>> records;
    std::atomic<int32_t> depth{0};
};

ErrorState& error_state()
{
    // Never destroyed: reports may still arrive from static destructors at process exit.
    static ErrorState* state = new ErrorState;
    return *state;
}

QLogThread* thread_context(QLog* a_log)
{
    const uint32_t id = plat::current_thread_id();
    std::lock_guard<std::mutex> guard(a_log->m_lock);
    auto found = a_log->m_threads.find(id);
    if (found != a_log->m_threads.end())
        return found->second.get();
    auto context = std::make_unique<QLogThread>();
    context->m_tag = static_cast<int32_t>(a_log->m_threads.size());
    context->m_thread = id;
    context->m_file = a_log->m_file;
    QLogThread* raw = context.get();
    a_log->m_threads.emplace(id, std::move(context));
    return raw;
}

void write_out(const std::string& a_text, std::FILE* a_file)
{
    plat::debug_output(a_text.c_str());
    std::fwrite(a_text.data(), 1, a_text.size(), stdout);
    std::fflush(stdout);
    if (a_file) {
        std::fwrite(a_text.data(), 1, a_text.size(), a_file);
        std::fflush(a_file);
    }
}

// Makes the mouse cursor visible for a message box and restores its display count afterwards,
// also when an exception leaves the box.
class qcursor_restore {
public:
    qcursor_restore()
    {
        if (plat::show_cursor(true) >= 0)
            return;
        while (plat::show_cursor(true) < 0)
            ++m_extra;
        ++m_extra;
    }
    ~qcursor_restore()
    {
        for (int i = 0; i < m_extra; ++i)
            plat::show_cursor(false);
    }
    qcursor_restore(const qcursor_restore&) = delete;
    qcursor_restore& operator=(const qcursor_restore&) = delete;

private:
    int m_extra = 0;
};

std::string message_box_caption()
{
    if (!qapp_title.empty())
        return qapp_title;
    const std::string path = plat::module_file_name();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void end_process()
{
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Log

void qlog_open(const char* a_path)
{
    if (g_qlog) {
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
    }
    auto* log = new QLog;
    if (a_path && *a_path) {
        log->m_file = plat::open_file(a_path, "w");
        if (!log->m_file) {
            // The line that names the file, then the cause (a full disk, a folder in the way).
            const std::string text = "ログファイルを開けません: '" + cut(plat::full_path_name(a_path), 259) + "' \n"
                                     + qerr_code_text(plat::last_error()) + "\n";
            plat::debug_output(text.c_str());
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
    }
    g_qlog = log;
    qsys_report();
}

void qlog_close(QLog* a_log)
{
    if (!a_log)
        return;
    std::lock_guard<std::mutex> guard(a_log->m_lock);
    a_log->m_threads.clear();
    if (a_log->m_file) {
        std::fclose(a_log->m_file);
        a_log->m_file = nullptr;
    }
}

void qlog_set_silent(bool a_silent)
{
    g_log_silent.store(a_silent);
}

void qlog_puts(const char* a_text)
{
    if (!a_text || g_log_silent.load(std::memory_order_relaxed))
        return;
    QLog* log = g_qlog;
    if (!log) {
        const std::string text = std::string(kUninitialisedPrefix) + a_text;
        write_out(text, nullptr);
        return;
    }
    QLogThread* context = thread_context(log);
    std::string out;
    if (context->m_linestart) {
        if (context->m_tag > 0)
            out += "<TH " + std::to_string(context->m_tag) + ">";
        out.append(static_cast<size_t>(context->m_indent), '\t');
        context->m_linestart = false;
    }
    for (const char* p = a_text; *p; ++p) {
        out += *p;
        if (*p == '\n') {
            if (p[1] == '\0')
                context->m_linestart = true;
            else
                out.append(static_cast<size_t>(context->m_indent), '\t');
        }
    }
    write_out(out, context->m_file);
}

void qlog_vprintf(const char* a_fmt, va_list a_args)
{
    qlog_puts(format_cut(1024, a_fmt, a_args).c_str());
}

void qlog_printf(const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    qlog_vprintf(a_fmt, args);
    va_end(args);
}

void qlog_indent()
{
    if (QLog* log = g_qlog)
        ++thread_context(log)->m_indent;
}

void qlog_unindent()
{
    if (QLog* log = g_qlog) {
        QLogThread* context = thread_context(log);
        if (context->m_indent > 0)
            --context->m_indent;
    }
}

void qlog_printf_win32(int32_t a_code, const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    const std::string text = format_cut(512, a_fmt, args);
    va_end(args);
    qlog_printf("%s: %s", text.c_str(), cut(qerr_code_text(a_code), 511).c_str());
}

void qlog_message_box(const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    // Never cut: a command or a path at the end of a message must reach the player whole.
    std::string text = qstr_vformat(a_fmt, args);
    va_end(args);
    qlog_puts("[メッセージボックスを表示]\n");
    qlog_indent();
    qlog_puts(text.c_str());
    qlog_unindent();
    qcursor_restore cursor;
    plat::message_box(message_box_caption(), text);
}

// ---------------------------------------------------------------------------------------------
// Errors

std::recursive_mutex& qerr_lock()
{
    return error_state().lock;
}

int32_t qerr_depth()
{
    return error_state().depth.load();
}

QErrorRecord* qerr_get_thread_record()
{
    auto& records = error_state().records;
    const uint32_t id = plat::current_thread_id();
    auto found = records.find(id);
    if (found == records.end())
        found = records.emplace(id, std::make_unique<QErrorRecord>()).first;
    return found->second.get();
}

std::string qerr_code_text(int32_t a_code)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%d(0x%X) '%s' '%s'", a_code, static_cast<uint32_t>(a_code),
                  plat::error_name(a_code).c_str(), cut(plat::error_text(a_code), 255).c_str());
    return buffer;
}

void qerr_handle(const char* a_message)
{
    ErrorState& state = error_state();
    ++state.depth;
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        // Read only now: a report of another thread that held the lock meanwhile has lowered the
        // count again, so more than 1 here means a report in progress on this very thread.
        const int32_t depth = state.depth.load();
        const bool fresh = state.records.find(plat::current_thread_id()) == state.records.end();
        QErrorRecord* record = qerr_get_thread_record();
        if (!fresh) {
            ++record->m_count;
            ++record->m_count_since_clear;
        }
        record->m_last = a_message ? a_message : "";
        if (qerr_flags & 1)
            qlog_printf("■■%s", record->m_last.c_str());
        if (qerr_flags & 2) {
            if (depth != 1) {
                const std::string text = "エラーの再帰呼び出しが発生しています: " + record->m_last;
                plat::debug_output(text.c_str());
            } else {
                const std::string message = record->m_last;
                qcursor_restore cursor;
                plat::message_box("", message);
            }
        }
        // Lowered before the lock is let go, so a report of another thread that waited for it
        // does not count this one as still in progress.
        --state.depth;
    }
}

void qerr_printf(const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    const std::string text = format_cut(1024, a_fmt, args);
    va_end(args);
    qerr_handle(text.c_str());
}

void qerr_printf_win32(int32_t a_code, const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    const std::string text = format_cut(1024, a_fmt, args);
    va_end(args);
    qerr_printf("%s: %s", cut(qerr_code_text(a_code), 1023).c_str(), text.c_str());
}

// ---------------------------------------------------------------------------------------------
// Fatal stops

void qassert_fail(const char* a_function, const char* a_expr, int a_line, const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    const std::string info = format_cut(1024, a_fmt, args);
    va_end(args);
    qlog_message_box(
        "内部エラーが発生したためプログラムを強制停止します\n発生場所: %s\n行番号  : %d\n評価式  : %s\n情報    : %s\n",
        a_function, a_line, a_expr, info.c_str());
    end_process();
}

void qerr_fatal(const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    const std::string text = qstr_vformat(a_fmt, args);
    va_end(args);
    qlog_message_box("%s", text.c_str());
    end_process();
}

void qerr_out_of_memory(const char* a_doing)
{
    try {
        qerr_fatal("NOT ENOUGH MEMORY\n\nwhile %s\n%s\n", a_doing ? a_doing : "",
                   qerr_code_text(plat::ERR_NOT_ENOUGH_MEMORY).c_str());
    } catch (...) {
        // Too little left even to put the message together: a fixed line, then the same end.
        static constexpr char kText[] = "NOT ENOUGH MEMORY\n";
        std::fwrite(kText, 1, sizeof kText - 1, stderr);
        end_process();
    }
}

namespace {

// Memory that runs out on the platform's own threads (a movie's decoding, the sound device's
// mixing) ends with this stop too. Set before main, so before any of those threads can start.
[[maybe_unused]] const bool g_platform_stop_set = (plat::set_out_of_memory_stop(qerr_out_of_memory), true);

} // namespace

void qsys_library_missing(const char* a_library)
{
    qlog_message_box(
        "ソフトウェアの実行に必要な DLL ファイル（ダイナミック・リンク・ライブラリ）が見つかりません\n\n%s\n"
        "[Microsoft Direct X の最新版はインストールされていますか？]\n"
        "    このソフトウェアを動かすには Microsoft Direct X のバージョン 9.0 "
        "以上をインストールしている必要があります\n"
        "    DirectX 9.0 にもいくつか種類があり、早い時期に出た DirectX9.0 では対応していない場合がありますので、\n"
        "    必ず最新版の「Microsoft DirectX End User Runtime」をインストールしてください\n\n"
        "[USBメモリなど、ハードディスク以外の場所から起動していませんか？]\n"
        "    Windows Vista の場合、USB メモリからではソフトを起動できない場合があります\n"
        "    ハードディスクにコピーしてから起動してみてください\n",
        a_library ? a_library : "");
    qerr_fatal("アプリケーションを終了します");
}
