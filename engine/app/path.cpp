#include "engine/app/path.h"

#include <algorithm>

#include "engine/app/strutil.h"
#include "platform/sys/debug.h"

namespace {

bool is_separator(char a_c)
{
    return a_c == '\\' || a_c == '/';
}

std::string without_trailing_separator(const char* a_path)
{
    std::string path = a_path ? a_path : "";
    if (!path.empty() && is_separator(path.back()))
        path.pop_back();
    return path;
}

unsigned char lower_ascii(unsigned char a_c)
{
    return a_c >= 'A' && a_c <= 'Z' ? static_cast<unsigned char>(a_c - 'A' + 'a') : a_c;
}

}  // namespace

std::string qpath_join(const char* a_base, const char* a_part)
{
    std::string out = a_base ? a_base : "";
    std::string part;
    qstr_trim(a_part, part);
    if (!part.empty() && is_separator(part.back()))
        part.pop_back();
    const size_t first = part.find_first_not_of("\\/");
    part.erase(0, first == std::string::npos ? part.size() : first);
    if (part.empty())
        return out;
    if (!out.empty() && !is_separator(out.back()))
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
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (!a_case_sensitive) {
            ca = lower_ascii(ca);
            cb = lower_ascii(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string qpath_full(const char* a_name)
{
    std::string full = plat::full_path_name(a_name && a_name[0] != '\0' ? a_name : ".");
    // A folder is named without a trailing separator ("." gives the current folder itself).
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}
