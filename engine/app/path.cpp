/*
 * Joins, compares and completes path texts held as code page 932 bytes. Questions about separators
 * at the end of a text go to the platform's cp932 helpers, because a plain look at the last byte
 * could cut a character in half. Null arguments are replaced or tested before use.
 */
#include "engine/app/path.h"

#include <algorithm>

#include "engine/app/strutil.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"

namespace {

// Paths are code page 932: a trailing 0x5C may be the second byte of a double-byte character.
std::string without_trailing_separator(const char* a_path)
{
    return plat::cp932_remove_trailing_separator(a_path ? a_path : "");
}

unsigned char lower_ascii(unsigned char a_c)
{
    return a_c >= 'A' && a_c <= 'Z' ? static_cast<unsigned char>(a_c - 'A' + 'a') : a_c;
}

} // namespace

std::string qpath_join(const char* a_base, const char* a_part)
{
    std::string out = a_base ? a_base : "";
    std::string part;
    qstr_trim(a_part, part);
    part = plat::cp932_remove_trailing_separator(part);
    const size_t first = part.find_first_not_of("\\/");
    // A part made only of separators becomes empty, and the base is then returned unchanged.
    part.erase(0, first == std::string::npos ? part.size() : first);
    if (part.empty())
        return out;
    // A slash is added unless the base's last separator is its final byte: "base\" keeps its
    // backslash. An empty base gets none, so "x" stays relative.
    if (!out.empty() && plat::cp932_last_separator(out) != out.size() - 1)
        out += '/';
    out += part;
    return out;
}

int qpath_compare(const char* a_a, const char* a_b, bool a_case_sensitive)
{
    const std::string a = without_trailing_separator(a_a);
    const std::string b = without_trailing_separator(a_b);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned values keep bytes from 0x80 up sorting after ASCII, whatever the signedness of
        // char.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (!a_case_sensitive) {
            ca = lower_ascii(ca);
            cb = lower_ascii(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The common length matched, so the shorter path sorts first: "ab" before "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The loop below stops at one character, so the root "/" survives.
std::string qpath_full(const char* a_name)
{
    std::string full = plat::full_path_name(a_name && a_name[0] != '\0' ? a_name : ".");
    // A folder is named without a trailing separator ("." gives the current folder itself).
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}
