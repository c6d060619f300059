/*
 * Each parser looks at the cursor's position, tries one construct there and returns whether it
 * matched, so a caller can try one after another and show the character as text when none fits.
 * They scan with local positions and write the cursor's position only on success. Arguments are
 * kept as start and length pairs into the cursor's own text, and the integer, colour, word and
 * byte-string readers turn them into values afterwards. Those readers must therefore run before
 * the next open-tag attempt, which clears the pairs even when it fails.
 */
#include "game/hud/message/text_format.h"

#include <cstring>

#include "platform/sys/files.h"

namespace {

// Both ends are inclusive, so a single character is a range whose first and last are equal.
struct Range {
    char16_t first;
    char16_t last;
};

bool in_ranges(char16_t a_ch, const Range* a_ranges, size_t a_count)
{
    for (size_t i = 0; i < a_count; ++i)
        if (a_ch >= a_ranges[i].first && a_ch <= a_ranges[i].last)
            return true;
    return false;
}

// Letters and digits outside ASCII: Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Thai,
// Hangul, kana, ideographs and the full- and half-width forms.
constexpr Range kWordRanges[] = {
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02C1},
    {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386}, {0x0388, 0x03FF}, {0x0400, 0x0481},
    {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x0660, 0x0669},
    {0x0E01, 0x0E30}, {0x0E50, 0x0E59}, {0x1100, 0x11FF}, {0x1E00, 0x1FBC}, {0x2160, 0x2188}, {0x3005, 0x3007},
    {0x3021, 0x3029}, {0x3031, 0x3035}, {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFDC},
};

// Line feed and carriage return are in the first range, so a tag may be spread over several lines.
constexpr Range kSpaceRanges[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Only A to Z are folded, so full-width or accented letters never equal a tag name's ASCII
// letters.
char16_t ascii_lower(char16_t a_ch)
{
    return (a_ch >= u'A' && a_ch <= u'Z') ? static_cast<char16_t>(a_ch + 32) : a_ch;
}

// Whether the text at a_pos spells a_word (ASCII) without regard to case.
bool matches_at(const std::u16string& a_text, int32_t a_pos, const char* a_word, size_t a_len)
{
    // The whole word must fit before any unit is read, so the loop needs no bounds check of its
    // own.
    if (a_pos < 0 || static_cast<size_t>(a_pos) + a_len > a_text.size())
        return false;
    for (size_t i = 0; i < a_len; ++i)
        if (ascii_lower(a_text[static_cast<size_t>(a_pos) + i])
            != ascii_lower(static_cast<char16_t>(static_cast<unsigned char>(a_word[i]))))
            return false;
    return true;
}

// The size test comes first because compare throws when its start lies beyond the end. A text
// shorter than a_what from there on simply compares unequal.
bool starts_with(const std::u16string& a_text, int32_t a_pos, std::u16string_view a_what)
{
    return static_cast<size_t>(a_pos) <= a_text.size()
           && a_text.compare(static_cast<size_t>(a_pos), a_what.size(), a_what) == 0;
}

int digit_value(char16_t a_ch)
{
    if (a_ch >= u'0' && a_ch <= u'9')
        return a_ch - u'0';
    if (a_ch >= u'a' && a_ch <= u'z')
        return a_ch - u'a' + 10;
    if (a_ch >= u'A' && a_ch <= u'Z')
        return a_ch - u'A' + 10;
    // 99 is above every base used here (8, 10 and 16), so any other character ends the number,
    // full-width digits included.
    return 99;
}

// Reads a number as the C library's string-to-long conversion does with a 32-bit long: an
// optional sign, the base from the prefix when a_base is 0 ("0x" sixteen, "0" eight, else ten),
// an optional "0x" in base sixteen, values beyond the range clamped. Returns how many units
// were read: 0 when no digit was.
size_t read_long(std::u16string_view a_text, int a_base, int32_t* a_value)
{
    size_t p = 0;
    bool negative = false;
    if (p < a_text.size() && (a_text[p] == u'-' || a_text[p] == u'+')) {
        negative = a_text[p] == u'-';
        ++p;
    }
    // The prefix counts only with a hexadecimal digit behind it. "0x" alone is read in base eight
    // as the single digit 0, one unit of two, and a caller that compares the count with the length
    // rejects it.
    const bool hex_prefix = p + 2 < a_text.size() && a_text[p] == u'0'
                            && (a_text[p + 1] == u'x' || a_text[p + 1] == u'X') && digit_value(a_text[p + 2]) < 16;
    if (a_base == 0)
        a_base = hex_prefix ? 16 : (p < a_text.size() && a_text[p] == u'0') ? 8 : 10;
    if (a_base == 16 && hex_prefix)
        p += 2;
    const size_t digits_start = p;
    uint64_t magnitude = 0;
    bool overflow = false;
    while (p < a_text.size() && digit_value(a_text[p]) < a_base) {
        magnitude = magnitude * static_cast<uint64_t>(a_base) + static_cast<uint64_t>(digit_value(a_text[p]));
        // Capping at 2^31 after each digit keeps the 64-bit product from wrapping however long the
        // number is. The remaining digits are still consumed, so the returned count covers the
        // whole number.
        if (magnitude > 0x80000000ull) {
            overflow = true;
            magnitude = 0x80000000ull;
        }
        ++p;
    }
    if (p == digits_start) {
        *a_value = 0;
        return 0;
    }
    // The magnitude 2^31 is valid only with a minus sign, where negating it in 64 bits gives
    // INT32_MIN. Without the sign it becomes INT32_MAX.
    if (negative)
        *a_value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    else
        *a_value = (overflow || magnitude > 0x7FFFFFFFull) ? INT32_MAX : static_cast<int32_t>(magnitude);
    return p;
}

} // namespace

