#include "engine/io/xml.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"

namespace {

// Longest texts the reader's buffers and the attribute records hold.
constexpr size_t kMaxStartTag = 259;
constexpr size_t kMaxEndTag = 79;
constexpr size_t kMaxAttrName = sizeof(QXmlAttr::m_name) - 1;
constexpr size_t kMaxAttrValue = sizeof(QXmlAttr::m_value) - 1;
// Elements nested deeper than this are refused rather than risking the stack.
constexpr int kMaxDepth = 256;
// The notes that name these limits for a caller are written out.
static_assert(kMaxStartTag == 259 && kMaxEndTag == 79 && kMaxAttrName == 79 && kMaxAttrValue == 255
              && kMaxDepth == 256);

// Copies a text into a record of a_size bytes, cut to fit and always terminated.
void copy_cut(char* a_dst, size_t a_size, const char* a_src)
{
    const size_t n = a_src ? strnlen(a_src, a_size - 1) : 0;
    if (n > 0)
        std::memmove(a_dst, a_src, n);
    a_dst[n] = '\0';
}

bool same_ignoring_case(const char* a_a, const char* a_b)
{
    // Texts equal without regard to case have first bytes equal once 0x20 is set in both, so
    // that quick look turns most differing names away.
    if ((a_a[0] | 0x20) != (a_b[0] | 0x20))
        return false;
    return strcasecmp(a_a, a_b) == 0;
}

// The classes of the C locale, the one the program runs in, without a library call per
// character.
bool is_name_char(uint8_t a_ch)
{
    return (a_ch >= '0' && a_ch <= '9') || ((a_ch | 0x20) >= 'a' && (a_ch | 0x20) <= 'z') || a_ch == '_';
}

bool is_space(uint8_t a_ch)
{
    return a_ch == ' ' || (a_ch >= '\t' && a_ch <= '\r');
}

// The rest of a stream as the characters its getc would hand out, read in large blocks so that
// a parse makes no call into the stream per character. A file stream's getc gives the raw bytes
// and 0xFF at the end; the memory streams share the text-mode getc, which reads CR LF and a lone
// CR as LF and gives 0 at the end. Past the last character the text holds that end value.
class Text {
public:
    explicit Text(QStream* a_stream)
    {
        const bool raw = dynamic_cast<QFileStream*>(a_stream) != nullptr;
        std::vector<uint8_t> bytes;
        // Positions are 32-bit: a text ends short of that limit.
        while (bytes.size() <= kMaxBytes) {
            const size_t have = bytes.size();
            bytes.resize(have + kBlock);
            const int32_t got = a_stream->read(bytes.data() + have, kBlock);
            bytes.resize(have + static_cast<size_t>(std::max(got, 0)));
            if (got <= 0)
                break;
        }
        m_bytes = static_cast<int32_t>(bytes.size());
        if (raw) {
            m_chars = std::move(bytes);
        } else {
            m_chars.reserve(bytes.size() + kFill);
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == 13 && i + 1 < bytes.size() && bytes[i + 1] == 10) {
                    m_pairs.push_back(static_cast<int32_t>(m_chars.size()));
                    ++i;
                }
                m_chars.push_back(bytes[i] == 13 ? 10 : bytes[i]);
            }
        }
        m_count = static_cast<int32_t>(m_chars.size());
        m_chars.insert(m_chars.end(), kFill, raw ? 0xFF : 0);
    }

    int32_t count() const { return m_count; }
    // Character a_i, or the end value for any a_i from count() to count() + 2.
    uint8_t at(int32_t a_i) const { return m_chars[static_cast<size_t>(a_i)]; }
    const char* chars(int32_t a_i) const { return reinterpret_cast<const char*>(m_chars.data()) + a_i; }
    // Stream bytes read but not behind the first a_used characters.
    int32_t unused_after(int32_t a_used) const
    {
        const auto pairs = std::lower_bound(m_pairs.begin(), m_pairs.end(), a_used) - m_pairs.begin();
        return m_bytes - (a_used + static_cast<int32_t>(pairs));
    }

