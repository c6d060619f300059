/*
 * Feeds literal documents to the XML reader and checks the resulting tree, the error reports and
 * the byte position the stream is left at. The helpers parse and parse_file run the same kind of
 * check over a memory stream and a file stream, because the two hand out different characters for
 * line ends and for the end of the text. Reports are read from the calling thread's log record:
 * its m_last is emptied first, the call under test comes next and the text is compared last, so an
 * empty text means nothing was reported. The final test reads QXmlError instead, which keeps the
 * first report of a parse where m_last holds the last one.
 */
#include "engine/io/xml.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/app/log.h"
#include "engine/io/stream.h"

namespace {

// Outcome of one parse, copied out before the stream is released and before a later test clears
// the log record.
struct Parsed {
    std::unique_ptr<QXmlNode> root;
    // When one failure sets off others, this is the outermost report: in "<a><b x=<y/></a>" the
    // element b gives qix01, then a finds 'y' where its end tag should be and gives qix04, which
    // is what stays here.
    std::string last_report;
    // Counted in stream bytes, so a CR LF that the reader saw as one character still counts as
    // two.
    int32_t stream_pos = 0;
};

// Parses a text through a memory stream, where CR LF and a lone CR read as LF and the end value is
// 0.
Parsed parse(const std::string& a_text)
{
    {
        // The guard lives only in this block, so the lock is given up again before the parse
        // starts.
        std::lock_guard guard(qerr_lock());
        qerr_get_thread_record()->m_last.clear();
    }
    QMemoryStream* s = QMemoryStream::create_from_buffer("doc", a_text.data(), static_cast<int32_t>(a_text.size()));
    Parsed out;
    out.root = qxml_parse_stream(s);
    // The position has to be taken before release, after which the stream is no longer this
    // function's to use.
    out.stream_pos = s->tell();
    s->release();
    std::lock_guard guard(qerr_lock());
    out.last_report = qerr_get_thread_record()->m_last;
    return out;
}

} // namespace

TEST(XmlReader, EmptyElementWithQuotedAttributes)
{
    Parsed p = parse("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a x='1' y=\"2\"/>");
    ASSERT_TRUE(p.root);
    EXPECT_EQ(p.root->m_tag, "a");
    EXPECT_STREQ(p.root->getattr("x"), "1");
    EXPECT_STREQ(p.root->getattr("Y"), "2");
    EXPECT_TRUE(p.root->m_children.empty());
    // The reader never sets a node's m_line, so it keeps its initial 0; the qix08 and qix10
    // reports expected further down end in "[0]" for the same reason.
    EXPECT_EQ(p.root->m_line, 0);
}

TEST(XmlReader, TreeWithCommentsAndChildren)
{
    // Several leniencies meet here: "--" inside a comment does not close it, "</scene >" may hold
    // a space, "</OBJ>" closes "obj", and text after the root's end tag is left unread.
    Parsed p = parse("<?xml?>\n<!-- head -- still the comment -->\n<map name='m1'>\n"
                     "  <!---->\n  <obj type='ANCHER' id='0'/>\n  <obj type='block'/>\n"
                     "  <scene id='s1'></scene >\n  <obj type='ancher' id='1'>\n"
                     "    <sub v='line\nfeed'/>\n  </OBJ>\n</map>trailing garbage");
    ASSERT_TRUE(p.root) << p.last_report;
    QXmlNode& map = *p.root;
    ASSERT_EQ(map.m_children.size(), 4u);
    EXPECT_EQ(map.m_children[3]->m_children[0]->m_tag, "sub");
    EXPECT_STREQ(map.m_children[3]->m_children[0]->getattr("v"), "line\nfeed");
    // Only "obj" children whose type matches count: the "block" one is passed over, so number 1 is
    // the element with id 1, although it is the fourth child.
    EXPECT_STREQ(map.find_ancher_obj(1)->getattr("id"), "1");
    EXPECT_EQ(map.find_ancher_obj(2), nullptr);
    EXPECT_EQ(map.find_child_index("OBJ", 0), 0);
    // The argument counts matching tags while the result is a position among all children: obj,
    // obj, scene, obj puts the third "obj" at 3.
    EXPECT_EQ(map.find_child_index("obj", 2), 3);
    // 3 is below the child count of 4, so this passes the range check and gives -1 only because
    // the matches run out; the negative index below is turned away at once.
    EXPECT_EQ(map.find_child_index("obj", 3), -1);
    EXPECT_EQ(map.find_child_index("obj", -1), -1);
    EXPECT_EQ(map.find_child(nullptr, "TYPE", "Block"), map.m_children[1].get());
    EXPECT_EQ(map.find_child("obj", "id", nullptr), map.m_children[0].get());
    EXPECT_EQ(map.find_child("scene", "type", nullptr), nullptr);

    // The copy is made before the original is cleared, so the later checks on it fail if any child
    // were shared between the two trees.
    QXmlNode copy(map);
    map.clear();
    EXPECT_TRUE(map.m_children.empty());
    ASSERT_EQ(copy.m_children.size(), 4u);
    EXPECT_STREQ(copy.m_children[3]->m_children[0]->getattr("v"), "line\nfeed");
    EXPECT_STREQ(copy.getattr("name"), "m1");
}

