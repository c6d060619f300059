// Tests of ini files as a text editor saves them.
#pragma once

#include <string>
#include <string_view>

namespace plat_test {

// The bytes of a text saved as UTF-16 with its byte-order mark, in either byte order.
inline std::string utf16_file(std::u16string_view a_text, bool a_big_endian = false)
{
    std::string bytes = a_big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : a_text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += a_big_endian ? high : low;
        bytes += a_big_endian ? low : high;
    }
    return bytes;
}

} // namespace plat_test