private:
    static constexpr int32_t kBlock = 65536;
    static constexpr size_t kMaxBytes = INT32_MAX - 2 * kBlock;
    static constexpr size_t kFill = 3;
    std::vector<uint8_t> m_chars;
    std::vector<int32_t> m_pairs; // characters that stand for a CR LF
    int32_t m_count = 0;
    int32_t m_bytes = 0;
};

// Reader state of one parse: the line counter and the position in the text, with a
// three-character look-ahead. The end of the text is remembered apart from the character seen
// there, so a run-away comment or value stops instead of reading on.
class Reader {
public:
    explicit Reader(QStream* a_stream)
        : m_stream(a_stream),
          m_text(a_stream)
    {
    }

    std::unique_ptr<QXmlNode> document();
    // Why the parse failed, for the caller.
    QXmlError& error() { return m_error; }
    // Moves the stream back over what was read but not used, so it stands right after the last
    // character the document used.
    void give_back()
    {
        const int32_t back = m_text.unused_after(m_pos);
        if (back > 0)
            m_stream->seek(-back, 1);
    }

private:
    void advance()
    {
        if (m_pos < m_text.count())
            ++m_pos;
    }
    uint8_t c0() const { return m_text.at(m_pos); }
    uint8_t c1() const { return m_text.at(m_pos + 1); }
    uint8_t c2() const { return m_text.at(m_pos + 2); }
    bool at_end() const { return m_pos >= m_text.count(); }

    // Ends the parse for input the reader cannot take (report qix01 once); a_why is what it
    // found, for the caller.
    void fail(const char* a_why)
    {
        if (!m_failed)
            report_qix01(a_why);
        m_failed = true;
    }

    // Reports qix01 at the current line and keeps it, with what was found, for the caller.
    void report_qix01(const std::string& a_why)
    {
        qerr_printf("qix01 [LINE: %d]\n", m_line);
        keep("qix01 [LINE: " + std::to_string(m_line) + "]", a_why);
    }

    // Keeps the first report of the parse for the caller, with a note of what was found and the
    // line of the text it was found on. The report's own line counter passes over the line feeds
    // of comments, values and the declaration; this one counts them all.
    void keep(const std::string& a_report, const std::string& a_why = {})
    {
        if (!m_error.message.empty())
            return;
        const char* chars = m_text.chars(0);
        m_error.line = 1 + static_cast<int32_t>(std::count(chars, chars + std::min(m_pos, m_text.count()), '\n'));
        m_error.at_end = at_end();
        m_error.message
            = a_report + " (" + (a_why.empty() ? "" : a_why + ", ") + "at line " + std::to_string(m_error.line) + ")";
    }

    // A report's character as the caller reads it: quoted, or "end of file" for the end value
    // the text holds past its last character.
    std::string shown(uint8_t a_ch) const
    {
        return at_end() ? std::string("end of file") : "'" + std::string(1, static_cast<char>(a_ch)) + "'";
    }

    void skip_space()
    {
        while (is_space(c0()) && !at_end()) {
            if (c0() == '\n')
                ++m_line;
            advance();
        }
    }

    void skip_space_and_comments()
    {
        skip_space();
        while (!m_failed && c0() == '<' && c1() == '!') {
            advance();
            advance();
            while (!(c0() == '-' && c1() == '-' && c2() == '>')) {
                if (at_end()) {
                    fail("end of file inside a comment");
                    return;
                }
                advance();
            }
            advance();
            advance();
            advance();
            skip_space();
        }
        skip_space();
    }

    // A name of letters, digits and "_"; false when it is longer than a_max.
    bool name(std::string& a_out, size_t a_max)
    {
        // The end value is no name character, so the run stops at the end of the text.
        const int32_t limit = m_pos + static_cast<int32_t>(std::min<size_t>(a_max, INT32_MAX - m_pos));
        const int32_t start = m_pos;
        while (m_pos < limit && is_name_char(c0()))
            ++m_pos;
        a_out.assign(m_text.chars(start), static_cast<size_t>(m_pos - start));
        return !is_name_char(c0());
    }

