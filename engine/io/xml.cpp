#include "engine/io/xml.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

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

void copy_cut(char* a_dst, size_t a_size, const char* a_src)
{
    std::snprintf(a_dst, a_size, "%s", a_src ? a_src : "");
}

bool same_ignoring_case(const char* a_a, const char* a_b)
{
    return strcasecmp(a_a, a_b) == 0;
}

bool is_name_char(uint8_t a_ch)
{
    return std::isalnum(a_ch) || a_ch == '_';
}

// The characters of a stream as its getc would hand them out, read in blocks so that a parse
// makes no call into the stream per character. A file stream's getc gives the raw bytes and 0xFF
// at the end; the memory streams share the text-mode getc, which reads CR LF and a lone CR as LF
// and gives 0 at the end.
class Source {
public:
    explicit Source(QStream* a_stream)
        : m_stream(a_stream),
          m_raw(dynamic_cast<QFileStream*>(a_stream) != nullptr)
    {
    }

    // The next character and the count of stream bytes it took (0 once the stream has ended).
    uint8_t next(int32_t* a_len)
    {
        if (m_end - m_pos < 2 && !m_drained)
            refill();
        if (m_pos == m_end) {
            *a_len = 0;
            return m_raw ? 0xFF : 0;
        }
        const uint8_t ch = m_buf[m_pos++];
        *a_len = 1;
        if (ch != 13 || m_raw)
            return ch;
        if (m_pos < m_end && m_buf[m_pos] == 10) {
            ++m_pos;
            *a_len = 2;
        }
        return 10;
    }
    // Bytes read from the stream and not yet handed out.
    int32_t unread() const { return m_end - m_pos; }

private:
    // Keeps at least two bytes ahead while the stream has them, so a CR always sees what
    // follows it.
    void refill()
    {
        std::memmove(m_buf, m_buf + m_pos, static_cast<size_t>(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
        while (m_end < 2) {
            const int32_t got = m_stream->read(m_buf + m_end, kBlock - m_end);
            if (got <= 0) {
                m_drained = true;
                return;
            }
            m_end += got;
        }
    }

    static constexpr int32_t kBlock = 8192;
    QStream* m_stream;
    bool m_raw;
    bool m_drained = false;
    int32_t m_pos = 0;
    int32_t m_end = 0;
    uint8_t m_buf[kBlock];
};

// Reader state of one parse: the line counter and a three-character look-ahead window. Each
// window slot remembers whether it lies past the end of the stream, so a run-away comment or
// value stops instead of reading on.
class Reader {
public:
    explicit Reader(QStream* a_stream)
        : m_stream(a_stream),
          m_source(a_stream)
    {
        for (int i = 0; i < 3; ++i)
            advance();
    }

    std::unique_ptr<QXmlNode> document();
    // Moves the stream back over what was read but not used (the look-ahead and the rest of the
    // last block), so it stands right after the last character the document used.
    void give_back()
    {
        int32_t back = m_source.unread();
        for (int i = 0; i < 3; ++i)
            back += m_len[i];
        if (back > 0)
            m_stream->seek(-back, 1);
    }

private:
    void advance()
    {
        m_c[0] = m_c[1];
        m_c[1] = m_c[2];
        m_end[0] = m_end[1];
        m_end[1] = m_end[2];
        m_len[0] = m_len[1];
        m_len[1] = m_len[2];
        m_c[2] = m_source.next(&m_len[2]);
        m_end[2] = m_len[2] == 0;
    }
    uint8_t c0() const { return m_c[0]; }
    uint8_t c1() const { return m_c[1]; }
    bool at_end() const { return m_end[0]; }

    // Ends the parse for input the reader cannot take (report qix01 once).
    void fail()
    {
        if (!m_failed)
            qerr_printf("qix01 [LINE: %d]\n", m_line);
        m_failed = true;
    }

    void skip_space()
    {
        while (std::isspace(c0()) && !at_end()) {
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
            while (!(c0() == '-' && c1() == '-' && m_c[2] == '>')) {
                if (at_end()) {
                    fail();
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
        a_out.clear();
        while (is_name_char(c0()) && !at_end()) {
            if (a_out.size() == a_max)
                return false;
            a_out.push_back(static_cast<char>(c0()));
            advance();
        }
        return true;
    }

    enum class Attr { ok, bad, stop };
    Attr attribute(QXmlNode& a_node);
    std::unique_ptr<QXmlNode> element(int a_depth);
    std::unique_ptr<QXmlNode> end_tag(std::unique_ptr<QXmlNode> a_node);

    QStream* m_stream;
    Source m_source;
    int32_t m_line = 1;
    uint8_t m_c[3] = {};
    bool m_end[3] = {true, true, true};
    int32_t m_len[3] = {}; // stream bytes behind each slot (2 for a CR LF read as LF)
    bool m_failed = false;
};

std::unique_ptr<QXmlNode> Reader::document()
{
    static const char kDecl[] = "<?xml";
    for (int i = 0; i < 5; ++i) {
        if (c0() != static_cast<uint8_t>(kDecl[i]) || at_end()) {
            qerr_handle("qix07\n");
            return nullptr;
        }
        advance();
    }
    while (c0() != '>') {
        if (at_end()) {
            qerr_handle("qix07\n");
            return nullptr;
        }
        advance();
    }
    advance();
    skip_space_and_comments();
    if (m_failed)
        return nullptr;
    std::unique_ptr<QXmlNode> root = element(0);
    return m_failed ? nullptr : std::move(root);
}

// A malformed attribute is "bad" (the element fails, its parents go on as usual); the end of
// the input or a name or value longer than a record holds is "stop" (the parse ends).
Reader::Attr Reader::attribute(QXmlNode& a_node)
{
    std::string key;
    if (!name(key, kMaxAttrName))
        return Attr::stop;
    skip_space();
    if (c0() != '=')
        return at_end() ? Attr::stop : Attr::bad;
    advance();
    skip_space();
    if (c0() != '"' && c0() != '\'')
        return at_end() ? Attr::stop : Attr::bad;
    advance();
    std::string value;
    while (c0() != '"' && c0() != '\'') {
        if (at_end() || value.size() == kMaxAttrValue)
            return Attr::stop;
        if (c0() == 0xFF)
            return Attr::bad;
        value.push_back(static_cast<char>(c0()));
        advance();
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
        fail();
        return nullptr;
    }
    advance();
    skip_space();
    std::string tag;
    if (!name(tag, kMaxStartTag)) {
        fail();
        return nullptr;
    }
    auto node = std::make_unique<QXmlNode>(tag.c_str());
    skip_space();
    while (c0() != '>') {
        if (c0() == '/' && c1() == '>') {
            advance();
            advance();
            return node;
        }
        const Attr got = attribute(*node);
        if (got == Attr::stop) {
            fail();
            return nullptr;
        }
        if (got == Attr::bad) {
            qerr_printf("qix01 [LINE: %d]\n", m_line);
            return nullptr;
        }
    }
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
    if (c0() != '<') {
        qerr_printf("qix03: '%c' [%d]\n", c0(), m_line);
        return nullptr;
    }
    advance();
    if (c0() != '/') {
        qerr_printf("qix04: '%c' [%d]\n", c0(), m_line);
        return nullptr;
    }
    advance();
    skip_space();
    std::string closing;
    const bool whole = name(closing, kMaxEndTag);
    if (!whole || !same_ignoring_case(closing.c_str(), a_node->m_tag.c_str())) {
        qerr_printf("qix05: <%s> ... <%s/> [%d]\n", a_node->m_tag.c_str(), closing.c_str(), m_line);
        return nullptr;
    }
    skip_space();
    if (c0() != '>') {
        qerr_printf("qix06: '%c' [%d]\n", c0(), m_line);
        return nullptr;
    }
    advance();
    return a_node;
}

} // namespace

std::unique_ptr<QXmlNode> qxml_parse_stream(QStream* a_stream)
{
    if (!a_stream)
        return nullptr;
    Reader reader(a_stream);
    std::unique_ptr<QXmlNode> root = reader.document();
    reader.give_back();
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
    return *end == '\0' ? static_cast<float>(value) : a_default;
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
