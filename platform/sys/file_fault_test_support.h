// Tests of the reports of failed file calls: a scoped fault at the platform's file calls, and the
// causes as the log writes them.
#pragma once

#include <cerrno>
#include <string>

#include "platform/sys/files.h"

namespace plat_test {

inline constexpr const char* kAccessDeniedCause = "5(0x5) 'ERROR_ACCESS_DENIED' 'Access is denied.\n'";
inline constexpr const char* kDiskFullCause = "112(0x70) 'ERROR_DISK_FULL' 'There is not enough space on the disk.\n'";

// Fails a_step of the file calls with a_error while it lives, on every path that starts with
// a_prefix; an error of 0 lets every call run. The hook is removed even when an assertion ends
// the test early, so no later test meets it.
class ScopedFileFault {
public:
    ScopedFileFault(plat::FileStep a_step, int a_error, std::string a_prefix = "")
    {
        plat::set_file_fault_hook([a_step, a_error, prefix = std::move(a_prefix)](plat::FileStep step,
                                                                                  const std::string& path) {
            return step == a_step && path.starts_with(prefix) ? a_error : 0;
        });
    }
    explicit ScopedFileFault(plat::FileFaultHook a_hook) { plat::set_file_fault_hook(std::move(a_hook)); }
    ~ScopedFileFault() { plat::set_file_fault_hook(nullptr); }
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

// The two ways a write of one of the player's files fails in the tests: a folder where the file
// goes (error 0: made for real) and a full disk, injected at the writes.
struct WriteFault {
    const char* what;
    int error;
    const char* cause;
};
inline constexpr WriteFault kWriteFaults[] = {
    {"a folder in the way", 0, kAccessDeniedCause},
    {"a full disk", ENOSPC, kDiskFullCause},
};

} // namespace plat_test
