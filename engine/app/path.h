// Path texts: joining, comparison and full paths. Backslashes and slashes are both accepted as
// separators, as data written for a case-insensitive, backslash-separated file system names its
// files with backslashes; joins use the native slash.
#pragma once

#include <string>

// a_base, then the part trimmed of surrounding white space, of one trailing separator and of
// leading separators (so a part never replaces the base), appended after a separator when it is
// not empty. Null texts count as empty.
std::string qpath_join(const char* a_base, const char* a_part);

// Compares the two paths without one trailing separator each: ignoring ASCII case, or byte by
// byte when a_case_sensitive. Negative, 0 or positive.
int qpath_compare(const char* a_a, const char* a_b, bool a_case_sensitive);

// The absolute path of the name against the current folder, with "." and ".." segments folded;
// a null or empty name gives the current folder itself.
std::string qpath_full(const char* a_name);
