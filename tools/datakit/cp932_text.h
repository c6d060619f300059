// Message texts for the data: the game reads its conversation texts as code page 932 with CR LF
// line ends, while we author them as UTF-8. The writer converts one text and refuses every
// character that code page 932 cannot hold, so nothing is dropped or replaced on the way.
#pragma once

#include <stdexcept>
#include <string>

namespace datakit {

// A character of the source that has no code page 932 form, or malformed UTF-8; line and column
// count from 1, the column in characters.
class Cp932TextError : public std::runtime_error {
public:
    Cp932TextError(int a_line, int a_column, const std::string& a_what);
    int line;
    int column;
};

// The code page 932 bytes of a UTF-8 text: a leading byte-order mark is dropped and every line
// end (LF or CR LF) is written as CR LF. Throws Cp932TextError at the first character that
// cannot be written (a character is accepted only when it reads back as itself).
std::string cp932_text_from_utf8(const std::string& a_utf8);

} // namespace datakit