TEST(XmlReader, MalformedDocumentsGiveTheirCodes)
{
    struct Case {
        const char* doc;
        const char* report;
    };
    // 300 open tags pass the depth limit: the root is depth 0, so the 257th element is the one
    // refused, long before the missing end tags could matter.
    const std::string deep = [] {
        std::string d = "<?xml?>";
        for (int i = 0; i < 300; ++i)
            d += "<a>";
        return d;
    }();
    const std::string long_value = "<?xml?><a v='" + std::string(300, 'x') + "'/>";
    const std::string long_name = "<?xml?><a " + std::string(100, 'n') + "='1'/>";
    const std::string long_tag = "<?xml?><" + std::string(300, 't') + "/>";
    // Either quote character ends a value, whichever one opened it. So x='it"s' gives x the value
    // "it" and then reads s as an attribute name with no "=", which is qix01, while x='it"s='2'
    // parses as x="it" and s="2". The line in a report counts only line feeds met as white space:
    // two before "<a" and one after it give 4, but two inside a comment leave it at 1.
    const Case cases[] = {
        {"<?xml?><a></A>", "<ok>"},
        {" <?xml?><a/>", "qix07\n"},
        {"<?XML?><a/>", "qix07\n"},
        {"\xEF\xBB\xBF<?xml?><a/>", "qix07\n"},
        {"<?xml version='1.0'", "qix07\n"},
        {"<?xml?><a></c>", "qix05: <a> ... <c/> [1]\n"},
        {"<?xml?><a>t</a>", "qix03: 't' [1]\n"},
        {"<?xml?><a><b x=<y/></a>", "qix04: 'y' [1]\n"},
        {"<?xml?><a></a x>", "qix06: 'x' [1]\n"},
        {"<?xml?><a x=1/>", "qix01 [LINE: 1]\n"},
        {"<?xml?><a x='it\"s'/>", "qix01 [LINE: 1]\n"},
        {"<?xml?><a x='it\"s='2'/>", "<ok>"},
        {"<?xml?><a x='1' / >", "qix01 [LINE: 1]\n"},
        {"<?xml?>\n\n<a\n x=1/>", "qix01 [LINE: 4]\n"},
        {"<?xml?><!--\n\n--><a x=1/>", "qix01 [LINE: 1]\n"},
        // The end of the input inside a comment or value, and texts the records cannot hold.
        {"<?xml?><!-- never closed", "qix01 [LINE: 1]\n"},
        {"<?xml?><a><!-- never closed", "qix01 [LINE: 1]\n"},
        {"<?xml?><a x='never closed", "qix01 [LINE: 1]\n"},
        {"<?xml?><a x", "qix01 [LINE: 1]\n"},
        {deep.c_str(), "qix01 [LINE: 1]\n"},
        {long_value.c_str(), "qix01 [LINE: 1]\n"},
        {long_name.c_str(), "qix01 [LINE: 1]\n"},
        {long_tag.c_str(), "qix01 [LINE: 1]\n"},
        {"<?xml?>", "<none>"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.doc);
        const std::string got = p.root ? "<ok>" : (p.last_report.empty() ? "<none>" : p.last_report);
        EXPECT_EQ(got, c.report) << c.doc;
    }
}

TEST(XmlReader, RepeatedAttributeKeepsFirstPlace)
{
    // X finds the record of x because names match without regard to case, and setattr then
    // rewrites both its name and its value in place, so two records remain and the first one is
    // spelled "X".
    Parsed p = parse("<?xml?><a x='1' y='2' X='3'/>");
    ASSERT_TRUE(p.root);
    ASSERT_EQ(p.root->m_attrs.size(), 2u);
    EXPECT_STREQ(p.root->m_attrs[0].m_name, "X");
    EXPECT_STREQ(p.root->m_attrs[0].m_value, "3");
    EXPECT_STREQ(p.root->m_attrs[1].m_name, "y");
}

