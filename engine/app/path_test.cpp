#include "engine/app/path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Path, JoinTrimsThePartAndNeverLetsItReplaceTheBase)
{
    struct Case {
        const char* base;
        const char* part;
        const char* joined;
    };
    const Case cases[] = {
        {"base", "  sub\\file.txt \t", "base/sub\\file.txt"},
        {"base/", "x", "base/x"},
        {"base\\", "x", "base\\x"},
        {"base", "dir\\", "base/dir"},
        {"base", "  ", "base"},
        {"base", nullptr, "base"},
        {"base", "\\\\abs\\x", "base/abs\\x"},
        {"base", "/etc/passwd", "base/etc/passwd"},
        {"", "x", "x"},
        {nullptr, "x", "x"},
        // Code page 932: 表 (95 5C) ends in the byte of a backslash but is a letter.
        {"base", "\x95\x5C", "base/\x95\x5C"},
        {"base", "\x95\x5C\\", "base/\x95\x5C"},
        {"\x95\x5C", "x", "\x95\x5C/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qpath_join(c.base, c.part), c.joined) << (c.part ? c.part : "(null)");
}

TEST(Path, CompareIgnoresOneTrailingSeparator)
{
    EXPECT_EQ(qpath_compare("Data\\Img\\", "data\\img", false), 0);
    EXPECT_NE(qpath_compare("Data\\Img\\", "data\\img", true), 0);
    EXPECT_EQ(qpath_compare("a/b/", "a/b", true), 0);
    EXPECT_LT(qpath_compare("abc", "abd", false), 0);
    EXPECT_GT(qpath_compare("abd", "ABC", false), 0);
    EXPECT_LT(qpath_compare("ab", "abc", true), 0);
    EXPECT_NE(qpath_compare("a\\\\", "a", false), 0);
    EXPECT_EQ(qpath_compare(nullptr, "", false), 0);
    // Case folding is ASCII only: code page 932 bytes compare as they are.
    EXPECT_NE(qpath_compare("\x82\xA0", "\x82\xC0", false), 0);
    // Only a separator of its own is trailing: 表 (95 5C) keeps its second byte.
    EXPECT_EQ(qpath_compare("\x95\x5C\\", "\x95\x5C", true), 0);
    EXPECT_NE(qpath_compare("\x95\x5C", "\x95", true), 0);
}

TEST(Path, FullPathAgainstTheCurrentFolder)
{
    const std::string cwd = std::filesystem::current_path().generic_string();
    EXPECT_EQ(qpath_full(nullptr), cwd);
    EXPECT_EQ(qpath_full(""), cwd);
    EXPECT_EQ(qpath_full("."), cwd);
    EXPECT_EQ(qpath_full("x\\..\\y\\z.txt"), cwd + "/y/z.txt");
    EXPECT_EQ(qpath_full("/tmp/./a/../b/"), "/tmp/b");
}

} // namespace
