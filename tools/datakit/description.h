// The line form the data kit's description languages share: one statement a line, words
// separated by blanks, '#' starting a comment that runs to the line's end.
#pragma once

#include <string>
#include <vector>

namespace datakit {

struct DescriptionLine {
    int line = 0; // from 1
    std::vector<std::string> words;
};

// The lines of a_text that hold at least one word, in order.
std::vector<DescriptionLine> description_lines(const std::string& a_text);

} // namespace datakit