TEST(XmlReader, NumberAttributes)
{
    // One value with its expected result from each of the three number getters; intdef is called
    // with a default of 99 and floatdef with 0.5.
    struct Case {
        const char* value; // null: the attribute is missing
        int32_t as_int;
        bool reported;
        int32_t intdef;
        float floatdef;
    };
    // The integer getters use base 0, so "010" is octal 8, while strtod reads the same text as 10.
    // Integers beyond 32 bits saturate without a report. An empty text is refused by the integer
    // getters but gives 0.0 as a float, since strtod converts nothing and stops at the terminator.
    const Case cases[] = {
        {"010", 8, false, 8, 10.0f},
        {"0x10", 16, false, 16, 16.0f},
        {"-12", -12, false, -12, -12.0f},
        {"12px", 0, true, 99, 0.5f},
        {"", 0, true, 99, 0.0f},
        {"1.5", 0, true, 99, 1.5f},
        {"99999999999", INT32_MAX, false, INT32_MAX, 99999999999.0f},
        {nullptr, 0, true, 99, 0.5f},
        // No numbers a document can mean: the default, as for any text that is not a number.
        {"nan", 0, true, 99, 0.5f},
        {"-inf", 0, true, 99, 0.5f},
        {"1e39", 0, true, 99, 0.5f},
        {"3.4e38", 0, true, 99, 3.4e38f},
    };
    for (const Case& c : cases) {
        QXmlNode node("n");
        if (c.value)
            node.setattr("v", c.value);
        std::lock_guard guard(qerr_lock());
        qerr_get_thread_record()->m_last.clear();
        EXPECT_EQ(node.getattr_int("v"), c.as_int) << (c.value ? c.value : "missing");
        // Compared before the two getters with defaults are called, so the text can only come from
        // getattr_int; m_line is 0 for a node built by hand.
        EXPECT_EQ(qerr_get_thread_record()->m_last, c.reported ? "qix10: 'v' [0]\n" : "")
            << (c.value ? c.value : "missing");
        EXPECT_EQ(node.getattr_intdef("v", 99), c.intdef);
        EXPECT_FLOAT_EQ(node.getattr_floatdef("v", 0.5f), c.floatdef);
    }
}

TEST(XmlReader, SetAttributeFormatsAndCuts)
{
    QXmlNode node("n");
    node.setattrf("count", "%d-%s", 7, "x");
    EXPECT_STREQ(node.getattr("COUNT"), "7-x");
    // The records hold 80 and 256 bytes with the terminator, so 79 and 255 characters are left of
    // these.
    node.setattr(std::string(200, 'k').c_str(), std::string(400, 'v').c_str());
    EXPECT_EQ(std::strlen(node.m_attrs.back().m_name), 79u);
    EXPECT_EQ(std::strlen(node.m_attrs.back().m_value), 255u);
    EXPECT_EQ(node.getattr("missing"), nullptr);
}

TEST(XmlReader, SceneIndex)
{
    // Only "scene" children are counted, with or without an id: title is 0, the one without id is
    // 1 and Stage1 is 2, while "other" takes no number.
    Parsed p = parse("<?xml?><seq><scene id='title'/><other id='x'/><scene/>"
                     "<SCENE id='Stage1'/></seq>");
    ASSERT_TRUE(p.root);
    std::lock_guard guard(qerr_lock());
    EXPECT_EQ(p.root->find_scene_index("title"), 0);
    EXPECT_EQ(p.root->find_scene_index(nullptr), 0);
    // Cleared here because only the next search walks past the scene without an id; the two above
    // return at index 0 before reaching it.
    qerr_get_thread_record()->m_last.clear();
    EXPECT_EQ(p.root->find_scene_index("stage1"), 2);
    EXPECT_EQ(qerr_get_thread_record()->m_last, "qix08: id [0]\n");
    // This id exists, but on an "other" element, which the search skips.
    EXPECT_EQ(p.root->find_scene_index("x"), -1);
}

