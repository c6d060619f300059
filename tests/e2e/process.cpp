#include "tests/e2e/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/core/program.h"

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
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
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
    if (chdir(workdir.c_str()) != 0)
        return false;
    // The log is also written to standard output and error; keep the test output readable. Both
    // streams append to one emptied file, so neither writes over what the other wrote.
    const std::string out = (m_home / "stdout.txt").string();
    return freopen(out.c_str(), "w", stdout) && freopen(out.c_str(), "a", stdout)
        && freopen(out.c_str(), "a", stderr);
}

bool GameProcess::start(const std::filesystem::path& a_workdir)
{
    if (m_home.empty())
        return false;
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        if (!enter_child(a_workdir))
            _exit(126);
        execl(TSL_PROGRAM, TSL_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

bool GameProcess::start_scripted(const std::filesystem::path& a_workdir, const std::function<void()>& a_script)
{
    if (m_home.empty())
        return false;
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        if (!enter_child(a_workdir))
            _exit(126);
        a_script();
        const int code = tslProgram_Main();
        std::fflush(nullptr);
#ifdef TSL_COVERAGE_DUMP
        __gcov_dump();
#endif
        // The test's own exit handlers belong to the parent.
        _exit(code);
    }
    return true;
}

void GameProcess::signal(int a_signal)
{
    if (m_pid > 0)
        kill(m_pid, a_signal);
}

int GameProcess::wait(std::chrono::seconds a_timeout)
{
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, a_timeout);
    if (!ended)
        return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
