// The code page 932 text writer and the tsl-text program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sys/files.h"
#include "tools/datakit/cp932_text.h"

namespace {

TEST(Cp932Text, WritesCodePage932WithCrLfLineEnds)
{
    const struct {
        const char* utf8;
        std::string cp932;
    } cases[] = {
        {"ab<p key>", "ab<p key>"},
        {"\xE3\x81\x82\xE3\x82\xA2", "\x82\xA0\x83\x41"}, // あア
        {"\xE8\xA1\xA8", "\x95\x5C"},                     // 表: its second byte is 0x5C
        {"\xEF\xBD\x9E\xE3\x80\x80", "\x81\x60\x81\x40"}, // ～ and the ideographic space
        {"a\nb\r\nc\n", "a\r\nb\r\nc\r\n"},               // both line ends become CR LF
        {"\xEF\xBB\xBF"
         "x",
         "x"},            // the byte-order mark goes
        {"a\rb", "a\rb"}, // a lone CR is a character
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(datakit::cp932_text_from_utf8(c.utf8), c.cp932) << c.utf8;
        // What the game decodes is the source (with its line ends as LF).
        std::string source = c.utf8;
        if (source.rfind("\xEF\xBB\xBF", 0) == 0)
            source.erase(0, 3);
        for (size_t at; (at = source.find("\r\n")) != std::string::npos;)
            source.erase(at, 1);
        std::string decoded = plat::cp932_to_utf8(c.cp932);
        for (size_t at; (at = decoded.find("\r\n")) != std::string::npos;)
            decoded.erase(at, 1);
        EXPECT_EQ(decoded, source) << c.utf8;
    }
}

TEST(Cp932Text, RefusesCharactersWithoutACodePage932FormWithTheirPlace)
{
    const struct {
        const char* utf8;
        int line;
        int column;
    } cases[] = {
        {"ok\nab\xF0\x9F\x98\x80", 2, 3}, // an emoji
        {"\xE3\x81\x82\xC3\xA9", 1, 2},   // é: Latin-1 letters are not in the code page
        {"x\n\ny\xE3\x80\x9C", 3, 2},     // the wave dash U+301C (only ～ U+FF5E is)
        {"\xC2\xA5", 1, 1},               // ¥ would read back as a backslash
        {"\xED\x95\x9C", 1, 1},           // Hangul
        {"a\xC3x", 1, 2},                 // malformed UTF-8
        {"a\xE3\x81", 1, 2},              // cut off
        {"\x80", 1, 1},
        {"\xED\xA0\x80", 1, 1}, // an encoded surrogate
    };
    for (const auto& c : cases) {
        try {
            datakit::cp932_text_from_utf8(c.utf8);
            ADD_FAILURE() << c.utf8 << ": accepted";
        } catch (const datakit::Cp932TextError& e) {
            EXPECT_EQ(e.line, c.line) << c.utf8;
            EXPECT_EQ(e.column, c.column) << c.utf8;
        }
    }
}

TEST(TslText, WritesTheTextOrFailsNamingThePlace)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tsl-text-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "good.txt") << "<lin nao01>\xE3\x81\xAF\xE3\x81\x84<p key>\n";
    std::ofstream(dir / "bad.txt") << "line\n\xE3\x81\xAF\xE3\x80\x9C\n";
    const std::string program = TSL_TEXT_PROGRAM;
    ASSERT_EQ(std::system((program + " " + (dir / "good.txt").string() + " " + (dir / "good.out").string()).c_str()),
              0);
    std::ifstream in(dir / "good.out", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<lin nao01>\x82\xCD\x82\xA2<p key>\r\n");

    const std::string bad = program + " " + (dir / "bad.txt").string() + " " + (dir / "bad.out").string() + " 2>"
                            + (dir / "err").string();
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "bad.out"));
    std::ifstream err(dir / "err");
    const std::string message(std::istreambuf_iterator<char>(err), {});
    EXPECT_NE(message.find("line 2, column 2"), std::string::npos) << message;
    EXPECT_NE(message.find("U+301C"), std::string::npos) << message;
    fs::remove_all(dir);
}

} // namespace
