/*
 * Loads an ini file into a vector of lines, answers look-ups by scanning those lines and writes
 * them back as a whole. Both constructors end in split_lines, which settles the encoding that
 * to_file_text, from_file_text and save go by afterwards. A look-up gets a header index from
 * find_section and hands it to find_key for the line index; nothing is cached, so a change shows
 * in the next read. Changes stay in memory until save, while the two free functions at the end
 * load the file anew on each call.
 */
#include "platform/sys/profile.h"

#include <cstdio>

#include "platform/sys/files.h"

namespace plat {
namespace {

// Compared directly rather than through isspace, so neither the locale nor a negative char plays a
// part.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Lowers A to Z only. Bytes from 0x80 up pass unchanged, so UTF-8 text outside ASCII has to match
// exactly.
char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// The section name of a "[Name]" line, or false for any other line.
bool section_name(const std::string& line, std::string* out)
{
    const std::string text = trim(line);
    if (text.empty() || text.front() != '[')
        return false;
    // Without a closing bracket the name runs to the end of the line, so "[Game" still names Game.
    // Text after the bracket is ignored.
    const size_t close = text.find(']');
    *out = trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Splits a "Key=Value" line; a line without "=" is a key without value.
void split_entry(const std::string& line, std::string* key, std::string* value)
{
    // Cuts at the first "=", so a value may hold more of them: "a=b=c" gives key a and value b=c.
    const size_t eq = line.find('=');
    *key = trim(line.substr(0, eq));
    *value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
}

// Letters run on to 35 and 99 lies above every base in use, so one comparison with the base in
// parse_profile_int ends the number at a foreign digit or any other character.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

int32_t parse_profile_int(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // A prefix needs a character after the zero. "0" alone and "010" stay decimal, the latter
    // giving 10.
    if (i + 1 < text.size() && text[i] == '0') {
        const char prefix = fold(text[i + 1]);
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digit_value(text[i]);
        if (digit >= static_cast<int>(base))
            break;
        // Unsigned, so that too many digits wrap instead of overflowing a signed type: 4294967295
        // comes out as -1 after the cast below.
        value = value * base + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The byte-order marks of a file saved as UTF-16.
constexpr std::string_view kUtf16LEMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BEMark("\xFE\xFF", 2);

// The 16-bit units of UTF-16 bytes in the given byte order; an odd last byte is no unit.
std::u16string utf16_units(std::string_view bytes, bool big_endian)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // Through unsigned char, because where char is signed a byte such as 0xFF would widen to
        // -1 and fill the other half of the unit with ones.
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    return units;
}

std::string utf16_bytes(std::u16string_view units, bool big_endian)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

bool is_ascii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The whole file, or "" when it is missing or cannot be read to its end (a folder or a named pipe
// in its place, no permission, a read error): such a file holds no settings, so every key gives
// its default.
std::string read_text_or_nothing(const std::string& path)
{
    std::FILE* file = open_file(path, "rb");
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
    // asked before fclose. Text read before an error is dropped.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? std::string() : text;
}

} // namespace

ProfileFile::ProfileFile(std::string path)
    : m_path(std::move(path))
{
    // Takes m_path, since the parameter has already been moved from.
    split_lines(read_text_or_nothing(m_path));
}

ProfileFile::ProfileFile(std::string path, std::string_view text)
    : m_path(std::move(path))
{
    split_lines(text);
}

void ProfileFile::split_lines(std::string_view text)
{
    // A file saved as UTF-16 is held as UTF-8 and saved again as UTF-16 in its byte order.
    std::string decoded;
    if (text.starts_with(kUtf16LEMark) || text.starts_with(kUtf16BEMark)) {
        m_encoding = text.starts_with(kUtf16LEMark) ? Encoding::Utf16LE : Encoding::Utf16BE;
        decoded = utf16_to_utf8(utf16_units(text.substr(2), m_encoding == Encoding::Utf16BE));
        // The view now points into decoded, which is declared outside this block so that it lives
        // through the loop below.
        text = decoded;
    }
    // A final newline leaves nothing to take, so it adds no empty line; blank lines in between are
    // kept as empty strings.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_lines.emplace_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

int ProfileFile::find_section(const std::string& section) const
{
    std::string name;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (section_name(m_lines[i], &name) && same_ignoring_case(name, trim(section)))
            return static_cast<int>(i);
    return -1;
}

// The header must be a real index: -1 would wrap to 0 here and search the lines above the first
// section.
int ProfileFile::find_key(int header, const std::string& key) const
{
    std::string name;
    std::string value;
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i) {
        if (section_name(m_lines[i], &name))
            break;
        split_entry(m_lines[i], &name, &value);
        // Blank lines give an empty name and are passed over. A line "; WinX=3" has the name ";
        // WinX" and so does not match WinX.
        if (!name.empty() && same_ignoring_case(name, trim(key)))
            return static_cast<int>(i);
    }
    return -1;
}

std::string ProfileFile::to_file_text(const std::string& text) const
{
    // ASCII text skips the conversion; in a UTF-16 file only text with bytes from 0x80 up goes
    // through it.
    return m_encoding == Encoding::Narrow || is_ascii(text) ? text : cp932_to_utf8(text);
}

std::string ProfileFile::from_file_text(const std::string& text) const
{
    return m_encoding == Encoding::Narrow || is_ascii(text) ? text : utf8_to_cp932(text);
}

bool ProfileFile::get_string(const std::string& section, const std::string& key, std::string* out) const
{
    const int header = find_section(to_file_text(section));
    const int line = header < 0 ? -1 : find_key(header, to_file_text(key));
    if (line < 0)
        return false;
    std::string name;
    split_entry(m_lines[static_cast<size_t>(line)], &name, out);
    // The size check keeps a lone quote as it is. Blanks inside the quotes survive, as trimming
    // came before.
    if (out->size() >= 2 && (out->front() == '"' || out->front() == '\'') && out->back() == out->front())
        *out = out->substr(1, out->size() - 2);
    *out = from_file_text(*out);
    return true;
}

int32_t ProfileFile::get_int(const std::string& section, const std::string& key, int32_t def) const
{
    std::string value;
    // The quotes are gone by now, so a value written as "" counts as empty too.
    if (!get_string(section, key, &value) || value.empty())
        return def;
    return parse_profile_int(value);
}

void ProfileFile::set_string(const std::string& a_section, const std::string& a_key, const std::string& a_value)
{
    const std::string section = to_file_text(a_section);
    const std::string key = to_file_text(a_key);
    const std::string value = to_file_text(a_value);
    const int header = find_section(section);
    if (header < 0) {
        m_lines.push_back("[" + section + "]");
        m_lines.push_back(key + "=" + value);
        return;
    }
    const int line = find_key(header, key);
    if (line >= 0) {
        std::string name;
        std::string old;
        split_entry(m_lines[static_cast<size_t>(line)], &name, &old);
        // Keeps the file's own spelling of the key but not the blanks around "=": setting WinX to
        // 640 turns "winx = 1" into "winx=640".
        m_lines[static_cast<size_t>(line)] = name + "=" + value;
        return;
    }
    // After the section's last line that is not blank, so blank lines between sections stay.
    size_t end = static_cast<size_t>(header) + 1;
    std::string name;
    while (end < m_lines.size() && !section_name(m_lines[end], &name))
        ++end;
    // Never steps back past the header. With [A], x=1, a blank line and [B] at 0 to 3, end goes
    // from 3 to 2 and the new key lands right below x=1.
    while (end > static_cast<size_t>(header) + 1 && trim(m_lines[end - 1]).empty())
        --end;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(end), key + "=" + value);
}

bool ProfileFile::save() const
{
    std::string text;
    // Each line ends in CR LF, the last one too, whatever ending it was read with.
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    if (m_encoding != Encoding::Narrow) {
        const bool big_endian = m_encoding == Encoding::Utf16BE;
        // split_lines took the mark off, so it is put back here, ahead of the converted text.
        text = std::string(big_endian ? kUtf16BEMark : kUtf16LEMark) + utf16_bytes(utf8_to_utf16(text), big_endian);
    }
    return write_file_replacing(m_path, text.data(), text.size());
}

int32_t get_profile_int(const std::string& section, const std::string& key, int32_t def, const std::string& path)
{
    return ProfileFile(path).get_int(section, key, def);
}

bool write_profile_string(const std::string& section, const std::string& key, const std::string& value,
                          const std::string& path)
{
    // Loads the file first, so that its other lines are written back along with the changed key.
    ProfileFile file(path);
    file.set_string(section, key, value);
    return file.save();
}

} // namespace plat