    // Moves over the characters of a quoted value up to a quote, the end of the text, a 0xFF or
    // a_max characters, whichever comes first.
    void value_run(std::string& a_out, size_t a_max)
    {
        const int32_t limit = m_pos + static_cast<int32_t>(std::min<size_t>(a_max, INT32_MAX - m_pos));
        const int32_t start = m_pos;
        while (m_pos < limit && !at_end() && c0() != '"' && c0() != '\'' && c0() != 0xFF)
            ++m_pos;
        a_out.assign(m_text.chars(start), static_cast<size_t>(m_pos - start));
    }

    enum class Attr { ok, bad, stop };
    // Sets m_stop_why for a "stop".
    Attr attribute(QXmlNode& a_node);
    std::unique_ptr<QXmlNode> element(int a_depth);
    std::unique_ptr<QXmlNode> end_tag(std::unique_ptr<QXmlNode> a_node);

    QStream* m_stream;
    Text m_text;
    int32_t m_pos = 0;
    int32_t m_line = 1;
    bool m_failed = false;
    // Scratch space reused by every element: a name and an attribute value.
    std::string m_name;
    std::string m_value;
    size_t m_attr_hint = 0; // attributes of the element read last
    const char* m_stop_why = "";
    QXmlError m_error;
};

std::unique_ptr<QXmlNode> Reader::document()
{
    static const char kDecl[] = "<?xml";
    for (int i = 0; i < 5; ++i) {
        if (c0() != static_cast<uint8_t>(kDecl[i]) || at_end()) {
            qerr_handle("qix07\n");
            keep("qix07", m_text.count() == 0 ? "an empty file"
                          : at_end()          ? "end of file inside the declaration"
                                              : "no XML declaration at the start");
            return nullptr;
        }
        advance();
    }
    while (c0() != '>') {
        if (at_end()) {
            qerr_handle("qix07\n");
            keep("qix07", "end of file inside the declaration");
            return nullptr;
        }
        advance();
    }
    advance();
    skip_space_and_comments();
    if (m_failed)
        return nullptr;
    std::unique_ptr<QXmlNode> root = element(0);
    if (!root)
        keep(at_end() ? "end of file before the root element" : "no root element after the declaration");
    return m_failed ? nullptr : std::move(root);
}

// A malformed attribute is "bad" (the element fails, its parents go on as usual); the end of
// the input or a name or value longer than a record holds is "stop" (the parse ends).
Reader::Attr Reader::attribute(QXmlNode& a_node)
{
    static constexpr char kEnd[] = "end of file inside a start tag";
    auto stop = [this](const char* a_why) {
        m_stop_why = a_why;
        return Attr::stop;
    };
    std::string& key = m_name;
    if (!name(key, kMaxAttrName))
        return stop("an attribute name longer than 79 characters");
    skip_space();
    if (c0() != '=')
        return at_end() ? stop(kEnd) : Attr::bad;
    advance();
    skip_space();
    if (c0() != '"' && c0() != '\'')
        return at_end() ? stop(kEnd) : Attr::bad;
    advance();
    std::string& value = m_value;
    value_run(value, kMaxAttrValue);
    if (c0() != '"' && c0() != '\'') {
        if (at_end())
            return stop(kEnd);
        if (value.size() == kMaxAttrValue)
            return stop("an attribute value longer than 255 characters");
        return Attr::bad; // a 0xFF
    }
    a_node.setattr(key.c_str(), value.c_str());
    advance();
    skip_space();
    return Attr::ok;
}

