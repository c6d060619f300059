// The conversation text format. A conversation is a code page 932 text file read whole into one
// UTF-16 string; a text cursor walks it. Commands are tags in angle brackets ("<wait 30>",
// "</color>"), "<!-- ... -->" is a comment, "(base|ruby)" a ruby group. Nothing here is an error:
// what does not match a rule stays text and is shown as it stands.
//
// Character classes are our own tables over UTF-16, the same in every locale: letters and digits
// of every script (kana, ideographs, full-width forms included) are word characters, and the
// Unicode spaces (U+3000 included) are white space.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t tslTag_MaxArgs = 8;
// Integer and colour arguments are read through a buffer of this many units, its terminator
// included: a longer argument gives the default.
inline constexpr int32_t tslTag_NumberBuffer = 64;

struct tslTextCursor {
    std::u16string text;
    int32_t position = 0;
    // The arguments of the last tag (or the base and ruby texts of the last ruby group): start
    // positions in the text (-1 when absent) and lengths in UTF-16 units.
    std::array<int32_t, tslTag_MaxArgs> argStart{};
    std::array<int32_t, tslTag_MaxArgs> argLength{};

    tslTextCursor() { clear_args(); }
    explicit tslTextCursor(std::u16string a_text)
        : text(std::move(a_text))
    {
        clear_args();
    }

    void clear_args();
    bool at_end() const { return position >= static_cast<int32_t>(text.size()); }
    // The argument's text, empty when absent.
    std::u16string_view arg(int32_t a_index) const;
};

// A conversation file's bytes as the text the cursor reads: code page 932 converted to UTF-16,
// CR LF turned into one line feed.
std::u16string tslText_Decode(std::string_view a_bytes);

bool tslText_IsWhiteSpace(char16_t a_ch);
bool tslText_IsBlank(char16_t a_ch);
bool tslText_IsWordChar(char16_t a_ch);
bool tslText_IsArgChar(char16_t a_ch);

// "<name args...>" at the cursor (the name without regard to case, not followed by a word
// character or "_"); up to eight arguments are kept, further ones read over. On a match the cursor
// moves past ">"; otherwise it stays.
bool tslTag_ParseOpen(tslTextCursor& a_cursor, const char* a_name);
// "</name>" with white space allowed around each part.
bool tslTag_ParseClose(tslTextCursor& a_cursor, const char* a_name);
// "<!--" up to and past "-->" (or to the end of the text without one).
bool tslText_SkipComment(tslTextCursor& a_cursor);
// "(base|ruby)": base into argument 0, ruby into argument 1.
bool tslText_ParseRuby(tslTextCursor& a_cursor);
// Line feeds, and blanks standing before a line feed or a "<"; true when anything was skipped.
bool tslText_SkipBlanks(tslTextCursor& a_cursor);

// Argument a_index as a signed 32-bit integer ("0x1f" hexadecimal, "010" octal, "-5"); the
// default when it is absent, empty, too long or not wholly a number.
int32_t tslTag_ParseInt(const tslTextCursor& a_cursor, int32_t a_index, int32_t a_default);
// The first argument as a colour 0xRRGGBB: "#rrggbb", or "red", "green", "blue", "black",
// "white" without regard to case; white for anything else.
uint32_t tslTag_ParseColour(const tslTextCursor& a_cursor);
// Whether the first argument is exactly a_word without regard to case.
bool tslTag_ArgEquals(const tslTextCursor& a_cursor, const char* a_word);
// Argument a_index in code page 932 through a buffer of a_size bytes: a converted form of exactly
// the buffer's size loses its last byte, a longer one is empty.
std::string tslTag_ArgText(const tslTextCursor& a_cursor, int32_t a_index, size_t a_size);