TEST(XmlReader, BackToBackDocumentsInOneStream)
{
    // 22 bytes but 21 characters, as the CR LF reads as one.
    const std::string first = "<?xml?><a k='1'>\r\n</a>";
    const std::string text = first + "\r\n\r\n<?xml?>\r\n<b/>  ";
    QMemoryStream* s = QMemoryStream::create_from_buffer("two", text.data(), static_cast<int32_t>(text.size()));
    auto a = qxml_parse_stream(s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_tag, "a");
    // The reader takes in the whole rest of the stream at once and then seeks back over what it
    // did not use, adding one byte per CR LF; without that the second document would already be
    // consumed.
    EXPECT_EQ(s->tell(), static_cast<int32_t>(first.size()));
    // The second document starts after white space; skip it as a caller would.
    ASSERT_TRUE(s->seek(4, 1));
    // The declaration must start at the very first character, as leading white space gives qix07,
    // hence the move over the four line-end bytes before this call.
    auto b = qxml_parse_stream(s);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->m_tag, "b");
    // The two spaces after the root stay unread, since nothing is skipped once the root element is
    // closed.
    EXPECT_EQ(s->tell(), static_cast<int32_t>(text.size()) - 2);
    EXPECT_EQ(qxml_parse_stream(nullptr), nullptr);
    s->release();
}

TEST(XmlReader, FileStreamEndInsideValue)
{
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("tsl_xml_" + std::to_string(::getpid()) + ".xml");
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << "<?xml?><a x='open";
    QFileStream* s = QFileStream::create(path.c_str(), "rb", false);
    ASSERT_NE(s, nullptr);
    std::lock_guard guard(qerr_lock());
    qerr_get_thread_record()->m_last.clear();
    // A file text is padded with 0xFF, which also stops a value, so the reader checks for the end
    // of the text first and ends the parse instead of calling the attribute malformed.
    EXPECT_EQ(qxml_parse_stream(s), nullptr);
    EXPECT_EQ(qerr_get_thread_record()->m_last, "qix01 [LINE: 1]\n");
    s->release();
    std::ofstream(path, std::ios::binary) << "<?xml?><a x='1'/>";
    s = QFileStream::create(path.c_str(), "rb", false);
    auto root = qxml_parse_stream(s);
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getattr("x"), "1");
    EXPECT_EQ(s->tell(), s->getsize());
    s->release();
    std::filesystem::remove(path);
}

namespace {

// The same text parsed through a file stream, whose getc hands out raw bytes and 0xFF at the
// end, where a memory stream reads line ends as LF and gives 0 at the end.
Parsed parse_file(const std::string& a_text)
{
    // Each call reuses this name within the process; opening for output truncates what was there,
    // and the file is removed once the stream is released.
    const auto path = std::filesystem::temp_directory_path() / ("tsl_xml_" + std::to_string(::getpid()) + ".xml");
    std::ofstream(path, std::ios::binary) << a_text;
    {
        std::lock_guard guard(qerr_lock());
        qerr_get_thread_record()->m_last.clear();
    }
    QFileStream* s = QFileStream::create(path.c_str(), "rb", false);
    Parsed out;
    out.root = qxml_parse_stream(s);
    out.stream_pos = s->tell();
    s->release();
    std::filesystem::remove(path);
    std::lock_guard guard(qerr_lock());
    out.last_report = qerr_get_thread_record()->m_last;
    return out;
}

} // namespace

TEST(XmlReader, EachStreamKindKeepsItsOwnCharacters)
{
    struct Case {
        std::string doc;
        // Value of "v", or the report, when read from a memory stream; the next field is the same
        // for a file stream.
        std::string memory; // value of "v", or the report
        std::string file;
        int32_t pos; // where both streams stand afterwards
    };
    // 22 bytes: a file stream reads 22 characters, a memory stream 20 with two CR LF pairs, and
    // both must end at position 22.
    const std::string used = "<?xml?>\r\n<a v='x\r\ny'/>";
    // In the third document the parse stops at the unquoted 1, byte 14, because a failed root is
    // not skipped over. In the last one a memory stream's end value 0 is printed with %c and
    // terminates the report right after the quote.
    const Case cases[] = {
        {used + "\r\nrest", "x\ny", "x\r\ny", static_cast<int32_t>(used.size())},
        {"<?xml?><a v='x\ry'/>", "x\ny", "x\ry", 19},
        // A lone CR is a line end only where it reads as LF.
        {"<?xml?>\r<a\r x=1/>", "qix01 [LINE: 3]\n", "qix01 [LINE: 1]\n", 14},
        // The character shown when the input ends where an end tag should be.
        {"<?xml?><a>", "qix03: '", "qix03: '\xFF' [1]\n", 10},
    };
    for (const Case& c : cases) {
        const Parsed memory = parse(c.doc);
        const Parsed file = parse_file(c.doc);
        EXPECT_EQ(memory.root ? memory.root->getattr("v") : memory.last_report, c.memory) << c.doc;
        EXPECT_EQ(file.root ? file.root->getattr("v") : file.last_report, c.file) << c.doc;
        EXPECT_EQ(memory.stream_pos, c.pos) << c.doc;
        EXPECT_EQ(file.stream_pos, c.pos) << c.doc;
    }
}

