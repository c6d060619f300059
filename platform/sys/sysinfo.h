// Facts about the running system for the log's system report.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct OsInfo {
    std::string name;    // PRETTY_NAME of /etc/os-release, else the kernel's name ("Linux")
    std::string kernel;  // kernel name and release, e.g. "Linux 6.1.0-18-amd64"
    std::string machine; // e.g. "x86_64"
};
OsInfo os_info();

struct CpuidResult {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};
// Executes the processor identification instruction for a leaf; false (all zero) on processors
// without it.
bool cpuid(uint32_t leaf, CpuidResult* out);
// Reads the processor's time-stamp counter (0 where there is none).
uint64_t read_timestamp_counter();

} // namespace plat
