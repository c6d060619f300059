// Data texts arrive in code page 932 and are converted for layout and for the log. Any byte
// string must convert without crashing, and what comes out must convert back and forth stably.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sys/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string utf16 = plat::cp932_to_utf16(bytes);
    const std::string utf8 = plat::cp932_to_utf8(bytes);
    if (plat::utf16_to_utf8(utf16) != utf8)
        std::abort();
    // Back to code page 932 from UTF-16 as from UTF-8.
    if (plat::utf16_to_cp932(utf16) != plat::utf8_to_cp932(utf8))
        std::abort();
    // Valid text survives a trip through code page 932 once it has been through it already.
    const std::string back = plat::utf8_to_cp932(utf8);
    if (plat::utf8_to_cp932(plat::cp932_to_utf8(back)) != back)
        std::abort();
    // The same bytes read as UTF-8 must not crash either.
    plat::utf8_to_cp932(bytes);
    plat::utf8_to_utf16(bytes);
    return 0;
}