// Long documents are read in blocks: line ends and positions come out the same wherever the
// blocks break, whatever the stream kind.
TEST(XmlReader, LongDocumentsReadAlike)
{
    std::string doc = "<?xml?>\r\n<list>\r\n";
    // Padding of 0 to 6 characters gives rows of 13 to 19 bytes, so the line ends fall at shifting
    // offsets.
    for (int i = 0; i < 3000; ++i)
        doc += "<o v='" + std::string(static_cast<size_t>(i % 7), 'p') + "\r\n'/>\r\n";
    const std::string whole = doc + "</list>";
    const std::string broken = doc + "<o v='never closed";
    const Parsed memory = parse(whole + "\r\n");
    const Parsed file = parse_file(whole + "\r\n");
    ASSERT_TRUE(memory.root);
    ASSERT_TRUE(file.root);
    ASSERT_EQ(memory.root->m_children.size(), 3000u);
    ASSERT_EQ(file.root->m_children.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        const std::string pad(static_cast<size_t>(i % 7), 'p');
        EXPECT_EQ(memory.root->m_children[static_cast<size_t>(i)]->getattr("v"), pad + "\n") << i;
        EXPECT_EQ(file.root->m_children[static_cast<size_t>(i)]->getattr("v"), pad + "\r\n") << i;
    }
    // The CR LF appended after the root is not part of the document and stays unread.
    EXPECT_EQ(memory.stream_pos, static_cast<int32_t>(whole.size()));
    EXPECT_EQ(file.stream_pos, static_cast<int32_t>(whole.size()));
    // The counter starts at 1 and meets one line feed after the declaration, one after "<list>"
    // and 3000 after the rows, giving 3003; the 3000 inside the values are not counted.
    EXPECT_EQ(parse(broken).last_report, "qix01 [LINE: 3003]\n");
    EXPECT_EQ(parse_file(broken).last_report, "qix01 [LINE: 3003]\n");
}

