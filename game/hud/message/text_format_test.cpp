#include "game/hud/message/text_format.h"

#include <gtest/gtest.h>

#include "platform/sys/files.h"

namespace {

std::string utf8(std::u16string_view a_text)
{
    return plat::utf16_to_utf8(a_text);
}

// Reads a text the way a page is read, with the line-break and colour tags standing for the
// commands, and lists what it gives: "[br]", "[color RRGGBB]", "[/color]", "(base|ruby)" for a
// ruby group and each shown unit as itself.
std::string lex(const std::u16string& a_text)
{
    tslTextCursor c(a_text);
    std::string out;
    while (!c.at_end()) {
        if (tslText_SkipComment(c))
            continue;
        if (c.text[c.position] == u'\n') {
            ++c.position;
            continue;
        }
        if (tslTag_ParseOpen(c, "br")) {
            out += "[br]";
            continue;
        }
        if (tslText_ParseRuby(c)) {
            out += "(" + utf8(c.arg(0)) + "|" + utf8(c.arg(1)) + ")";
            continue;
        }
        if (tslTag_ParseOpen(c, "color")) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "[color %06X]", tslTag_ParseColour(c));
            out += buf;
            continue;
        }
        if (tslTag_ParseClose(c, "color")) {
            out += "[/color]";
            continue;
        }
        if (tslText_SkipBlanks(c))
            continue;
        out += utf8(std::u16string_view(c.text).substr(static_cast<size_t>(c.position), 1));
        ++c.position;
    }
    return out;
}

TEST(MessageText, PagesReadAsTheirItems)
{
    const struct {
        const char16_t* text;
        const char* items;
    } cases[] = {
        {u"a<BR>b", "a[br]b"},
        {u"a< br >b", "a[br]b"},
        {u"a<br/>b", "a<br/>b"},                 // "/" is no argument character: shown as text
        {u"<brx>", "<brx>"},                     // the name must end at a non-word character
        {u"<br_1>", "<br_1>"},                   // nor "_"
        {u"a\nb", "ab"},                         // line feeds of the file join the lines
        {u"a  b", "a  b"},                       // blanks between words are shown
        {u"a  <br>  \nb", "a[br]b"},             // blanks before a tag or a line end are dropped
        {u"a<!-- x <br> -->b", "ab"},            // comments hide tags
        {u"a<!-- never closed <br>", "a"},       // to the end of the text
        {u"(日本|にほん)語", "(日本|にほん)語"}, // a ruby group is one word
        {u"(a)b", "(a)b"},                       // without "|" it is text
        {u"(a|b", "(a|b"},                       // without ")" too
        {u"<color #ff0000>x</color>", "[color FF0000]x[/color]"},
        {u"<color 0xff0000>x", "[color FFFFFF]x"},
        {u"<color RED>x< / COLOR >", "[color FF0000]x[/color]"},
        {u"<color #12345g>", "[color FFFFFF]"},
        {u"<color>", "[color FFFFFF]"},
        {u"<color #1234567>", "[color 234567]"},
        {u"<color ,red>", "<color ,red>"},
        {u"\u3000<br>", "\u3000[br]"}, // a full-width space is no blank: shown
    };
    for (const auto& c : cases)
        EXPECT_EQ(lex(c.text), c.items) << utf8(c.text);
}

TEST(MessageText, TagArguments)
{
    tslTextCursor c(u"<wait 1 2 3 4 5 6 7 8 9>rest");
    ASSERT_TRUE(tslTag_ParseOpen(c, "wait"));
    EXPECT_EQ(c.position, 24);
    EXPECT_EQ(utf8(c.arg(7)), "8"); // the ninth is read over and dropped
    EXPECT_EQ(tslTag_ParseInt(c, 0, -1), 1);

    // An argument may follow the name directly when it starts with one of "-.#:@".
    tslTextCursor hash(u"<color#00ff00>");
    ASSERT_TRUE(tslTag_ParseOpen(hash, "color"));
    EXPECT_EQ(tslTag_ParseColour(hash), 0x00FF00u);

    // A failed match leaves the cursor and clears the arguments.
    tslTextCursor bad(u"<wait 5");
    EXPECT_FALSE(tslTag_ParseOpen(bad, "wait"));
    EXPECT_EQ(bad.position, 0);
    EXPECT_TRUE(bad.arg(0).empty());

    tslTextCursor word(u"<close Without_Image>");
    ASSERT_TRUE(tslTag_ParseOpen(word, "close"));
    EXPECT_TRUE(tslTag_ArgEquals(word, "without_image"));
    EXPECT_FALSE(tslTag_ArgEquals(word, "without"));
}

TEST(MessageText, IntegerArguments)
{
    const struct {
        std::u16string arg;
        int32_t value;
    } cases[] = {
        {u"0x1f", 31},
        {u"010", 8},
        {u"12ab", -7},
        {u"-5", -5},
        {u"0", 0},
        {u"08", -7},
        {u"0x", -7},
        {u"-", -7},
        {u"2147483647", INT32_MAX},
        {u"99999999999", INT32_MAX},
        {u"-99999999999", INT32_MIN},
        {std::u16string(70, u'1'), -7}, // longer than the number buffer: the default
        {std::u16string(63, u'0'), 0},  // the longest that fits
        {u"１２", -7},                  // full-width digits are no number
    };
    for (const auto& c : cases) {
        tslTextCursor cursor(u"<wait " + c.arg + u">");
        ASSERT_TRUE(tslTag_ParseOpen(cursor, "wait")) << utf8(c.arg);
        EXPECT_EQ(tslTag_ParseInt(cursor, 0, -7), c.value) << utf8(c.arg);
    }
    tslTextCursor none(u"<wait>");
    ASSERT_TRUE(tslTag_ParseOpen(none, "wait"));
    EXPECT_EQ(tslTag_ParseInt(none, 0, 42), 42);
}

TEST(MessageText, DecodingJoinsCrLfAndKeepsCodePage932)
{
    const std::string bytes = plat::utf8_to_cp932("表示\r\n<br>\rx\n");
    EXPECT_EQ(tslText_Decode(bytes), u"表示\n<br>\rx\n");
    // "表" ends in the byte 0x5C, which must not be read as a separator or an escape.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x5C);
}

TEST(MessageText, CharacterClasses)
{
    for (char16_t ch : {u'a', u'Z', u'7', u'あ', u'ア', u'漢', u'ｱ', u'Ａ', u'５', u'é', u'Ж'})
        EXPECT_TRUE(tslText_IsWordChar(ch)) << static_cast<int>(ch);
    for (char16_t ch : {u' ', u'_', u'-', u'、', u'。', u'「', u'\u3000', u'!'})
        EXPECT_FALSE(tslText_IsWordChar(ch)) << static_cast<int>(ch);
    for (char16_t ch : {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'\u3000', u'\u2003'})
        EXPECT_TRUE(tslText_IsWhiteSpace(ch)) << static_cast<int>(ch);
    // Just outside each range: control characters that are not line or tab breaks, the first
    // printable character, the zero-width space.
    for (char16_t ch : {u'\x08', u'\x0E', u'\x1F', u'!', u'\x84', u'\x9F', u'\u200B', u'\u2027', u'\u3001'})
        EXPECT_FALSE(tslText_IsWhiteSpace(ch)) << static_cast<int>(ch);
    EXPECT_FALSE(tslText_IsBlank(u'\u3000'));
}

} // namespace