// A start of -1 marks an absent argument. A present but empty one, such as the base of "(|x)", has
// a real start and length 0.
void tslTextCursor::clear_args()
{
    argStart.fill(-1);
    argLength.fill(0);
}

// The view points into the cursor's text, so it is valid only while that text is neither changed
// nor destroyed.
std::u16string_view tslTextCursor::arg(int32_t a_index) const
{
    if (a_index < 0 || a_index >= tslTag_MaxArgs || argStart[a_index] < 0)
        return {};
    return std::u16string_view(text).substr(static_cast<size_t>(argStart[a_index]),
                                            static_cast<size_t>(argLength[a_index]));
}

std::u16string tslText_Decode(std::string_view a_bytes)
{
    const std::u16string wide = plat::cp932_to_utf16(a_bytes);
    std::u16string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // Only the carriage return of a pair is dropped; its line feed is added on the next pass.
        // A lone one stays in the text, where it is white space inside a tag but not a blank.
        if (wide[i] == u'\r' && i + 1 < wide.size() && wide[i + 1] == u'\n')
            continue;
        text += wide[i];
    }
    return text;
}

bool tslText_IsWhiteSpace(char16_t a_ch)
{
    return in_ranges(a_ch, kSpaceRanges, std::size(kSpaceRanges));
}

bool tslText_IsBlank(char16_t a_ch)
{
    return a_ch == u' ' || a_ch == u'\t';
}

// ASCII is decided here because the table starts above it. The table has no surrogates, so a
// character stored as two units is not a word character.
bool tslText_IsWordChar(char16_t a_ch)
{
    if (a_ch < 0x80)
        return (a_ch >= u'0' && a_ch <= u'9') || (a_ch >= u'a' && a_ch <= u'z') || (a_ch >= u'A' && a_ch <= u'Z');
    return in_ranges(a_ch, kWordRanges, std::size(kWordRanges));
}

bool tslText_IsArgChar(char16_t a_ch)
{
    return tslText_IsWordChar(a_ch) || a_ch == u'-' || a_ch == u'.' || a_ch == u'_' || a_ch == u'#' || a_ch == u':'
           || a_ch == u'@';
}

