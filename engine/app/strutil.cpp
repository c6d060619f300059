/*
 * Builds, cuts and parses 8-bit text on top of the C library. The two string formatters share one
 * measuring pass and one writing pass, while the static form writes straight into a per-thread
 * buffer. The integer and float parsers follow one scheme: null or empty text is turned away
 * first, the C library parses the rest, and the place where it stopped decides between true and
 * false. A value is stored either way, so callers must look at the result to tell a real 0 from a
 * failure.
 */
#include "engine/app/strutil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/app/log.h"
#include "platform/sys/files.h"

namespace {

constexpr size_t kStaticSize = 1024;

// A fixed list instead of std::isspace, whose answer depends on the locale and which is undefined
// for negative char values, such as bytes from 0x80 where char is signed.
bool is_space(char a_c)
{
    switch (a_c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return true;
    default: return false;
    }
}

// Empty text has to be caught before strtol and its kin: they would stop at once on the
// terminator, and the used-up test would take that for success.
bool is_empty(const char* a_text)
{
    return a_text == nullptr || a_text[0] == '\0';
}

// Where a number with an optional sign starts: leading white space skipped, then the sign.
const char* skip_sign(const char* a_text, bool* a_negative)
{
    while (is_space(*a_text))
        ++a_text;
    *a_negative = *a_text == '-';
    if (*a_text == '-' || *a_text == '+')
        ++a_text;
    return a_text;
}

} // namespace

std::string qstr_vformat(const char* a_fmt, va_list a_args)
{
    va_list probe;
    // vsnprintf consumes the list it is given, so each of the two passes works on its own copy.
    va_copy(probe, a_args);
    const int length = std::vsnprintf(nullptr, 0, a_fmt, probe);
    va_end(probe);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_list copy;
    va_copy(copy, a_args);
    std::vsnprintf(text.data(), text.size(), a_fmt, copy);
    va_end(copy);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string qstr_format(const char* a_fmt, ...)
{
    va_list args;
    va_start(args, a_fmt);
    std::string text = qstr_vformat(a_fmt, args);
    va_end(args);
    return text;
}

const char* qstr_format_static(const char* a_fmt, ...)
{
    thread_local char buffer[kStaticSize];
    va_list args;
    va_start(args, a_fmt);
    if (std::vsnprintf(buffer, kStaticSize, a_fmt, args) < 0)
        buffer[0] = '\0';
    va_end(args);
    buffer[kStaticSize - 1] = '\0';
    return buffer;
}

void qstr_copy(char* a_dst, int32_t a_size, const char* a_src)
{
    if (a_dst == nullptr || a_size <= 0)
        return;
    size_t n = 0;
    if (a_src != nullptr) {
        const size_t limit = static_cast<size_t>(a_size) - 1;
        while (n < limit && a_src[n] != '\0')
            ++n;
        std::memcpy(a_dst, a_src, n);
    }
    a_dst[n] = '\0';
}

void qstr_split(const char* a_text, char a_separator, std::string* a_head, std::string* a_tail)
{
    // The copy is made before either output is written, so a_text may point into *a_head or
    // *a_tail.
    const std::string text = a_text ? a_text : "";
    const size_t at = text.find(a_separator);
    if (a_head)
        *a_head = at == std::string::npos ? text : text.substr(0, at);
    if (a_tail)
        *a_tail = at == std::string::npos ? std::string() : text.substr(at + 1);
}

void qstr_trim(const char* a_src, std::string& a_dst)
{
    // a_src must not point into a_dst, because this wipes the destination before the source is
    // read.
    a_dst.clear();
    if (a_src == nullptr)
        return;
    const char* begin = a_src;
    while (is_space(*begin))
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && is_space(end[-1]))
        --end;
    a_dst.assign(begin, end);
}

bool qstr_to_int(const char* a_text, int32_t* a_out)
{
    long value = 0;
    bool used_up = false;
    if (!is_empty(a_text)) {
        char* end = nullptr;
        errno = 0;
        value = std::strtol(a_text, &end, 0);
        // Without a conversion, as in "abc", strtol leaves end at the start of the text, so this
        // is false there too.
        used_up = *end == '\0';
        if (value > INT32_MAX)
            value = INT32_MAX;
        else if (value < INT32_MIN)
            value = INT32_MIN;
    }
    if (a_out)
        *a_out = static_cast<int32_t>(value);
    return used_up;
}

// Trailing characters give the default, not the leading number; an out-of-range text gives the
// limit, as it counts as parsed.
int32_t qstr_to_int_def(const char* a_text, int32_t a_default)
{
    int32_t value = 0;
    return qstr_to_int(a_text, &value) ? value : a_default;
}

bool qstr_to_uint(const char* a_text, uint32_t* a_out)
{
    uint32_t value = 0;
    bool used_up = false;
    if (!is_empty(a_text)) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long raw = std::strtoull(a_text, &end, 0);
        used_up = *end == '\0';
        bool negative = false;
        // strtoull applies a minus sign itself, so "-1" comes back as 2^64 - 1; the sign is read
        // again to recover the magnitude 1 for the range test.
        skip_sign(a_text, &negative);
        // A 32-bit unsigned parse: the magnitude saturates at the 32-bit limit, a minus sign
        // negates modulo 2^32.
        const unsigned long long magnitude = negative ? 0ULL - raw : raw;
        // With a minus sign and digits beyond 64 bits strtoull returns 2^64 - 1, which would
        // negate to a magnitude of 1, so errno has to be tested as well.
        if (errno == ERANGE || magnitude > UINT32_MAX)
            value = UINT32_MAX;
        else
            value = static_cast<uint32_t>(raw);
    }
    if (a_out)
        *a_out = value;
    return used_up;
}

bool qstr_to_float(const char* a_text, float* a_out)
{
    double value = 0.0;
    bool used_up = false;
    if (!is_empty(a_text)) {
        char* end = nullptr;
        value = std::strtod(a_text, &end);
        used_up = *end == '\0';
    }
    // "nan", "inf" and values beyond the float range are no numbers a data file can mean: they
    // read as 0 and fail like any other text that is not a number.
    float result = static_cast<float>(value);
    if (!std::isfinite(result)) {
        result = 0.0f;
        used_up = false;
    }
    if (a_out)
        *a_out = result;
    return used_up;
}

float qstr_to_float_checked(const char* a_text)
{
    float value = 0.0f;
    if (!qstr_to_float(a_text, &value)) {
        qerr_printf("文字列から数値への変換に失敗しました: '%s'\n", a_text ? a_text : "(null)");
        return 0.0f;
    }
    return value;
}

int32_t qstr_to_wide(char16_t* a_dst, int32_t a_capacity, const char* a_src)
{
    const std::u16string wide = plat::cp932_to_utf16(a_src ? a_src : "");
    if (a_dst == nullptr)
        return static_cast<int32_t>(wide.size());
    if (a_capacity <= 0)
        return 0;
    const size_t n = std::min(wide.size(), static_cast<size_t>(a_capacity) - 1);
    std::memcpy(a_dst, wide.data(), n * sizeof(char16_t));
    a_dst[n] = u'\0';
    return static_cast<int32_t>(n);
}
