#include "game/stage/stage_script.h"

#include <cstdio>

tslCStageScript* g_stageScript = nullptr;

namespace {

bool name_start(char a_ch)
{
    return (a_ch >= 'a' && a_ch <= 'z') || (a_ch >= 'A' && a_ch <= 'Z') || a_ch == '_';
}

bool name_char(char a_ch)
{
    return name_start(a_ch) || (a_ch >= '0' && a_ch <= '9');
}

} // namespace

bool tslStageScript_IsCallableName(std::string_view a_name)
{
    static const char* const kReserved[]
        = {"and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
           "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};
    size_t start = 0;
    while (true) {
        const size_t dot = a_name.find('.', start);
        const std::string_view part
            = a_name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || !name_start(part[0]))
            return false;
        for (char ch : part)
            if (!name_char(ch))
                return false;
        for (const char* word : kReserved)
            if (part == word)
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

std::string tslStageScript_Quote(std::string_view a_text)
{
    std::string out = "'";
    for (char ch : a_text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\'' || byte == '\\' || byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += "'";
    return out;
}
