// Private-profile (ini) files: "[Section]" headers and "Key=Value" lines. Sections and keys match
// ignoring ASCII case; the first section and the first key of a name win. Integers are read as the
// desktop's profile-integer reader reads them; a missing file, section or key gives the default.
// Writing keeps every other line of the file as it was, creates the file on the first write and
// replaces it through a temporary file in the same folder, so a failed write leaves the old file.
// A file that begins with a UTF-16 byte-order mark (as a text editor saves "Unicode") is read as
// UTF-16 and written back in UTF-16 with its mark, in its byte order; its sections, keys and
// values are given and taken in code page 932, the narrow text of the game, as for an 8-bit
// file. Any other file is 8-bit text, taken byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// One file's lines held in memory, read and changed in place and written back in one go.
class ProfileFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit ProfileFile(std::string path);
    // Takes the lines from a text instead of the file (the file is still the one save writes).
    ProfileFile(std::string path, std::string_view text);

    // The value text (surrounding blanks removed, and one pair of enclosing quotes), or false
    // when the section or the key is missing.
    bool get_string(const std::string& section, const std::string& key, std::string* out) const;
    // The value as an integer: leading blanks skipped, an optional sign, a "0x", "0o" or "0b"
    // prefix choosing base 16, 8 or 2 (decimal otherwise), then digits up to the first other
    // character, wrapping at 32 bits. An empty or missing value gives the default; a value
    // without digits gives 0.
    int32_t get_int(const std::string& section, const std::string& key, int32_t def) const;

    // Replaces the key's value, or adds the key at the end of its section, or adds the section
    // at the end of the file.
    void set_string(const std::string& section, const std::string& key, const std::string& value);
    // Writes every line to a temporary file beside the file and renames it over the file. False
    // (last_error set) when that fails; the old file is then left as it was.
    bool save() const;

    const std::string& path() const { return m_path; }

private:
    // Index of the section's header line, or -1.
    int find_section(const std::string& section) const;
    // Index of the key's line within the section starting at header, or -1.
    int find_key(int header, const std::string& key) const;
    // Takes the file's bytes apart into lines, in the file's encoding.
    void split_lines(std::string_view text);
    // Narrow text as the lines hold it, and back.
    std::string to_file_text(const std::string& text) const;
    std::string from_file_text(const std::string& text) const;

    // How the file is encoded: 8-bit text, or UTF-16 held as UTF-8 lines.
    enum class Encoding { Narrow, Utf16LE, Utf16BE };

    std::string m_path;
    Encoding m_encoding = Encoding::Narrow;
    std::vector<std::string> m_lines;
};

// The integer value of a key in a private-profile file (see ProfileFile::get_int).
int32_t get_profile_int(const std::string& section, const std::string& key, int32_t def, const std::string& path);
// Sets one key and writes the file back. False (last_error set) when the file cannot be written.
bool write_profile_string(const std::string& section, const std::string& key, const std::string& value,
                          const std::string& path);

} // namespace plat
