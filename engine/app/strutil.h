// The engine's text helpers: formatting, bounded copies, splitting and trimming, validating
// conversions from text to numbers, and code page 932 to UTF-16 conversion. Texts are 8-bit
// code page 932 unless a function says otherwise.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// Formats into a string of exactly the formatted length.
std::string qstr_format(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));
std::string qstr_vformat(const char* a_fmt, va_list a_args);

// Formats into a 1024-byte buffer of the calling thread and returns it; a longer text is cut to
// 1023 characters. Each call on the same thread overwrites the previous result.
const char* qstr_format_static(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));

// Copies at most a_size - 1 characters and terminates. A null source gives an empty text; a null
// destination or a size <= 0 does nothing.
void qstr_copy(char* a_dst, int32_t a_size, const char* a_src);

// Head: the characters before the first separator (the whole text when there is none); tail: the
// characters after it (empty when there is none). Either output may be null.
void qstr_split(const char* a_text, char a_separator, std::string* a_head, std::string* a_tail);

// The source without leading and trailing white space. Bytes of 0x80 and above are never white
// space, so double-byte characters are kept whole. A null source gives an empty text.
void qstr_trim(const char* a_src, std::string& a_dst);

// Number parsers: true only when the text is not empty and is used up completely. The parsed
// value (0 for a null or empty text) is stored in a_out when given, also on false. Integers take
// a base prefix: 0x hexadecimal, a leading 0 octal, else decimal; out-of-range values saturate
// at the 32-bit limits. A float that is not finite as a float (NaN, infinities, values beyond
// the float range) is not a number: 0 and false.
bool qstr_to_int(const char* a_text, int32_t* a_out);
int32_t qstr_to_int_def(const char* a_text, int32_t a_default);
bool qstr_to_uint(const char* a_text, uint32_t* a_out);
bool qstr_to_float(const char* a_text, float* a_out);
// The parsed value; a text that is not a number is reported through the error handler and
// gives 0.
float qstr_to_float_checked(const char* a_text);

// Code page 932 to UTF-16. Without a destination: the number of UTF-16 units the source needs
// (without terminator). With one: converts and always terminates inside a_capacity, cutting the
// text when it does not fit; returns the number of units stored before the terminator.
int32_t qstr_to_wide(char16_t* a_dst, int32_t a_capacity, const char* a_src);
