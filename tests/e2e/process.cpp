#include "tests/e2e/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/core/program.h"
#include "tests/e2e/draw_balance.h"
#include "tests/e2e/frame_record.h"

#ifdef TSL_COVERAGE_DUMP
// The coverage build (scripts/play_lines.sh) counts the lines a scripted child ran: its quick
// exit skips the handlers that would write the counts, so it writes them itself.
extern "C" void __gcov_dump();
#endif

GameProcess::GameProcess()
{
    char pattern[] = "/tmp/tsl_e2e_XXXXXX";
    // Without a folder of its own the process is never started: the destructor removes the
    // home folder, and that must never be a shared one.
    if (const char* made = mkdtemp(pattern))
        m_home = made;
}

GameProcess::~GameProcess()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    close_output_pipe();
    std::error_code ignored;
    if (!m_home.empty())
        std::filesystem::remove_all(m_home, ignored);
}

bool GameProcess::enter_child(const std::filesystem::path& a_workdir)
{
    const std::filesystem::path workdir = a_workdir.empty() ? m_home : a_workdir;
    setenv("HOME", m_home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("SDL_VIDEODRIVER", m_videodriver.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& [name, value] : m_env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    if (chdir(workdir.c_str()) != 0)
        return false;
    // The log is also written to standard output and error; keep the test output readable. Both
    // streams append to one emptied file, so neither writes over what the other wrote.
    const std::string out = (m_home / "stdout.txt").string();
    if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stdout) || !freopen(out.c_str(), "a", stderr))
        return false;
    if (m_outwrite >= 0) {
        if (dup2(m_outwrite, STDOUT_FILENO) < 0)
            return false;
        close(m_outwrite);
        close(m_outread);
    }
    return true;
}

void GameProcess::close_output_pipe()
{
    for (int* fd : {&m_outread, &m_outwrite}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool GameProcess::reap(int a_options)
{
    if (m_reaped)
        return true;
    if (m_pid <= 0 || waitpid(m_pid, &m_status, a_options) != m_pid)
        return false;
    m_reaped = true;
    return true;
}

bool GameProcess::ended()
{
    return reap(WNOHANG);
}

// Makes the output pipe of the next start when one is asked for; false when it cannot be made.
static bool open_pipe(bool a_on, int* a_read, int* a_write)
{
    if (!a_on)
        return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    *a_read = fds[0];
    *a_write = fds[1];
    return true;
}

bool GameProcess::start(const std::filesystem::path& a_workdir)
{
    if (m_home.empty())
        return false;
    close_output_pipe();
    if (!open_pipe(m_outpipe, &m_outread, &m_outwrite))
        return false;
    m_reaped = false;
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        if (!enter_child(a_workdir))
            _exit(126);
        execl(TSL_PROGRAM, TSL_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (m_outwrite >= 0)
        close(m_outwrite);
    m_outwrite = -1;
    return true;
}

bool GameProcess::start_scripted(const std::filesystem::path& a_workdir, const std::function<void()>& a_script)
{
    if (m_home.empty())
        return false;
    close_output_pipe();
    if (!open_pipe(m_outpipe, &m_outread, &m_outwrite))
        return false;
    m_reaped = false;
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        if (!enter_child(a_workdir))
            _exit(126);
        a_script();
        // An exception that leaves the program ends the child as it ends the program itself
        // (std::terminate, an abort), never in the test framework's catch around this child's
        // copy of the test.
        const int code = []() noexcept { return tslProgram_Main(); }();
        std::fflush(nullptr);
#ifdef TSL_COVERAGE_DUMP
        __gcov_dump();
#endif
        // The test's own exit handlers belong to the parent.
        _exit(code);
    }
    if (m_outwrite >= 0)
        close(m_outwrite);
    m_outwrite = -1;
    return true;
}

void GameProcess::signal(int a_signal)
{
    if (m_pid > 0 && !m_reaped)
        kill(m_pid, a_signal);
}

int GameProcess::wait(std::chrono::seconds a_timeout)
{
    m_signal = 0;
    if (!wait_until([&] { return reap(WNOHANG); }, a_timeout))
        return -1;
    m_pid = -1;
    m_reaped = false;
    if (WIFSIGNALED(m_status))
        m_signal = WTERMSIG(m_status);
    const int code = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    if (code == 0) {
        e2e::expect_frame_record(m_home);
        e2e::expect_draws_balanced(m_home);
    }
    return code;
}

bool GameProcess::wait_until(const std::function<bool()>& a_condition, std::chrono::seconds a_timeout)
{
    const auto end = std::chrono::steady_clock::now() + a_timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (a_condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return a_condition();
}

std::filesystem::path GameProcess::sample_data(const std::set<std::string>& a_leave_out)
{
    const std::filesystem::path folder = m_home / "data";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(TSL_SAMPLE_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!a_leave_out.count(name) && !std::filesystem::exists(folder / name))
            std::filesystem::create_symlink(entry.path(), folder / name);
    }
    return folder;
}

std::string GameProcess::read_log() const
{
    std::ifstream in(user_folder() / "tsl_trial.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string file_text(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
