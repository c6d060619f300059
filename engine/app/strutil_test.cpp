/*
 * Pins down the edge cases of the text helpers: partly used-up numbers, saturation, null input,
 * cut copies and buffers per thread. Most tests walk a table of inputs with the expected result
 * beside each one. Outputs are often filled with a marker value first, so that a helper which
 * forgets to write, or writes where it must not, is noticed. The float tests also read the calling
 * thread's error record to see that a failed conversion was reported.
 */
#include "engine/app/strutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "engine/app/log.h"

namespace {

// One text with both outcomes of the parse: ok is the return value, and value is what must be
// stored even when ok is false.
struct IntCase {
    const char* text;
    bool ok;
    int32_t value;
};

TEST(StrNumbers, IntegersTakeBasePrefixesAndMustBeUsedUp)
{
    // "0x" and "08" stop after their leading 0, since no hexadecimal digit follows the x and 8 is
    // not an octal digit: the value is 0 with a character left over. The last two rows saturate
    // and still count as parsed.
    const IntCase cases[] = {
        {"0x1F", true, 31},
        {"017", true, 15},
        {"-42", true, -42},
        {"+7", true, 7},
        {" 5", true, 5},
        {"12abc", false, 12},
        {"7 ", false, 7},
        {"", false, 0},
        {nullptr, false, 0},
        {"abc", false, 0},
        {"0x", false, 0},
        {"08", false, 0},
        {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN},
    };
    for (const IntCase& c : cases) {
        // No row expects -1, so a parser that leaves the output alone on failure is caught.
        int32_t value = -1;
        EXPECT_EQ(qstr_to_int(c.text, &value), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "(null)");
        // The default replaces the partial value: "12abc" stores 12 above but gives -5 here.
        EXPECT_EQ(qstr_to_int_def(c.text, -5), c.ok ? c.value : -5);
    }
    EXPECT_TRUE(qstr_to_int("10", nullptr));
}

TEST(StrNumbers, UnsignedWrapsNegativesAndSaturates)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // "-1" has magnitude 1, passes the range test and wraps to 4294967295. "-4294967296" has
    // magnitude 2^32, one past the limit, so it saturates; plain wrapping would have given 0.
    const Case cases[] = {
        {"0xFFFFFFFF", true, 4294967295u},
        {"-1", true, 4294967295u},
        {"0x100000000", true, UINT32_MAX},
        {"4294967296", true, UINT32_MAX},
        {"-4294967296", true, UINT32_MAX},
        {"010", true, 8u},
        {"12x", false, 12u},
        {"", false, 0u},
        {nullptr, false, 0u},
    };
    for (const Case& c : cases) {
        uint32_t value = 1;
        EXPECT_EQ(qstr_to_uint(c.text, &value), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "(null)");
    }
}

