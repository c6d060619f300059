/*
 * Converts a text one character at a time and accepts a character when a round trip gives it back.
 * The platform functions do the mapping: UTF-8 to UTF-16 and back shows malformed input, UTF-16 to
 * code page 932 and back shows a character the code page cannot hold. Line ends are taken out
 * before that step, and the running line and column serve the error alone.
 */
#include "tools/datakit/cp932_text.h"

#include <cstdio>

#include "platform/sys/files.h"

namespace datakit {

namespace {

// Length of the UTF-8 sequence that starts with a_lead, 0 for a byte that cannot start one.
size_t sequence_length(unsigned char a_lead)
{
    if (a_lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; 0x80 to 0xBF are
    // continuation bytes.
    if (a_lead >= 0xC2 && a_lead < 0xE0)
        return 2;
    if (a_lead >= 0xE0 && a_lead < 0xF0)
        return 3;
    if (a_lead >= 0xF0 && a_lead < 0xF5)
        return 4;
    return 0;
}

std::string code_name(const std::u16string& a_utf16)
{
    uint32_t code = a_utf16.empty() ? 0 : a_utf16[0];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (a_utf16.size() == 2)
        code = 0x10000 + ((code - 0xD800) << 10) + (a_utf16[1] - 0xDC00);
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

} // namespace

Cp932TextError::Cp932TextError(int a_line, int a_column, const std::string& a_what)
    : std::runtime_error("line " + std::to_string(a_line) + ", column " + std::to_string(a_column) + ": " + a_what),
      line(a_line),
      column(a_column)
{
}

std::string cp932_text_from_utf8(const std::string& a_utf8)
{
    std::string out;
    size_t i = a_utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 1;
    int column = 1;
    while (i < a_utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(a_utf8[i]);
        if (lead == '\n' || (lead == '\r' && i + 1 < a_utf8.size() && a_utf8[i + 1] == '\n')) {
            out += "\r\n";
            i += lead == '\r' ? 2 : 1;
            ++line;
            column = 1;
            continue;
        }
        const size_t length = sequence_length(lead);
        // A text that ends inside a sequence gives fewer bytes than length here, which the size
        // comparison below catches.
        const std::string character = a_utf8.substr(i, length);
        const std::u16string utf16 = plat::utf8_to_utf16(character);
        // Malformed input does not read back as the bytes it came from.
        if (length == 0 || character.size() != length || plat::utf16_to_utf8(utf16) != character)
            throw Cp932TextError(line, column, "malformed UTF-8");
        const std::string bytes = plat::utf16_to_cp932(utf16);
        if (plat::cp932_to_utf16(bytes) != utf16)
            throw Cp932TextError(line, column, code_name(utf16) + " '" + character + "' has no code page 932 form");
        out += bytes;
        i += length;
        ++column;
    }
    return out;
}

} // namespace datakit