std::unique_ptr<QXmlNode> Reader::element(int a_depth)
{
    if (m_failed || c0() != '<' || c1() == '/')
        return nullptr;
    if (a_depth >= kMaxDepth) {
        fail("elements nested deeper than 256");
        return nullptr;
    }
    advance();
    skip_space();
    if (!name(m_name, kMaxStartTag)) {
        fail("a tag name longer than 259 characters");
        return nullptr;
    }
    auto node = std::make_unique<QXmlNode>(m_name.c_str());
    // Elements of a list mostly carry as many attributes as the one before: room for that
    // many is made at once.
    node->m_attrs.reserve(m_attr_hint);
    skip_space();
    while (c0() != '>') {
        if (c0() == '/' && c1() == '>') {
            advance();
            advance();
            m_attr_hint = node->m_attrs.size();
            return node;
        }
        const Attr got = attribute(*node);
        if (got == Attr::stop) {
            fail(m_stop_why);
            return nullptr;
        }
        if (got == Attr::bad) {
            report_qix01("a malformed attribute in <" + node->m_tag + ">");
            return nullptr;
        }
    }
    m_attr_hint = node->m_attrs.size();
    advance();
    skip_space_and_comments();
    while (std::unique_ptr<QXmlNode> child = element(a_depth + 1)) {
        node->m_children.push_back(std::move(child));
        skip_space_and_comments();
    }
    if (m_failed)
        return nullptr;
    return end_tag(std::move(node));
}

std::unique_ptr<QXmlNode> Reader::end_tag(std::unique_ptr<QXmlNode> a_node)
{
    // A report that shows the character, kept for the caller: where the text has ended, the
    // element it ended inside.
    auto keep_char = [&](const char* a_code) {
        keep(std::string(a_code) + ": " + shown(c0()) + " [" + std::to_string(m_line) + "]",
             at_end() ? "inside <" + a_node->m_tag + ">" : std::string());
    };
    if (c0() != '<') {
        qerr_printf("qix03: '%c' [%d]\n", c0(), m_line);
        keep_char("qix03");
        return nullptr;
    }
    advance();
    if (c0() != '/') {
        qerr_printf("qix04: '%c' [%d]\n", c0(), m_line);
        keep_char("qix04");
        return nullptr;
    }
    advance();
    skip_space();
    std::string closing;
    const bool whole = name(closing, kMaxEndTag);
    if (!whole || !same_ignoring_case(closing.c_str(), a_node->m_tag.c_str())) {
        qerr_printf("qix05: <%s> ... <%s/> [%d]\n", a_node->m_tag.c_str(), closing.c_str(), m_line);
        keep("qix05: <" + a_node->m_tag + "> ... <" + closing + "/> [" + std::to_string(m_line) + "]",
             whole ? std::string() : "an end tag name longer than 79 characters");
        return nullptr;
    }
    skip_space();
    if (c0() != '>') {
        qerr_printf("qix06: '%c' [%d]\n", c0(), m_line);
        keep_char("qix06");
        return nullptr;
    }
    advance();
    return a_node;
}

} // namespace

std::unique_ptr<QXmlNode> qxml_parse_stream(QStream* a_stream, QXmlError* a_error)
{
    if (!a_stream) {
        if (a_error)
            *a_error = QXmlError{"no stream", 0, false};
        return nullptr;
    }
    Reader reader(a_stream);
    std::unique_ptr<QXmlNode> root = reader.document();
    reader.give_back();
    if (a_error)
        *a_error = root ? QXmlError{} : std::move(reader.error());
    return root;
}

// ---------------------------------------------------------------------------------------------
// Elements.

QXmlNode::QXmlNode(const char* a_tag)
    : m_tag(a_tag ? a_tag : "")
{
}

QXmlNode::QXmlNode(const QXmlNode& a_other)
    : m_tag(a_other.m_tag),
      m_attrs(a_other.m_attrs)
{
    m_children.reserve(a_other.m_children.size());
    for (const auto& child : a_other.m_children)
        m_children.push_back(std::make_unique<QXmlNode>(*child));
}

void QXmlNode::clear()
{
    for (auto& child : m_children)
        child->clear();
    m_children.clear();
    m_attrs.clear();
    m_tag.clear();
}