// Names and values are read in runs: each run ends where the character-by-character reading
// ended, at its record's length, a quote, a 0xFF or the end of the input.
TEST(XmlReader, RunsEndWhereTheRecordsDo)
{
    struct Case {
        std::string doc;
        std::string report; // "<ok>" when it parses
    };
    const std::string name79(79, 'n');
    const std::string value255(255, 'v');
    // Exactly 79 and 255 characters pass because the next character is "=" or a quote; one more
    // means the run stopped at its limit with the text still going on, which ends the parse.
    const Case cases[] = {
        {"<?xml?><a " + name79 + "='" + value255 + "'/>", "<ok>"},
        {"<?xml?><a " + name79 + "n='1'/>", "qix01 [LINE: 1]\n"},
        {"<?xml?><a v='" + value255 + "v'/>", "qix01 [LINE: 1]\n"},
        // A 0xFF fails only its element; the parent then finds it where its end tag should be.
        {"<?xml?><a><b v='x\xFFy'/></a>", "qix03: '\xFF' [1]\n"},
        {"<?xml?><a v='x", "qix01 [LINE: 1]\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.doc);
        EXPECT_EQ(p.root ? "<ok>" : p.last_report, c.report) << c.doc.substr(0, 40);
        // Only the first document parses, so the full-length name and value are what its record
        // must hold, uncut.
        if (p.root && !p.root->m_attrs.empty()) {
            EXPECT_STREQ(p.root->m_attrs[0].m_name, name79.c_str());
            EXPECT_STREQ(p.root->m_attrs[0].m_value, value255.c_str());
        }
    }
}

// A caller learns why a document was refused, in words its log can show: the first report of
// the parse (the root cause of a chain of them), what the reader found there, the line of the
// text and whether the text had ended. The end of the text is named the same on both stream
// kinds.
TEST(XmlReader, TheCallerLearnsWhyADocumentWasRefused)
{
    struct Case {
        std::string doc;
        std::string message;
        // Counts every line feed up to where the reader stood, unlike the number in square
        // brackets within the message.
        int32_t line;
        bool at_end;
    };
    std::string deep = "<?xml?>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // In the first document ext and map fail after obj_list, each with its own qix03, yet the
    // message names obj_list because only the first report is kept. In the one with a two-line
    // comment, five line feeds precede the "t", so the text line is 6, but just two are white
    // space between tags, so the report says 3.
    const Case cases[] = {
        {"<?xml?>\n<map>\n <ext>\n  <obj_list>\n   <obj x='1'/>\n   <obj x='2'/>",
         "qix03: end of file [6] (inside <obj_list>, at line 6)", 6, true},
        {"<?xml?><a>t</a>", "qix03: 't' [1] (at line 1)", 1, false},
        {"<?xml?><a></c>", "qix05: <a> ... <c/> [1] (at line 1)", 1, false},
        {"<?xml?>\n<a><b x=1/></a>", "qix01 [LINE: 2] (a malformed attribute in <b>, at line 2)", 2, false},
        {"<?xml?><a></a", "qix06: end of file [1] (inside <a>, at line 1)", 1, true},
        // The reports' lines leave out the line feeds of comments, values and the declaration.
        {"<?xml\n?>\n<!-- two\nlines -->\n<a v='x\ny'>t</a>", "qix03: 't' [3] (at line 6)", 6, false},
        {"\x89PNG\r\n\x1a\n", "qix07 (no XML declaration at the start, at line 1)", 1, false},
        {"", "qix07 (an empty file, at line 1)", 1, true},
        {"<?xml version='1.0'", "qix07 (end of file inside the declaration, at line 1)", 1, true},
        {"<?xml?>\n", "end of file before the root element (at line 2)", 2, true},
        {"<?xml?>\nplain text", "no root element after the declaration (at line 2)", 2, false},
        {"<?xml?><a><!-- never closed", "qix01 [LINE: 1] (end of file inside a comment, at line 1)", 1, true},
        {"<?xml?><a x='never closed", "qix01 [LINE: 1] (end of file inside a start tag, at line 1)", 1, true},
        // The limits of the format.
        {deep, "qix01 [LINE: 1] (elements nested deeper than 256, at line 1)", 1, false},
        {"<?xml?><" + std::string(300, 't') + "/>",
         "qix01 [LINE: 1] (a tag name longer than 259 characters, at line 1)", 1, false},
        {"<?xml?><a " + std::string(80, 'n') + "='1'/>",
         "qix01 [LINE: 1] (an attribute name longer than 79 characters, at line 1)", 1, false},
        {"<?xml?><a v='" + std::string(256, 'v') + "'/>",
         "qix01 [LINE: 1] (an attribute value longer than 255 characters, at line 1)", 1, false},
        {"<?xml?><a></" + std::string(80, 'e') + ">",
         "qix05: <a> ... <" + std::string(79, 'e') + "/> [1] (an end tag name longer than 79 characters, at line 1)", 1,
         false},
    };
    const auto path = std::filesystem::temp_directory_path() / ("tsl_xml_why_" + std::to_string(::getpid()) + ".xml");
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.doc;
        // Both streams carry the same bytes and must give one message: the end value differs, 0 or
        // 0xFF, but the kept message puts "end of file" in its place.
        QStream* streams[] = {
            QMemoryStream::create_from_buffer("doc", c.doc.data(), static_cast<int32_t>(c.doc.size())),
            QFileStream::create(path.c_str(), "rb", false),
        };
        for (QStream* s : streams) {
            ASSERT_NE(s, nullptr);
            QXmlError error;
            EXPECT_EQ(qxml_parse_stream(s, &error), nullptr) << c.doc.substr(0, 40);
            EXPECT_EQ(error.message, c.message) << c.doc.substr(0, 40);
            EXPECT_EQ(error.line, c.line) << c.doc.substr(0, 40);
            EXPECT_EQ(error.at_end, c.at_end) << c.doc.substr(0, 40);
            s->release();
        }
    }
    std::filesystem::remove(path);

    // A document that parses leaves nothing behind from an earlier failure.
    const std::string good = "<?xml?><a/>";
    QMemoryStream* s = QMemoryStream::create_from_buffer("doc", good.data(), static_cast<int32_t>(good.size()));
    // Filled with stale values on purpose: a successful parse has to assign an empty QXmlError
    // rather than leave the caller's object alone.
    QXmlError error{"stale", 9, true};
    EXPECT_NE(qxml_parse_stream(s, &error), nullptr);
    EXPECT_EQ(error.message, "");
    EXPECT_FALSE(error.at_end);
    s->release();
}