// A match needs the name, then runs of argument characters parted by white space, then ">". Any
// other character, such as "/" or ",", ends the argument loop and fails the tag.
bool tslTag_ParseOpen(tslTextCursor& a_cursor, const char* a_name)
{
    a_cursor.clear_args();
    const std::u16string& t = a_cursor.text;
    const auto n = static_cast<int32_t>(t.size());
    int32_t p = a_cursor.position;
    if (p < 0 || p >= n || t[p] != u'<')
        return false;
    ++p;
    while (p < n && tslText_IsWhiteSpace(t[p]))
        ++p;
    const size_t len = std::strlen(a_name);
    if (!matches_at(t, p, a_name, len))
        return false;
    p += static_cast<int32_t>(len);
    // Without this test "br" would match "<brx>" with "x" as its argument. The other argument
    // characters may follow directly, so "<color#00ff00>" has the argument "#00ff00".
    if (p < n && (tslText_IsWordChar(t[p]) || t[p] == u'_'))
        return false;

    int32_t count = 0;
    for (;;) {
        while (p < n && tslText_IsWhiteSpace(t[p]))
            ++p;
        if (p >= n || !tslText_IsArgChar(t[p]))
            break;
        const int32_t start = p;
        while (p < n && tslText_IsArgChar(t[p]))
            ++p;
        if (count < tslTag_MaxArgs) {
            a_cursor.argStart[count] = start;
            a_cursor.argLength[count] = p - start;
        }
        // Counting goes on past the limit, so a ninth argument is consumed without being stored
        // and the closing ">" is still reached.
        ++count;
    }
    // Arguments may already be stored when the tag proves unfinished, as in "<wait 5", so they are
    // cleared again.
    if (p >= n || t[p] != u'>') {
        a_cursor.clear_args();
        return false;
    }
    a_cursor.position = p + 1;
    return true;
}

// The arguments of the last open tag are left as they are. No check for a word end is needed after
// the name, because only white space may stand between it and ">".
bool tslTag_ParseClose(tslTextCursor& a_cursor, const char* a_name)
{
    const std::u16string& t = a_cursor.text;
    const auto n = static_cast<int32_t>(t.size());
    int32_t p = a_cursor.position;
    auto skip_white = [&] {
        while (p < n && tslText_IsWhiteSpace(t[p]))
            ++p;
    };
    if (p < 0 || p >= n || t[p] != u'<')
        return false;
    ++p;
    skip_white();
    if (p >= n || t[p] != u'/')
        return false;
    ++p;
    skip_white();
    const size_t len = std::strlen(a_name);
    if (!matches_at(t, p, a_name, len))
        return false;
    p += static_cast<int32_t>(len);
    skip_white();
    if (p >= n || t[p] != u'>')
        return false;
    a_cursor.position = p + 1;
    return true;
}

bool tslText_SkipComment(tslTextCursor& a_cursor)
{
    const std::u16string& t = a_cursor.text;
    if (a_cursor.position < 0 || !starts_with(t, a_cursor.position, u"<!--"))
        return false;
    // The search starts behind the four opening units, so their dashes cannot also serve as the
    // closing ones: "<!-->a-->" ends at its last ">", with the cursor at 9.
    const size_t end = t.find(u"-->", static_cast<size_t>(a_cursor.position) + 4);
    a_cursor.position = end == std::u16string::npos ? static_cast<int32_t>(t.size()) : static_cast<int32_t>(end + 3);
    return true;
}

bool tslText_ParseRuby(tslTextCursor& a_cursor)
{
    const std::u16string& t = a_cursor.text;
    const int32_t p = a_cursor.position;
    if (p < 0 || p >= static_cast<int32_t>(t.size()) || t[p] != u'(')
        return false;
    const size_t bar = t.find(u'|', static_cast<size_t>(p) + 1);
    if (bar == std::u16string::npos)
        return false;
    const size_t close = t.find(u')', bar + 1);
    if (close == std::u16string::npos)
        return false;
    // Nothing is written until both separators are found, so a failed attempt keeps the earlier
    // arguments. For "(ab|cd)" at 0 the bar is at 3 and the bracket at 6: the base is start 1,
    // length 2, the ruby start 4, length 2, and the cursor goes to 7.
    a_cursor.clear_args();
    a_cursor.argStart[0] = p + 1;
    a_cursor.argLength[0] = static_cast<int32_t>(bar) - (p + 1);
    a_cursor.argStart[1] = static_cast<int32_t>(bar) + 1;
    a_cursor.argLength[1] = static_cast<int32_t>(close - bar - 1);
    a_cursor.position = static_cast<int32_t>(close) + 1;
    return true;
}

