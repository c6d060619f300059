// Reads arbitrary bytes as an ini file, looks keys up and changes some (nothing is saved).
#include <cstdint>
#include <string_view>

#include "platform/sys/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    plat::ProfileFile file("/nonexistent/fuzz.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    static const char* const kSections[] = {"Window", "Input", "", "[", "a=b"};
    static const char* const kKeys[] = {"WinX", "KeyPadID", "", "=", ";"};
    std::string text;
    for (const char* section : kSections)
        for (const char* key : kKeys) {
            file.get_int(section, key, 5);
            file.get_string(section, key, &text);
        }
    file.set_string("Window", "WinX", "1");
    file.set_string("New", "Key", "2");
    file.get_int("Window", "WinX", 0);
    return 0;
}