QXmlAttr* QXmlNode::find_attr(const char* a_name)
{
    if (!a_name)
        return nullptr;
    for (QXmlAttr& attr : m_attrs)
        if (same_ignoring_case(attr.m_name, a_name))
            return &attr;
    return nullptr;
}

const char* QXmlNode::getattr(const char* a_name)
{
    const QXmlAttr* attr = find_attr(a_name);
    return attr ? attr->m_value : nullptr;
}

void QXmlNode::setattr(const char* a_name, const char* a_value)
{
    QXmlAttr* attr = find_attr(a_name);
    if (!attr)
        attr = &m_attrs.emplace_back();
    copy_cut(attr->m_name, sizeof attr->m_name, a_name);
    copy_cut(attr->m_value, sizeof attr->m_value, a_value);
}

void QXmlNode::setattrf(const char* a_name, const char* a_fmt, ...)
{
    char value[260];
    va_list args;
    va_start(args, a_fmt);
    std::vsnprintf(value, sizeof value, a_fmt, args);
    va_end(args);
    setattr(a_name, value);
}

namespace {

// strtol with base 0 over the whole text, saturating at the 32-bit limits.
bool parse_int(const char* a_text, int32_t* a_out)
{
    if (!a_text || !*a_text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(a_text, &end, 0);
    if (*end != '\0')
        return false;
    *a_out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    return true;
}

} // namespace

int32_t QXmlNode::getattr_int(const char* a_name)
{
    int32_t value = 0;
    if (!parse_int(getattr(a_name), &value)) {
        qerr_printf("qix10: '%s' [%d]\n", a_name ? a_name : "", m_line);
        return 0;
    }
    return value;
}

int32_t QXmlNode::getattr_intdef(const char* a_name, int32_t a_default)
{
    int32_t value = 0;
    return parse_int(getattr(a_name), &value) ? value : a_default;
}

float QXmlNode::getattr_floatdef(const char* a_name, float a_default)
{
    const char* text = getattr(a_name);
    if (!text)
        return a_default;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // "nan", "inf" and values beyond the float range are not numbers a document means.
    const float result = static_cast<float>(value);
    return *end == '\0' && std::isfinite(result) ? result : a_default;
}

int32_t QXmlNode::find_child_index(const char* a_tag, int32_t a_n)
{
    if (a_n < 0 || a_n >= static_cast<int32_t>(m_children.size()) || !a_tag)
        return -1;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (same_ignoring_case(m_children[i]->m_tag.c_str(), a_tag) && a_n-- == 0)
            return static_cast<int32_t>(i);
    return -1;
}

QXmlNode* QXmlNode::find_child(const char* a_tag, const char* a_attr, const char* a_value)
{
    for (auto& child : m_children) {
        if (a_tag && !same_ignoring_case(child->m_tag.c_str(), a_tag))
            continue;
        const char* value = child->getattr(a_attr);
        if (value && (!a_value || same_ignoring_case(value, a_value)))
            return child.get();
    }
    return nullptr;
}

int32_t QXmlNode::find_scene_index(const char* a_id)
{
    int32_t index = 0;
    for (auto& child : m_children) {
        if (!same_ignoring_case(child->m_tag.c_str(), "scene"))
            continue;
        const char* id = child->getattr("id");
        if (!id)
            qerr_printf("qix08: %s [%d]\n", "id", child->m_line);
        else if (!a_id || same_ignoring_case(id, a_id))
            return index;
        ++index;
    }
    return -1;
}

QXmlNode* QXmlNode::find_ancher_obj(int32_t a_n)
{
    for (auto& child : m_children) {
        if (!same_ignoring_case(child->m_tag.c_str(), "obj"))
            continue;
        const char* type = child->getattr("type");
        if (type && same_ignoring_case(type, "ANCHER") && a_n-- == 0)
            return child.get();
    }
    return nullptr;
}