bool tslText_SkipBlanks(tslTextCursor& a_cursor)
{
    const std::u16string& t = a_cursor.text;
    const auto n = static_cast<int32_t>(t.size());
    bool skipped = false;
    while (a_cursor.position >= 0 && a_cursor.position < n) {
        const int32_t p = a_cursor.position;
        if (t[p] == u'\n') {
            a_cursor.position = p + 1;
            skipped = true;
            continue;
        }
        if (!tslText_IsBlank(t[p]))
            break;
        int32_t e = p;
        while (e < n && tslText_IsBlank(t[e]))
            ++e;
        // Blanks that run to the end of the text meet neither character and are kept as text.
        // After a skip the loop looks again, so blanks and line feeds in turn go in one call.
        if (e < n && (t[e] == u'\n' || t[e] == u'<')) {
            a_cursor.position = e;
            skipped = true;
            continue;
        }
        break; // blanks between words are shown
    }
    return skipped;
}

int32_t tslTag_ParseInt(const tslTextCursor& a_cursor, int32_t a_index, int32_t a_default)
{
    const std::u16string_view arg = a_cursor.arg(a_index);
    if (arg.empty() || arg.size() >= static_cast<size_t>(tslTag_NumberBuffer))
        return a_default;
    int32_t value = 0;
    // The whole argument must be consumed: "12ab" stops after two units and "08" after one, since
    // 8 is no octal digit, so both give the default.
    if (read_long(arg, 0, &value) != arg.size())
        return a_default;
    return value;
}

uint32_t tslTag_ParseColour(const tslTextCursor& a_cursor)
{
    constexpr uint32_t kWhite = 0xFFFFFF;
    const std::u16string_view arg = a_cursor.arg(0);
    if (arg.empty())
        return kWhite;
    if (arg[0] == u'#') {
        const std::u16string_view digits = arg.substr(1);
        int32_t value = 0;
        if (digits.empty() || arg.size() >= static_cast<size_t>(tslTag_NumberBuffer)
            || read_long(digits, 16, &value) != digits.size())
            return kWhite;
        // Only the low 24 bits are kept and the digit count is not checked: "#1234567" gives
        // 0x234567 and "#ff" gives 0x0000FF.
        return static_cast<uint32_t>(value) & 0xFFFFFF;
    }
    static const struct {
        const char* name;
        uint32_t rgb;
    } kNames[] = {{"red", 0xFF0000}, {"green", 0x00FF00}, {"blue", 0x0000FF}, {"black", 0x000000}, {"white", 0xFFFFFF}};
    for (const auto& entry : kNames)
        if (tslTag_ArgEquals(a_cursor, entry.name))
            return entry.rgb;
    return kWhite;
}

bool tslTag_ArgEquals(const tslTextCursor& a_cursor, const char* a_word)
{
    // The lengths must agree because matches_at compares only a_len units and would accept
    // "without" at the start of "without_image".
    const size_t len = std::strlen(a_word);
    return a_cursor.argStart[0] >= 0 && static_cast<size_t>(a_cursor.argLength[0]) == len
           && matches_at(a_cursor.text, a_cursor.argStart[0], a_word, len);
}

// The size counts bytes after conversion, not UTF-16 units, and must be at least 1. With a_size 8,
// seven bytes come back whole, eight lose the last and nine give an empty string.
std::string tslTag_ArgText(const tslTextCursor& a_cursor, int32_t a_index, size_t a_size)
{
    std::string text = plat::utf16_to_cp932(a_cursor.arg(a_index));
    if (text.size() > a_size)
        return {};
    if (text.size() == a_size)
        text.pop_back();
    return text;
}
