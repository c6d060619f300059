#include "platform/sys/debug.h"

#include <SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/internal.h"

namespace plat {
namespace {

std::mutex g_hook_lock;
MessageBoxHook g_box_hook;
std::atomic<int> g_cursor_count{0};
thread_local int32_t t_last_error = 0;

struct ErrorEntry {
    std::string name;
    std::string text;
};

std::mutex& error_table_lock() {
    static std::mutex lock;
    return lock;
}

std::map<int32_t, ErrorEntry>& error_table() {
    static std::map<int32_t, ErrorEntry> table = {
        {0, {"OK", "The operation completed successfully.\n"}},
        {ERR_FILE_NOT_FOUND, {"FILE_NOT_FOUND", "The file was not found.\n"}},
        {ERR_PATH_NOT_FOUND, {"PATH_NOT_FOUND", "The path was not found.\n"}},
        {ERR_ACCESS_DENIED, {"ACCESS_DENIED", "Access is denied.\n"}},
        {ERR_NOT_ENOUGH_MEMORY, {"NOT_ENOUGH_MEMORY", "Not enough memory.\n"}},
        {ERR_INVALID_PARAMETER, {"INVALID_PARAMETER", "A parameter is not valid.\n"}},
        {ERR_ALREADY_EXISTS, {"ALREADY_EXISTS", "The file or folder exists already.\n"}},
        {ERR_FILENAME_TOO_LONG, {"FILENAME_TOO_LONG", "The file name is too long.\n"}},
        {static_cast<int32_t>(0x80004005u), {"FAIL", "Unspecified failure.\n"}},
        {static_cast<int32_t>(0x8007000Eu), {"OUT_OF_MEMORY", "Out of memory.\n"}},
        {static_cast<int32_t>(0x80070057u), {"INVALID_ARG", "An argument is not valid.\n"}},
        {static_cast<int32_t>(0x80004001u), {"NOT_IMPLEMENTED", "Not implemented.\n"}},
        {static_cast<int32_t>(0x88760868u), {"DEVICE_LOST", "The video device is lost.\n"}},
        {static_cast<int32_t>(0x88760869u), {"DEVICE_NOT_RESET", "The video device must be reset.\n"}},
        {static_cast<int32_t>(0x8876086Au), {"NOT_AVAILABLE", "The requested feature is not available.\n"}},
        {static_cast<int32_t>(0x8876086Cu), {"INVALID_CALL", "The call is not valid.\n"}},
        {static_cast<int32_t>(0x8876017Cu), {"OUT_OF_VIDEO_MEMORY", "Out of video memory.\n"}},
        {static_cast<int32_t>(0x88760827u), {"DRIVER_INTERNAL_ERROR", "The video driver failed.\n"}},
        {static_cast<int32_t>(0x88760B59u), {"INVALID_DATA", "The data is not valid.\n"}},
        {static_cast<int32_t>(0x88780096u), {"BUFFER_LOST", "The sound buffer is lost.\n"}},
    };
    return table;
}

}  // namespace

void debug_output(const char* text) {
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void set_message_box_hook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> guard(g_hook_lock);
    g_box_hook = std::move(hook);
}

void message_box(const std::string& caption, const std::string& text) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hook_lock);
        hook = g_box_hook;
    }
    if (hook) {
        hook(caption, text);
        return;
    }
    if (!detail::headless_driver() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "[%s]\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

int show_cursor(bool show) {
    const int count = show ? g_cursor_count.fetch_add(1) + 1 : g_cursor_count.fetch_sub(1) - 1;
    detail::apply_cursor_visibility();
    return count;
}

int cursor_display_count() { return g_cursor_count.load(); }

std::string module_file_name() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return "";
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string full_path_name(const std::string& path) {
    const std::string p = cp932_slashes(path);
    std::error_code ec;
    std::filesystem::path fp(p);
    if (fp.is_relative()) {
        const auto cwd = std::filesystem::current_path(ec);
        if (!ec)
            fp = cwd / fp;
    }
    return fp.lexically_normal().string();
}

uint32_t current_thread_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

int32_t last_error() { return t_last_error; }
void set_last_error(int32_t code) { t_last_error = code; }

std::string error_name(int32_t code) {
    std::lock_guard<std::mutex> guard(error_table_lock());
    const auto it = error_table().find(code);
    return it == error_table().end() ? "Unknown" : it->second.name;
}

std::string error_text(int32_t code) {
    std::lock_guard<std::mutex> guard(error_table_lock());
    const auto it = error_table().find(code);
    return it == error_table().end() ? "" : it->second.text;
}

void register_error_code(int32_t code, const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> guard(error_table_lock());
    error_table()[code] = ErrorEntry{name, text};
}

}  // namespace plat