TEST(StrNumbers, FloatsAndTheCheckedForm)
{
    float value = -1.0f;
    EXPECT_TRUE(qstr_to_float("1.5", &value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_TRUE(qstr_to_float("-2e3", &value));
    EXPECT_FLOAT_EQ(value, -2000.0f);
    // The C suffix f is not part of a number for strtod, so 1.25 is stored but the text is not
    // used up.
    EXPECT_FALSE(qstr_to_float("1.25f", &value));
    EXPECT_FLOAT_EQ(value, 1.25f);
    EXPECT_FALSE(qstr_to_float("", &value));
    EXPECT_FLOAT_EQ(value, 0.0f);

    qerr_flags = 0;
    EXPECT_FLOAT_EQ(qstr_to_float_checked("0.75"), 0.75f);
    for (const char* bad : {"12px", "", static_cast<const char*>(nullptr)}) {
        EXPECT_FLOAT_EQ(qstr_to_float_checked(bad), 0.0f);
        // The error record is read under the error handler's lock, which is held until the end of
        // each pass through the loop.
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        const std::string expected
            = std::string("文字列から数値への変換に失敗しました: '") + (bad ? bad : "(null)") + "'";
        EXPECT_NE(qerr_get_thread_record()->m_last.find(expected), std::string::npos)
            << qerr_get_thread_record()->m_last;
    }
}

// Texts that strtod reads as NaN, an infinity or a value beyond the float range are no number a
// data file means: 0 and false, and the checked form reports them. The largest float still reads.
TEST(StrNumbers, FloatsThatAreNotFiniteAreNotNumbers)
{
    // 1e39 is finite as a double and overflows only when narrowed to float; 1e400 already
    // overflows in strtod. Both have to end as 0 and false.
    for (const char* text : {"nan", "NAN", "-nan", "inf", "-Infinity", "1e39", "-1e39", "1e400"}) {
        float value = -1.0f;
        EXPECT_FALSE(qstr_to_float(text, &value)) << text;
        EXPECT_EQ(value, 0.0f) << text;
        qerr_flags = 0;
        EXPECT_EQ(qstr_to_float_checked(text), 0.0f) << text;
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        EXPECT_NE(
            qerr_get_thread_record()->m_last.find(std::string("文字列から数値への変換に失敗しました: '") + text + "'"),
            std::string::npos)
            << qerr_get_thread_record()->m_last;
    }
    float value = 0.0f;
    EXPECT_TRUE(qstr_to_float("3.4028234e38", &value));
    EXPECT_EQ(value, 3.4028234e38f);
    // Underflow is no failure: the value rounds to a finite 0 and the text is used up.
    EXPECT_TRUE(qstr_to_float("1e-50", &value));
    EXPECT_EQ(value, 0.0f);
}

TEST(StrText, TrimKeepsDoubleByteCharacters)
{
    struct Case {
        const char* source;
        const char* trimmed;
    };
    // In Latin-1 the bytes 0xA0 and 0x85 are a no-break space and a line control, which a
    // locale-dependent test could strip; in the last row they have to survive.
    const Case cases[] = {
        {"\t ab c \n", "ab c"},
        {" \r\n\v\f ", ""},
        {"", ""},
        {nullptr, ""},
        // A full-width space and a lead byte at either end are text, not white space.
        {" \x81\x40x\x81\x40 ", "\x81\x40x\x81\x40"},
        {"\xA0\x85", "\xA0\x85"},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        qstr_trim(c.source, out);
        EXPECT_EQ(out, c.trimmed);
    }
}

TEST(StrText, SplitAtTheFirstSeparator)
{
    struct Case {
        const char* text;
        const char* head;
        const char* tail;
    };
    const Case cases[] = {
        {"key=value", "key", "value"},
        {"novalue", "novalue", ""},
        {"a=b=c", "a", "b=c"},
        {"=x", "", "x"},
        {"x=", "x", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        std::string head = "stale", tail = "stale";
        qstr_split(c.text, '=', &head, &tail);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(tail, c.tail);
    }
    // Only the tail is asked for, so the null head must be skipped without harm to the other
    // output.
    std::string tail;
    qstr_split("in|out", '|', nullptr, &tail);
    EXPECT_EQ(tail, "out");
}

TEST(StrText, CopyIsBoundedAndTerminated)
{
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // Size 4 means three characters and a terminator at index 3, so the marker at index 4 has to
    // stay.
    qstr_copy(buffer, 4, "abcdef");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');
    qstr_copy(buffer, 8, nullptr);
    EXPECT_STREQ(buffer, "");
    // None of the next three calls may write, not even a terminator, so the marker must still be
    // there at the end.
    buffer[0] = 'q';
    qstr_copy(buffer, 0, "abc");
    qstr_copy(buffer, -3, "abc");
    qstr_copy(nullptr, 8, "abc");
    EXPECT_EQ(buffer[0], 'q');
}

TEST(StrFormat, GrowsToAnyLengthAndStaticFormCuts)
{
    const std::string long_text(300, 'x');
    EXPECT_EQ(qstr_format("%s-%d", long_text.c_str(), 7), long_text + "-7");
    // A formatted length of 0 takes the early return, before any buffer is made.
    EXPECT_EQ(qstr_format("%s", ""), "");

    const std::string huge(2000, 'y');
    const char* cut = qstr_format_static("%s", huge.c_str());
    // The cut text is compared before the next static call, which overwrites the same buffer.
    EXPECT_EQ(std::string(cut), huge.substr(0, 1023));
    EXPECT_STREQ(qstr_format_static("%d", 42), "42");

    // Each thread has its own buffer: another thread's call leaves ours untouched.
    const char* mine = qstr_format_static("main");
    std::string theirs;
    std::thread other([&] { theirs = qstr_format_static("other %d", 1); });
    other.join();
    EXPECT_STREQ(mine, "main");
    EXPECT_EQ(theirs, "other 1");
}

TEST(StrWide, ConvertsCodePage932AndTerminatesInsideTheCapacity)
{
    // "Aあ" in code page 932.
    const char* text = "A\x82\xA0";
    // Three bytes make two UTF-16 units, because the last two bytes form one character; the
    // terminator is not counted.
    EXPECT_EQ(qstr_to_wide(nullptr, 0, text), 2);
    char16_t wide[8];
    EXPECT_EQ(qstr_to_wide(wide, 8, text), 2);
    EXPECT_EQ(std::u16string(wide), u"Aあ");
    // A capacity of 2 leaves one unit beside the terminator, so only the "A" is stored and
    // counted.
    EXPECT_EQ(qstr_to_wide(wide, 2, text), 1);
    EXPECT_EQ(std::u16string(wide), u"A");
    wide[0] = u'q';
    EXPECT_EQ(qstr_to_wide(wide, 0, text), 0);
    EXPECT_EQ(wide[0], u'q');
    EXPECT_EQ(qstr_to_wide(nullptr, 0, nullptr), 0);
}

} // namespace
