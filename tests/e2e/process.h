// Runs the game as a child process with its own home folder, for tests of the whole program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

// The whole content of a file (empty when it cannot be read).
std::string file_text(const std::filesystem::path& a_path);

class GameProcess {
public:
    // A fresh temporary home folder (empty when none could be made, and then start fails); the
    // documents folder is its "Documents".
    GameProcess();
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Starts the program headless in the given working folder (the home folder when empty).
    bool start(const std::filesystem::path& a_workdir = {});
    // Starts the program's code in a child of this process, as start does, after a_script has
    // run there: the script installs the platform's test hooks (injected keys, message hooks)
    // that drive the run, which a separate program never reads.
    bool start_scripted(const std::filesystem::path& a_workdir, const std::function<void()>& a_script);
    // A data folder "data" in the home folder: a link to every file and folder at the top of the
    // sample data set but those named in a_leave_out. What the program writes there (snapshots)
    // stays out of the data set.
    std::filesystem::path sample_data(const std::set<std::string>& a_leave_out = {});
    // Sends a signal to the program.
    void signal(int a_signal);
    // Waits for the program to end; its exit code, or -1 when it did not end in time or died by
    // a signal (then ended_by_signal names it).
    int wait(std::chrono::seconds a_timeout);
    // The signal that ended the program at the last wait that saw it end; 0 when it exited.
    int ended_by_signal() const { return m_signal; }
    // True once the program has ended (its status is kept for wait).
    bool ended();
    // Polls until the condition holds or the time runs out.
    static bool wait_until(const std::function<bool()>& a_condition, std::chrono::seconds a_timeout);

    // The window system's video driver for the next start ("offscreen" unless set).
    void set_video_driver(const std::string& a_driver) { m_videodriver = a_driver; }
    // An environment variable for the next start, set over the defaults (the drivers above
    // included); no value unsets it.
    void set_env(const std::string& a_name, std::optional<std::string> a_value) { m_env[a_name] = std::move(a_value); }
    // The next start's standard output is a pipe whose read end this object holds (its standard
    // error still goes to the output file); -1 until then and once closed.
    void set_output_pipe(bool a_on) { m_outpipe = a_on; }
    int output_pipe() const { return m_outread; }
    // Closes the read end: the reader has gone.
    void close_output_pipe();

    std::filesystem::path home() const { return m_home; }
    std::filesystem::path user_folder() const { return m_home / "Documents" / "VELM WORKS" / "Tessaline"; }
    std::string read_log() const;

private:
    // In the child: the environment, working folder and output files of a run; false on failure.
    bool enter_child(const std::filesystem::path& a_workdir);

    // Takes the child's status when it has ended; true then.
    bool reap(int a_options);

    std::filesystem::path m_home;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
    int m_signal = 0;
    std::string m_videodriver = "offscreen";
    std::map<std::string, std::optional<std::string>> m_env;
    bool m_outpipe = false;
    int m_outread = -1;
    int m_outwrite = -1;
};
