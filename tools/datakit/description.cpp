/*
 * Splits a text into statements of words; blank lines and lines with nothing but a comment drop
 * out but are still counted, so line numbers match the source text.
 */
#include "tools/datakit/description.h"

#include <sstream>

namespace datakit {

std::vector<DescriptionLine> description_lines(const std::string& a_text)
{
    std::vector<DescriptionLine> out;
    std::istringstream in(a_text);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (const size_t hash = text.find('#'); hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        DescriptionLine st{line, {}};
        for (std::string w; words >> w;)
            st.words.push_back(w);
        if (!st.words.empty())
            out.push_back(std::move(st));
    }
    return out;
}

} // namespace datakit
