// The engine's XML reader: a single pass over a stream into a tree of elements whose data lives
// in attributes. It accepts an XML declaration, comments, elements and attributes (no text
// content, entities or CDATA) and reports malformed documents with "qix" codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QStream;

struct QXmlAttr {
    char m_name[80] = {};
    char m_value[256] = {};
};

class QXmlNode {
public:
    explicit QXmlNode(const char* a_tag = "");
    // Copies the tag and attributes and deep-copies the children.
    QXmlNode(const QXmlNode& a_other);
    QXmlNode& operator=(const QXmlNode&) = delete;
    ~QXmlNode() = default;

    // Frees every child, empties the lists and the tag.
    void clear();

    // Lookups by name ignore ASCII case.
    QXmlAttr* find_attr(const char* a_name);
    const char* getattr(const char* a_name);
    // Overwrites the record of that name (name and value) or appends one; texts longer than the
    // record holds are cut.
    void setattr(const char* a_name, const char* a_value);
    void setattrf(const char* a_name, const char* a_fmt, ...) __attribute__((format(printf, 3, 4)));
    // Integer with a base prefix (0x hex, 0 octal); reports qix10 and gives 0 when the value is
    // missing, empty or not wholly a number.
    int32_t getattr_int(const char* a_name);
    int32_t getattr_intdef(const char* a_name, int32_t a_default);
    float getattr_floatdef(const char* a_name, float a_default);

    // Position among all children of the a_n-th child (from 0) with the tag; -1 when none.
    int32_t find_child_index(const char* a_tag, int32_t a_n);
    // First child with the tag (any when null) holding the attribute (with the value when not
    // null).
    QXmlNode* find_child(const char* a_tag, const char* a_attr, const char* a_value);
    // Index among the "scene" children of the one whose "id" is a_id (the first with any id
    // when null); -1 when none. A scene without id is reported (qix08).
    int32_t find_scene_index(const char* a_id);
    // The a_n-th "obj" child whose "type" is "ANCHER"; null when none.
    QXmlNode* find_ancher_obj(int32_t a_n);

    std::string m_tag;
    std::vector<std::unique_ptr<QXmlNode>> m_children;
    std::vector<QXmlAttr> m_attrs;
    int32_t m_line = 0;
};

// Why a parse gave no document, for a caller that names the failure itself: the reader's reports
// are only counted where the error switches say so.
struct QXmlError {
    // The first report the parse made, without its line feed, then in brackets a note of what
    // the reader found there and the line: "qix03: end of file [8] (inside <obj_list>, at line
    // 19)". A report that shows a character says "end of file" in its place when the text ended
    // there (a stream's end value cannot be shown). A document without a root element is refused
    // without a report; the message then says so in words.
    std::string message;
    // The line of the text the reader stood on (from 1, every line feed counted; the reports'
    // own line leaves out those inside comments, values and the declaration).
    int32_t line = 0;
    bool at_end = false; // the text ended before the document did
};

// Parses one document from the stream's position; null (after a report) when it is malformed,
// and then *a_error (when given) says why. The stream is left right after the last character the
// document used.
std::unique_ptr<QXmlNode> qxml_parse_stream(QStream* a_stream, QXmlError* a_error = nullptr);
