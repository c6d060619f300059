/*
 * Gathers the system's name, kernel and machine from the os-release files and uname, and reads
 * processor data with two x86 instructions. TSL_HAVE_CPUID, defined only when building for x86,
 * decides whether cpuid and read_timestamp_counter run their instruction or give zeros.
 */
#include "platform/sys/sysinfo.h"

#include <sys/utsname.h>

#include <fstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define TSL_HAVE_CPUID 1
#endif

namespace plat {
namespace {

std::string os_release_name()
{
    // A file that does not open fails its first getline, and an empty name does not count, so
    // either way the search goes on.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                return value;
        }
    }
    return "";
}

} // namespace

OsInfo os_info()
{
    OsInfo info;
    utsname uts{};
    std::string sysname = "Linux";
    if (uname(&uts) == 0) {
        sysname = uts.sysname;
        info.kernel = std::string(uts.sysname) + " " + uts.release;
        info.machine = uts.machine;
    }
    info.name = os_release_name();
    if (info.name.empty())
        info.name = sysname;
    return info;
}

bool cpuid(uint32_t leaf, CpuidResult* out)
{
    CpuidResult r;
#ifdef TSL_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Asks for subleaf 0. The leaf is not compared with the highest one supported, so true only
    // means the instruction ran.
    __cpuid_count(leaf, 0, a, b, c, d);
    r = CpuidResult{a, b, c, d};
    if (out)
        *out = r;
    return true;
#else
    (void)leaf;
    if (out)
        *out = r;
    return false;
#endif
}

uint64_t read_timestamp_counter()
{
#ifdef TSL_HAVE_CPUID
    return __rdtsc();
#else
    return 0;
#endif
}

} // namespace plat
