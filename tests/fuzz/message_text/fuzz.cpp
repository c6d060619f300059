// Conversation texts come from the player's data: any bytes, read as code page 932, must walk
// to their end through every rule of the text format, with the cursor only moving forward and
// every argument inside the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/hud/message/text_format.h"

namespace {

void check_args(const tslTextCursor& a_cursor)
{
    for (int32_t i = 0; i < tslTag_MaxArgs; ++i) {
        const int32_t start = a_cursor.argStart[i];
        if (start < 0)
            continue;
        if (a_cursor.argLength[i] < 0
            || static_cast<size_t>(start) + static_cast<size_t>(a_cursor.argLength[i]) > a_cursor.text.size())
            std::abort();
    }
    tslTag_ParseInt(a_cursor, 0, 0);
    tslTag_ParseInt(a_cursor, 7, 0);
    tslTag_ParseColour(a_cursor);
    tslTag_ArgEquals(a_cursor, "without_image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tslTextCursor c(tslText_Decode(std::string_view(reinterpret_cast<const char*>(data), size)));
    static const char* const kTags[] = {"if", "p", "br", "color", "wait", "b", "bgm", "q", "face"};
    while (!c.at_end()) {
        const int32_t before = c.position;
        bool moved = tslText_SkipComment(c) || tslText_ParseRuby(c) || tslText_SkipBlanks(c);
        for (const char* tag : kTags) {
            if (moved)
                break;
            moved = tslTag_ParseOpen(c, tag) || tslTag_ParseClose(c, tag);
        }
        check_args(c);
        if (!moved)
            ++c.position;
        if (c.position <= before || c.position > static_cast<int32_t>(c.text.size()))
            std::abort();
    }
    return 0;
}
